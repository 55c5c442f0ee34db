// The timing input without a window: its rules as pure functions, and the input object on a
// recording line (FakeLine) that plays the light barriers, the impulse interface and the CP 540,
// with a round on a manual clock.

#include "common/Clock.h"
#include "console/core/ConsoleContext.h"
#include "console/input/ImpulseInput.h"
#include "console/input/ImpulseLog.h"
#include "console/input/ImpulseRules.h"
#include "console/line/FakeLine.h"
#include "tools/timing-sim/SimLines.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using impulse::FinishSelector;
using Panel = ImpulseInput::Panel;

namespace {

constexpr qint64 ms = 1'000'000;

// A console without windows, its impulse lists and its timing input on a fake timing line.
struct Rig {
    QTemporaryDir home;
    ManualClock clock{100'000 * ms};
    ConsoleContext console{home.path(), clock};
    ImpulseLog log{console};
    ImpulseInput input{console, log};
    FakeLine line{clock};
    // The last look of each side's panel, and the countdown presses.
    Panel start = Panel::Ruhe, ziel = Panel::Ruhe;
    int countdowns = 0;
    QStringList meldungen;

    explicit Rig(bool cp540 = false) {
        line.open({QStringLiteral("/dev/ttyS0"), cp540 ? 9600 : 2400,
                   cp540 ? LineFraming::DeviceLines : LineFraming::Bytes});
        input.setLine(&line);
        input.setGeraet(cp540);
        QObject::connect(&input, &ImpulseInput::panel, [this](bool z, Panel p) { (z ? ziel : start) = p; });
        QObject::connect(&input, &ImpulseInput::countdownGedrueckt, [this] { ++countdowns; });
        QObject::connect(&input, &ImpulseInput::meldung, [this](const QString &t) { meldungen << t; });
        QObject::connect(&input, &ImpulseInput::leitungVerloren,
                         [this](const QString &t) { meldungen << t; });
        TimingSettings s;
        console.setTimingSettings(s);
    }
    Round &round() { return console.round(); }
    qint64 now() const { return clock.nowNs(); }
    void advance(qint64 milliseconds) { clock.advanceMs(milliseconds); }
    QList<qint64> entries(bool ziel) const {
        QList<qint64> out;
        for (const ImpulseLog::Eintrag &e : log.liste(ziel))
            out << e.ticks;
        return out;
    }
    void armStart() {
        if (!round().startAktiv())
            round().startBewaffnen();
    }
    void armFinish() {
        if (!round().zielAktiv())
            round().zielBewaffnen();
    }
    // A round started by the start button at the current clock reading.
    qint64 startByButton() {
        armStart();
        const qint64 t = now();
        round().starten(t, Round::Quelle::Knopf);
        return t;
    }
    // A light barrier passage: the line goes on and off again at once.
    void pulse(ModemLine l) {
        line.feedModemLine(l, true);
        line.feedModemLine(l, false);
    }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void impulsesThatFitNoStepAreCounted();
    // ---- the rules as pure functions ------------------------------------------------------
    void byteChannels_data();
    void byteChannels();
    void deadTime_data();
    void deadTime();
    void twoPhaseRule_data();
    void twoPhaseRule();
    void safetyDelay_data();
    void safetyDelay();
    void lineErrorTexts_data();
    void lineErrorTexts();

    // ---- the input on a line ----------------------------------------------------------------
    void receivedBytes();
    void deviceRound_data();
    void deviceRound();
    void shortDeviceLine();
    void deadTimeOfStopList_data();
    void deadTimeOfStopList();
    void armedFinishKeepsLineReading();
    void twoPhases();
    void blinkEndsWithoutBlocking();
    void delayedKeyImpulse_data();
    void delayedKeyImpulse();
    void pulsAfterMissedFinish();
    void startTakenFromList();
    void countdownInputs();
    void lineErrorsAndLostLine();
    void logEntriesAndLostLogFile();
};

// ---- pure functions ----------------------------------------------------------------------

void TestInput::byteChannels_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("countdown");
    QTest::newRow("0") << QByteArray(1, '\0') << 1 << false;
    QTest::newRow("0 then 4") << QByteArray("\0"
                                            "4",
                                            2)
                              << 1 << false;
    QTest::newRow("1") << QByteArray("\x01") << 2 << false;
    QTest::newRow("\"4\"") << QByteArray("4") << 2 << true;
    QTest::newRow("127") << QByteArray("\x7f") << 2 << false;
    QTest::newRow("128") << QByteArray("\x80") << 0 << false;
    QTest::newRow("200") << QByteArray("\xc8") << 0 << false;
    QTest::newRow("empty") << QByteArray() << 0 << false;
}

void TestInput::byteChannels() {
    QFETCH(QByteArray, block);
    QFETCH(int, channel);
    QFETCH(bool, countdown);
    QCOMPARE(impulse::byteChannel(block), channel);
    QCOMPARE(impulse::byteIsCountdown(block), countdown);
}

void TestInput::deadTime_data() {
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("reading");
    QTest::addColumn<bool>("entered");
    // Dead time 0.5 s.
    QTest::newRow("0.3 s later") << 10'000 * ms << 10'300 * ms << false;
    QTest::newRow("exactly 0.5 s later") << 10'000 * ms << 10'500 * ms << false;
    QTest::newRow("0.5 s and 1 ns later") << 10'000 * ms << 10'500 * ms + 1 << true;
    QTest::newRow("0.6 s later") << 10'000 * ms << 10'600 * ms << true;
    QTest::newRow("nothing entered yet") << qint64(0) << 2'000 * ms << true;
}

void TestInput::deadTime() {
    QFETCH(qint64, last);
    QFETCH(qint64, reading);
    QFETCH(bool, entered);
    QCOMPARE(impulse::outsideDeadTime(last, impulse::deadTimeTicks(0.5, Clock::frequency), reading), entered);
}

void TestInput::twoPhaseRule_data() {
    QTest::addColumn<bool>("twoPhases");
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("viaPhaseSelector");
    QTest::addColumn<bool>("ends");
    QTest::newRow("round, finish selector") << false << 0 << false << true;
    QTest::newRow("round, phase selector") << false << 0 << true << true;
    QTest::newRow("phase 1, finish selector") << true << 1 << false << false;
    QTest::newRow("phase 1, phase selector") << true << 1 << true << true;
    QTest::newRow("phase 2, finish selector") << true << 2 << false << true;
    QTest::newRow("phase 2, phase selector") << true << 2 << true << false;
}

void TestInput::twoPhaseRule() {
    QFETCH(bool, twoPhases);
    QFETCH(int, phase);
    QFETCH(bool, viaPhaseSelector);
    QFETCH(bool, ends);
    QCOMPARE(impulse::endsTime(twoPhases, phase,
                               viaPhaseSelector ? FinishSelector::ZweitePhase : FinishSelector::Ziel),
             ends);
}

void TestInput::safetyDelay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("delayMs");
    QTest::newRow("0.2") << "0.2" << qint64(200);
    QTest::newRow("truncated") << "0.2999" << qint64(299);
    QTest::newRow("not a number") << "0,2" << qint64(1000);
    QTest::newRow("empty") << "" << qint64(1000);
}

