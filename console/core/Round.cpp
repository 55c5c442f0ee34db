/*
 * Runs one rider's round from arming to reset: start, running time, finish with its score-mark
 * dialogs, confirmation, undo, status words, countdown, jury stop and second phase. Every shown
 * value goes through a setter that both updates the view and announces the field to the console's
 * output hub. The counter m_schritt grows with each step that moves the round on, and every
 * delayed answer (a held finish, a score mark, a store, a rank read, a status question) compares
 * the step it captured, so an answer for a round that has moved on is dropped. A finish fills the
 * console's entry and queues a provisional store through ResultStore; confirmation stores again
 * and resets only once that store succeeded. stand and fortsetzen carry the whole state across a
 * restart.
 */
#include "Round.h"

#include "ConsoleContext.h"
#include "DatabaseWorker.h"
#include "ResultStore.h"
#include "Schluessel.h"
#include "TimingMath.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "common/NumberText.h"

#include <cmath>

using ranking::JudgingMode;

// Registers the round's own value types with Qt's meta-type system so they can travel through
// signal connections, then wires the console's score-mark dialog, the time-jumping conversion and
// the starter change to this round.
Round::Round(ConsoleContext &console) : QObject(&console), m_console(console) {
    qRegisterMetaType<Round::CountdownKnopf>();
    qRegisterMetaType<ZeitFarbe>();
    qRegisterMetaType<Fuehrung>();
    connect(&console, &ConsoleContext::wertnoteUebernommen, this, &Round::wertnoteUebernommen);
    connect(&console, &ConsoleContext::wertnoteAbgebrochen, this, &Round::wertnoteAbgebrochen);
    connect(&console, &ConsoleContext::wertnoteGeschlossen, this, &Round::wertnoteGeschlossen);
    connect(&console, &ConsoleContext::zeitspringenUmgerechnet, this, [this](const QString &zeit) {
        // The converted faults are part of the time now.
        setZeit(zeit);
        setFehler(QStringLiteral("0"));
        m_fehlerpunkte = 0;
        emit standGeaendert();
    });
    // A starter change may drop an awaited mark or reset an unconfirmed finish; see
    // starterGewechselt.
    connect(&console.starter(), &CurrentStarter::changed, this, &Round::starterGewechselt);

    // Each step leads the timekeeper to the next.
    auto fuehrt = [this](auto signal, auto schritt) {
        // Generic lambda: each listed signal of the round is connected to itself, and its
        // arguments, if any, are forwarded to the matching fuehrung function; that function's text
        // goes out as fuehrungAnzeige.
        connect(this, signal, this,
                [this, schritt](auto... args) { emit fuehrungAnzeige(schritt(args...)); });
    };
    fuehrt(&Round::startBewaffnet, &fuehrung::startBewaffnet);
    fuehrt(&Round::zielBewaffnet, &fuehrung::zielBewaffnet);
    fuehrt(&Round::gestartet, &fuehrung::gestartet);
    fuehrt(&Round::imZiel, &fuehrung::imZiel);
    fuehrt(&Round::zweitePhaseBereit, &fuehrung::zweitePhaseBereit);
    fuehrt(&Round::zweitePhaseGestartet, &fuehrung::zweitePhaseGestartet);
    fuehrt(&Round::zweitePhaseWartet, &fuehrung::zweitePhaseWartet);
    fuehrt(&Round::rueckgaengigGemacht, &fuehrung::rueckgaengig);
    fuehrt(&Round::wertnoteGesetzt, &fuehrung::wertnoteGesetzt);
    fuehrt(&Round::vorgabeBeendet, &fuehrung::vorgabeBeendet);
    // Only ausgewertet(true) leads on; auswerten(false), as the settings path uses, emits no
    // ausgewertet at all.
    connect(this, &Round::ausgewertet, this, [this](bool neuBewaffnen) {
        if (neuBewaffnen)
            emit fuehrungAnzeige(fuehrung::ausgewertet());
    });
    connect(this, &Round::zurueckgesetzt, this,
            [this] { emit fuehrungAnzeige(fuehrung::zurueckgesetzt(ist(JudgingMode::WinningRound))); });
}

// ---- helpers -----------------------------------------------------------------------------------

bool Round::ist(JudgingMode mode) const {
    return m_console.competition().ist(mode);
}

// Every write of a displayed value is announced to the outputs, a repeated text too; which
// outputs a repeat runs is the routing's rule.
void Round::ausgeben(OutputField feld, const QString &text) {
    // The change carries the round's state and whether the time is currently red, so each output
    // can render the field without asking the round.
    OutputChange change;
    change.field = feld;
    change.text = text;
    change.zustand = m_zustand;
    change.timeRed = m_zeitFarbe == ZeitFarbe::Rot;
    m_console.hub().announce(change);
}

// setZeit and setFehler tell both the view and the outputs; zeitFeld and fehlerFeld below update
// the text and outputs without sending the view its own text back, and mark the state as changed.
void Round::setZeit(const QString &text) {
    m_zeitText = text;
    emit zeitAnzeige(text);
    ausgeben(OutputField::Time, text);
}

void Round::setFehler(const QString &text) {
    m_fehlerText = text;
    emit fehlerAnzeige(text);
    ausgeben(OutputField::Faults, text);
}

void Round::zeitFeld(const QString &text) {
    m_zeitText = text;
    ausgeben(OutputField::Time, text);
    emit standGeaendert();
}

void Round::fehlerFeld(const QString &text) {
    m_fehlerText = text;
    ausgeben(OutputField::Faults, text);
    emit standGeaendert();
}

void Round::setRang(const QString &text) {
    m_rangText = text;
    emit rangAnzeige(text);
    ausgeben(OutputField::Rank, text);
}

void Round::setZeitfehlerText(const QString &text) {
    emit zeitfehlerAnzeige(text);
    ausgeben(OutputField::TimeFaults, text);
}

void Round::setStrafsekundenText(const QString &text) {
    emit strafsekundenAnzeige(text);
    ausgeben(OutputField::PenaltySeconds, text);
}

// Turns a store outcome into either clearing the shown error or showing its text, and passes ok
// through so callers can test and report in one expression.
bool Round::gespeichert(bool ok, const QString &text) {
    if (ok)
        emit fehlerBehoben();
    else
        emit fehlerMeldung(text);
    return ok;
}

void Round::setFarbe(ZeitFarbe farbe) {
    // The refresh sets the colour ten times a second; the view repaints only when it changes.
    if (farbe == m_zeitFarbe)
        return;
    m_zeitFarbe = farbe;
    emit zeitFarbeAnzeige(farbe);
}

void Round::setLaufzeit(bool an) {
    m_laufzeitAn = an;
    emit laufzeitAn(an);
}

