#pragma once

#include <QDialog>

class ConsoleContext;
class QLineEdit;
class QPushButton;

// "Teilnehmer einfugen oder bearbeiten": adds a starter to the current competition, or
// corrects the starter selected in the competition list. Writes through the main window's
// connection; every statement commits at once, so nothing stays open when the window closes.
class TfrmTeilnehmer_einfugen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTeilnehmer_einfugen(ConsoleContext *console);
    ~TfrmTeilnehmer_einfugen() override;

    QLineEdit *edtPrf, *edtAbt, *edtStartNr, *edtKopfNr, *edtPferd, *edtReiter, *edtVerein, *edtTeam;
    QLineEdit *edtMannschaftsname, *edtMannschaftNr, *edtPlatzInMannschaft;
    QPushButton *btnEinfuegen, *btnUpdate, *Button1;
    QPushButton *btnDatenholen, *btnDatenspeichern;
    QPushButton *Button2, *Button3;

    // The row fetched with "Daten holen"; 0 while a new starter is entered.
    qint64 altID = 0;

    void FormShow();
    // Each returns whether the row was written.
    bool btnEinfuegenClick();
    void btnDatenholenClick();
    bool btnDatenspeichernClick();
    void btnUpdateClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Key preview: true when the key was taken.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void felderLeeren();
    bool verbindung();
    void fehler(const QString &text);

    ConsoleContext *m_console;
};