void TestInput::safetyDelay() {
    QFETCH(QString, text);
    QFETCH(qint64, delayMs);
    QCOMPARE(impulse::safetyDelayMs(text), delayMs);
}

void TestInput::lineErrorTexts_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("text");
    QTest::newRow("break") << quint32(impulse::CE_BREAK) << "The hardware detected a break condition.";
    QTest::newRow("framing") << quint32(impulse::CE_FRAME) << "The hardware detected a framing error.";
    QTest::newRow("framing and overrun, the later wins")
        << quint32(impulse::CE_FRAME | impulse::CE_OVERRUN)
        << "A character-buffer overrun has occurred. The next character is lost.";
    QTest::newRow("break and parity")
        << quint32(impulse::CE_BREAK | impulse::CE_RXPARITY) << "The hardware detected a parity error.";
    QTest::newRow("overflow and transmit")
        << quint32(impulse::CE_RXOVER | impulse::CE_TXFULL) << "Transmit buffer overflow.";
    QTest::newRow("none") << quint32(0) << "";
}

void TestInput::lineErrorTexts() {
    QFETCH(quint32, flags);
    QFETCH(QString, text);
    QCOMPARE(impulse::lineErrorText(flags), text);
}

// ---- the input on a line ------------------------------------------------------------------

void TestInput::receivedBytes() {
    Rig r;
    // "4" is channel 2: a finish impulse while the finish is not armed goes into the stop list,
    // then the countdown button is pressed.
    const qint64 stopAt = r.now();
    const auto stopsBefore = r.entries(true);
    QVERIFY(r.line.feedBytes("4"));
    QCOMPARE(r.entries(true), stopsBefore + QList<qint64>{stopAt});
    QCOMPARE(r.input.letzterZielimpuls, stopAt);
    QCOMPARE(r.countdowns, 1);

    // Byte 200 acts on no channel, even with the start armed.
    r.armStart();
    r.advance(2000);
    QVERIFY(r.line.feedBytes("\xc8"));
    QCOMPARE(r.round().zustand(), Bereit);
    QCOMPARE(r.entries(true).size(), stopsBefore.size() + 1);
    QCOMPARE(r.countdowns, 1);

    // Byte 0 is channel 1, which starts the time; the stamp is the byte's arrival.
    const qint64 startAt = r.now();
    QVERIFY(r.line.feedBytes(QByteArray(1, '\0')));
    QCOMPARE(r.round().zustand(), Laeuft);
    QCOMPARE(r.round().startTicks(), startAt);
    r.armFinish();

    // An armed finish on channel 2 ends the time with the block's stamp.
    r.advance(5234);
    const qint64 finishAt = r.now();
    QVERIFY(r.line.feedBytes("\x01"));
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zielTicks(), finishAt);
    QCOMPARE(r.round().zeitText(), QStringLiteral("5.23"));
}

