#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/line/SerialLine.h"
#include "console/timing/ImpulseRules.h"
#include "console/timing/TfrmSerielleSchnitt.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"
#include "tests/support/PtyPair.h"
#include "tools/timing-sim/SimLines.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

using impulse::FinishSelector;

namespace {

constexpr qint64 ms = 1'000'000;

// A console whose timing line is a pseudo-terminal (or none), with the timing window at hand.
struct InputFixture : ConsoleFixture {
    TfrmZeitmessung *z = console->frmZeitmessung;
    TfrmSerielleSchnitt *serial = console->frmSerielleSchnitt;
    QSignalSpy countdown{z->btnCountdown, &QPushButton::clicked};
    // The window makes its timing line a real one; these tests drive it through a pseudo-terminal.
    SerialLine *timingLine = qobject_cast<SerialLine *>(z->VaComm1);

    // Chooses port 1 on the given device and method in the INI file and starts the dialog as at
    // program start.
    void useLine(const QString &device, TimingMethod method) {
        IniFile &ini = console->ini();
        ini.writeInteger(QStringLiteral("ComPort"), QStringLiteral("Com"), 1);
        ini.writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), device);
        ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Zeitmessmethode"), int(method));
        serial->FormCreate();
    }
    // Plays the device: the bytes go out on the master side, and the test goes on once the line
    // has stamped what they caused and handed it to the window.
    void send(const PtyPair &pty, QByteArrayView bytes) {
        QVERIFY(timingLine);
        const quint64 before = timingLine->eventsStamped();
        QVERIFY(pty.write(bytes));
        QTRY_VERIFY(timingLine->eventsStamped() > before);
        deliver();
    }
    // Lets the line hand over everything it has stamped so far.
    void deliver() {
        QVERIFY(timingLine);
        QTRY_COMPARE(timingLine->eventsWaiting(), 0);
        QCoreApplication::processEvents();
    }
    void feed(ModemLine line, bool level) {
        QVERIFY(timingLine);
        timingLine->feedModemLine(line, level);
        deliver();
    }
    // A light barrier passage: the line goes on and off again at once.
    void pulse(ModemLine line) {
        feed(line, true);
        feed(line, false);
    }
    qint64 now() const { return clock.nowNs(); }
    // Entries of an impulse list (its last row is always empty).
    static QList<qint64> entries(const QTableWidget *list) {
        QList<qint64> out;
        for (int r = 0; r + 1 < list->rowCount(); ++r)
            out << (list->item(r, 0) ? list->item(r, 0)->text().toLongLong() : -1);
        return out;
    }
    static QString colour(const QWidget *panel) { return TfrmZeitmessung::farbe(panel); }
    void armStart() {
        if (!z->round().startAktiv())
            z->btnStartAktivClick();
    }
    void armFinish() {
        if (!z->round().zielAktiv())
            z->btnZielAktivClick();
    }
    // A round started by the start button at the current clock reading.
    qint64 startByButton() {
        armStart();
        const qint64 t = now();
        z->btnStartClick();
        return t;
    }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }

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
    void portChoices_data();
    void portChoices();

    // ---- the timing window on a real line ------------------------------------------------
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
    void selectorChangeGivesFocusBack();
    void lineErrorsInStatusBar();

    // ---- serial settings -----------------------------------------------------------------
    void serialSettingsWritten();
    void missingScoreboardSection();
    void portPulledAway();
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

void TestInput::portChoices_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("com");
    QTest::addColumn<QString>("geraet");
    // Found on this machine: /dev/ttyUSB0 (item 10) and /dev/ttyACM0 (item 11).
    QTest::newRow("keine") << 0 << "" << 0 << "";
    QTest::newRow("COM 3") << 3 << "" << 3 << "";
    QTest::newRow("COM 3 keeps a pseudo-terminal") << 3 << "/dev/pts/3" << 3 << "/dev/pts/3";
    QTest::newRow("COM 2 drops a listed device") << 2 << "/dev/ttyUSB0" << 2 << "";
    QTest::newRow("found device") << 11 << "" << 1 << "/dev/ttyACM0";
}

