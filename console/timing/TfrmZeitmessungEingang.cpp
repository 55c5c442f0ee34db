// The timing device input of the timing window: light barriers on the modem lines, impulse
// bytes, CP 540 device lines and the impulse key, turned into starts, finishes and list entries.

#include "Cp540.h"
#include "ImpulseRules.h"
#include "TfrmSerielleSchnitt.h"
#include "TfrmZeitmessung.h"
#include "common/Clock.h"
#include "console/core/ConsoleContext.h"
#include "console/core/Round.h"
#include "console/line/SerialLine.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {

// Every blink timer runs this long: a panel set red by a byte or device impulse goes back to face,
// or to green if its side is armed, 50 ms later.
constexpr int blinkMs = 50;
// A finish selector (and, for device lines, the second-phase selector) with this text takes finish
// impulses from every channel. The ring line does not check for it.
const QString kanalAlle = QStringLiteral("all");
const QString face = QStringLiteral("face");
const QString rot = QStringLiteral("red");
const QString gruen = QStringLiteral("green");

// Rounds up to whole milliseconds so a restarted timer never fires before the due stamp. For
// example, 1,000,001 ns still to go gives (1,000,001 + 999,999) / 1,000,000 = 2 ms, and exactly
// 1,000,000 ns gives 1 ms.
qint64 msUntil(qint64 nowNs, qint64 dueNs) {
    return (dueNs - nowNs + 999'999) / 1'000'000;
}

} // namespace