// c is the total time in seconds; the phase and whether ideal-time judging applies are handed to
// the timing rules, which decide the faults.
float Round::zeitfehlerBerechnen(float c) const {
    return timingrules::zeitfehler(m_console.timingSettings(), m_phase, ist(JudgingMode::IdealTime), c);
}

// ---- arming ------------------------------------------------------------------------------------

void Round::startBewaffnen() {
    // Arming toggles: a second press disarms. standGeaendert lets the state be saved for a
    // restart.
    m_startAktiv = !m_startAktiv;
    emit startBewaffnet(m_startAktiv);
    emit standGeaendert();
}

void Round::zielBewaffnen() {
    m_zielAktiv = !m_zielAktiv;
    emit zielBewaffnet(m_zielAktiv);
    emit standGeaendert();
}

// ---- start, running time, finish ---------------------------------------------------------------

void Round::starten(qint64 ticks, Quelle quelle) {
    // The step moves on first, so a finish held for the plausibility question or a score mark
    // awaited for the previous attempt can no longer be taken for this start.
    schrittWeiter();
    m_countdownZustand = 0;
    m_startTicks = ticks;
    // The pulse's name and marker record where the start came from: a device gives "StartlineH",
    // the button marks "*.", the list "Pulse*", anything else "*".
    const QString name =
        quelle == Quelle::Geraet ? QStringLiteral("StartlineH") : QStringLiteral("Startline");
    const QString marker = quelle == Quelle::Knopf   ? QStringLiteral("*.")
                           : quelle == Quelle::Liste ? QStringLiteral("Pulse*")
                                                     : QStringLiteral("*");
    emit impuls(false, name, marker, m_startTicks);
    qCDebug(lcTiming) << "start" << name << marker << m_startTicks;

    // Arming of the start is spent by the start itself; the finish arming stays as it was.
    m_zustand = Laeuft;
    m_startAktiv = false;
    emit gestartet();
    setLaufzeit(true);
    emit countdownAus();
    emit countdownAnzeige(CountdownKnopf::Halt);
    emit uhrBeschriftung(QStringLiteral("Time"));
    setFarbe(ZeitFarbe::Fenster);

    // "Zwei Phasen" stores its first phase in the round's columns, which the mode has chosen.
    if (ist(JudgingMode::TwoPhases) && m_phase != 2)
        m_phase = 1;
    emit standGeaendert();
}

// Moves the start reading only, without a new pulse or step; startZurueck uses it to date a start
// back.
void Round::startVerlegen(qint64 ticks) {
    m_startTicks = ticks;
    emit standGeaendert();
}

void Round::laufzeitAktualisieren() {
    m_zielTicks = m_console.clock().nowNs();
    const double t = timing::elapsedTruncated(m_startTicks, m_zielTicks, Clock::frequency, 1);
    const double gesamt = timing::onHundredths(m_strafsekunden + t - m_juryPause);
    setZeit(numtext::fixed(gesamt, 1));
    const int erlaubt = timingrules::erlaubteZeit(m_console.timingSettings(), m_phase);
    // m_zeitlimitUeber makes the time-limit message appear once per round; only zuruecksetzen
    // clears it again.
    if (!m_zeitlimitUeber && plausibel::zeitlimitUeberschritten(m_plausibel, gesamt, erlaubt)) {
        m_zeitlimitUeber = true;
        emit zeitlimitAnzeige(QStringLiteral("Zeitlimit %1 s überschritten – Ritt läuft seit %2 s.")
                                  .arg(plausibel::zeitlimit(m_plausibel, erlaubt))
                                  .arg(numtext::fixed(gesamt, 0)));
    }
    if (gesamt > erlaubt) {
        // In the first phase of ideal-time judging the time turns red past the allowed time but
        // counts no time faults while running; those are settled at the finish by auswerten.
        const bool idealzeit = ist(JudgingMode::IdealTime) && m_phase != 2;
        zeitfehlerZeigen(idealzeit ? 0.0f : zeitfehlerBerechnen(float(gesamt)), true);
    } else {
        zeitfehlerZeigen(0, false);
    }
}

// The fault field always shows fault points plus time faults with two decimals, e.g. 4 points and
// 1.5 time faults give "5.50"; the time-fault field shows the time faults alone.
void Round::zeitfehlerZeigen(float zeitfehler, bool rot) {
    m_zeitfehler = zeitfehler;
    setFarbe(rot ? ZeitFarbe::Rot : ZeitFarbe::Schwarz);
    setFehler(numtext::fixed(double(m_fehlerpunkte) + double(m_zeitfehler), 2));
    setZeitfehlerText(numtext::fixed(double(m_zeitfehler), 2));
}

// Computes the finish result from the held readings. neuBewaffnen false re-evaluates without
// disarming the finish or leading the timekeeper on, as einstellungenUebernommen needs.
void Round::auswerten(bool neuBewaffnen) {
    m_zustand = ImZiel;
    if (neuBewaffnen) {
        m_zielAktiv = false;
        emit ausgewertet(true);
    }
    double t = timing::elapsedTruncated(m_startTicks, m_zielTicks, Clock::frequency, 2);
    // Device readings are used only when both are set; the millisecond difference is cut to
    // hundredths by integer division, e.g. 63478 ms gives 6347 and so 63.47 s.
    if (m_geraetZeit && m_geraetStartMs > 0 && m_geraetZielMs > 0) {
        const quint32 netto = m_geraetZielMs - m_geraetStartMs;
        t = double(netto / 10) / 100.0;
        emit geraetNettoAnzeige(numtext::general(t));
    } else {
        emit geraetNettoAnzeige(QStringLiteral("0"));
    }
    const double gesamt = timing::onHundredths(t + m_strafsekunden - m_juryPause);
    setZeit(numtext::fixed(gesamt, 2));

    // Example of the ideal-time window with an allowed time of 70: 71.5 is within a + 2 and counts
    // 0 in red; 73.3 counts the faults of 71.3; 69.0 counts 0 in black; 67.0 counts the faults of
    // 69.0, the time moved two seconds towards the ideal time.
    const int a = timingrules::erlaubteZeit(m_console.timingSettings(), m_phase);
    if (m_phase != 2 && ist(JudgingMode::IdealTime)) {
        // Two seconds either side of the ideal time are free; beyond, the faults count from
        // the window's edge. The shown time (jury stops taken off) decides, as elsewhere.
        if (gesamt > a)
            zeitfehlerZeigen(
                gesamt < a + 2 ? 0.0f : zeitfehlerBerechnen(float(timing::onHundredths(gesamt - 2))), true);
        else
            zeitfehlerZeigen(
                gesamt > a - 2 ? 0.0f : zeitfehlerBerechnen(float(timing::onHundredths(gesamt + 2))), false);
    } else if (gesamt > a) {
        zeitfehlerZeigen(zeitfehlerBerechnen(float(gesamt)), true);
    } else {
        zeitfehlerZeigen(0, false);
    }
}