void TestInput::portChoices() {
    QFETCH(int, item);
    QFETCH(QString, configured);
    QFETCH(int, com);
    QFETCH(QString, geraet);
    const QStringList found{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")};
    QCOMPARE(serialports::portItems(found).size(), 12);
    const serialports::Choice choice = serialports::choiceForItem(item, found, configured);
    QCOMPARE(choice.com, com);
    QCOMPARE(choice.geraet, geraet);
    // What is stored shows the same item again.
    QCOMPARE(serialports::itemForChoice(choice, found), item);
}

// ---- the timing window -------------------------------------------------------------------

void TestInput::receivedBytes() {
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::Computer);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QCOMPARE(f.z->VaComm1->settings().baud, 2400);

    // "4" is channel 2: a finish impulse while the finish is not armed goes into the stop list,
    // then the countdown button is pressed.
    const qint64 stopAt = f.now();
    const auto stopsBefore = InputFixture::entries(f.z->stgStop);
    f.send(pty, "4");
    QCOMPARE(InputFixture::entries(f.z->stgStop), stopsBefore + QList<qint64>{stopAt});
    QCOMPARE(f.z->letzterZielimpuls, stopAt);
    QCOMPARE(f.countdown.count(), 1);

    // Byte 200 acts on no channel, even with the start armed.
    f.armStart();
    f.clock.advanceMs(2000);
    f.send(pty, "\xc8");
    QCOMPARE(f.z->round().zustand(), Bereit);
    QCOMPARE(InputFixture::entries(f.z->stgStop).size(), stopsBefore.size() + 1);
    QCOMPARE(f.countdown.count(), 1);

    // Byte 0 is channel 1, which starts the time; the stamp is the byte's arrival.
    const qint64 startAt = f.now();
    f.send(pty, QByteArray(1, '\0'));
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), startAt);
    f.armFinish();

    // An armed finish on channel 2 ends the time with the block's stamp.
    f.clock.advanceMs(5234);
    const qint64 finishAt = f.now();
    f.send(pty, "\x01");
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks(), finishAt);
    QCOMPARE(f.z->edtZeit->text(), QStringLiteral("5.23"));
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
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::TagHeuerCp540);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QCOMPARE(f.z->VaComm1->settings().baud, 9600);

    f.armStart();
    const qint64 startAt = f.now();
    f.send(pty, timingsim::cp540Line(1, 1, startMs));
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), startAt);
    QCOMPARE(f.z->round().geraetStartMs(), quint32(startMs));

    // The computer measures a round 2 s longer; the device's own times give the net time.
    f.clock.advanceMs(net.toDouble() * 1000 + 2000);
    f.armFinish();
    const qint64 finishAt = f.now();
    f.send(pty, timingsim::cp540Line(2, 2, finishMs));
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks(), finishAt);
    QCOMPARE(f.z->Label36->text(), net);
    QCOMPARE(f.z->edtZeit->text(), net);
}

void TestInput::shortDeviceLine() {
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::TagHeuerCp540);
    f.armStart();
    f.armFinish();
    const auto starts = InputFixture::entries(f.z->stgStart);
    const auto stops = InputFixture::entries(f.z->stgStop);
    // Cut before the channel field: nothing happens. A line cut inside the time still acts,
    // with a device time of 0, so the computer's time counts.
    f.send(pty, "0001  12:00\r\n");
    QCOMPARE(f.z->round().zustand(), Bereit);
    QCOMPARE(InputFixture::entries(f.z->stgStart), starts);
    QCOMPARE(InputFixture::entries(f.z->stgStop), stops);
    f.send(pty, timingsim::cp540Line(1, 1, 36'000'000).left(20) + "\r\n");
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().geraetStartMs(), quint32(0));
    f.clock.advanceMs(61'230);
    f.send(pty, timingsim::cp540Line(2, 2, 36'061'000));
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->edtZeit->text(), QStringLiteral("61.23"));
}

