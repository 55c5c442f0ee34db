/*
 * Turns the timing line's events (modem-line edges, impulse bytes, CP 540 device lines, line
 * errors), the impulse key and picks from the impulse lists into calls on the Round, panel looks
 * and log entries. Each input first stores its stamp, then checks which of the start, finish and
 * phase selectors name its channel. An armed side hands the Round its reading. A side that is not
 * armed has the impulse entered under the dead-time rule and counted when it fits no step. The
 * impulse key is held back through single-shot precise timers, whose handlers check the clock and
 * the armed state again before they act.
 */
#include "ImpulseInput.h"

#include "ImpulseLog.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "console/core/ConsoleContext.h"
#include "console/input/Cp540.h"
#include "console/input/ImpulseRules.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// How long, in milliseconds, a side's panel stays red after a byte or device impulse before
// blinkStartEnde/blinkZielEnde reset it.
constexpr int blinkMs = 50;

// Rounds the remaining nanoseconds up to whole milliseconds, so a restarted timer never fires
// before the due time: 1,500,000 ns left gives (1,500,000 + 999,999) / 1,000,000 = 2 ms; a due
// time already passed by 500,000 ns gives 0.
qint64 msUntil(qint64 nowNs, qint64 dueNs) {
    return (dueNs - nowNs + 999'999) / 1'000'000;
}

// QTimer takes an int of milliseconds, so the delay is clamped into 0..INT_MAX; a negative delay
// becomes 0.
int timerMs(qint64 ms) {
    return int(std::clamp<qint64>(ms, 0, INT_MAX));
}

} // namespace