void Round::zielnehmen(qint64 ticks, bool knopf) {
    // abstand is the raw time since the start and netto the time the finish would show; both are
    // given to the plausibility check.
    const double abstand = Clock::seconds(m_startTicks, ticks);
    const double netto = timing::onHundredths(
        timing::elapsedTruncated(m_startTicks, ticks, Clock::frequency, 2) + m_strafsekunden - m_juryPause);
    // The same-channel flag of a line pulse is read and cleared at once, so it applies to this
    // pulse only.
    const bool gleicherKanal = m_zielGleicherKanal;
    m_zielGleicherKanal = false;
    // Only a finish taken while the time runs can be questioned; in any other state the pulse goes
    // straight to zielUebernehmen.
    const auto frage =
        m_zustand == Laeuft ? plausibel::zielFrage(m_plausibel, netto, abstand, gleicherKanal) : std::nullopt;
    if (frage) {
        // Held, as a finish waits for its score mark: nothing of it is taken until J.
        ++m_schritt;
        m_plausibelFrage = GehaltenesZiel{ticks, knopf, m_schritt};
        qCInfo(lcTiming) << "finish held as implausible" << netto << abstand;
        emit plausibelFrage(*frage);
        return;
    }
    zielUebernehmen(ticks, knopf);
}

// A finish from the line carries whether it came on the start's own channel; it is stored for
// zielnehmen to read.
void Round::zielnehmenVonLeitung(qint64 ticks, bool gleicherKanal) {
    m_zielGleicherKanal = gleicherKanal;
    zielnehmen(ticks, false);
}

// Closing sends an empty question, which clears the shown question.
void Round::plausibelFrageSchliessen() {
    if (!m_plausibelFrage)
        return;
    m_plausibelFrage.reset();
    emit plausibelFrage(QString());
}

void Round::plausibelAntwort(bool ja) {
    if (!m_plausibelFrage)
        return;
    // The held finish is copied before the question is closed, because closing empties
    // m_plausibelFrage.
    const GehaltenesZiel ziel = *m_plausibelFrage;
    plausibelFrageSchliessen();
    // Yes is taken only if no step has passed since the hold and the time still runs; a start,
    // reset, undo or jury stop in between leaves the answer without effect.
    if (ziel.schritt != m_schritt || m_zustand != Laeuft)
        return;
    if (ja) {
        zielUebernehmen(ziel.ticks, ziel.knopf);
    } else {
        emit hinweis(QStringLiteral("Zielimpuls verworfen: die Zeit läuft weiter."));
    }
}

// Order matters: the step moves on and the running time stops before the time is evaluated, so the
// pulse and imZiel carry the finished texts.
void Round::zielUebernehmen(qint64 ticks, bool knopf) {
    schrittWeiter();
    m_zielTicks = ticks;
    setLaufzeit(false);
    auswerten();
    qCDebug(lcTiming) << "finish" << m_zielTicks << m_zeitText << m_fehlerText;
    emit impuls(true, QStringLiteral("Stopline"), knopf ? QStringLiteral("*.") : QStringLiteral("*"),
                m_zielTicks);
    emit imZiel();

    // vorlaeufigMerken runs before the entry is overwritten, so the row's values as the entry
    // showed them can be written back if the finish is never confirmed. The second phase fills its
    // own columns and leaves the first phase's reason untouched.
    ResultEntry &eintrag = m_console.entry();
    const bool speichern = m_console.competition().speichert();
    if (speichern) {
        m_console.store().vorlaeufigMerken(m_console.starter().id());
        const QString fehler = numtext::general(numtext::toDouble(m_fehlerText, 0));
        const QString zeit = numtext::general(numtext::toDouble(m_zeitText, 0));
        if (m_phase == 2) {
            eintrag.setFehler2(fehler);
            eintrag.setZeit2(zeit);
        } else {
            eintrag.setFehler(fehler);
            eintrag.setZeit(zeit);
            eintrag.setAusgrund(QStringLiteral("0"));
        }
    }
    // Without an open connection or a chosen starter nothing is asked or stored, and the finish is
    // finished off at once.
    if (speichern && m_console.connection().isOpen() && m_console.starter().isSet()) {
        ergebnisSchreiben();
        if (m_warten == Warten::Ergebnis) {
            emit standGeaendert();
            return; // the score mark's answer goes on from here
        }
    }
    zielNachbereiten();
    emit standGeaendert();
}

bool Round::schluesselBilden() {
    QString error;
    if (!::schluesselBilden(m_console, &error)) {
        emit fehlerMeldung(error);
        return false;
    }
    return true;
}

void Round::ergebnisSchreiben() {
    // fragen opens the score-mark dialog and returns true when the round now waits for it; if
    // there is no host or the dialog does not open, the wait is cleared and the caller goes on at
    // once. The starter's ID is kept so a mark given after a starter change can be dropped.
    auto fragen = [this](const QString *vorgabe) {
        m_warten = Warten::Ergebnis;
        m_wartenderStarter = m_console.starter().id();
        // No answer is awaited here: the dialog's closing continues the finish.
        if (!(m_host && m_host->wertnoteEingeben(vorgabe)))
            m_warten = Warten::Nichts;
        return m_warten == Warten::Ergebnis;
    };
    switch (m_console.competition().wertung()) {
    case JudgingMode::StyleMark:
        // In style-mark judging a finish taken by key replaces the finish reading and the time is
        // evaluated again before the mark is asked.
        if (m_tastenZiel != 0) {
            m_zielTicks = m_tastenZiel;
            auswerten();
            m_tastenZiel = 0;
        }
        if (fragen(nullptr))
            return;
        break;
    // Time jumping offers the current faults text as the dialog's preset.
    case JudgingMode::TimeJumping: {
        const QString fehler = m_fehlerText;
        if (fragen(&fehler))
            return;
        break;
    }
    // Points jumping asks only when the points calculator is not shown.
    case JudgingMode::PointsJumping:
        if (!(m_host && m_host->punkterechnerSichtbar()) && fragen(nullptr))
            return;
        break;
    default:
        break;
    }
    ergebnisFortsetzen();
}

// Builds the result key where the mode needs one, then hands over to ergebnisAbschliessen; a key
// that cannot be built shows its error and stores nothing.
void Round::ergebnisFortsetzen() {
    bool schluessel = true;
    switch (m_console.competition().wertung()) {
    // Style mark builds its key only when a rank is to be shown; a cancelled mark clears the rank,
    // yet schluessel stays true and the store still runs.
    case JudgingMode::StyleMark:
        if (m_rangAnzeigen)
            schluessel = schluesselBilden();
        else
            setRang(QString());
        break;
    case JudgingMode::TimeJumping:
        schluessel = schluesselBilden();
        if (schluessel) {
            // The faults are seconds of the time now, here as in the list.
            setZeit(m_console.entry().zeit());
            setFehler(QStringLiteral("0"));
            m_fehlerpunkte = 0;
        }
        break;
    case JudgingMode::FaultsOnly:
        // No key builder runs for this mode at the finish; the confirmation builds its key.
        break;
    default:
        schluessel = schluesselBilden();
        break;
    }
    ergebnisAbschliessen(schluessel);
}