void TestInput::deadTimeOfStopList_data() {
    QTest::addColumn<ModemLine>("line");
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<int>("entered");
    QTest::newRow("CTS 0.3 s apart") << ModemLine::Cts << "2" << 300 << 1;
    QTest::newRow("CTS 0.6 s apart") << ModemLine::Cts << "2" << 600 << 2;
    QTest::newRow("DSR 0.3 s apart") << ModemLine::Dsr << "1" << 300 << 1;
    QTest::newRow("DSR 0.6 s apart") << ModemLine::Dsr << "1" << 600 << 2;
    QTest::newRow("RING 0.3 s apart") << ModemLine::Ring << "3" << 300 << 1;
    QTest::newRow("RING 0.6 s apart") << ModemLine::Ring << "3" << 600 << 2;
}

void TestInput::deadTimeOfStopList() {
    QFETCH(ModemLine, line);
    QFETCH(QString, ziel);
    QFETCH(int, apartMs);
    QFETCH(int, entered);
    InputFixture f;
    f.z->cbZiel->setCurrentText(ziel);
    f.z->cbStart->setCurrentText(QStringLiteral("0"));
    f.startByButton();
    const auto before = InputFixture::entries(f.z->stgStop);
    f.clock.advanceMs(5000);
    const qint64 first = f.now();
    f.pulse(line);
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("face"));
    f.clock.advanceMs(apartMs);
    const qint64 second = f.now();
    f.feed(line, true);
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("red"));
    f.feed(line, false);
    const auto after = InputFixture::entries(f.z->stgStop);
    QCOMPARE(after.size(), before.size() + entered);
    QCOMPARE(after.at(before.size()), first);
    if (entered == 2)
        QCOMPARE(after.last(), second);
    QCOMPARE(f.z->letzterZielimpuls, second);
    QCOMPARE(f.z->round().zustand(), Laeuft);
}

void TestInput::armedFinishKeepsLineReading() {
    InputFixture f;
    const qint64 startAt = f.startByButton();
    f.clock.advanceMs(61'010);
    f.armFinish();
    // The impulse is stamped now; the window only gets to it after a refresh ran.
    f.timingLine->feedModemLine(ModemLine::Cts, true);
    f.clock.advanceMs(250);
    f.z->Timer1Timer();
    QCOMPARE(f.z->round().zielTicks(), f.now());
    f.deliver();
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks(), startAt + 61'010 * ms);
    QCOMPARE(f.z->edtZeit->text(), QStringLiteral("61.01"));
    // The line stays on; its release leaves the finished panel alone.
    f.feed(ModemLine::Cts, false);
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("face"));
}

void TestInput::twoPhases() {
    InputFixture f;
    QVERIFY(f.start()->wertungWaehlen(ranking::JudgingMode::TwoPhases));
    f.z->cb2Phase->setCurrentText(QStringLiteral("3"));
    f.z->cbZiel->setCurrentText(QStringLiteral("2"));
    const qint64 startAt = f.startByButton();
    QCOMPARE(f.z->round().phase(), 1);
    f.clock.advanceMs(30'000);
    f.armFinish();

    // The finish selector's line does not end the first phase: the finish stays armed, green.
    f.feed(ModemLine::Cts, true);
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QVERIFY(f.z->round().zielAktiv());
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("green"));
    f.feed(ModemLine::Cts, false);
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("green"));

    f.clock.advanceMs(2'500);
    const qint64 ringAt = f.now();
    f.feed(ModemLine::Ring, true);
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks(), ringAt);
    QCOMPARE(f.z->round().zielTicks() - startAt, 32'500 * ms);
}

