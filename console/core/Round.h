#pragma once

#include "console/core/Plausibility.h"

#include "Fuehrung.h"
#include "OutputHub.h"
#include "TimingState.h"
#include "console/ranking/JudgingMode.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class ConsoleContext;

// The few things the round asks of the windows: the score-mark dialog (which answers later,
// through ConsoleContext's wertnote signals), whether the score-mark dialog and the points
// calculator are open, and the team ranking's refresh after a finish.
class RoundHost {
public:
    virtual ~RoundHost() = default;
    // False when the dialog could not be opened; its closing continues the finish.
    virtual bool wertnoteEingeben(const QString *vorgabe) = 0;
    virtual bool wertnoteSichtbar() const = 0;
    virtual bool punkterechnerSichtbar() const = 0;
    virtual void mannschaftAktualisieren() = 0;
    // A Yes/No question; the answer comes later (true for Yes). Nothing waits for it.
    virtual void fragen(const QString &titel, const QString &text, std::function<void(bool ja)> antwort) = 0;
};

// The colour of the time: the window's text colour at rest and while it runs, red over the
// allowed time or while the countdown is halted, grey in a jury stop; black is the colour of a
// finish within the allowed time.
enum class ZeitFarbe { Fenster, Schwarz, Rot, Grau };

// One round of one starter: the timing state machine of the console. It arms and takes the
// start and the finish, counts the running time, evaluates a finish (net time, faults, time
// faults), stores it provisionally, confirms, undoes and resets; it keeps the faults, refusals
// and penalty seconds, the countdown, the jury stop and the second phase. The timing window is
// its view: a handler reads its controls and calls an operation here, and the window redraws
// from the signals below. Nothing here waits: where an answer is needed (the score mark, the
// winning round's preset), the operation asks the console and ends, and the answer continues it.
class Round : public QObject {
    Q_OBJECT
public:
    explicit Round(ConsoleContext &console);
    // The windows' side of the round; without one no dialog is asked for.
    void setHost(RoundHost *host) { m_host = host; }

    // Where a start reading came from, as the impulse lists mark it: a button (and everything
    // that clicks it), a line, the timing device, or an entry taken from an impulse list.
    enum class Quelle { Knopf, Leitung, Geraet, Liste };
    // Which of the three countdown buttons is shown.
    enum class CountdownKnopf { Countdown, Halt, Weiter };

    // ---- state ---------------------------------------------------------------------------
    Zeitzustand zustand() const { return m_zustand; }
    // A rider on course: the countdown counting or held, the time running, or stopped by the
    // jury. Not once the finish is taken or the round is reset.
    bool rittUnterwegs() const {
        return m_zustand == Laeuft || m_zustand == Jurystopp ||
               (m_zustand == Bereit && m_countdownZustand != 0);
    }
    bool startAktiv() const { return m_startAktiv; }
    bool zielAktiv() const { return m_zielAktiv; }
    int phase() const { return m_phase; }
    int countdownZustand() const { return m_countdownZustand; }
    qint64 startTicks() const { return m_startTicks; }
    qint64 zielTicks() const { return m_zielTicks; }
    int strafsekunden() const { return m_strafsekunden; }
    float fehlerpunkte() const { return m_fehlerpunkte; }
    float zeitfehler() const { return m_zeitfehler; }
    double juryPause() const { return m_juryPause; }
    int verweigerungen() const { return m_verweigerungen; }
    bool rangAnzeigen() const { return m_rangAnzeigen; }
    double ersterUmlaufFehler() const { return m_ersterUmlaufFehler; }
    quint32 geraetStartMs() const { return m_geraetStartMs; }
    quint32 geraetZielMs() const { return m_geraetZielMs; }
    // The shown texts of the time and the faults (what the round wrote or the timekeeper typed).
    QString zeitText() const { return m_zeitText; }
    QString fehlerText() const { return m_fehlerText; }
    ZeitFarbe zeitFarbe() const { return m_zeitFarbe; }
    QString rangText() const { return m_rangText; }
    // The readings of this ride come from before a restart of the machine, moved by the time of
    // day: the time is reconstructed, not measured on one clock.
    bool rekonstruiert() const { return m_rekonstruiert; }
    // The running time is refreshed (the window's Timer1 runs).
    bool laufzeitAktiv() const { return m_laufzeitAn; }
    // A finish or the winning round's preset waits for the score-mark dialog.
    bool wartetAufWertnote() const { return m_warten == Warten::Ergebnis || m_warten == Warten::Vorgabe; }

