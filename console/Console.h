#pragma once

#include "console/core/ConsoleContext.h"
#include "console/core/Round.h"
#include "console/core/WindowRequests.h"
#include "console/safety/RideJournal.h"

#include <optional>

class AlgeBoards;
class DisplaySender;
class ImpulseInput;
class ImpulseLog;
class Line;
class OutputRouter;
class PunkteRunde;
class TdmImport;
class TfrmDressur;
class RobotQueue;
class StatusLeiste;
class StatusLeisteWidget;
class Sicherung;
class TfrmLedTafelSteuerung;
class TfrmScoreboardKestrada;
class TfrmTafelPraeniteo;
class TfrmGridausehen;
class TfrmMannschaft;
class TfrmPunkterechner;
class TfrmSerielleSchnitt;
class TfrmStart;
class TfrmStecheneinstellen;
class TfrmTeilnehmer_einfugen;
class TfrmTeilnehmer_entfernen;
class TfrmUebernahme;
class TfrmUhrEinstellungen;
class TfrmWertnote_eingeben;
class TfrmZeitmessung;

// The one console object: creates every window once, in the fixed order, keeps them until the
// program ends, and carries out the requests that cross from one window to another and the
// round's few calls to the windows.
class Console : public ConsoleContext, public WindowRequests, public RoundHost {
    Q_OBJECT
public:
    Console(const QString &homeDir, Clock &clock);
    ~Console() override;

    // Creates the windows in their order; the main window first.
    void createWindows();

    // The console's orderly end, when the main window is closed or the system asks the program
    // to end: the main window closes its list and connection, the event loop ends, and the
    // windows go with this object. Runs once.
    void beenden();
    // How long the orderly end gives the database thread to finish its queue.
    static constexpr int datenbankFristMs = 500;

    // A ride that the last run left in the middle (a crash, a power cut) is offered to be taken
    // up; main() calls this once the main window shows. Nothing is asked when there is none.
    void fahrtAnbieten();
    // Yes to the offer: the competition, its mode, the list with the ride's starter, the timing
    // settings and the round as they stood; the timing window comes up.
    void fahrtFortsetzen(const fahrtjournal::Eintrag &e);

    bool wertungWaehlen(ranking::JudgingMode mode) override;
    bool listeAktualisieren() override;
    void sucheZeigen() override;
    void teilnehmerEinfuegen() override;
    void teilnehmerEntfernen() override;
    void pruefungWaehlen() override;
    void exportieren() override;
    void zeitnahmeZeigen() override;
    void zeitnahmeAktivieren(bool ziel, bool fokus = true) override;
    void zeitnahmeFokussieren() override;
    void zeitEinstellungenZeigen(const ModeSettings *vorgaben) override;
    void zeitEinstellungenBearbeiten() override;
    void schnittstelleEinstellen() override;
    void stechenEinstellen() override;
    void gridausehenZeigen() override;
    void mannschaftZeigen() override;
    bool wertnoteEingeben(const QString *vorgabe) override;
    bool wertnoteSichtbar() const override;
    bool punkterechnerSichtbar() const override;
    void punkterechnerZeigen() override;
    void drucken(Liste liste) override;
    void ledSteuerungZeigen() override;
    void dressurZeigen() override;
    void hilfeZeigen() override;
    void infoZeigen() override;
    void tastaturbelegungZeigen() override;
    void mannschaftAktualisieren() override;
    void fragen(const QString &titel, const QString &text, std::function<void(bool ja)> antwort) override;
    void kestradaTextSenden(const QString &text) override;

    // The windows, in the order they are created. A window of a later stage of the console is
    // null until it exists.
    TfrmStart *frmStart = nullptr;
    TdmImport *dmImport = nullptr;
    TfrmMannschaft *frmMannschaft = nullptr;
    TfrmStecheneinstellen *frmStecheneinstellen = nullptr;
    TfrmTeilnehmer_einfugen *frmTeilnehmer_einfugen = nullptr;
    TfrmTeilnehmer_entfernen *frmTeilnehmer_entfernen = nullptr;
    TfrmUebernahme *frmUebernahme = nullptr;
    TfrmZeitmessung *frmZeitmessung = nullptr;
    TfrmWertnote_eingeben *frmWertnote_eingeben = nullptr;
    TfrmUhrEinstellungen *frmUhrEinstellungen = nullptr;
    TfrmSerielleSchnitt *frmSerielleSchnitt = nullptr;
    TfrmPunkterechner *frmPunkterechner = nullptr;
    TfrmGridausehen *frmGridausehen = nullptr;
    // The serial lines (their threads end with the console), the impulse lists and the timing
    // input.
    Line *zeitLeitung = nullptr;
    Line *tafelLeitung = nullptr;
    ImpulseLog *impulsLog = nullptr;
    ImpulseInput *eingang = nullptr;
    // The outputs of the timing window: the display broadcast, the routing and the boards.
    DisplaySender *udpSender = nullptr;
    OutputRouter *ausgaben = nullptr;
    AlgeBoards *algeTafeln = nullptr;
    TfrmTafelPraeniteo *frmTafelPraeniteo = nullptr;
    TfrmScoreboardKestrada *frmScoreboardKestrada = nullptr;
    TfrmLedTafelSteuerung *frmLedTafelSteuerung = nullptr;
    TfrmDressur *frmDressur = nullptr;
    // The crash journal of the ride in progress.
    RideJournal *fahrtjournal = nullptr;
    // The status strip: the age and state of every link, shown under the main window and the
    // timing window (none when switched off in the INI).
    StatusLeiste *statusleiste = nullptr;
    StatusLeisteWidget *statusStart = nullptr;
    StatusLeisteWidget *statusZeitmessung = nullptr;
    // The automatic backups of the database.
    Sicherung *datensicherung = nullptr;

signals:
    // The first step of the orderly end, while the windows and the round still stand: what the
    // next start must find (the ride in progress) is kept here.
    void endeVorbereiten();

private:
    void ausgabenEinrichten();
    void roboTorisStatusEinrichten();
    // The strip's model hangs on the lines before they are opened; its rows under the windows.
    void statusleisteEinrichten();
    void sicherungEinrichten();
    void datenbankStatusEinrichten();
    // Reads what the last run left in the journal; the journal writes from then on unless a ride
    // waits to be offered.
    void fahrtjournalPruefen();
    std::optional<fahrtjournal::Eintrag> m_offeneFahrt;
    PunkteRunde *m_punkteRunde = nullptr;
    bool m_beendet = false;
};