void Round::ergebnisAbschliessen(bool schluessel) {
    if (!schluessel)
        return;
    // The round stays finished with its values shown when the store fails; the timekeeper can
    // still confirm. The store is queued: the round goes on meanwhile. The rank is read right
    // behind it on the database thread, which runs its work in order, and is shown only when
    // the row was written.
    const quint64 schritt = m_schritt;
    // No rank is read while the score-mark dialog is shown.
    const bool rang = m_rangAnzeigen && !(m_host && m_host->wertnoteSichtbar());
    // geschrieben is set by the store's answer; it stays false when the store failed, and also
    // when nothing was queued, since the answer is then not called, so in both cases no rank is
    // shown.
    auto geschrieben = std::make_shared<bool>(false);
    m_console.store().vorlaeufigSpeichern([this, geschrieben](const ResultStore::Ausgang &ausgang) {
        *geschrieben = gespeichert(ausgang.ok(), ausgang.text);
    });
    if (rang)
        rangLesen(schritt, geschrieben);
}

void Round::rangLesen(quint64 schritt, std::shared_ptr<const bool> geschrieben) {
    // Everything the read needs is copied now, so a starter change before the database thread
    // reaches the read does not change what is read.
    const Competition &pruefung = m_console.competition();
    const int prfNr = pruefung.prfNr(), abtNr = pruefung.abtNr();
    const qint64 id = m_console.starter().id();
    const DatabaseConnection &verbindung = m_console.connection();
    // The rank is filled on the database thread and read in the answer; sharing it keeps it alive
    // for both.
    auto rang = std::make_shared<std::optional<int>>();
    m_console.datenbank().lesen(
        verbindung.isOpen() ? verbindung.databaseName() : QString(),
        [prfNr, abtNr, id, rang](PrfRepository &repository, QString *e) {
            return repository.rank(prfNr, abtNr, id, rang.get(), e);
        },
        [this, schritt, rang, geschrieben](bool ok, const QString &error) {
            // The store before it failed: it has said so, and there is no rank to show.
            if (geschrieben && !*geschrieben)
                return;
            if (!ok)
                emit fehlerMeldung(error);
            // A rank read for a finish the round has left is not shown.
            if (schritt != m_schritt)
                return;
            // No rank when the procedure does not list the ID.
            setRang(ok && *rang ? QString::number(**rang) : QString());
        });
}

// The second phase is offered only in two-phase judging after a first phase without faults; a team
// competition updates its ranking through the host; zielVerarbeitet carries the final fault text.
void Round::zielNachbereiten() {
    if (ist(JudgingMode::TwoPhases) && m_phase == 1 && numtext::toDouble(m_fehlerText, 0) == 0)
        emit zweitePhaseBereit();
    if (m_console.competition().mannschaft() && m_host)
        m_host->mannschaftAktualisieren();
    emit zielVerarbeitet(m_fehlerText);
}

// Every step that moves the round on goes through here: an open plausibility question is closed
// and a score mark still awaited is marked Verworfen, so its answer is neither shown nor continued
// by wertnoteGeschlossen.
void Round::schrittWeiter() {
    ++m_schritt;
    plausibelFrageSchliessen();
    if (m_warten == Warten::Ergebnis) {
        qCWarning(lcTiming) << "finish waiting for its score mark dropped; its answer will not be taken";
        m_warten = Warten::Verworfen;
    }
}

void Round::wertnoteUebernommen(const QString &mark, bool siegerrunde) {
    // A mark asked for a finish that is gone belongs to no one: not shown, not entered, so that
    // no confirmation stores it for the round in front.
    if (m_warten == Warten::Verworfen)
        return;
    // A winning-round mark counts as fault points of the round only; any other mark goes into the
    // entry and allows the rank again.
    if (siegerrunde) {
        m_fehlerpunkte = float(numtext::toDouble(mark, 0));
    } else {
        m_console.entry().setFehler(mark);
        m_rangAnzeigen = true;
    }
    setFehler(mark);
    emit wertnoteGesetzt(siegerrunde);
    emit standGeaendert();
}

// A cancelled mark hides the rank, so ergebnisFortsetzen clears it for style-mark judging; a
// dropped mark changes nothing.
void Round::wertnoteAbgebrochen() {
    if (m_warten != Warten::Verworfen)
        m_rangAnzeigen = false;
}

void Round::wertnoteGeschlossen() {
    // The wait is read and cleared before acting, so the continuation runs with no wait pending; a
    // Verworfen or Nichts wait just ends here.
    const Warten warten = m_warten;
    m_warten = Warten::Nichts;
    if (warten == Warten::Vorgabe)
        emit vorgabeBeendet();
    else if (warten == Warten::Ergebnis) {
        ergebnisFortsetzen();
        zielNachbereiten();
    }
    emit standGeaendert();
}

// ---- confirm, undo, reset ----------------------------------------------------------------------

void Round::speichern(std::function<void()> danach) {
    // The confirmed row is no longer provisional: the list read after the store must not give
    // it its earlier values back. A store that fails leaves everything as it was; the result
    // stays shown until it is stored.
    ResultStore &store = m_console.store();
    // The provisional ID is kept so a failed store can make the row provisional again.
    const qint64 vorlaeufig = store.vorlaeufigID();
    store.vorlaeufigBeenden();
    const quint64 schritt = m_schritt;
    // antwort is called by the store for a queued write, or directly below for an outcome that
    // queued nothing.
    auto antwort = [this, vorlaeufig, schritt,
                    danach = std::move(danach)](const ResultStore::Ausgang &ausgang) {
        if (!gespeichert(ausgang.ok(), ausgang.text)) {
            // The row becomes provisional again only if the round is still at the same step and no
            // other finish has recorded a provisional row since.
            if (schritt == m_schritt && m_console.store().vorlaeufigID() == 0)
                m_console.store().vorlaeufigFortsetzen(vorlaeufig);
            emit standGeaendert();
            return;
        }
        // Nothing of a round that moved on meanwhile (a new start) is reset by a late answer.
        if (schritt == m_schritt && danach)
            danach();
    };
    const ResultStore::Ausgang ausgang = store.speichern(verlauf::Quelle::Zeitmessung, antwort);
    // Ungueltig, KeinStarter and Fehlgeschlagen show their text through the same answer;
    // NichtsGespeichert counts as ok, so danach runs.
    if (ausgang.art != ResultStore::Ausgang::Eingereiht)
        antwort(ausgang);
}