// The console is the QObject parent. Registering Panel lets the panel signal carry it through
// queued connections.
ImpulseInput::ImpulseInput(ConsoleContext &console, ImpulseLog &log)
    : QObject(&console), m_console(console), m_log(log) {
    qRegisterMetaType<ImpulseInput::Panel>();
    // Each of the four timers is single-shot, precise, owned by this object and wired to one
    // handler.
    auto singleShot = [this](void (ImpulseInput::*handler)()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    m_tasteStart = singleShot(&ImpulseInput::tasteStartFaellig);
    m_tasteZiel = singleShot(&ImpulseInput::tasteZielFaellig);
    m_blinkStart = singleShot(&ImpulseInput::blinkStartEnde);
    m_blinkZiel = singleShot(&ImpulseInput::blinkZielEnde);
    // The dead time follows the settings; the last raw impulses go with the round, the lists,
    // the dead-time bookkeeping and the stamps stay.
    connect(&console, &ConsoleContext::timingSettingsChanged, this,
            [this] { totzeitTicks = m_console.timingSettings().totzeitTicks; });
    // A reset round forgets the last raw impulses. The counts of misfit impulses go back to 0.
    connect(&console.round(), &Round::zurueckgesetzt, this, [this] {
        letzterStartimpuls = letzterZielimpuls = 0;
        // The status text is only sent again when a count was not 0; with both counts at 0 it is
        // emitted empty and so cleared.
        if (m_zielOhneStart != 0 || m_startImRitt != 0) {
            m_zielOhneStart = m_startImRitt = 0;
            fehlimpulseMelden();
        }
    });
}

// Builds the status text from the non-zero counts: 2 and 1 give "Ziel ohne Start: 2 · Start
// während des Ritts: 1". When both are 0 it emits an empty text.
void ImpulseInput::fehlimpulseMelden() {
    QStringList teile;
    if (m_zielOhneStart > 0)
        teile << QStringLiteral("Ziel ohne Start: %1").arg(m_zielOhneStart);
    if (m_startImRitt > 0)
        teile << QStringLiteral("Start während des Ritts: %1").arg(m_startImRitt);
    emit fehlimpulse(teile.join(QStringLiteral(" · ")));
}

ImpulseInput::~ImpulseInput() = default;

// Every connection of the old line to this object is dropped before the new one is taken, so a
// replaced line's events are not handled any more; null only detaches.
void ImpulseInput::setLine(Line *line) {
    if (m_line)
        disconnect(m_line, nullptr, this, nullptr);
    m_line = line;
    if (m_line)
        connect(m_line, &Line::lineEvent, this, &ImpulseInput::ereignis);
}

// The Round is told as well, so that it counts the device time.
void ImpulseInput::setGeraet(bool heuer) {
    m_geraet = heuer;
    round().setGeraetZeit(heuer);
}

Round &ImpulseInput::round() const {
    return m_console.round();
}

// ---- helpers -----------------------------------------------------------------------------------

void ImpulseInput::starten(Quelle quelle, qint64 ticks) {
    // A button's own reading is taken first, before any of the handler's work.
    const qint64 jetzt = m_console.clock().nowNs();
    // Only the button uses the clock reading taken on entry; device, list and line starts pass on
    // the stamp they were given.
    switch (quelle) {
    case Quelle::Knopf:
        round().starten(jetzt, Round::Quelle::Knopf);
        break;
    case Quelle::Geraet:
        round().starten(ticks, Round::Quelle::Geraet);
        break;
    case Quelle::Liste:
        round().starten(ticks, Round::Quelle::Liste);
        break;
    case Quelle::Leitung:
        round().starten(ticks, Round::Quelle::Leitung);
        break;
    }
}

// A line finish also tells the round whether a start channel is set and the finish selector also
// takes it (the same channel, or "all").
void ImpulseInput::zielnehmen(Quelle quelle, qint64 ticks) {
    const qint64 jetzt = m_console.clock().nowNs();
    const bool knopf = quelle == Quelle::Knopf;
    if (quelle == Quelle::Leitung)
        round().zielnehmenVonLeitung(ticks, m_startKanal != 0 && zielPasst(m_startKanal));
    else
        round().zielnehmen(knopf ? jetzt : ticks, knopf);
}

// The signal goes out before the round handles the press.
void ImpulseInput::countdown() {
    emit countdownGedrueckt();
    round().countdownTaste();
}

bool ImpulseInput::zweiPhasenWertung() const {
    return m_console.competition().ist(ranking::JudgingMode::TwoPhases);
}

void ImpulseInput::startKante(qint64 stempel, bool an) {
    if (!an) {
        emit panel(false, Panel::Ruhe);
        return;
    }
    emit panel(false, Panel::Aktiv);
    // An armed start starts the time at the edge's stamp; otherwise the impulse goes to the
    // dead-time bookkeeping.
    if (round().startAktiv())
        starten(Quelle::Leitung, stempel);
    else
        startNichtAktiv(stempel);
}

// The stamp is kept in every case. The log entry only happens outside the dead time after the last
// logged start, and only such an entry while the round runs counts as a start during the ride.
void ImpulseInput::startNichtAktiv(qint64 stempel) {
    letzterStartimpuls = stempel;
    if (impulse::outsideDeadTime(protokolliertStart, totzeitTicks, stempel)) {
        m_log.eintragen(false, QStringLiteral("Startline"), QString(), stempel);
        protokolliertStart = stempel;
        if (round().zustand() == Laeuft) {
            ++m_startImRitt;
            fehlimpulseMelden();
        }
    }
}

// The logged reading is passed by reference, so ring keeps its own dead-time bookkeeping
// (protokolliertZielRing) apart from DSR, CTS and bytes. A finish is counted as without start only
// while the round is ready.
void ImpulseInput::zielNichtAktiv(qint64 stempel, qint64 &protokolliert) {
    letzterZielimpuls = stempel;
    if (impulse::outsideDeadTime(protokolliert, totzeitTicks, stempel)) {
        m_log.eintragen(true, QStringLiteral("Stopline"), QString(), stempel);
        protokolliert = stempel;
        if (round().zustand() == Bereit) {
            ++m_zielOhneStart;
            fehlimpulseMelden();
        }
    }
}

// Returns true when the impulse ended the time. Whether it does depends on the judging mode, the
// round's phase and the selector it came through.
bool ImpulseInput::zielVonLeitung(qint64 stempel, bool ueberPhasenwahl, Quelle quelle, bool gruenLassen) {
    const auto selector =
        ueberPhasenwahl ? impulse::FinishSelector::ZweitePhase : impulse::FinishSelector::Ziel;
    if (impulse::endsTime(zweiPhasenWertung(), round().phase(), selector)) {
        zielnehmen(quelle, stempel);
        return true;
    }
    if (gruenLassen)
        emit panel(true, Panel::Bewaffnet);
    return false;
}

void ImpulseInput::blinkStartEnde() {
    // A side armed during the blink shows it is armed.
    emit panel(false, round().startAktiv() ? Panel::Bewaffnet : Panel::Ruhe);
}

void ImpulseInput::blinkZielEnde() {
    emit panel(true, round().zielAktiv() ? Panel::Bewaffnet : Panel::Ruhe);
}

// ---- the line's events -------------------------------------------------------------------------

void ImpulseInput::ereignis(const SerialEvent &event) {
    using Kind = SerialEvent::Kind;
    // Carrier detect (Dcd) goes to rlsd, the countdown button.
    switch (event.kind) {
    case Kind::ModemLine:
        switch (event.line) {
        case ModemLine::Dsr:
            dsr(event.stampNs, event.level);
            break;
        case ModemLine::Cts:
            cts(event.stampNs, event.level);
            break;
        case ModemLine::Ring:
            ring(event.stampNs, event.level);
            break;
        case ModemLine::Dcd:
            rlsd(event.stampNs, event.level);
            break;
        }
        break;
    case Kind::Bytes:
        bytes(event.stampNs, event.data);
        break;
    case Kind::DeviceLine:
        geraetezeile(event.stampNs, event.data);
        break;
    case Kind::Break:
        // Only reported: a break is a fault of the line, and taking it as the countdown button
        // would halt a running time (the button is also the jury stop).
        leitungsfehler(impulse::CE_BREAK);
        break;
    case Kind::FramingError:
    case Kind::ParityError:
    case Kind::Overrun:
    case Kind::BufferOverflow:
        // Each of these kinds is mapped to its Windows line-error flag and shown as text.
        leitungsfehler(impulse::lineErrorFlag(event.kind));
        break;
    case Kind::PortLost:
        // The line has closed itself; the buttons and keys go on working.
        emit leitungVerloren(event.text);
        break;
    case Kind::LineTooLong:
    case Kind::OutputDropped:
        emit meldung(event.text);
        break;
    }
}

// A flag without a text is dropped without a message.
void ImpulseInput::leitungsfehler(quint32 fehler) {
    const QString text = impulse::lineErrorText(fehler);
    if (!text.isEmpty())
        emit meldung(text);
}

// ---- modem lines ("Computer") ------------------------------------------------------------------

void ImpulseInput::dsr(qint64 stempel, bool an) {
    // The start selector is served first, then the finish selector on the same edge. DSR takes no
    // phase selector.
    stempelDsr = stempel;
    if (m_startKanal == 1)
        startKante(stempelDsr, an);
    if (zielPasst(1)) {
        if (an) {
            emit panel(true, Panel::Aktiv);
            if (round().zielAktiv())
                zielnehmen(Quelle::Leitung, stempelDsr);
            else
                zielNichtAktiv(stempelDsr, protokolliertZiel);
        } else {
            emit panel(true, Panel::Ruhe);
        }
    }
}

void ImpulseInput::cts(qint64 stempel, bool an) {
    stempelCts = stempel;
    if (m_startKanal == 2)
        startKante(stempelCts, an);
    // The finish selector on 2, the finish selector on "all" and the phase selector on 2, in
    // this order.
    const struct {
        bool passt;
        bool phasenwahl;
        bool alle;
    } wege[] = {
        {m_zielKanal == 2, false, false},
        {m_zielKanal == alle, false, true},
        {m_phasenKanal == 2, true, false},
    };
    // One edge can pass through several routes. A route through "all" does not leave the finish
    // green when the phase is not ended. On a falling edge, "all" always rests the panel; the
    // other routes rest it only when the finish is not armed, so an armed green stays.
    for (const auto &weg : wege) {
        if (!weg.passt)
            continue;
        if (an) {
            emit panel(true, Panel::Aktiv);
            if (round().zielAktiv())
                zielVonLeitung(stempelCts, weg.phasenwahl, Quelle::Leitung, !weg.alle);
            else
                zielNichtAktiv(stempelCts, protokolliertZiel);
        } else if (weg.alle || !round().zielAktiv()) {
            emit panel(true, Panel::Ruhe);
        }
    }
}

// Ring carries no start. The phase selector is served before the finish selector, and both leave
// an armed finish green.
void ImpulseInput::ring(qint64 stempel, bool an) {
    stempelRing = stempel;
    const struct {
        bool passt;
        bool phasenwahl;
    } wege[] = {
        {m_phasenKanal == 3, true},
        {m_zielKanal == 3, false},
    };
    for (const auto &weg : wege) {
        if (!weg.passt)
            continue;
        if (an) {
            emit panel(true, Panel::Aktiv);
            if (round().zielAktiv())
                zielVonLeitung(stempelRing, weg.phasenwahl, Quelle::Leitung, true);
            else
                zielNichtAktiv(stempelRing, protokolliertZielRing);
        } else if (!round().zielAktiv()) {
            emit panel(true, Panel::Ruhe);
        }
    }
}

// Only the rising edge counts; the stamp plays no part.
void ImpulseInput::rlsd(qint64 stempel, bool an) {
    Q_UNUSED(stempel);
    // The countdown button on carrier detect. Its presses are spaced by the jury dead time of the
    // countdown itself; holding the input for 200 ms here would only delay the impulses that
    // follow, which carry their own stamps.
    if (an)
        countdown();
}

// ---- received bytes ("Computer") ---------------------------------------------------------------

void ImpulseInput::bytes(qint64 stempel, const QByteArray &daten) {
    // A byte has no level, so its stamp stands for both CTS and DSR. A byte naming channel 0
    // starts and finishes nothing.
    stempelCts = stempel;
    stempelDsr = stempelCts;
    const int kanal = impulse::byteChannel(daten);
    if (kanal != 0) {
        if (m_startKanal == kanal) {
            // A byte is taken as a rising edge only; the blink timer puts the panel back
            // afterwards.
            startKante(stempelCts, true);
            m_blinkStart->start(blinkMs);
        }
        if (zielPasst(kanal)) {
            emit panel(true, Panel::Aktiv);
            // The finish-side stamp is remembered even when the finish is armed and taken.
            letzterZielimpuls = stempelCts;
            // Bytes know no second phase: an armed finish always ends the time.
            if (round().zielAktiv())
                zielnehmen(Quelle::Leitung, stempelDsr);
            else
                zielNichtAktiv(stempelCts, protokolliertZiel);
            m_blinkZiel->start(blinkMs);
        }
    }
    // Checked whether or not the byte named a channel.
    if (impulse::byteIsCountdown(daten))
        countdown();
}

// ---- device lines ("Tag Heuer CP 540") ---------------------------------------------------------

void ImpulseInput::geraetezeile(qint64 stempel, const QByteArray &zeile) {
    stempelGeraet = stempel;
    const Cp540Impulse impuls = parseCp540Line(zeile);
    // A line without a valid channel is ignored; its reason is not shown.
    if (!impuls.valid)
        return;
    // A time of day fits in 32 bits (at most 86,399,999 ms). An unreadable time arrives as 0.
    const auto geraetMs = quint32(impuls.deviceMs);
    // Channel 4 is only the countdown button and never a start or finish.
    if (impuls.channel == 4) {
        countdown();
        return;
    }
    const int k = impuls.channel;
    if (m_startKanal == k) {
        emit panel(false, Panel::Aktiv);
        if (round().startAktiv()) {
            // The console stamp starts the round; the device's own reading is handed on as well
            // for the net time.
            starten(Quelle::Geraet, stempelGeraet);
            round().setGeraetStartMs(geraetMs);
        } else {
            // The device has its own dead time; every line it sends is an impulse of its own.
            m_log.eintragen(false, QStringLiteral("StartlineH"), QString(), stempelGeraet);
            m_blinkStart->start(blinkMs);
        }
    }
    // Used once for the finish selector and once for the phase selector, so one device line can
    // serve both when both name its channel.
    auto ziel = [&](bool phasenwahl) {
        emit panel(true, Panel::Aktiv);
        if (round().zielAktiv()) {
            const auto selector =
                phasenwahl ? impulse::FinishSelector::ZweitePhase : impulse::FinishSelector::Ziel;
            if (impulse::endsTime(zweiPhasenWertung(), round().phase(), selector)) {
                // The device's clock runs through midnight: a finish earlier in the day than
                // the start lies on the next day, so the net time stays a plain difference.
                const quint32 startMs = round().geraetStartMs();
                // Start 86,399,000 (23:59:59.000) and finish 1,000 give net 2,000, so 86,401,000
                // is stored and the difference to the start stays 2,000. When either reading is 0
                // there is no net time, and the raw device reading is stored.
                const auto netto = cp540NetMs(startMs, geraetMs);
                round().setGeraetZielMs(netto ? quint32(startMs + *netto) : geraetMs);
                zielnehmen(Quelle::Geraet, stempelGeraet);
            } else {
                emit panel(true, Panel::Bewaffnet);
            }
        } else {
            m_log.eintragen(true, QStringLiteral("StoplineH"), QString(), stempelGeraet);
            m_blinkZiel->start(blinkMs);
        }
    };
    if (zielPasst(k))
        ziel(false);
    if (m_phasenKanal == k)
        ziel(true);
}

// ---- impulses taken from the lists -------------------------------------------------------------

void ImpulseInput::listenStart(int index) {
    // A reading of 0 takes nothing. The start goes through the button path and is then moved back
    // to the list entry's stamp, which is logged again marked "Pulse*".
    const qint64 stempel = m_log.ticks(false, index);
    if (stempel == 0)
        return;
    starten(Quelle::Knopf, 0);
    round().startVerlegen(stempel);
    m_log.eintragen(false, QStringLiteral("Startline"), QStringLiteral("Pulse*"), stempel);
}

void ImpulseInput::listenStop(int index) {
    const qint64 stempel = m_log.ticks(true, index);
    if (stempel == 0)
        return;
    // The entry is logged before the finish is taken with the list's stamp.
    m_log.eintragen(true, QStringLiteral("Stopline"), QStringLiteral("Pulse*"), stempel);
    zielnehmen(Quelle::Liste, stempel);
}

// The newest entry is the last index of the list.
void ImpulseInput::pulsStart() {
    listenStart(int(m_log.starts().size()) - 1);
}

void ImpulseInput::pulsStop() {
    listenStop(int(m_log.stops().size()) - 1);
}

// ---- the impulse key ---------------------------------------------------------------------------

void ImpulseInput::impulsTaste() {
    // The due time is in clock nanoseconds: a stamp of 10,000,000,000 with a 300 ms delay is due
    // at 10,300,000,000. One press can schedule both sides.
    stempelTaste = m_console.clock().nowNs();
    const qint64 verzoegerungMs = impulse::safetyDelayMs(m_console.timingSettings().sicherheitText);
    const qint64 faellig = stempelTaste + verzoegerungMs * 1'000'000;
    if (round().startAktiv()) {
        m_tasteStartFaellig = faellig;
        m_tasteStart->start(timerMs(verzoegerungMs));
    }
    if (round().zielAktiv()) {
        zielUeberTaste = true;
        // The round has the key's reading from the press on, while the finish waits out the delay.
        round().setTastenZiel(stempelTaste);
        m_tasteZielFaellig = faellig;
        m_tasteZiel->start(timerMs(verzoegerungMs));
    }
}

void ImpulseInput::tasteStartFaellig() {
    // A due time of 0 means nothing is pending, so a stray timeout does nothing.
    if (m_tasteStartFaellig == 0)
        return;
    const qint64 jetzt = m_console.clock().nowNs();
    // A timer that fired early is started again for the rest, rounded up.
    if (jetzt < m_tasteStartFaellig) {
        m_tasteStart->start(timerMs(msUntil(jetzt, m_tasteStartFaellig)));
        return;
    }
    m_tasteStartFaellig = 0;
    // Disarming within the delay is the safety start: the key impulse is dropped.
    if (!round().startAktiv())
        return;
    // The time counts from the key press, not from the end of the delay.
    starten(Quelle::Knopf, 0);
    round().startVerlegen(stempelTaste);
}

void ImpulseInput::tasteZielFaellig() {
    if (m_tasteZielFaellig == 0)
        return;
    const qint64 jetzt = m_console.clock().nowNs();
    if (jetzt < m_tasteZielFaellig) {
        m_tasteZiel->start(timerMs(msUntil(jetzt, m_tasteZielFaellig)));
        return;
    }
    m_tasteZielFaellig = 0;
    // Only a finish still armed after the delay is taken, at the press's stamp.
    if (round().zielAktiv()) {
        zielUeberTaste = true;
        round().setTastenZiel(stempelTaste);
        zielnehmen(Quelle::Leitung, stempelTaste);
    }
    // A dropped key finish must not leave its reading pending for a later finish.
    zielUeberTaste = false;
    round().setTastenZiel(0);
}
