#pragma once

#include <QDialog>

class ConsoleContext;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Wertnote/Punkte eingeben": a style mark or points typed after a finish.
class TfrmWertnote_eingeben : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWertnote_eingeben(ConsoleContext *console);

    QLineEdit *edtWN;
    QCheckBox *cbZeittafel; // "an Zeittafel senden"
    QCheckBox *cbZusatz;    // sends edtZusatz in front of the mark
    QLineEdit *edtZusatz;
    QPushButton *btnOK, *btnAbbrechen;

    void btnOKClick();
    void btnAbbrechenClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext *m_console;
};
