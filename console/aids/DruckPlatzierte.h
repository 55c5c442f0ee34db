#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

// "Anzahl Platzierte eingeben": asked before every result list. The number is read from
// edtPlatz whichever way the dialog was closed; the five text lines reach the list only
// through "OK" and stay for later printouts.
class TfrmPlatzierte : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPlatzierte(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *edtPlatz;
    QLineEdit *edtPrfText;
    QLineEdit *text1;
    QLineEdit *text2;
    QLineEdit *text3;
    QLineEdit *text4;
    QPushButton *btnOK;

    void btnOKClick();

    // The lines under the result list's title, as "OK" last took them; empty before.
    QStringList textLines() const { return m_textLines; }

private:
    QStringList m_textLines = QStringList(5);
};
