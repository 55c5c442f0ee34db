#pragma once

#include <QDialog>

class ConsoleContext;
class QLineEdit;
class QPushButton;

// "Teilnehmer entfernen": deletes the starters of the current competition with a head number.
class TfrmTeilnehmer_entfernen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTeilnehmer_entfernen(ConsoleContext *console);

    QLineEdit *edtKopfNr;
    QPushButton *btnEntfernen, *btnAbbrechen;

    void FormActivate();
    // False, with a message, when nothing was deleted because of a fault.
    bool btnEntfernenClick();
    void btnAbbrechenClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext *m_console;
};