void TestInput::deviceRound_data() {
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<qint64>("finishMs");
    QTest::addColumn<QString>("net");
    QTest::newRow("10:00:00.000 to 11:02:03.456") << qint64(36'000'000) << qint64(39'723'456) << "3723.45";
    QTest::newRow("23:59:30.000 to 00:00:45.129") << qint64(86'370'000) << qint64(45'129) << "75.12";
}

void TestInput::deviceRound() {
    QFETCH(qint64, startMs);
    QFETCH(qint64, finishMs);
    QFETCH(QString, net);
    Rig r(true);
    QSignalSpy geraet(&r.round(), &Round::geraetNettoAnzeige);
    r.armStart();
    const qint64 startAt = r.now();
    QVERIFY(r.line.feedDeviceLine(timingsim::cp540Line(1, 1, startMs).chopped(2)));
    QCOMPARE(r.round().zustand(), Laeuft);
    QCOMPARE(r.round().startTicks(), startAt);
    QCOMPARE(r.round().geraetStartMs(), quint32(startMs));

    // The computer measures a round 2 s longer; the device's own times give the net time.
    r.advance(qint64(net.toDouble() * 1000) + 2000);
    r.armFinish();
    const qint64 finishAt = r.now();
    QVERIFY(r.line.feedDeviceLine(timingsim::cp540Line(2, 2, finishMs).chopped(2)));
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zielTicks(), finishAt);
    QCOMPARE(geraet.last().first().toString(), net);
    QCOMPARE(r.round().zeitText(), net);
}

void TestInput::shortDeviceLine() {
    Rig r(true);
    r.armStart();
    r.armFinish();
    const auto starts = r.entries(false);
    const auto stops = r.entries(true);
    // Cut before the channel field: nothing happens. A line cut inside the time still acts,
    // with a device time of 0, so the computer's time counts.
    QVERIFY(r.line.feedDeviceLine("0001  12:00"));
    QCOMPARE(r.round().zustand(), Bereit);
    QCOMPARE(r.entries(false), starts);
    QCOMPARE(r.entries(true), stops);
    QVERIFY(r.line.feedDeviceLine(timingsim::cp540Line(1, 1, 36'000'000).left(20)));
    QCOMPARE(r.round().zustand(), Laeuft);
    QCOMPARE(r.round().geraetStartMs(), quint32(0));
    r.advance(61'230);
    QVERIFY(r.line.feedDeviceLine(timingsim::cp540Line(2, 2, 36'061'000).chopped(2)));
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zeitText(), QStringLiteral("61.23"));
}

