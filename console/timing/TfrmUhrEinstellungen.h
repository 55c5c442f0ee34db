#pragma once

#include <QDialog>

class ConsoleContext;
struct ModeSettings;
struct TimingSettings;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Einstellungen": allowed times, penalty values and dead times of the current competition.
// The field texts are the settings; they live for one run of the program.
class TfrmUhrEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUhrEinstellungen(ConsoleContext *console);

    QLineEdit *edtErlaubteZeit, *edtStrafPunkte, *edtProZeit;
    QLineEdit *edtFehler, *edtVerweigern, *edtCountdown;
    QLineEdit *edt2PhaseEZ, *edt2tePhaseStrafPunkte, *edt2tePhaseproZeit;
    QLineEdit *edtTotZeit, *edtTotJury, *edtSicherheit;
    QCheckBox *chboxRoboToris;
    QPushButton *Button1;

    // Takes the field values over into the console's timing settings.
    void FormCreate();
    // The penalty defaults of a judging mode into the fields (taken over at OK).
    void strafVorgabenSetzen(const ModeSettings &vorgaben);
    // "OK".
    void Button1Click();
    // The fields show these settings (a ride taken up after a restart brings them), so that the
    // next OK keeps them.
    void einstellungenZeigen(const TimingSettings &s);

private:
    // The fields read as typed go into the settings at every change.
    void eingabeUebernehmen();
    ConsoleContext *m_console;
};