// Confirms the shown finish: the shown time and fault texts go into the phase's entry columns
// before the store.
void Round::bestaetigen() {
    if (m_console.competition().speichert()) {
        ResultEntry &eintrag = m_console.entry();
        if (m_phase == 2) {
            eintrag.setFehler2(m_fehlerText);
            eintrag.setZeit2(m_zeitText);
        } else {
            eintrag.setFehler(m_fehlerText);
            eintrag.setZeit(m_zeitText);
        }
        // Nothing is reset until the result is stored: a failed store leaves it shown, to be
        // confirmed again.
        speichern([this] { zuruecksetzen(); });
        return;
    }
    // When the competition stores nothing, there is no row to keep: the provisional ID is cleared
    // and the round is reset at once.
    m_console.store().vorlaeufigBeenden();
    zuruecksetzen();
}

// Undoes a finish: the start reading stays, so the running time goes on from the same start. The
// provisional row stays recorded, and a new finish keeps the values kept by the first.
void Round::rueckgaengig() {
    schrittWeiter();
    m_zustand = Laeuft;
    emit rueckgaengigGemacht();
    setLaufzeit(true);
    emit standGeaendert();
}

// Clears every value of the round and shows the rest values. The provisional row is forgotten
// without writing it back; abbrechen reverts it first when that is needed.
void Round::zuruecksetzen() {
    schrittWeiter();
    m_startAktiv = false;
    m_zielAktiv = false;
    m_zustand = Bereit;
    m_countdownZustand = 0;
    m_phase = 0;
    setLaufzeit(false);
    emit countdownAus();
    m_startTicks = m_zielTicks = 0;
    m_juryStoppTicks = m_juryStartTicks = 0;
    m_geraetStartMs = m_geraetZielMs = 0;
    m_fehlerpunkte = 0;
    m_zeitfehler = 0;
    m_juryPause = 0;
    m_strafsekunden = 0;
    m_verweigerungen = 0;
    // The rank is allowed again for the next starter, whatever the last mark dialog did.
    m_rangAnzeigen = true;
    m_ersterUmlaufFehler = 0;
    m_tastenZiel = 0;
    plausibelFrageSchliessen();
    if (m_zeitlimitUeber) {
        m_zeitlimitUeber = false;
        emit zeitlimitAnzeige(QString());
    }
    if (m_rekonstruiert) {
        m_rekonstruiert = false;
        emit rekonstruiertAnzeige(false);
    }
    m_console.store().vorlaeufigVergessen();
    emit uhrBeschriftung(QStringLiteral("Countdown"));
    // A time at rest has the window's colour before it is shown: the reset of a round over the
    // time must not send the next starter's 0.00 in red.
    setFarbe(ZeitFarbe::Fenster);
    setFehler(QStringLiteral("0.00"));
    setZeit(QStringLiteral("0.00"));
    setStrafsekundenText(QStringLiteral("0"));
    setZeitfehlerText(QStringLiteral("0"));
    emit geraetNettoAnzeige(QStringLiteral("0.00"));
    emit verweigerungAnzeige(0);
    emit countdownAnzeige(CountdownKnopf::Countdown);
    setRang(QString());
    emit zurueckgesetzt();
    emit standGeaendert();
}

// Cancels a finished round: with a provisional row the row is reverted first and the round reset
// only if the revert succeeded and no step passed meanwhile; without one the round is reset at
// once.
void Round::abbrechen() {
    if (m_console.store().vorlaeufigID() > 0) {
        // The round is reset once the row has its earlier values back; a revert that fails
        // leaves the round as it was. A score mark still asked for is not taken any more.
        schrittWeiter();
        const quint64 schritt = m_schritt;
        const ResultStore::Ausgang ausgang =
            m_console.store().zuruecknehmen([this, schritt](const ResultStore::Ausgang &a) {
                if (gespeichert(a.ok(), a.text) && schritt == m_schritt)
                    zuruecksetzen();
            });
        // Ungueltig or any other outcome that queued nothing is answered here, with the same reset
        // rule as the queued answer.
        if (ausgang.art != ResultStore::Ausgang::Eingereiht && gespeichert(ausgang.ok(), ausgang.text))
            zuruecksetzen();
        return;
    }
    zuruecksetzen();
}

// Re-evaluates the shown result after new timing settings: auswerten sets ImZiel, so state, phase
// and countdown are put back afterwards. The rank is cleared because the result may have changed.
void Round::einstellungenUebernommen() {
    const Zeitzustand vorher = m_zustand;
    const int phaseVorher = m_phase;
    const int countdownVorher = m_countdownZustand;
    // Text comparison, as the field may hold a status word: neither empty nor "0".
    if (m_zeitText > QLatin1String("0"))
        auswerten(false);
    setRang(QString());
    m_zustand = vorher;
    m_phase = phaseVorher;
    m_countdownZustand = countdownVorher;
    emit standGeaendert();
}

void Round::starterGewechselt() {
    // The mark or preset asked for one starter is not taken for another.
    if ((m_warten == Warten::Ergebnis || m_warten == Warten::Vorgabe) &&
        m_wartenderStarter != m_console.starter().id())
        m_warten = Warten::Verworfen;
    // Moving on from a finished round that was not confirmed gives the row its earlier values
    // back; the finish shown no longer belongs to anyone and must not be confirmed for the next
    // rider.
    const qint64 vorlaeufigID = m_console.store().vorlaeufigID();
    if (m_zustand == ImZiel && vorlaeufigID > 0 && vorlaeufigID != m_console.starter().id())
        zuruecksetzen();
}

// ---- faults, penalties, status -----------------------------------------------------------------

void Round::abwurf(bool entfernen) {
    // entfernen takes one knock-down off again; the shown faults include time faults, and the rank
    // is cleared because the result changed.
    const double punkte = timingrules::abwurfPunkte(m_console.timingSettings());
    m_fehlerpunkte = float(double(m_fehlerpunkte) + (entfernen ? -punkte : punkte));
    setFehler(numtext::general(double(m_fehlerpunkte) + double(m_zeitfehler)));
    setRang(QString());
    emit standGeaendert();
}

// The first and second refusal add their points and return false. The third and later refusals
// return true without adding points or changing the display, leaving the decision about
// elimination to the caller.
bool Round::verweigerung() {
    ++m_verweigerungen;
    if (m_verweigerungen == 1 || m_verweigerungen == 2) {
        emit verweigerungAnzeige(m_verweigerungen);
        m_fehlerpunkte = float(double(m_fehlerpunkte) +
                               timingrules::verweigerungPunkte(m_console.timingSettings(), m_verweigerungen));
        setFehler(numtext::general(double(m_fehlerpunkte) + double(m_zeitfehler)));
        setRang(QString());
        emit standGeaendert();
        return false;
    }
    return m_verweigerungen >= 3;
}