    // ---- arming, start, finish --------------------------------------------------------------
    // Toggles the arming of the start or the finish.
    void startBewaffnen();
    void zielBewaffnen();
    // The start with its reading.
    void starten(qint64 ticks, Quelle quelle);
    // Moves the start reading of a running round (an impulse taken from a list, the impulse key,
    // Ctrl+F1).
    void startVerlegen(qint64 ticks);
    // The running-time refresh.
    void laufzeitAktualisieren();
    // The finish with its reading; knopf marks it as pressed on the button. Evaluates, stores
    // the result provisionally and shows the rank.
    void zielnehmen(qint64 ticks, bool knopf);
    // A finish from a line whose channel also gives the start: a finish this close to the start
    // is asked as a bounce.
    void zielnehmenVonLeitung(qint64 ticks, bool gleicherKanal);

    // ---- plausibility ---------------------------------------------------------------------
    // The checks of the INI (the console sets them at start; all on by default).
    void setPlausibel(const plausibel::Regeln &regeln) { m_plausibel = regeln; }
    const plausibel::Regeln &plausibel() const { return m_plausibel; }
    // An implausible finish waits for the timekeeper's J or N; the time runs on meanwhile and
    // the finish stays armed.
    bool plausibelFrageOffen() const { return m_plausibelFrage.has_value(); }
    // J takes the held finish as it came; N drops it. An answer after the round moved on (a
    // further finish, a reset, a jury stop) is none.
    void plausibelAntwort(bool ja);
    // The running time is past the limit of this ride.
    bool zeitlimitUeberschritten() const { return m_zeitlimitUeber; }
    // Net time, faults and time faults of the finish reading; neuBewaffnen disarms the finish
    // and hands the focus to the confirmation.
    void auswerten(bool neuBewaffnen = true);
    // Confirms the shown result into the list and resets; a result that cannot be stored stays
    // shown, to be confirmed again.
    void bestaetigen();
    void rueckgaengig();
    void zuruecksetzen();
    // The reset of the timekeeper (the button, Escape): an unconfirmed finish gives its row the
    // earlier values back first, as moving to another row does; when that cannot be written the
    // round stays as it is and the failure is said.
    void abbrechen();
    // The timing settings were taken over: a shown time is evaluated anew, the rank emptied; the
    // round stays where it was.
    void einstellungenUebernommen();

    // ---- faults, penalties, status --------------------------------------------------------
    void abwurf(bool entfernen);
    // A refusal; true for the third, which asks whether the starter is eliminated.
    bool verweigerung();
    void verweigerungEntfernen();
    void strafsekundenAendern(int delta);
    void punkteSetzen(float punkte, const QString &text);
    // The time or the faults field shows this text now: typed by the timekeeper, or emptied by a
    // fresh window. The outputs follow it.
    void zeitFeld(const QString &text);
    void fehlerFeld(const QString &text);
    // While a status question waits the time shows its word ("ele.", "ret."); the answer No gives
    // back what was shown: the running time, or the time that stood there. When the round moved
    // on in the meantime (a finish, a reset, a jury stop) nothing is restarted; the word alone,
    // if it still stands, gives way to the time that stood there.
    struct Unterbrechung {
        bool lief = false;
        QString zeitVorher;
        QString wort;
        quint64 schritt = 0;
        qint64 starterId = 0;
    };
    Unterbrechung statuswortZeigen(const QString &wort);
    void statuswortZuruecknehmen(const Unterbrechung &u);
    // True when the starter asked about is still the current starter.
    bool gleicherStarter(const Unterbrechung &u) const;
    // F3 as the key works: a refusal, and at the third the question whether the starter is
    // eliminated; F8 (status 1) and F9 (status 2) with their question. The time shows "ele." or
    // "ret." until the answer, which is taken only for the starter it was asked for.
    void verweigerungTaste();
    void ausscheidenTaste(int status);
    // Yes to F8 (status 1) or F9 (status 2): stored and reset.
    void ausscheiden(int status);
    // Yes to the third refusal: eliminated in the round's columns, stored and reset.
    void ausscheidenNachVerweigerung();
    // No to the third refusal: two refusals stand.
    void dritteVerweigerungVerworfen(const Unterbrechung &u);
    // Ctrl+F1: the time started as many seconds back as the text says (decimals allowed), as a
    // line start; false when the text is no number.
    bool startZurueck(const QString &sekunden);
    // F10 and F7.
    void nichtAngetreten();
    void ergebnisLoeschen();

    // ---- countdown, jury stop, second phase -------------------------------------------------
    // The one countdown button: countdown before the start, jury stop and restart during it.
    void countdownTaste();
    // The countdown's timer is due.
    void countdownSekunde();
    // "2.Phase" (or "Vorgabe" in the winning round). pause: "Amerikanisch" is ticked.
    void zweitePhase(bool pause);

