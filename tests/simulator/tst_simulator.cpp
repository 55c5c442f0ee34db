/*
 * Checks the timing simulator's script parsing and how the simulator behaves on a pseudo-terminal.
 * The data-driven test passes single script lines to parseCommand. Each line must either give a
 * time in milliseconds or be refused with one text for times outside 0 to 86400 seconds. Each
 * accepted row also checks the same bounds for a pause given with wait. The process test runs the
 * simulator executable on a script of three refused lines followed by one valid line, then checks
 * its standard error and the bytes that reached the master side.
 */
#include "tests/support/PtyPair.h"
#include "tools/timing-sim/SimLines.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>

using timingsim::Command;
using timingsim::parseCommand;

class TestSimulator : public QObject {
    Q_OBJECT
private slots:
    void scriptTimes_data();
    void scriptTimes();
    void badTimesSendNothing();
};

void TestSimulator::scriptTimes_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("atMs"); // -1: refused
    QTest::newRow("seconds with decimals") << "@1.5 impulse 1" << qint64(1500);
    QTest::newRow("start of the script") << "@0 impulse 4" << qint64(0);
    // The bound is inclusive: 86400 s gives 86'400'000 ms, while 86400.5 s, just above it, is
    // refused like the values that are not finite or are negative.
    QTest::newRow("one day") << "@86400 impulse 2" << qint64(86'400'000);
    QTest::newRow("beyond one day") << "@86400.5 impulse 2" << qint64(-1);
    QTest::newRow("1e10 seconds") << "@1e10 impulse 1" << qint64(-1);
    QTest::newRow("not a number") << "@nan impulse 1" << qint64(-1);
    QTest::newRow("infinite") << "@inf impulse 1" << qint64(-1);
    QTest::newRow("negative") << "@-1 impulse 1" << qint64(-1);
    // A time with no command after it is refused with the same text as a bad time.
    QTest::newRow("no command") << "@5" << qint64(-1);
}

void TestSimulator::scriptTimes() {
    QFETCH(QString, line);
    QFETCH(qint64, atMs);
    const auto parsed = parseCommand(line);
    if (atMs < 0) {
        // A refused line yields no command, and every refused row expects the identical error
        // text.
        QVERIFY(!parsed.command);
        QCOMPARE(parsed.error,
                 QStringLiteral("Zeitangabe: @Sekunden Befehl, 0 bis 86400 Sekunden, z.B. @1.5 impulse 1"));
        return;
    }
    QVERIFY2(parsed.command, qPrintable(parsed.error));
    // atMs is optional, so the expected value is wrapped; a line parsed without a time would fail
    // this comparison.
    QCOMPARE(parsed.command->atMs, std::optional<qint64>(atMs));

    // The same bounds hold for a pause.
    QVERIFY(parseCommand(QStringLiteral("wait 86400000")).command);
    // 86400001 is one above the bound, the long number overflows a 64-bit integer, and -1 lies
    // below zero; all three must give the usage text.
    for (const char *bad : {"wait 86400001", "wait 99999999999999999999", "wait -1"})
        QCOMPARE(parseCommand(QLatin1String(bad)).error,
                 QStringLiteral("wait MILLISEKUNDEN (0 bis 86400000)"));
}

// The real simulator on a pseudo-terminal: the refused lines are told with their number and send
// nothing; the valid line after them still goes out at once.
void TestSimulator::badTimesSendNothing() {
    PtyPair pty;
    QVERIFY(pty.ok());
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("probe.txt"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("@nan impulse 1\n@inf impulse 2\n@1e10 impulse 1\n@0 impulse 4\nquit\n");
    }
    QProcess sim;
    sim.start(QStringLiteral(TIMING_SIM_EXECUTABLE),
              {QStringLiteral("--device"), pty.name, QStringLiteral("--script"), script});
    // Nothing is written to the simulator's standard input; closing it gives the process end of
    // file there.
    sim.closeWriteChannel();
    QVERIFY(sim.waitForFinished(30000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    for (int line : {1, 2, 3})
        QVERIFY2(err.contains(QStringLiteral("Zeile %1: Zeitangabe").arg(line)), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Zeile 4")), qPrintable(err));

    QByteArray received;
    // A timeout of 0 makes poll report only bytes already waiting; the simulator has finished, so
    // everything it wrote is on the master side.
    pollfd p{pty.master, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[64];
        const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, n);
    }
    // Only the bytes of impulse 4 arrive, so the refused lines before it sent nothing at all.
    QCOMPARE(received, timingsim::impulseBytes(4));
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
