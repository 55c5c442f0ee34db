#pragma once

#include <QDialog>

class Console;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Einstellungen": allowed times, penalty values and dead times of the current competition.
// The field texts are the settings; they live for one run of the program.
class TfrmUhrEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUhrEinstellungen(Console *console);

    QLineEdit *edtErlaubteZeit, *edtStrafPunkte, *edtProZeit;
    QLineEdit *edtFehler, *edtVerweigern, *edtCountdown;
    QLineEdit *edt2PhaseEZ, *edt2tePhaseStrafPunkte, *edt2tePhaseproZeit;
    QLineEdit *edtTotZeit, *edtTotJury, *edtSicherheit;
    QCheckBox *chboxRoboToris;
    QPushButton *Button1;

    // Values taken over from the fields by FormCreate.
    int erlaubteZeit = 0;
    int erlaubteZeit2 = 0;
    int proZeit = 1;
    int proZeit2 = 1;
    double strafPunkte = 0.25;
    double strafPunkte2 = 0.25;
    // Set while OK applies the settings, so that the finish processing leaves arming alone.
    bool uebernahmeLaeuft = false;

    // Takes the field values over and writes the summary into the timing window.
    void FormCreate();
    // "OK".
    void Button1Click();

private:
    Console *m_console;
};