void Round::verweigerungEntfernen() {
    // The points of the current count are removed before the count goes down, so the last
    // refusal's points are taken off; the count never goes below 0.
    m_fehlerpunkte = float(double(m_fehlerpunkte) -
                           timingrules::verweigerungPunkte(m_console.timingSettings(), m_verweigerungen));
    setFehler(numtext::general(double(m_fehlerpunkte) + double(m_zeitfehler)));
    setRang(QString());
    m_verweigerungen = qMax(0, m_verweigerungen - 1);
    emit verweigerungAnzeige(m_verweigerungen);
    emit standGeaendert();
}

// The running time picks up the new penalty on its next refresh; a finished round is evaluated
// again at once.
void Round::strafsekundenAendern(int delta) {
    m_strafsekunden += delta;
    setStrafsekundenText(QString::number(m_strafsekunden));
    if (m_zustand == ImZiel)
        auswerten();
    setRang(QString());
    emit standGeaendert();
}

void Round::punkteSetzen(float punkte, const QString &text) {
    m_fehlerpunkte = punkte;
    setFehler(text);
    emit standGeaendert();
}

Round::Unterbrechung Round::statuswortZeigen(const QString &wort) {
    // The snapshot keeps whether the time ran, the previous time text, the word, the step and the
    // starter, so the answer can tell whether the round moved on meanwhile.
    Unterbrechung u{m_laufzeitAn, m_zeitText, wort, m_schritt, m_console.starter().id()};
    setLaufzeit(false);
    setZeit(wort);
    return u;
}

void Round::statuswortZuruecknehmen(const Unterbrechung &u) {
    // No resumes what was there: a finished or not yet started round keeps its time.
    if (u.schritt != m_schritt) {
        // Only when the word is still shown and the time is stopped is the earlier time put back.
        if (!m_laufzeitAn && m_zeitText == u.wort)
            setZeit(u.zeitVorher);
        return;
    }
    if (u.lief)
        setLaufzeit(true);
    else
        setZeit(u.zeitVorher);
}

bool Round::gleicherStarter(const Unterbrechung &u) const {
    return u.starterId == m_console.starter().id();
}

// Stores an elimination or retirement with the status as reason in the phase's columns; jump-off
// modes set the first time column to "0", other modes clear the result. The round is reset once
// the store succeeded.
void Round::ausscheiden(int status) {
    ResultEntry &eintrag = m_console.entry();
    const QString code = QString::number(status);
    if (m_phase == 2) {
        eintrag.setFehler2(QString());
        eintrag.setZeit2(QString());
        eintrag.setAusgrund2(code);
    } else {
        eintrag.setFehler(QString());
        eintrag.setZeit(QString());
        eintrag.setAusgrund(code);
    }
    if (ranking::isJumpOff(m_console.competition().wertung()))
        eintrag.setZeit(QStringLiteral("0"));
    else
        eintrag.setErgebnis(QString());
    speichern([this] { zuruecksetzen(); });
}

// Only the third or a later refusal asks whether the rider is eliminated.
void Round::verweigerungTaste() {
    if (!verweigerung())
        return;
    // The third refusal: until the answer the time shows "ele." and the running time is not
    // refreshed.
    const Unterbrechung u = statuswortZeigen(QStringLiteral("ele."));
    if (!m_host)
        return dritteVerweigerungVerworfen(u);
    m_host->fragen(QStringLiteral("Ausscheiden"), QStringLiteral("Wirklich Ausgeschieden?"),
                   [this, u](bool ja) {
                       // A starter change while the question was open stores nothing for either
                       // rider.
                       if (!ja)
                           dritteVerweigerungVerworfen(u);
                       else if (!gleicherStarter(u))
                           emit hinweis(QStringLiteral("Der Starter wurde gewechselt: nichts gespeichert."));
                       else
                           ausscheidenNachVerweigerung();
                   });
}

void Round::ausscheidenTaste(int status) {
    // Status 1 means eliminated; every other status is shown and asked as a retirement.
    const bool eliminiert = status == 1;
    const Unterbrechung u = statuswortZeigen(eliminiert ? QStringLiteral("ele.") : QStringLiteral("ret."));
    if (!m_host)
        return statuswortZuruecknehmen(u);
    m_host->fragen(eliminiert ? QStringLiteral("Ausscheiden") : QStringLiteral("Aufgeben"),
                   eliminiert ? QStringLiteral("Wirklich Ausgeschieden?")
                              : QStringLiteral("Wirklich Aufgegeben?"),
                   [this, u, status](bool ja) {
                       if (!ja)
                           statuswortZuruecknehmen(u);
                       else if (!gleicherStarter(u))
                           emit hinweis(QStringLiteral("Der Starter wurde gewechselt: nichts gespeichert."));
                       else
                           ausscheiden(status);
                   });
}

// Dates the start back by the given seconds: "12.5" starts now and moves the start reading 12.5 s
// into the past. Text that is not a number changes nothing and returns false.
bool Round::startZurueck(const QString &text) {
    const std::optional<double> sekunden = numtext::toDouble(text);
    if (!sekunden)
        return false;
    const qint64 jetzt = m_console.clock().nowNs();
    starten(jetzt, Quelle::Leitung);
    startVerlegen(jetzt - qint64(std::llround(*sekunden * double(Clock::frequency))));
    return true;
}

// The elimination after a third refusal writes reason "1" into the first phase's columns, whatever
// the phase.
void Round::ausscheidenNachVerweigerung() {
    ResultEntry &eintrag = m_console.entry();
    eintrag.setFehler(QString());
    eintrag.setZeit(QString());
    eintrag.setAusgrund(QStringLiteral("1"));
    speichern([this] { zuruecksetzen(); });
}

void Round::dritteVerweigerungVerworfen(const Unterbrechung &u) {
    // A refused elimination caps the count at 2, so the next refusal asks again.
    m_verweigerungen = qMin(m_verweigerungen, 2);
    statuswortZuruecknehmen(u);
    emit standGeaendert();
}

// Stores "did not start" as reason 10. Unlike an elimination the round is not reset afterwards.
void Round::nichtAngetreten() {
    ResultEntry &eintrag = m_console.entry();
    if (m_phase == 2) {
        eintrag.setFehler2(QString());
        eintrag.setZeit2(QString());
        eintrag.setAusgrund2(QStringLiteral("10"));
    } else {
        eintrag.setFehler(QString());
        eintrag.setZeit(QString());
        eintrag.setAusgrund(QStringLiteral("10"));
    }
    if (ranking::isJumpOff(m_console.competition().wertung())) {
        eintrag.setZeit(QStringLiteral("0"));
        eintrag.setAusgrund(QStringLiteral("10"));
    } else {
        eintrag.setErgebnis(QString());
    }
    speichern({});
}