    // ---- timing device ----------------------------------------------------------------------
    // The device's own net time is used ("Tag Heuer CP 540").
    void setGeraetZeit(bool an) { m_geraetZeit = an; }
    void setGeraetStartMs(quint32 ms) { m_geraetStartMs = ms; }
    void setGeraetZielMs(quint32 ms) { m_geraetZielMs = ms; }
    // A finish by the impulse key is pending with this reading (0: none); the score-mark modes
    // take it as the finish.
    void setTastenZiel(qint64 stempel) { m_tastenZiel = stempel; }

    // ---- what a restart must find again -------------------------------------------------------
    // The round as the crash journal keeps it: everything a ride needs to go on after the program
    // ended in the middle of it. Readings are Clock nanoseconds.
    struct Stand {
        Zeitzustand zustand = Bereit;
        bool startAktiv = false, zielAktiv = false;
        int phase = 0;
        int countdownZustand = 0;
        qint64 startTicks = 0, zielTicks = 0;
        qint64 juryStoppTicks = 0, juryStartTicks = 0;
        qint64 countdownBasis = 0, countdownGezaehlt = 0;
        int strafsekunden = 0;
        float fehlerpunkte = 0, zeitfehler = 0;
        double juryPause = 0;
        int verweigerungen = 0;
        bool rangAnzeigen = true;
        double ersterUmlaufFehler = 0;
        quint32 geraetStartMs = 0, geraetZielMs = 0;
        QString zeitText, fehlerText, rangText;
        ZeitFarbe zeitFarbe = ZeitFarbe::Fenster;
        // The readings were moved from another boot of the machine by the time of day.
        bool rekonstruiert = false;
        // The finish waits for its score mark.
        bool wartetAufWertnote = false;
        bool operator==(const Stand &) const = default;
    };
    Stand stand() const;
    // Nothing of a ride stands: at rest, neither side armed, no countdown.
    bool inRuhe() const;
    // Takes up a ride that a run of the program left in the middle: the readings are on this
    // run's clock already. The displays, the outputs, the refresh and the countdown follow as
    // after the steps that led there; a countdown that ran out meanwhile started the time when it
    // ran out. The current starter, the entry and the provisional store are the caller's.
    void fortsetzen(const Stand &stand);

signals:
    // Displayed values.
    void zeitAnzeige(const QString &text);
    void fehlerAnzeige(const QString &text);
    void zeitfehlerAnzeige(const QString &text);
    void strafsekundenAnzeige(const QString &text);
    void rangAnzeige(const QString &text);
    // The time's colour changed.
    void zeitFarbeAnzeige(ZeitFarbe farbe);
    void geraetNettoAnzeige(const QString &text);
    void verweigerungAnzeige(int verweigerungen);
    void countdownAnzeige(Round::CountdownKnopf knopf);
    void uhrBeschriftung(const QString &text);
    // The running time is refreshed or not; the countdown's timer is due in ms, or stopped.
    void laufzeitAn(bool an);
    void countdownWecken(int ms);
    void countdownAus();
    // An impulse for the start list (ziel false) or the stop list.
    void impuls(bool ziel, const QString &name, const QString &marker, qint64 ticks);
    // What a step changes of the timing window's guidance (the blue button, the armed sides, the
    // focus); sent with each of the steps below.
    void fuehrungAnzeige(const Fuehrung &fuehrung);
    // Steps of the round.
    void startBewaffnet(bool an);
    void zielBewaffnet(bool an);
    void gestartet();
    // neuBewaffnen: the finish was disarmed and the confirmation is next.
    void ausgewertet(bool neuBewaffnen);
    void imZiel();
    // A clear first phase of "Zwei Phasen": the second phase is next.
    void zweitePhaseBereit();
    void zweitePhaseGestartet();
    // "Amerikanisch": the second phase waits for its own start.
    void zweitePhaseWartet();
    void rueckgaengigGemacht();
    void zurueckgesetzt();
    void juryGestoppt();
    // The score mark was taken over (the winning round's preset when siegerrunde).
    void wertnoteGesetzt(bool siegerrunde);
    // The winning round's preset dialog was closed.
    void vorgabeBeendet();
    // A finish has been processed to its end; faults as shown (the clear-round jingle).
    void zielVerarbeitet(const QString &fehler);
    // A failure the timekeeper must see (a key that cannot be built, a write that failed).
    void fehlerMeldung(const QString &text);
    // A store went through: a failure said before is over.
    void fehlerBehoben();
    // A passing word for the status line.
    void hinweis(const QString &text);
    // The time is reconstructed (true) or measured again (false, after a reset).
    void rekonstruiertAnzeige(bool rekonstruiert);
    // The question for an implausible finish, for the status line; empty once it is answered or
    // gone.
    void plausibelFrage(const QString &text);
    // The running time passed the limit (text for the status line), or a new ride began (empty).
    void zeitlimitAnzeige(const QString &text);
    // Something of stand() changed: a step, a fault, an arming, a typed text (the running time's
    // refresh is none).
    void standGeaendert();

private:
    // What the score-mark dialog was opened for; Verworfen: for a finish that is gone (reset,
    // undone, replaced, another starter), whose answer is not taken.
    enum class Warten { Nichts, Ergebnis, Vorgabe, Verworfen };
    // Every step of the round; a finish waiting for its mark is dropped by it.
    void schrittWeiter();
    void setZeit(const QString &text);
    void setFehler(const QString &text);
    void setFarbe(ZeitFarbe farbe);
    void setRang(const QString &text);
    void setZeitfehlerText(const QString &text);
    void setStrafsekundenText(const QString &text);
    // One displayed value to the outputs, with the round's state at this moment.
    void ausgeben(OutputField feld, const QString &text);
    // A store of the result store on the round's path: false, with the failure said in the
    // timing window, when it did not go through.
    bool gespeichert(bool ok, const QString &text);
    // The confirmed store of the entry, queued; danach runs once it went through, unless the
    // round took a step meanwhile.
    void speichern(std::function<void()> danach);
    // The rank of the current starter, read after the writes queued before; shown unless the
    // round has left schritt.
    // geschrieben: the store the rank waits for, answered before it (none: the row is written).
    void rangLesen(quint64 schritt, std::shared_ptr<const bool> geschrieben = {});
    void setLaufzeit(bool an);
    void countdownZielen();
    float zeitfehlerBerechnen(float c) const;
    // The time faults, the time in red (over the allowed time) or black, and the faults' texts.
    void zeitfehlerZeigen(float zeitfehler, bool rot);
    bool ist(ranking::JudgingMode mode) const;
    void ergebnisSchreiben();
    void ergebnisFortsetzen();
    void ergebnisAbschliessen(bool schluessel);
    void zielNachbereiten();
    bool schluesselBilden();
    void wertnoteGeschlossen();
    void wertnoteUebernommen(const QString &mark, bool siegerrunde);
    void wertnoteAbgebrochen();
    void starterGewechselt();