void TestInput::blinkEndsWithoutBlocking() {
    InputFixture f;
    f.z->VaComm1RxBuf(f.now(), QByteArray(1, '\0'));
    // Not armed: the start list has the impulse and the panel is red until the timer ends it.
    QCOMPARE(InputFixture::entries(f.z->stgStart).last(), f.now());
    QCOMPARE(f.colour(f.z->PanelStart), QStringLiteral("red"));
    QVERIFY(f.z->TimerBlinkStart->isActive());
    QVERIFY(f.z->TimerBlinkStart->isSingleShot());
    // Arming within the blink: its end shows the armed side.
    f.armStart();
    f.z->PanelStartBlinkEnde();
    QCOMPARE(f.colour(f.z->PanelStart), QStringLiteral("green"));
    f.z->btnStartAktivClick();
    f.z->PanelStartBlinkEnde();
    QCOMPARE(f.colour(f.z->PanelStart), QStringLiteral("face"));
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
    InputFixture f;
    f.console->frmUhrEinstellungen->edtSicherheit->setText(QStringLiteral("0.2"));
    qint64 startAt = 0;
    if (finishSide) {
        startAt = f.startByButton();
        f.clock.advanceMs(40'000);
        f.armFinish();
    } else {
        f.armStart();
    }
    const qint64 keyAt = f.now();
    f.z->ImpulsTaste();
    QCOMPARE(f.z->stempelTaste, keyAt);
    QVERIFY((finishSide ? f.z->TZiel : f.z->TStart)->isActive());

    // Not yet due: nothing happens.
    f.clock.advanceMs(150);
    finishSide ? f.z->TZielTimer() : f.z->TStartTimer();
    QCOMPARE(f.z->round().zustand(), finishSide ? Laeuft : Bereit);
    if (disarm)
        finishSide ? f.z->btnZielAktivClick() : f.z->btnStartAktivClick();

    f.clock.advanceMs(50);
    finishSide ? f.z->TZielTimer() : f.z->TStartTimer();
    QVERIFY(!f.z->zielUeberTaste);
    if (finishSide) {
        QCOMPARE(f.z->round().zustand(), disarm ? Laeuft : ImZiel);
        if (!disarm) {
            QCOMPARE(f.z->round().zielTicks(), keyAt);
            QCOMPARE(f.z->edtZeit->text(), QStringLiteral("40.00"));
        }
        Q_UNUSED(startAt);
    } else {
        QCOMPARE(f.z->round().zustand(), disarm ? Bereit : Laeuft);
        if (!disarm)
            QCOMPARE(f.z->round().startTicks(), keyAt);
    }
}

void TestInput::pulsAfterMissedFinish() {
    InputFixture f;
    const qint64 startAt = f.startByButton();
    f.clock.advanceMs(63'456);
    const qint64 passage = f.now();
    // The timekeeper armed too late: the passage lands in the stop list only.
    f.pulse(ModemLine::Cts);
    QCOMPARE(f.z->round().zustand(), Laeuft);
    f.clock.advanceMs(3'000);
    f.armFinish();
    f.z->btnPulsStopClick();
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks(), passage);
    QCOMPARE(f.z->round().zielTicks() - startAt, 63'456 * ms);
    QCOMPARE(f.z->edtZeit->text(), QStringLiteral("63.45"));
    QCOMPARE(InputFixture::entries(f.z->stgStop).last(), passage);
}

void TestInput::startTakenFromList() {
    InputFixture f;
    // A start passage before the timekeeper armed: DSR is channel 1.
    const qint64 passage = f.now();
    f.pulse(ModemLine::Dsr);
    QCOMPARE(f.z->round().zustand(), Bereit);
    QCOMPARE(f.z->letzterStartimpuls, passage);
    f.clock.advanceMs(2'000);
    const qint64 pressed = f.now();
    f.z->btnPulsStartClick();
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), passage);
    // The button's start and then the list's reading are both in the list.
    const auto starts = InputFixture::entries(f.z->stgStart);
    QCOMPARE(starts.mid(starts.size() - 3), (QList<qint64>{passage, pressed, passage}));

    // A double-click takes the entry clicked and closes the list.
    f.z->show();
    f.z->Zuruecksetzen();
    f.z->sbtnStart->click();
    QVERIFY(f.z->stgStart->isVisibleTo(f.z));
    f.clock.advanceMs(5'000);
    f.z->stgStartDblClick(starts.size() - 3);
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), passage);
    QVERIFY(!f.z->stgStart->isVisibleTo(f.z));
    // The empty last row takes nothing.
    f.z->Zuruecksetzen();
    f.z->stgStartDblClick(f.z->stgStart->rowCount() - 1);
    QCOMPARE(f.z->round().zustand(), Bereit);
}

void TestInput::countdownInputs() {
    InputFixture f;
    // Carrier detect is the countdown button; only its rising edge presses it.
    f.pulse(ModemLine::Dcd);
    QCOMPARE(f.countdown.count(), 1);
    f.clock.advanceMs(1'000);
    f.z->VaComm1RxFlag(f.now(), timingsim::cp540Line(7, 4, 36'000'000).chopped(2));
    QCOMPARE(f.countdown.count(), 2);
    QCOMPARE(f.z->round().zustand(), Bereit);
}

void TestInput::selectorChangeGivesFocusBack() {
    InputFixture f;
    f.armFinish();
    QCOMPARE(TfrmZeitmessung::farbe(f.z->btnZiel), QStringLiteral("blue"));
    f.z->cbZiel->setFocus();
    f.z->cbZiel->setCurrentText(QStringLiteral("3"));
    QCOMPARE(f.z->focusWidget(), f.z->btnZiel);
}

void TestInput::lineErrorsInStatusBar() {
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::TagHeuerCp540);
    f.z->VaComm1Error(impulse::CE_FRAME | impulse::CE_RXOVER);
    QCOMPARE(f.z->StatusBar1->currentMessage(), QStringLiteral("An input buffer overflow has occurred."));
    // A break is reported, and does not press the countdown (the jury stop) of a running round.
    f.startByButton();
    f.z->VaComm1Break(f.now());
    QCOMPARE(f.z->StatusBar1->currentMessage(), QStringLiteral("The hardware detected a break condition."));
    QCOMPARE(f.countdown.count(), 0);
    // A device line without a line feed beyond any real line is dropped with a text.
    QVERIFY(pty.write(QByteArray(300, 'x')));
    QTRY_VERIFY(f.z->StatusBar1->currentMessage().contains(QStringLiteral("verworfen")));
    QCOMPARE(f.z->round().zustand(), Laeuft);
}

// ---- serial settings ---------------------------------------------------------------------

void TestInput::serialSettingsWritten() {
    InputFixture f;
    PtyPair pty;
    // COM 3 stands for the pseudo-terminal, as a timekeeper sets it up for the simulator.
    f.console->ini().writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), pty.name);
    f.serial->FormCreate();
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(!f.z->PanelHeuer->isVisibleTo(f.z));

    dialogs::queueDialog([](QDialog *dialog) {
        auto *d = static_cast<TfrmSerielleSchnitt *>(dialog);
        d->cbSchnittstelle->setCurrentText(QStringLiteral("COM 3"));
        d->RadioGroup1->button(1)->click();
        d->cbSchnittstelleScoreboard->setCurrentText(QStringLiteral("keine"));
        d->btnOK->click();
        return d->result();
    });
    f.start()->findChild<QAction *>(QStringLiteral("Schnittstelle1"))->trigger();
    QCOMPARE(dialogs::shown().size(), 1);

    IniFile ini(f.home.filePath(QStringLiteral("parcoura.ini")));
    QCOMPARE(ini.readString(QStringLiteral("ComPort"), QStringLiteral("Com")), QStringLiteral("3"));
    QCOMPARE(ini.readString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com")), QStringLiteral("0"));
    QVERIFY(ini.hasKey(QStringLiteral("ComPortScoreboard"), QStringLiteral("Baut")));
    QCOMPARE(ini.readString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Zeitmessmethode")),
             QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("ComPort"), QStringLiteral("Geraet")), pty.name);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QCOMPARE(f.z->VaComm1->settings().baud, 9600);
    QCOMPARE(f.z->VaComm1->settings().framing, LineFraming::DeviceLines);
    QVERIFY(!f.z->VaComm2->isOpen());
    QVERIFY(f.z->PanelHeuer->isVisibleTo(f.z));
    QCOMPARE(f.z->windowTitle(), QStringLiteral("    Zeitmessung an Com 3"));

    // Next program start: the settings come back and the line opens at once.
    TfrmSerielleSchnitt again(f.console.get(), f.z->VaComm1, f.z->VaComm2, {});
    f.z->schnittstelleVerbinden(&again);
    again.FormCreate();
    QCOMPARE(again.cbSchnittstelle->currentText(), QStringLiteral("COM 3"));
    QCOMPARE(again.RadioGroup1->checkedId(), 1);
    QVERIFY(f.z->VaComm1->isOpen());
    f.z->PanelHeuer->hide();
    again.FormCreate();
    QVERIFY(f.z->PanelHeuer->isVisibleTo(f.z));
}