// Clears the first phase's columns and the result, then stores; the round itself is left as it is.
void Round::ergebnisLoeschen() {
    ResultEntry &eintrag = m_console.entry();
    eintrag.setFehler(QString());
    eintrag.setZeit(QString());
    eintrag.setAusgrund(QString());
    eintrag.setErgebnis(QString());
    speichern({});
}

// ---- countdown, jury stop, second phase --------------------------------------------------------

void Round::countdownTaste() {
    // A press within the jury dead time after the last accepted press is ignored.
    const qint64 jetzt = m_console.clock().nowNs();
    if (m_letzterTastendruck + m_console.timingSettings().juryTotzeitTicks >= jetzt)
        return;
    m_letzterTastendruck = jetzt;
    switch (m_zustand) {
    case Bereit:
        // Countdown states: 0 idle, 1 counting, 2 paused. Pausing adds the time counted since the
        // base to m_countdownGezaehlt; resuming sets a new base, so a pause never counts.
        if (m_countdownZustand == 0) {
            m_countdownZustand = 1;
            m_countdownBasis = jetzt;
            m_countdownGezaehlt = 0;
            countdownZielen();
            emit countdownAnzeige(CountdownKnopf::Halt);
            setZeit(QString::number(timingrules::countdownSekunden(m_console.timingSettings())));
        } else if (m_countdownZustand == 1) {
            m_countdownZustand = 2;
            m_countdownGezaehlt += jetzt - m_countdownBasis;
            emit countdownAus();
            emit countdownAnzeige(CountdownKnopf::Weiter);
            setFarbe(ZeitFarbe::Rot);
        } else {
            m_countdownZustand = 1;
            m_countdownBasis = jetzt;
            countdownZielen();
            emit countdownAnzeige(CountdownKnopf::Halt);
            setFarbe(ZeitFarbe::Fenster);
        }
        break;
    case Laeuft:
        // A jury stop is a step of its own: a finish held or a mark asked before it is no longer
        // taken.
        schrittWeiter();
        m_zustand = Jurystopp;
        m_juryStoppTicks = jetzt;
        setLaufzeit(false);
        emit countdownAnzeige(CountdownKnopf::Weiter);
        setFarbe(ZeitFarbe::Grau);
        emit juryGestoppt();
        emit impuls(true, QStringLiteral("JuryStop"), QStringLiteral("J*"), m_juryStoppTicks);
        break;
    case Jurystopp:
        schrittWeiter();
        m_juryStartTicks = jetzt;
        // The pause is added and the total truncated to one decimal: a stop at 40.00 s and a
        // restart at 52.37 s add 12.3 s.
        m_juryPause = timing::truncateDecimals(
            m_juryPause + (m_juryStoppTicks == 0 ? 0.0 : Clock::seconds(m_juryStoppTicks, m_juryStartTicks)),
            1);
        setLaufzeit(true);
        m_zustand = Laeuft;
        m_countdownZustand = 1;
        emit countdownAnzeige(CountdownKnopf::Halt);
        setFarbe(ZeitFarbe::Fenster);
        emit impuls(false, QStringLiteral("JuryStart"), QStringLiteral("J*"), m_juryStartTicks);
        break;
    case ImZiel:
        break;
    }
    emit standGeaendert();
}

void Round::countdownSekunde() {
    // Only a counting countdown ticks; a paused or idle one ignores a late timer.
    if (m_countdownZustand != 1)
        return;
    const qint64 gezaehlt = m_countdownGezaehlt + m_console.clock().nowNs() - m_countdownBasis;
    const int c = timingrules::countdownSekunden(m_console.timingSettings());
    // Whole seconds counted: with a 45 s countdown and 44.6 s counted the display shows 1, at 45 s
    // it shows 0 and the time starts.
    const int sekunden = int(gezaehlt / Clock::frequency);
    setZeit(QString::number(c - qMin(sekunden, c)));
    if (sekunden >= c) {
        emit countdownAus();
        // The time starts by itself, armed or not.
        starten(m_console.clock().nowNs(), Quelle::Knopf);
        return;
    }
    countdownZielen();
}