    ConsoleContext &m_console;
    RoundHost *m_host = nullptr;
    Zeitzustand m_zustand = Bereit;
    bool m_startAktiv = false, m_zielAktiv = false;
    int m_phase = 0;
    int m_countdownZustand = 0;
    qint64 m_startTicks = 0, m_zielTicks = 0;
    int m_strafsekunden = 0;
    float m_fehlerpunkte = 0, m_zeitfehler = 0;
    double m_juryPause = 0;
    int m_verweigerungen = 0;
    bool m_rangAnzeigen = true;
    double m_ersterUmlaufFehler = 0;
    qint64 m_juryStoppTicks = 0, m_juryStartTicks = 0;
    // The countdown: the reading it counts from since it last ran on, what it had counted before,
    // and the last accepted press of its button.
    qint64 m_countdownBasis = 0, m_countdownGezaehlt = 0, m_letzterTastendruck = 0;
    bool m_geraetZeit = false;
    quint32 m_geraetStartMs = 0, m_geraetZielMs = 0;
    qint64 m_tastenZiel = 0;
    QString m_zeitText, m_fehlerText;
    ZeitFarbe m_zeitFarbe = ZeitFarbe::Fenster;
    QString m_rangText;
    bool m_laufzeitAn = false;
    bool m_rekonstruiert = false;
    // Counts every step of the round, so that an answer that comes late sees whether the round
    // is still where it was asked.
    quint64 m_schritt = 0;
    plausibel::Regeln m_plausibel;
    struct GehaltenesZiel {
        qint64 ticks = 0;
        bool knopf = false;
        quint64 schritt = 0;
    };
    std::optional<GehaltenesZiel> m_plausibelFrage;
    bool m_zeitlimitUeber = false;
    bool m_zielGleicherKanal = false;
    void zielUebernehmen(qint64 ticks, bool knopf);
    void plausibelFrageSchliessen();
    Warten m_warten = Warten::Nichts;
    qint64 m_wartenderStarter = 0;
};

Q_DECLARE_METATYPE(Round::CountdownKnopf)
Q_DECLARE_METATYPE(ZeitFarbe)
Q_DECLARE_METATYPE(Fuehrung)