void TestInput::missingScoreboardSection() {
    InputFixture f;
    PtyPair timing, board;
    IniFile &ini = f.console->ini();
    // A scoreboard that was set up, then the file lost its section: the line stays closed and the
    // dialog shows the defaults.
    ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com"), 2);
    ini.writeString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Geraet"), board.name);
    ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Baut"), 2);
    f.serial->FormCreate();
    QVERIFY2(f.z->VaComm2->isOpen(), qPrintable(f.z->VaComm2->errorText()));
    QCOMPARE(f.z->VaComm2->settings().baud, 9600);

    QFile file(ini.path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[ComPort]\r\nCom=1\r\nGeraet=" + timing.name.toLocal8Bit() + "\r\n");
    file.close();
    f.serial->FormCreate();
    QVERIFY(!f.z->VaComm2->isOpen());
    QCOMPARE(f.serial->cbSchnittstelleScoreboard->currentIndex(), 0);
    QCOMPARE(f.serial->cbBaut->currentText(), QStringLiteral("2400"));
    QCOMPARE(f.serial->RadioGroup1->checkedId(), 0);
    QVERIFY(f.z->VaComm1->isOpen());
    QCOMPARE(f.z->VaComm1->settings().baud, 2400);
}

void TestInput::portPulledAway() {
    InputFixture f;
    auto pty = std::make_unique<PtyPair>();
    f.useLine(pty->name, TimingMethod::Computer);
    QVERIFY(f.z->VaComm1->isOpen());

    pty.reset();
    QTRY_VERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("unterbrochen")));

    // The buttons go on timing the round.
    const qint64 startAt = f.startByButton();
    f.clock.advanceMs(45'670);
    f.armFinish();
    f.z->btnZielClick();
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks() - startAt, 45'670 * ms);

    // A port that cannot be opened: a message, a closed line, no dialog in the way.
    f.useLine(QStringLiteral("/dev/parcoura-no-such-port"), TimingMethod::Computer);
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    QVERIFY(dialogs::shown().isEmpty());

    // The scoreboard line failing as well does not hide that the timing input is down: both
    // stay said, the timing line's first.
    f.console->ini().writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com"), 2);
    f.console->ini().writeString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Geraet"),
                                 QStringLiteral("/dev/parcoura-no-such-board"));
    f.serial->FormCreate();
    f.serial->cbSchnittstelleScoreboard->setCurrentIndex(2);
    f.serial->FormClose();
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    QVERIFY(f.z->labLeitungTafel->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    f.z->show();
    QVERIFY(f.z->labLeitungZeit->isVisible() && f.z->labLeitungTafel->isVisible());
    QVERIFY(f.z->labLeitungZeit->x() < f.z->labLeitungTafel->x());

    // Choosing the port again once it is back reopens the line.
    PtyPair back;
    f.console->ini().writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), back.name);
    f.serial->FormCreate();
    f.serial->cbSchnittstelle->setCurrentIndex(1);
    f.serial->FormClose();
    QVERIFY(f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().isEmpty());
}

QTEST_MAIN(TestInput)
#include "tst_input.moc"