void TestInput::deadTimeOfStopList_data() {
    QTest::addColumn<ModemLine>("modem");
    QTest::addColumn<int>("ziel");
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<int>("entered");
    QTest::newRow("CTS 0.3 s apart") << ModemLine::Cts << 2 << 300 << 1;
    QTest::newRow("CTS 0.6 s apart") << ModemLine::Cts << 2 << 600 << 2;
    QTest::newRow("DSR 0.3 s apart") << ModemLine::Dsr << 1 << 300 << 1;
    QTest::newRow("DSR 0.6 s apart") << ModemLine::Dsr << 1 << 600 << 2;
    QTest::newRow("RING 0.3 s apart") << ModemLine::Ring << 3 << 300 << 1;
    QTest::newRow("RING 0.6 s apart") << ModemLine::Ring << 3 << 600 << 2;
    QTest::newRow("CTS on \"all\" 0.6 s apart") << ModemLine::Cts << ImpulseInput::alle << 600 << 2;
}

void TestInput::deadTimeOfStopList() {
    QFETCH(ModemLine, modem);
    QFETCH(int, ziel);
    QFETCH(int, apartMs);
    QFETCH(int, entered);
    Rig r;
    r.input.setZielKanal(ziel);
    r.input.setStartKanal(0);
    r.startByButton();
    const auto before = r.entries(true);
    r.advance(5000);
    const qint64 first = r.now();
    r.pulse(modem);
    QCOMPARE(r.ziel, Panel::Ruhe);
    r.advance(apartMs);
    const qint64 second = r.now();
    r.line.feedModemLine(modem, true);
    QCOMPARE(r.ziel, Panel::Aktiv);
    r.line.feedModemLine(modem, false);
    const auto after = r.entries(true);
    QCOMPARE(after.size(), before.size() + entered);
    QCOMPARE(after.at(before.size()), first);
    if (entered == 2)
        QCOMPARE(after.last(), second);
    QCOMPARE(r.input.letzterZielimpuls, second);
    QCOMPARE(r.round().zustand(), Laeuft);
}