// Both lines are children of the window and share the console clock, so their stamps compare with
// the key stamps. Only VaComm1's events reach the impulse handlers.
void TfrmZeitmessung::EingangEinrichten() {
    VaComm1 = new SerialLine(console()->clock(), this);
    VaComm1->setObjectName(QStringLiteral("VaComm1"));
    VaComm2 = new SerialLine(console()->clock(), this);
    VaComm2->setObjectName(QStringLiteral("VaComm2"));
    connect(VaComm1, &Line::lineEvent, this, &TfrmZeitmessung::VaComm1Event);
    // The scoreboard line only speaks of itself: a board that takes nothing, or a port gone.
    connect(VaComm2, &Line::lineEvent, this, [this](const SerialEvent &event) {
        // Every other kind of scoreboard event is ignored here.
        if (event.kind == SerialEvent::Kind::PortLost)
            leitungsStatus(true, event.text);
        else if (event.kind == SerialEvent::Kind::OutputDropped)
            meldung(event.text);
    });

    // Makes a single-shot precise timer bound to a handler, so the 50 ms blinks and the key's
    // safety delay are not coarsened to Qt's default timer accuracy.
    auto singleShot = [this](void (TfrmZeitmessung::*handler)()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    // The key timers and blink timers must exist before any line event arrives, since the handlers
    // start them without a null check.
    TStart = singleShot(&TfrmZeitmessung::TStartTimer);
    TZiel = singleShot(&TfrmZeitmessung::TZielTimer);
    TimerBlinkStart = singleShot(&TfrmZeitmessung::PanelStartBlinkEnde);
    TimerBlinkStop = singleShot(&TfrmZeitmessung::PanelStopBlinkEnde);

    connect(btnPulsStart, &QPushButton::clicked, this, &TfrmZeitmessung::btnPulsStartClick);
    connect(btnPulsStop, &QPushButton::clicked, this, &TfrmZeitmessung::btnPulsStopClick);
    connect(stgStart, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { stgStartDblClick(row); });
    connect(stgStop, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { stgStopDblClick(row); });
    // All three selectors share one handler.
    for (QComboBox *selector : {cbStart, cbZiel, cb2Phase})
        connect(selector, &QComboBox::currentTextChanged, this, &TfrmZeitmessung::cbKanalChange);
}

void TfrmZeitmessung::schnittstelleVerbinden(TfrmSerielleSchnitt *einstellungen) {
    // The chosen method is set in three places at once: the window's flag, the round's device-time
    // switch and the visibility of the device panel.
    connect(einstellungen, &TfrmSerielleSchnitt::zeitmessmethodeGewaehlt, this, [this](bool heuer) {
        zeitmessungHeuer = heuer;
        round().setGeraetZeit(heuer);
        PanelHeuer->setVisible(heuer);
    });
    // Reopened lines clear whatever the status bar still shows.
    connect(einstellungen, &TfrmSerielleSchnitt::leitungenNeu, StatusBar1, &QStatusBar::clearMessage);
    connect(einstellungen, &TfrmSerielleSchnitt::leitungsStatus, this, &TfrmZeitmessung::leitungsStatus);
    connect(einstellungen, &TfrmSerielleSchnitt::meldung, this, &TfrmZeitmessung::meldung);
    connect(einstellungen, &TfrmSerielleSchnitt::zeitmessungBeschriftung, this, &QWidget::setWindowTitle);
}

void TfrmZeitmessung::VaComm1Event(const SerialEvent &event) {
    using Kind = SerialEvent::Kind;
    // Carrier detect (Dcd) is handled as Rlsd. The four line-error kinds become one error flag, so
    // they all take the same text path.
    switch (event.kind) {
    case Kind::ModemLine:
        switch (event.line) {
        case ModemLine::Dsr:
            VaComm1Dsr(event.stampNs, event.level);
            break;
        case ModemLine::Cts:
            VaComm1Cts(event.stampNs, event.level);
            break;
        case ModemLine::Ring:
            VaComm1Ring(event.stampNs, event.level);
            break;
        case ModemLine::Dcd:
            VaComm1Rlsd(event.stampNs, event.level);
            break;
        }
        break;
    case Kind::Bytes:
        VaComm1RxBuf(event.stampNs, event.data);
        break;
    case Kind::DeviceLine:
        VaComm1RxFlag(event.stampNs, event.data);
        break;
    case Kind::Break:
        VaComm1Break(event.stampNs);
        break;
    case Kind::FramingError:
    case Kind::ParityError:
    case Kind::Overrun:
    case Kind::BufferOverflow:
        VaComm1Error(impulse::lineErrorFlag(event.kind));
        break;
    case Kind::PortLost:
        // The line has closed itself; it stays said until the line is opened again, and the
        // buttons and keys go on working.
        leitungsStatus(false, event.text);
        break;
    // These are only shown; they carry no impulse.
    case Kind::LineTooLong:
    case Kind::OutputDropped:
        StatusBar1->showMessage(event.text);
        break;
    }
}

// ---- helpers -----------------------------------------------------------------------------------

bool TfrmZeitmessung::zweiPhasenWertung() const {
    return console()->competition().ist(ranking::JudgingMode::TwoPhases);
}

// The last start stamp is always kept. A list entry is made only outside the dead time, counted
// from the last logged stamp. Because protokolliertStart moves only when something is logged, a
// burst of impulses inside the dead time yields one entry, not a sliding window.
void TfrmZeitmessung::startNichtAktiv(qint64 stempel) {
    letzterStartimpuls = stempel;
    if (impulse::outsideDeadTime(protokolliertStart, totzeitTicks, stempel)) {
        StartProtokollieren(QStringLiteral("Startline"), QString(), stempel);
        protokolliertStart = stempel;
    }
}

// The logged-stamp mark is passed by reference. The ring line keeps its own mark
// (protokolliertZielRing), so its dead time is separate from that of DSR, CTS and the bytes.
void TfrmZeitmessung::zielNichtAktiv(qint64 stempel, qint64 &protokolliert) {
    letzterZielimpuls = stempel;
    if (impulse::outsideDeadTime(protokolliert, totzeitTicks, stempel)) {
        StopProtokollieren(QStringLiteral("Stopline"), QString(), stempel);
        protokolliert = stempel;
    }
}

// Returns true only when the impulse ended the time. An armed finish that does not end it, for
// example a first-phase finish on the second-phase selector, leaves the panel green when
// gruenLassen is set, or red otherwise.
bool TfrmZeitmessung::zielVonLeitung(qint64 stempel, bool ueberPhasenwahl, ImpulsQuelle quelle,
                                     bool gruenLassen) {
    const auto selector =
        ueberPhasenwahl ? impulse::FinishSelector::ZweitePhase : impulse::FinishSelector::Ziel;
    if (impulse::endsTime(zweiPhasenWertung(), round().phase(), selector)) {
        btnZielClick(quelle, stempel);
        return true;
    }
    if (gruenLassen)
        setFarbe(PanelStop, gruen);
    return false;
}

void TfrmZeitmessung::blinkStart() {
    TimerBlinkStart->start(blinkMs);
}

void TfrmZeitmessung::blinkStop() {
    TimerBlinkStop->start(blinkMs);
}

// The panel becomes green rather than face when the side was armed while it blinked.
void TfrmZeitmessung::PanelStartBlinkEnde() {
    // A side armed during the blink shows it is armed.
    setFarbe(PanelStart, round().startAktiv() ? gruen : face);
}

void TfrmZeitmessung::PanelStopBlinkEnde() {
    setFarbe(PanelStop, round().zielAktiv() ? gruen : face);
}

// Reads column 0 as an integer stamp. A negative row, a missing cell or text that is not a number
// give 0, which every caller takes as "nothing to take".
qint64 TfrmZeitmessung::listenStempel(const QTableWidget *liste, int zeile) {
    const QTableWidgetItem *item = zeile >= 0 ? liste->item(zeile, 0) : nullptr;
    if (!item)
        return 0;
    bool ok = false;
    const qint64 value = item->text().toLongLong(&ok);
    return ok ? value : 0;
}

// ---- modem lines ("Computer") ------------------------------------------------------------------

void TfrmZeitmessung::VaComm1Dsr(qint64 stempel, bool an) {
    // DSR is channel "1" for both the start and the finish selector. The finish side also answers
    // to "all".
    stempelDsr = stempel;
    if (cbStart->currentText() == QLatin1String("1")) {
        if (an) {
            setFarbe(PanelStart, rot);
            if (round().startAktiv())
                btnStartClick(quelleLeitung, stempelDsr);
            else
                startNichtAktiv(stempelDsr);
        } else {
            setFarbe(PanelStart, face);
        }
    }
    const QString ziel = cbZiel->currentText();
    if (ziel == QLatin1String("1") || ziel == kanalAlle) {
        if (an) {
            setFarbe(PanelStop, rot);
            if (round().zielAktiv())
                btnZielClick(quelleLeitung, stempelDsr);
            else
                zielNichtAktiv(stempelDsr, protokolliertZiel);
        } else {
            setFarbe(PanelStop, face);
        }
    }
}

void TfrmZeitmessung::VaComm1Cts(qint64 stempel, bool an) {
    stempelCts = stempel;
    if (cbStart->currentText() == QLatin1String("2")) {
        if (an) {
            setFarbe(PanelStart, rot);
            if (round().startAktiv())
                btnStartClick(quelleLeitung, stempelCts);
            else
                startNichtAktiv(stempelCts);
        } else {
            setFarbe(PanelStart, face);
        }
    }
    // cbZiel "2", cbZiel "all" and cb2Phase "2", in this order.
    const struct {
        bool passt;
        bool phasenwahl;
        bool alle;
    } wege[] = {
        {cbZiel->currentText() == QLatin1String("2"), false, false},
        {cbZiel->currentText() == kanalAlle, false, true},
        {cb2Phase->currentText() == QLatin1String("2"), true, false},
    };
    for (const auto &weg : wege) {
        if (!weg.passt)
            continue;
        if (an) {
            setFarbe(PanelStop, rot);
            if (round().zielAktiv())
                zielVonLeitung(stempelCts, weg.phasenwahl, quelleLeitung, !weg.alle);
            else
                zielNichtAktiv(stempelCts, protokolliertZiel);
        } else if (weg.alle || !round().zielAktiv()) {
            setFarbe(PanelStop, face);
        }
    }
}

// Ring is channel "3". The second-phase selector is checked before the finish selector here, the
// reverse of the CTS order.
void TfrmZeitmessung::VaComm1Ring(qint64 stempel, bool an) {
    stempelRing = stempel;
    const struct {
        bool passt;
        bool phasenwahl;
    } wege[] = {
        {cb2Phase->currentText() == QLatin1String("3"), true},
        {cbZiel->currentText() == QLatin1String("3"), false},
    };
    for (const auto &weg : wege) {
        if (!weg.passt)
            continue;
        if (an) {
            setFarbe(PanelStop, rot);
            if (round().zielAktiv())
                zielVonLeitung(stempelRing, weg.phasenwahl, quelleLeitung, true);
            else
                zielNichtAktiv(stempelRing, protokolliertZielRing);
        } else if (!round().zielAktiv()) {
            setFarbe(PanelStop, face);
        }
    }
}

// Only the rising edge presses the countdown button; the stamp is not used.
void TfrmZeitmessung::VaComm1Rlsd(qint64 stempel, bool an) {
    Q_UNUSED(stempel);
    // The countdown button on carrier detect. Its presses are spaced by the jury dead time of the
    // countdown itself; holding the whole window for 200 ms here would only delay the impulses
    // that follow, which carry their own stamps.
    if (an)
        btnCountdown->click();
}

// ---- received bytes ("Computer") ---------------------------------------------------------------

void TfrmZeitmessung::VaComm1RxBuf(qint64 stempel, const QByteArray &daten) {
    // Both stamps take the byte's arrival time, so the start and finish paths below use the same
    // reading.
    stempelCts = stempel;
    stempelDsr = stempelCts;
    // Channel 0 means the byte names no channel, so only the countdown test below can act on it.
    const int kanal = impulse::byteChannel(daten);
    if (kanal != 0) {
        const QString k = QString::number(kanal);
        if (cbStart->currentText() == k) {
            setFarbe(PanelStart, rot);
            if (round().startAktiv())
                btnStartClick(quelleLeitung, stempelCts);
            else
                startNichtAktiv(stempelCts);
            blinkStart();
        }
        const QString ziel = cbZiel->currentText();
        if (ziel == k || ziel == kanalAlle) {
            setFarbe(PanelStop, rot);
            // Unlike the modem lines, the last finish impulse is recorded here even when the
            // finish is armed.
            letzterZielimpuls = stempelCts;
            // Bytes know no second phase: an armed finish always ends the time.
            if (round().zielAktiv())
                btnZielClick(quelleLeitung, stempelDsr);
            else
                zielNichtAktiv(stempelCts, protokolliertZiel);
            blinkStop();
        }
    }
    // The countdown test runs after the channel handling and does not depend on it.
    if (impulse::byteIsCountdown(daten))
        btnCountdown->click();
}

// ---- device lines ("Tag Heuer CP 540") ---------------------------------------------------------

void TfrmZeitmessung::VaComm1RxFlag(qint64 stempel, const QByteArray &zeile) {
    // A line that does not parse is dropped without any message. Channel 4 only presses the
    // countdown button and is never a start or finish.
    stempelGeraet = stempel;
    const Cp540Impulse impuls = parseCp540Line(zeile);
    if (!impuls.valid)
        return;
    const auto geraetMs = quint32(impuls.deviceMs);
    if (impuls.channel == 4) {
        btnCountdown->click();
        return;
    }
    const QString k = QString::number(impuls.channel);
    if (cbStart->currentText() == k) {
        setFarbe(PanelStart, rot);
        if (round().startAktiv()) {
            btnStartClick(quelleGeraet, stempelGeraet);
            // The device start reading is stored after btnStartClick, so it belongs to the start
            // that click made.
            round().setGeraetStartMs(geraetMs);
        } else {
            // The device has its own dead time; every line it sends is an impulse of its own.
            StartProtokollieren(QStringLiteral("StartlineH"), QString(), stempelGeraet);
            blinkStart();
        }
    }
    // The same lambda runs for the finish selector and then for the second-phase selector, so one
    // device line matching both is handled twice.
    auto ziel = [&](bool phasenwahl) {
        setFarbe(PanelStop, rot);
        if (round().zielAktiv()) {
            const auto selector =
                phasenwahl ? impulse::FinishSelector::ZweitePhase : impulse::FinishSelector::Ziel;
            if (impulse::endsTime(zweiPhasenWertung(), round().phase(), selector)) {
                // The device's clock runs through midnight: a finish earlier in the day than
                // the start lies on the next day, so the net time stays a plain difference.
                const quint32 startMs = round().geraetStartMs();
                // When cp540NetMs gives no net time, the raw device reading is stored as the
                // finish.
                const auto netto = cp540NetMs(startMs, geraetMs);
                round().setGeraetZielMs(netto ? quint32(startMs + *netto) : geraetMs);
                btnZielClick(quelleGeraet, stempelGeraet);
            } else {
                setFarbe(PanelStop, gruen);
            }
        } else {
            StopProtokollieren(QStringLiteral("StoplineH"), QString(), stempelGeraet);
            blinkStop();
        }
    };
    if (cbZiel->currentText() == k || cbZiel->currentText() == kanalAlle)
        ziel(false);
    if (cb2Phase->currentText() == k || cb2Phase->currentText() == kanalAlle)
        ziel(true);
}

// ---- break and line errors ---------------------------------------------------------------------

void TfrmZeitmessung::VaComm1Break(qint64 stempel) {
    Q_UNUSED(stempel);
    // Only reported: a break is a fault of the line, and taking it as the countdown button would
    // halt a running time (the button is also the jury stop).
    VaComm1Error(impulse::CE_BREAK);
}

// An empty text means the flag has nothing to report, and the status bar is left as it is.
void TfrmZeitmessung::VaComm1Error(quint32 fehler) {
    const QString text = impulse::lineErrorText(fehler);
    if (!text.isEmpty())
        StatusBar1->showMessage(text);
}

// ---- impulses taken from the lists -------------------------------------------------------------

void TfrmZeitmessung::btnPulsStartClick() {
    // The last row of a list is always empty; the newest entry is the one above it.
    const qint64 stempel = listenStempel(stgStart, stgStart->rowCount() - 2);
    // A start is first made as a button click and then moved to the list stamp, so the running
    // time counts from the stamp and not from the click.
    if (stempel == 0)
        return;
    btnStartClick(quelleKnopf);
    round().startVerlegen(stempel);
    StartProtokollieren(QStringLiteral("Startline"), QStringLiteral("Pulse*"), stempel);
}

// The stop entry is logged before the finish is taken, unlike the start, which is logged after it
// is moved.
void TfrmZeitmessung::btnPulsStopClick() {
    const qint64 stempel = listenStempel(stgStop, stgStop->rowCount() - 2);
    if (stempel == 0)
        return;
    StopProtokollieren(QStringLiteral("Stopline"), QStringLiteral("Pulse*"), stempel);
    btnZielClick(quelleListe, stempel);
}

// Works like "Puls" for any row, and then also clicks sbtnStart.
void TfrmZeitmessung::stgStartDblClick(int zeile) {
    const qint64 stempel = listenStempel(stgStart, zeile);
    if (stempel == 0)
        return;
    btnStartClick(quelleKnopf);
    round().startVerlegen(stempel);
    StartProtokollieren(QStringLiteral("Startline"), QStringLiteral("Pulse*"), stempel);
    sbtnStart->click();
}

void TfrmZeitmessung::stgStopDblClick(int zeile) {
    const qint64 stempel = listenStempel(stgStop, zeile);
    if (stempel == 0)
        return;
    StopProtokollieren(QStringLiteral("Stopline"), QStringLiteral("Pulse*"), stempel);
    btnZielClick(quelleListe, stempel);
    sbtnStop->click();
}

// ---- the impulse key ---------------------------------------------------------------------------

void TfrmZeitmessung::ImpulsTaste() {
    // The stamp is taken at the press, and the due time adds the safety delay. For example, a 300
    // ms delay makes it stamp + 300,000,000 ns. When both sides are armed, one press schedules
    // both a start and a finish.
    stempelTaste = console()->clock().nowNs();
    const QString text = console()->timingSettings().sicherheitText;
    const qint64 verzoegerungMs = impulse::safetyDelayMs(text);
    const qint64 faellig = stempelTaste + verzoegerungMs * 1'000'000;
    if (round().startAktiv()) {
        tasteStartFaellig = faellig;
        // The delay is clamped to the int range QTimer takes; a negative delay fires at once.
        TStart->start(int(std::clamp<qint64>(verzoegerungMs, 0, INT_MAX)));
    }
    if (round().zielAktiv()) {
        zielUeberTaste = true;
        round().setTastenZiel(stempelTaste);
        tasteZielFaellig = faellig;
        TZiel->start(int(std::clamp<qint64>(verzoegerungMs, 0, INT_MAX)));
    }
}

// Zero means nothing is pending. An early timeout restarts the timer for the remaining time, using
// msUntil's rounding up.
void TfrmZeitmessung::TStartTimer() {
    if (tasteStartFaellig == 0)
        return;
    const qint64 jetzt = console()->clock().nowNs();
    if (jetzt < tasteStartFaellig) {
        TStart->start(int(msUntil(jetzt, tasteStartFaellig)));
        return;
    }
    tasteStartFaellig = 0;
    // Disarming within the delay is the safety start: the key impulse is dropped.
    if (!round().startAktiv())
        return;
    btnStartClick(quelleKnopf);
    // Moving the start to the key stamp makes the time count from the press, not from the end of
    // the safety delay.
    round().startVerlegen(stempelTaste);
}

// Same scheme as TStartTimer. The key reading is set again right before btnZielClick, so the
// finish uses the press stamp.
void TfrmZeitmessung::TZielTimer() {
    if (tasteZielFaellig == 0)
        return;
    const qint64 jetzt = console()->clock().nowNs();
    if (jetzt < tasteZielFaellig) {
        TZiel->start(int(msUntil(jetzt, tasteZielFaellig)));
        return;
    }
    tasteZielFaellig = 0;
    if (round().zielAktiv()) {
        zielUeberTaste = true;
        round().setTastenZiel(stempelTaste);
        btnZielClick(quelleTaste, stempelTaste);
    }
    // A dropped key finish must not leave its reading pending for a later finish.
    zielUeberTaste = false;
    round().setTastenZiel(0);
}

// ---- channel selectors -------------------------------------------------------------------------

void TfrmZeitmessung::cbKanalChange() {
    // Of the four buttons, the last blue one in this order gets the focus. When none is blue, the
    // focus stays where it is.
    QPushButton *blau = nullptr;
    for (QPushButton *button : {btnStartAktiv, btnStart, btnZielAktiv, btnZiel})
        if (farbe(button) == QLatin1String("blue"))
            blau = button;
    if (blau)
        blau->setFocus();
}