void Round::countdownZielen() {
    // The countdown counts on the clock: the next shot aims at the next whole second of the
    // counted time, so that neither the timer's slack nor a busy moment adds up.
    const qint64 gezaehlt = m_countdownGezaehlt + m_console.clock().nowNs() - m_countdownBasis;
    // The rest is in nanosecond ticks and rounded up to whole milliseconds, so the shot never
    // fires before the second. Example: 3.25 s counted leaves 0.75 s, giving 750 ms.
    const qint64 rest = Clock::frequency - gezaehlt % Clock::frequency;
    emit countdownWecken(int((rest + 999'999) / 1'000'000));
}

void Round::zweitePhase(bool pause) {
    if (ist(JudgingMode::WinningRound)) {
        // The winning round asks for the first round's faults as a preset, taken from the
        // starter's FEHLER1UMLAUF field.
        m_ersterUmlaufFehler = numtext::toDouble(
            numtext::fieldText(m_console.starter().value(QStringLiteral("FEHLER1UMLAUF"))), 0);
        const QString vorgabe = numtext::general(m_ersterUmlaufFehler);
        m_warten = Warten::Vorgabe;
        m_wartenderStarter = m_console.starter().id();
        // The preset's dialog answers later; its closing ends the step (vorgabeBeendet).
        if (!(m_host && m_host->wertnoteEingeben(&vorgabe)))
            wertnoteGeschlossen();
        return;
    }
    // The button stays shown all competition long; only a finished first phase has a finish
    // reading for the second phase to count from.
    if (m_zustand != ImZiel || m_phase != 1)
        return;
    // The second phase counts from the first phase's finish reading, the device start from the
    // device finish.
    schrittWeiter();
    m_countdownZustand = 0;
    m_startTicks = m_zielTicks;
    m_zustand = Laeuft;
    m_startAktiv = false;
    emit zweitePhaseGestartet();
    setRang(QString());
    setLaufzeit(true);
    emit countdownAus();
    emit countdownAnzeige(CountdownKnopf::Halt);
    emit uhrBeschriftung(QStringLiteral("Zeit"));
    setFarbe(ZeitFarbe::Fenster);
    // The first phase's shown texts go into the first columns before the phase changes, and the
    // robot is told while the phase is still 1.
    if (m_phase == 1) {
        m_console.entry().setFehler(m_fehlerText);
        m_console.entry().setZeit(m_zeitText);
    }
    if (ist(JudgingMode::TwoPhases) && m_console.timingSettings().roboToris)
        m_console.store().roboterMelden();
    m_phase = 2;
    m_geraetStartMs = m_geraetZielMs;
    // With a pause the time is held: the round waits in Bereit, in phase 2, for its next start.
    if (pause) {
        m_zustand = Bereit;
        setLaufzeit(false);
        emit zweitePhaseWartet();
    }
    emit standGeaendert();
}

// ---- what a restart must find again ------------------------------------------------------------

Round::Stand Round::stand() const {
    // Only the wait for a result mark is kept; a preset wait, a finish held by the plausibility
    // check and a key-taken finish are not.
    Stand s;
    s.zustand = m_zustand;
    s.startAktiv = m_startAktiv;
    s.zielAktiv = m_zielAktiv;
    s.phase = m_phase;
    s.countdownZustand = m_countdownZustand;
    s.startTicks = m_startTicks;
    s.zielTicks = m_zielTicks;
    s.juryStoppTicks = m_juryStoppTicks;
    s.juryStartTicks = m_juryStartTicks;
    s.countdownBasis = m_countdownBasis;
    s.countdownGezaehlt = m_countdownGezaehlt;
    s.strafsekunden = m_strafsekunden;
    s.fehlerpunkte = m_fehlerpunkte;
    s.zeitfehler = m_zeitfehler;
    s.juryPause = m_juryPause;
    s.verweigerungen = m_verweigerungen;
    s.rangAnzeigen = m_rangAnzeigen;
    s.ersterUmlaufFehler = m_ersterUmlaufFehler;
    s.geraetStartMs = m_geraetStartMs;
    s.geraetZielMs = m_geraetZielMs;
    s.zeitText = m_zeitText;
    s.fehlerText = m_fehlerText;
    s.rangText = m_rangText;
    s.zeitFarbe = m_zeitFarbe;
    s.rekonstruiert = m_rekonstruiert;
    s.wartetAufWertnote = m_warten == Warten::Ergebnis;
    return s;
}

// At rest means nothing of a round is under way: ready, nothing armed, no countdown, and no phase
// begun.
bool Round::inRuhe() const {
    return m_zustand == Bereit && !m_startAktiv && !m_zielAktiv && m_countdownZustand == 0 && m_phase == 0;
}

void Round::fortsetzen(const Stand &s) {
    // The step moves on and any wait is cleared first, so no answer from before the restart can
    // act on the restored round.
    schrittWeiter();
    m_warten = Warten::Nichts;
    m_zustand = s.zustand;
    m_startAktiv = s.startAktiv;
    m_zielAktiv = s.zielAktiv;
    m_phase = s.phase;
    m_countdownZustand = s.countdownZustand;
    m_startTicks = s.startTicks;
    m_zielTicks = s.zielTicks;
    m_juryStoppTicks = s.juryStoppTicks;
    m_juryStartTicks = s.juryStartTicks;
    m_countdownBasis = s.countdownBasis;
    m_countdownGezaehlt = s.countdownGezaehlt;
    m_strafsekunden = s.strafsekunden;
    m_fehlerpunkte = s.fehlerpunkte;
    m_zeitfehler = s.zeitfehler;
    m_juryPause = s.juryPause;
    m_verweigerungen = s.verweigerungen;
    m_rangAnzeigen = s.rangAnzeigen;
    m_ersterUmlaufFehler = s.ersterUmlaufFehler;
    m_geraetStartMs = s.geraetStartMs;
    m_geraetZielMs = s.geraetZielMs;
    m_tastenZiel = 0;
    m_rekonstruiert = s.rekonstruiert;
    emit rekonstruiertAnzeige(m_rekonstruiert);

    // The running time stays off until the state below is known; the clock label follows phase and
    // state as start and second phase set it.
    setLaufzeit(false);
    emit countdownAus();
    emit uhrBeschriftung(m_zustand == Bereit && m_phase == 0 ? QStringLiteral("Countdown")
                         : m_phase == 2                      ? QStringLiteral("Zeit")
                                                             : QStringLiteral("Time"));
    setStrafsekundenText(QString::number(m_strafsekunden));
    setZeitfehlerText(numtext::fixed(double(m_zeitfehler), 2));
    emit verweigerungAnzeige(m_verweigerungen);
    setFehler(s.fehlerText);
    setZeit(s.zeitText);
    setRang(s.rangText);
    setFarbe(s.zeitFarbe);

    switch (m_zustand) {
    case Bereit:
        emit fuehrungAnzeige(fuehrung::zurueckgesetzt(ist(JudgingMode::WinningRound)));
        if (m_phase == 2)
            emit zweitePhaseWartet();
        if (m_startAktiv)
            emit startBewaffnet(true);
        if (m_zielAktiv)
            emit zielBewaffnet(true);
        if (m_countdownZustand == 1) {
            const int sekunden = timingrules::countdownSekunden(m_console.timingSettings());
            const qint64 c = sekunden * Clock::frequency;
            const qint64 gezaehlt = m_countdownGezaehlt + m_console.clock().nowNs() - m_countdownBasis;
            // Example: a 45 s countdown with 30 s counted before its base started 15 s after that
            // base.
            if (gezaehlt >= c) {
                // The countdown ran out while the program was away: the time started then.
                starten(m_countdownBasis + (c - m_countdownGezaehlt), Quelle::Knopf);
                return;
            }
            emit countdownAnzeige(CountdownKnopf::Halt);
            setZeit(QString::number(sekunden - int(gezaehlt / Clock::frequency)));
            countdownZielen();
        } else if (m_countdownZustand == 2) {
            emit countdownAnzeige(CountdownKnopf::Weiter);
            setFarbe(ZeitFarbe::Rot);
        } else {
            emit countdownAnzeige(CountdownKnopf::Countdown);
        }
        break;
    case Laeuft:
        if (m_phase == 2)
            emit zweitePhaseGestartet();
        else
            emit gestartet();
        if (m_zielAktiv)
            emit zielBewaffnet(true);
        emit countdownAnzeige(CountdownKnopf::Halt);
        // The time is refreshed at once, so it shows the time since the saved start reading rather
        // than the saved text.
        setLaufzeit(true);
        laufzeitAktualisieren();
        break;
    case Jurystopp:
        emit gestartet();
        if (m_zielAktiv)
            emit zielBewaffnet(true);
        emit countdownAnzeige(CountdownKnopf::Weiter);
        setFarbe(ZeitFarbe::Grau);
        emit juryGestoppt();
        break;
    case ImZiel:
        emit gestartet();
        emit imZiel();
        emit countdownAnzeige(CountdownKnopf::Halt);
        emit ausgewertet(true);
        // A restored wait for a mark is asked again; if no dialog opens, the finish is finished
        // off directly.
        if (s.wartetAufWertnote) {
            // The mark asked for before the program ended was never given: it is asked again.
            ergebnisSchreiben();
            if (m_warten != Warten::Ergebnis)
                zielNachbereiten();
        } else if (ist(JudgingMode::TwoPhases) && m_phase == 1 && numtext::toDouble(m_fehlerText, 0) == 0) {
            emit zweitePhaseBereit();
        }
        break;
    }
    emit standGeaendert();
}