void TestInput::armedFinishKeepsLineReading() {
    Rig r;
    const qint64 startAt = r.startByButton();
    r.advance(61'010);
    r.armFinish();
    // The impulse is stamped now; the round only gets to it after a refresh ran.
    const qint64 passage = r.now();
    r.advance(250);
    r.round().laufzeitAktualisieren();
    QCOMPARE(r.round().zielTicks(), r.now());
    r.input.cts(passage, true);
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zielTicks(), startAt + 61'010 * ms);
    QCOMPARE(r.round().zeitText(), QStringLiteral("61.01"));
    // The line stays on; its release leaves the finished panel alone.
    QVERIFY(r.line.feedModemLine(ModemLine::Cts, false));
    QCOMPARE(r.ziel, Panel::Ruhe);
}

void TestInput::twoPhases() {
    Rig r;
    r.console.competition().setWertung(ranking::JudgingMode::TwoPhases);
    r.input.setPhasenKanal(3);
    r.input.setZielKanal(2);
    const qint64 startAt = r.startByButton();
    QCOMPARE(r.round().phase(), 1);
    r.advance(30'000);
    r.armFinish();

    // The finish selector's line does not end the first phase: the finish stays armed, green.
    QVERIFY(r.line.feedModemLine(ModemLine::Cts, true));
    QCOMPARE(r.round().zustand(), Laeuft);
    QVERIFY(r.round().zielAktiv());
    QCOMPARE(r.ziel, Panel::Bewaffnet);
    QVERIFY(r.line.feedModemLine(ModemLine::Cts, false));
    QCOMPARE(r.ziel, Panel::Bewaffnet);

    r.advance(2'500);
    const qint64 ringAt = r.now();
    QVERIFY(r.line.feedModemLine(ModemLine::Ring, true));
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zielTicks(), ringAt);
    QCOMPARE(r.round().zielTicks() - startAt, 32'500 * ms);
}

void TestInput::blinkEndsWithoutBlocking() {
    Rig r;
    QVERIFY(r.line.feedBytes(QByteArray(1, '\0')));
    // Not armed: the start list has the impulse and the panel is red until the timer ends it.
    QCOMPARE(r.entries(false).last(), r.now());
    QCOMPARE(r.start, Panel::Aktiv);
    QVERIFY(r.input.blinkStartTimer()->isActive());
    QVERIFY(r.input.blinkStartTimer()->isSingleShot());
    // Arming within the blink: its end shows the armed side.
    r.armStart();
    r.input.blinkStartEnde();
    QCOMPARE(r.start, Panel::Bewaffnet);
    r.round().startBewaffnen();
    r.input.blinkStartEnde();
    QCOMPARE(r.start, Panel::Ruhe);
}

void TestInput::delayedKeyImpulse_data() {
    QTest::addColumn<bool>("disarm");
    QTest::addColumn<bool>("finishSide");
    QTest::newRow("start") << false << false;
    QTest::newRow("start disarmed within the delay") << true << false;
    QTest::newRow("finish") << false << true;
    QTest::newRow("finish disarmed within the delay") << true << true;
}

void TestInput::delayedKeyImpulse() {
    QFETCH(bool, disarm);
    QFETCH(bool, finishSide);
    Rig r;
    TimingSettings s = r.console.timingSettings();
    s.sicherheitText = QStringLiteral("0.2");
    r.console.setTimingSettings(s);
    if (finishSide) {
        r.startByButton();
        r.advance(40'000);
        r.armFinish();
    } else {
        r.armStart();
    }
    const qint64 keyAt = r.now();
    r.input.impulsTaste();
    QCOMPARE(r.input.stempelTaste, keyAt);
    QVERIFY((finishSide ? r.input.tasteZielTimer() : r.input.tasteStartTimer())->isActive());

    // Not yet due: nothing happens.
    r.advance(150);
    finishSide ? r.input.tasteZielFaellig() : r.input.tasteStartFaellig();
    QCOMPARE(r.round().zustand(), finishSide ? Laeuft : Bereit);
    if (disarm)
        finishSide ? r.round().zielBewaffnen() : r.round().startBewaffnen();

    r.advance(50);
    finishSide ? r.input.tasteZielFaellig() : r.input.tasteStartFaellig();
    QVERIFY(!r.input.zielUeberTaste);
    if (finishSide) {
        QCOMPARE(r.round().zustand(), disarm ? Laeuft : ImZiel);
        if (!disarm) {
            QCOMPARE(r.round().zielTicks(), keyAt);
            QCOMPARE(r.round().zeitText(), QStringLiteral("40.00"));
        }
    } else {
        QCOMPARE(r.round().zustand(), disarm ? Bereit : Laeuft);
        if (!disarm)
            QCOMPARE(r.round().startTicks(), keyAt);
    }
}

void TestInput::pulsAfterMissedFinish() {
    Rig r;
    const qint64 startAt = r.startByButton();
    r.advance(63'456);
    const qint64 passage = r.now();
    // The timekeeper armed too late: the passage lands in the stop list only.
    r.pulse(ModemLine::Cts);
    QCOMPARE(r.round().zustand(), Laeuft);
    r.advance(3'000);
    r.armFinish();
    r.input.pulsStop();
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zielTicks(), passage);
    QCOMPARE(r.round().zielTicks() - startAt, 63'456 * ms);
    QCOMPARE(r.round().zeitText(), QStringLiteral("63.45"));
    QCOMPARE(r.entries(true).last(), passage);
}

void TestInput::startTakenFromList() {
    Rig r;
    // A start passage before the timekeeper armed: DSR is channel 1.
    const qint64 passage = r.now();
    r.pulse(ModemLine::Dsr);
    QCOMPARE(r.round().zustand(), Bereit);
    QCOMPARE(r.input.letzterStartimpuls, passage);
    r.advance(2'000);
    const qint64 pressed = r.now();
    r.input.pulsStart();
    QCOMPARE(r.round().zustand(), Laeuft);
    QCOMPARE(r.round().startTicks(), passage);
    // The button's start and then the list's reading are both in the list.
    const auto starts = r.entries(false);
    QCOMPARE(starts.mid(starts.size() - 3), (QList<qint64>{passage, pressed, passage}));
    // The reset forgets the raw impulse; an index that holds no entry takes nothing.
    r.round().zuruecksetzen();
    QCOMPARE(r.input.letzterStartimpuls, 0);
    r.input.listenStart(int(starts.size()));
    QCOMPARE(r.round().zustand(), Bereit);
    r.advance(5'000);
    r.input.listenStart(int(starts.size()) - 3);
    QCOMPARE(r.round().zustand(), Laeuft);
    QCOMPARE(r.round().startTicks(), passage);
}

void TestInput::countdownInputs() {
    Rig r;
    // Carrier detect is the countdown button; only its rising edge presses it.
    r.pulse(ModemLine::Dcd);
    QCOMPARE(r.countdowns, 1);
    QCOMPARE(r.round().countdownZustand(), 1);
    r.advance(1'000);
    r.input.geraetezeile(r.now(), timingsim::cp540Line(7, 4, 36'000'000).chopped(2));
    QCOMPARE(r.countdowns, 2);
    QCOMPARE(r.round().zustand(), Bereit);
}

void TestInput::lineErrorsAndLostLine() {
    Rig r;
    r.input.leitungsfehler(impulse::CE_FRAME | impulse::CE_RXOVER);
    QCOMPARE(r.meldungen.last(), QStringLiteral("An input buffer overflow has occurred."));
    // A break is reported, and does not press the countdown (the jury stop) of a running round.
    r.startByButton();
    QVERIFY(r.line.feedError(SerialEvent::Kind::Break));
    QCOMPARE(r.meldungen.last(), QStringLiteral("The hardware detected a break condition."));
    QCOMPARE(r.countdowns, 0);
    QVERIFY(r.line.feedError(SerialEvent::Kind::ParityError));
    QCOMPARE(r.meldungen.last(), QStringLiteral("The hardware detected a parity error."));
    // The device goes away: said, and the round goes on.
    QVERIFY(r.line.loseDevice());
    QVERIFY2(r.meldungen.last().contains(QStringLiteral("/dev/ttyS0")), qPrintable(r.meldungen.last()));
    QCOMPARE(r.round().zustand(), Laeuft);
    // A line swapped for another is heard, the old one no longer.
    FakeLine other(r.clock);
    other.open({QStringLiteral("/dev/ttyS1"), 2400, LineFraming::Bytes});
    r.input.setLine(&other);
    r.line.open({QStringLiteral("/dev/ttyS0"), 2400, LineFraming::Bytes});
    r.advance(60'000); // a ride long enough to pass the minimum time
    r.armFinish();
    QVERIFY(r.line.feedBytes("\x01"));
    QCOMPARE(r.round().zustand(), Laeuft);
    QVERIFY(other.feedBytes("\x01"));
    QCOMPARE(r.round().zustand(), ImZiel);
}

void TestInput::impulsesThatFitNoStepAreCounted() {
    Rig r;
    QSignalSpy texte(&r.input, &ImpulseInput::fehlimpulse);
    // A finish while nobody runs, once per passage (the dead time), still in the list.
    QVERIFY(r.line.feedBytes("\x02"));
    r.advance(100);
    QVERIFY(r.line.feedBytes("\x02"));
    r.advance(1000);
    QVERIFY(r.line.feedBytes("\x02"));
    QCOMPARE(r.input.zielOhneStart(), 2);
    QCOMPARE(r.entries(true).size(), 3); // "Initialisieren" and two passages
    // A start while a rider runs; an unarmed finish during the ride is a missed finish, no count.
    r.startByButton();
    r.advance(1000);
    QVERIFY(r.line.feedBytes(QByteArray(1, '\0')));
    r.advance(1000);
    QVERIFY(r.line.feedBytes("\x02"));
    QCOMPARE(r.input.startImRitt(), 1);
    QCOMPARE(r.input.zielOhneStart(), 2);
    QCOMPARE(texte.last().first().toString(),
             QStringLiteral("Ziel ohne Start: 2 · Start während des Ritts: 1"));
    // The next ride counts anew.
    r.round().zuruecksetzen();
    QCOMPARE(r.input.zielOhneStart() + r.input.startImRitt(), 0);
    QCOMPARE(texte.last().first().toString(), QString());
}

void TestInput::logEntriesAndLostLogFile() {
    Rig r;
    // The log file of the day is there, but cannot be written (a folder in its place): the
    // impulse is still in the list, and the failure is said once.
    const QString path = r.home.filePath(QStringLiteral("log.txt"));
    QVERIFY(QDir().mkpath(path));
    r.console.setLogFilePath(path);
    QSignalSpy nicht(&r.log, &ImpulseLog::nichtGeschrieben);
    r.pulse(ModemLine::Dsr);
    r.advance(1000);
    r.pulse(ModemLine::Dsr);
    QCOMPARE(r.entries(false).size(), 3); // "Initialisieren" and two passages
    QCOMPARE(nicht.size(), 1);
    QVERIFY(nicht.first().first().toString().contains(path));
}

QTEST_GUILESS_MAIN(TestInput)
#include "tst_input.moc"
