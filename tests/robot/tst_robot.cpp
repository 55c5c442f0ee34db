/*
 * Tests the robot hand-over: buildRecords turning a stored result's fields into queue lines, the
 * naming of the result files and the folders read from the INI, and RobotQueue, which hands lines
 * to a result file that the robot picks up and then deletes. The queue tests drive RobotQueue with
 * a ManualClock and call TimerRobotorisTimer by hand in place of a running timer. They act as the
 * robot by reading the target file and removing it. Each queue test makes its own QTemporaryDir
 * and queue.json, so a queue persisted by one test is not seen by another.
 */
#include "common/Clock.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ranking::JudgingMode;
using robot::RecordFields;

// Lets RecordFields be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(robot::RecordFields)

namespace {

// On an open failure this returns a marker in place of an empty array, so a missing file and an
// empty file give different results in a QCOMPARE.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return only from this helper. A failed write is recorded, but the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds.
class TestRobot : public QObject {
    Q_OBJECT
private slots:
    void records_data();
    void records();
    void fileNames_data();
    void fileNames();
    void foldersFromIni();

    void slowRobotGetsEveryResultOnceInOrder();
    void queueSurvivesRestartAndKeepsEachFile();
    void unusableFolderKeepsLineQueued_data();
    void unusableFolderKeepsLineQueued();
    void stalledRobotIsReported();
    void damagedQueueFileIsSetAside();
    void unwritableQueueFileIsReportedButRobotStillServed();
    void debrisAtResultPlaceIsSetAside_data();
    void debrisAtResultPlaceIsSetAside();
};

// Each row gives the fields of one stored result, the lines expected from buildRecords, and
// whether it must report an error. For example, head "7" in Round with faults "0" and time "65.20"
// gives "SP,0007,1,0,0,65.20,": the head is padded to four digits, the round is 1, the status is
// 0, then faults, time and a trailing comma.
void TestRobot::records_data() {
    QTest::addColumn<RecordFields>("fields");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("failed");
    using M = JudgingMode;

    QTest::newRow("head 7 Umlauf 65.20")
        << RecordFields{.mode = M::Round, .headNumber = "7", .fault = "0", .time = "65.20"}
        << QStringList{"SP,0007,1,0,0,65.20,"} << false;
    // Status "1" writes 1 in the status field and zeroes faults and time, even though "8" and
    // "70.12" were given.
    QTest::newRow("eliminated hides faults and time")
        << RecordFields{.mode = M::Round, .headNumber = "7", .fault = "8", .time = "70.12", .status = "1"}
        << QStringList{"SP,0007,1,1,0,0,"} << false;
    QTest::newRow("retired") << RecordFields{.mode = M::IdealTime,
                                             .headNumber = "7",
                                             .fault = "",
                                             .status = "2"}
                             << QStringList{"SP,0007,1,2,0,0,"} << false;
    // Status "10" maps to status field 3, with zeroed faults and time.
    QTest::newRow("did not start is status 3")
        << RecordFields{.mode = M::Round, .headNumber = "7", .status = "10"}
        << QStringList{"SP,0007,1,3,0,0,"} << false;
    // The status text "3" itself produces no line, unlike the "10" above.
    QTest::newRow("status text 3 queues nothing")
        << RecordFields{.mode = M::Round, .headNumber = "7", .fault = "4", .time = "60", .status = "3"}
        << QStringList{} << false;
    QTest::newRow("empty faults queue nothing")
        << RecordFields{.mode = M::Round, .headNumber = "7", .time = "60"} << QStringList{} << false;
    // An empty time is kept as an empty field, which leaves ",," before the trailing comma.
    QTest::newRow("empty time still goes") << RecordFields{.mode = M::Round, .headNumber = "7", .fault = "4"}
                                           << QStringList{"SP,0007,1,0,4,,"} << false;
    QTest::newRow("2.Umlauf is round 2")
        << RecordFields{.mode = M::SecondRound, .headNumber = "123", .fault = "4", .time = "48.01"}
        << QStringList{"SP,0123,2,0,4,48.01,"} << false;
    // JumpOff goes out as round 3, and the head number 12 is padded to "0012".
    QTest::newRow("first jump-off is round 3")
        << RecordFields{.mode = M::JumpOff, .headNumber = "12", .fault = "0", .time = "38.5"}
        << QStringList{"SP,0012,3,0,0,38.5,"} << false;
    // StyleMark switches to a "DS" record: the fault field carries the mark, the time is dropped,
    // and there is no trailing comma.
    QTest::newRow("Wertnote is DS with five fields")
        << RecordFields{.mode = M::StyleMark, .headNumber = "12", .fault = "7.5", .time = "61"}
        << QStringList{"DS,0012,1,0,7.5"} << false;
    // None of these modes produce a line. Each row is named after the mode's menu text.
    for (const JudgingMode mode :
         {M::NoStore, M::FaultsOnly, M::SecondJumpOff, M::ThirdJumpOff, M::WinningRound})
        QTest::newRow(qPrintable(ranking::menuText(mode)))
            << RecordFields{.mode = mode, .headNumber = "7", .fault = "0", .time = "40"} << QStringList{}
            << false;
    // A head number that is not numeric gives no lines and an error. records() also checks that
    // the error names that head number.
    QTest::newRow("head number not a number")
        << RecordFields{.mode = M::Round, .headNumber = "7a", .fault = "0", .time = "40"} << QStringList{}
        << true;

    // "Zwei Phasen"
    const RecordFields twoPhases{.mode = M::TwoPhases, .headNumber = "7", .fault = "4", .time = "65.2"};
    // Without inSecondPhase, only the first phase is queued.
    QTest::newRow("2.Phase button: first phase only")
        << twoPhases << QStringList{"SP,0007,1,0,4,65.2,"} << false;
    RecordFields second = twoPhases;
    second.inSecondPhase = true;
    // inSecondPhase alone is not enough: with fault2 and time2 empty, only the first-phase line
    // comes out.
    QTest::newRow("second phase without its fields") << second << QStringList{"SP,0007,1,0,4,65.2,"} << false;
    second.fault2 = "0";
    second.time2 = "40.12";
    // The second phase goes out as round 3 with its own faults and time, after the first-phase
    // line.
    QTest::newRow("second phase record")
        << second << QStringList{"SP,0007,1,0,4,65.2,", "SP,0007,3,0,0,40.12,"} << false;
    second.status2 = "10";
    QTest::newRow("second phase did not start")
        << second << QStringList{"SP,0007,1,0,4,65.2,", "SP,0007,3,3,0,0,"} << false;
    second.status2 = "5";
    // status2 "5" is neither 10 nor empty here, and the second line takes the first phase's faults
    // and time.
    QTest::newRow("unknown second phase status repeats the first phase")
        << second << QStringList{"SP,0007,1,0,4,65.2,", "SP,0007,3,0,4,65.2,"} << false;
    RecordFields secondOnly = second;
    secondOnly.status = "3";
    secondOnly.status2 = "";
    // status "3" suppresses the first-phase line, yet the second-phase line is still produced from
    // fault2 and time2.
    QTest::newRow("second phase goes without the first's checks")
        << secondOnly << QStringList{"SP,0007,3,0,0,40.12,"} << false;
}

void TestRobot::records() {
    QFETCH(RecordFields, fields);
    QFETCH(QStringList, lines);
    QFETCH(bool, failed);
    const robot::RecordResult result = robot::buildRecords(fields);
    QCOMPARE(result.lines, lines);
    QCOMPARE(!result.ok(), failed);
    if (failed)
        QVERIFY2(result.error.contains(fields.headNumber), qPrintable(result.error));
}

// The name is the competition padded to two digits, then the section only when it is not 0, then
// ".tor". So 6/1 gives "06" + "1" = "061.tor", and 123/0 needs no padding.
void TestRobot::fileNames_data() {
    QTest::addColumn<int>("competition");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("name");
    QTest::newRow("6/0") << 6 << 0 << "06.tor";
    QTest::newRow("6/1") << 6 << 1 << "061.tor";
    QTest::newRow("12/2") << 12 << 2 << "122.tor";
    QTest::newRow("9/0") << 9 << 0 << "09.tor";
    QTest::newRow("123/0") << 123 << 0 << "123.tor";
}

// resultFilePath must give one separator whether or not the folder ends in a slash.
void TestRobot::fileNames() {
    QFETCH(int, competition);
    QFETCH(int, section);
    QFETCH(QString, name);
    QCOMPARE(robot::resultFileName(competition, section), name);
    QCOMPARE(robot::resultFilePath("/srv/FN20/", competition, section), "/srv/FN20/" + name);
    QCOMPARE(robot::resultFilePath("/srv/FN20", competition, section), "/srv/FN20/" + name);
}

// home::set points the home folder at the temporary directory. With no INI file there yet, both
// folders fall back to FN20 under home.
void TestRobot::foldersFromIni() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    home::set(dir.path());
    IniFile ini(dir.filePath("parcoura.ini"));
    QCOMPARE(robot::resultFolder(ini), dir.filePath("FN20"));
    QCOMPARE(robot::marksFolder(ini), dir.filePath("FN20/roboToris"));

    // The INI uses CRLF line ends. The backslash in the folder is expected back unchanged, and an
    // empty Dressurverzeichnis falls back to the default.
    writeFile(ini.path(), "[RoboToris]\r\nErgebnisverzeichnis=/mnt/toris\\robot\r\nDressurverzeichnis=\r\n");
    QCOMPARE(robot::resultFolder(ini), "/mnt/toris\\robot");
    QCOMPARE(robot::marksFolder(ini), dir.filePath("FN20/roboToris")); // empty value: default
}

void TestRobot::slowRobotGetsEveryResultOnceInOrder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("FN20");
    QVERIFY(QDir().mkpath(folder));
    const QString target = robot::resultFilePath(folder, 6, 0);
    ManualClock clock;
    // The queue persists its pending entries to queue.json and reads the time from the manual
    // clock.
    RobotQueue queue(dir.filePath("queue.json"), clock);

    // Three results stored within one second; the first file is written at once.
    queue.enqueue(target, {"SP,0007,1,0,0,65.20,"});
    // With the target free, enqueue writes at once, each line ending in CRLF.
    QCOMPARE(readAll(target), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    clock.advanceMs(400);
    queue.enqueue(target, {"SP,0008,1,1,0,0,"});
    clock.advanceMs(400);
    queue.enqueue(target, {"SP,0009,1,0,4,71.03,"});
    // The target still holds the first result, so the next two wait and the timer runs.
    QCOMPARE(queue.pending().size(), 2);
    QVERIFY(queue.timerActive());

    // The robot takes one file every few ticks.
    QList<QByteArray> taken;
    // The robot removes the file on ticks 2, 5 and 8. The queue refills it on ticks 3 and 6, and
    // on tick 11 nothing is left, so exactly three files are taken.
    for (int tick = 0; tick < 12; ++tick) {
        clock.advanceMs(RobotQueue::intervalMs);
        queue.TimerRobotorisTimer();
        if (tick % 3 == 2 && QFile::exists(target)) {
            taken << readAll(target);
            QVERIFY(QFile::remove(target));
        }
    }
    QCOMPARE(taken, (QList<QByteArray>{"SP,0007,1,0,0,65.20,\r\n", "SP,0008,1,1,0,0,\r\n",
                                       "SP,0009,1,0,4,71.03,\r\n"}));
    QVERIFY(queue.pending().isEmpty());
    QVERIFY(!queue.timerActive());
    QVERIFY(queue.statusText().isEmpty());
    // Nothing half-written is left for the robot to find.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{});
}

void TestRobot::queueSurvivesRestartAndKeepsEachFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QString queueFile = dir.filePath("queue.json");
    const QString file6 = robot::resultFilePath(folder, 6, 0);
    const QString file12 = robot::resultFilePath(folder, 12, 2);
    // A result not yet taken blocks delivery of the new line for 06.tor.
    writeFile(file6, "SP,0001,1,0,0,50.00,\r\n"); // not yet taken by the robot
    ManualClock clock;
    {
        // The queue is destroyed at the end of this block, so the next constructor has only
        // queue.json to go by.
        RobotQueue queue(queueFile, clock);
        queue.enqueue(file6, {"SP,0007,1,0,0,65.20,"});
        // The timekeeper changes to competition 12 section 2 before the robot catches up.
        queue.enqueue(file12, {"SP,0012,1,0,4,70.00,"});
        QCOMPARE(queue.pending().size(), 2);
    } // the console ends, or crashes

    // Both entries come back in enqueue order, each with its own target file, and the timer
    // restarts for them.
    RobotQueue restarted(queueFile, clock);
    QCOMPARE(restarted.pending(),
             (QList<RobotQueue::Entry>{{file6, "SP,0007,1,0,0,65.20,"}, {file12, "SP,0012,1,0,4,70.00,"}}));
    QVERIFY(restarted.timerActive());
    // While file6 is still there, a tick leaves the earlier result untouched.
    restarted.TimerRobotorisTimer();
    QCOMPARE(readAll(file6), QByteArray("SP,0001,1,0,0,50.00,\r\n"));

    QVERIFY(QFile::remove(file6));
    restarted.TimerRobotorisTimer();
    QCOMPARE(readAll(file6), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    restarted.TimerRobotorisTimer();
    QCOMPARE(readAll(file12), QByteArray("SP,0012,1,0,4,70.00,\r\n"));
    QVERIFY(restarted.pending().isEmpty());

    // What was handed over is not handed over again after the next start.
    RobotQueue third(queueFile, clock);
    QVERIFY(third.pending().isEmpty());
    QVERIFY(!third.timerActive());
}

void TestRobot::unusableFolderKeepsLineQueued_data() {
    QTest::addColumn<QString>("problem");
    QTest::newRow("folder cannot exist") << "fehlt";
    QTest::newRow("file cannot be written") << "kann nicht geschrieben werden";
}

void TestRobot::unusableFolderKeepsLineQueued() {
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Tests run as root, where permissions do not stop a write; these two obstacles do.
    QString folder;
    // A plain file stands where the parent folder should be, so FN20 cannot be created.
    if (problem == "fehlt") {
        writeFile(dir.filePath("plain"), "a file, not a folder");
        folder = dir.filePath("plain/FN20");
    } else {
        folder = dir.filePath("FN20");
        // A folder takes the temporary file's name, so writing the temporary file fails.
        QVERIFY(QDir().mkpath(folder + "/06.tmp")); // the temporary name is taken by a folder
    }
    const QString target = robot::resultFilePath(folder, 6, 0);
    ManualClock clock;
    RobotQueue queue(dir.filePath("queue.json"), clock);
    QSignalSpy status(&queue, &RobotQueue::statusTextChanged);

    queue.enqueue(target, {"SP,0007,1,0,0,65.20,"});
    QVERIFY(!QFile::exists(target));
    QCOMPARE(queue.pending().size(), 1);
    QVERIFY(queue.timerActive());
    // Exactly one status signal, naming the problem and the count of waiting results.
    QCOMPARE(status.size(), 1);
    const QString text = status.at(0).at(0).toString();
    QVERIFY2(text.contains(problem) && text.contains("1 Ergebnis wartet"), qPrintable(text));

    clock.advanceMs(RobotQueue::intervalMs);
    queue.TimerRobotorisTimer();
    QCOMPARE(queue.pending().size(), 1);
    QCOMPARE(status.size(), 1); // the same trouble is not announced on every tick

    // Once the folder is usable the next tick delivers and the status bar clears.
    if (problem == "fehlt") {
        QVERIFY(QFile::remove(dir.filePath("plain")));
        QVERIFY(QDir().mkpath(folder));
    } else {
        QVERIFY(QDir(folder).rmdir("06.tmp"));
    }
    queue.TimerRobotorisTimer();
    QCOMPARE(readAll(target), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    QVERIFY(queue.pending().isEmpty());
    // Clearing the trouble emits a second signal, this time with an empty text.
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.at(1).at(0).toString(), QString());
}

void TestRobot::stalledRobotIsReported() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = robot::resultFilePath(dir.path(), 6, 0);
    ManualClock clock;
    RobotQueue queue(dir.filePath("queue.json"), clock);
    // Both lines go to one target. The first is written at once, and the second waits.
    queue.enqueue(target, {"SP,0007,1,0,0,65.20,", "SP,0008,1,0,0,66.00,"});
    QVERIFY(queue.statusText().isEmpty());

    // One nanosecond short of stalledAfterMs after the write, nothing is reported. At exactly
    // stalledAfterMs the stall message appears and names the file.
    clock.advanceMs(RobotQueue::stalledAfterMs - 1);
    queue.TimerRobotorisTimer();
    QVERIFY(queue.statusText().isEmpty());
    clock.advanceMs(1);
    queue.TimerRobotorisTimer();
    QVERIFY2(queue.statusText().contains("nicht ab") && queue.statusText().contains("06.tor"),
             qPrintable(queue.statusText()));

    // Once the robot takes the file, the next tick delivers the waiting line and clears the
    // message.
    QVERIFY(QFile::remove(target));
    queue.TimerRobotorisTimer();
    QVERIFY(queue.statusText().isEmpty());
    QCOMPARE(readAll(target), QByteArray("SP,0008,1,0,0,66.00,\r\n"));
}

void TestRobot::damagedQueueFileIsSetAside() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString queueFile = dir.filePath("queue.json");
    // The JSON is cut off mid-key, so it cannot be parsed.
    writeFile(queueFile, "[{\"datei\": \"/x/06.tor\", \"zei");
    ManualClock clock;
    // The constructor starts with an empty queue, renames the damaged file to ".defekt" and
    // reports it.
    RobotQueue queue(queueFile, clock);
    QVERIFY(queue.pending().isEmpty());
    QVERIFY2(queue.statusText().contains("nicht lesbar"), qPrintable(queue.statusText()));
    QCOMPARE(readAll(queueFile + ".defekt"), QByteArray("[{\"datei\": \"/x/06.tor\", \"zei"));

    // New results go on normally and do not touch the damaged file.
    queue.enqueue(robot::resultFilePath(dir.path(), 6, 0), {"SP,0007,1,0,0,65.20,"});
    QVERIFY(QFile::exists(robot::resultFilePath(dir.path(), 6, 0)));
    // The set-aside copy keeps its bytes after new entries are saved.
    QCOMPARE(readAll(queueFile + ".defekt"), QByteArray("[{\"datei\": \"/x/06.tor\", \"zei"));
}

void TestRobot::unwritableQueueFileIsReportedButRobotStillServed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath("plain"), "a file, not a folder");
    const QString target = robot::resultFilePath(dir.path(), 6, 0);
    ManualClock clock;
    // The queue file's folder is a plain file, so saving the queue fails.
    RobotQueue queue(dir.filePath("plain/queue.json"), clock);
    queue.enqueue(target, {"SP,0007,1,0,0,65.20,", "SP,0008,1,0,0,66.00,"});
    // Delivery to the robot does not depend on saving the queue.
    QCOMPARE(readAll(target), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    QVERIFY2(queue.statusText().contains("kann nicht gespeichert werden"), qPrintable(queue.statusText()));
    QCOMPARE(queue.pending().size(), 1);

    // The robot takes the first result and gets the second; the queue file still cannot be
    // written, which stays said, as it still lists what was handed over.
    QVERIFY(QFile::remove(target));
    // The second line is delivered, but the status and the timer stay, because queue.json on disk
    // still lists the handed-over entry.
    queue.TimerRobotorisTimer();
    QVERIFY(queue.pending().isEmpty());
    QVERIFY(queue.statusText().contains("kann nicht gespeichert werden"));
    QVERIFY(queue.timerActive());
    // Once the home folder can take it, the next tick writes the file and the trouble is gone.
    QVERIFY(QFile::remove(dir.filePath("plain")));
    QVERIFY(QDir().mkpath(dir.filePath("plain")));
    // The save now succeeds, so the status clears and the timer stops.
    queue.TimerRobotorisTimer();
    QCOMPARE(queue.statusText(), QString());
    QVERIFY(!queue.timerActive());
    // A fresh queue reading that file finds no entries.
    QCOMPARE(RobotQueue(dir.filePath("plain/queue.json"), clock).pending(), QList<RobotQueue::Entry>{});
}

// The debris is either a folder with content or an empty file at the result's name. The notice
// names which.
void TestRobot::debrisAtResultPlaceIsSetAside_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("what");
    QTest::newRow("folder") << true << "ein Ordner";
    QTest::newRow("empty file") << false << "eine leere Datei";
}

void TestRobot::debrisAtResultPlaceIsSetAside() {
    QFETCH(bool, folder);
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = robot::resultFilePath(dir.path(), 6, 0);
    if (folder) {
        QVERIFY(QDir().mkpath(target));
        writeFile(target + "/inhalt.txt", "kept");
    } else {
        writeFile(target, "");
    }
    // An earlier set-aside is not overwritten.
    writeFile(target + ".beiseite", "older");
    ManualClock clock;
    RobotQueue queue(dir.filePath("queue.json"), clock);
    QSignalSpy notices(&queue, &RobotQueue::notice);

    // The debris is moved aside and the result is written at once, with one notice and no status
    // text.
    queue.enqueue(target, {"SP,0007,1,0,0,65.20,"});
    QCOMPARE(readAll(target), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    QVERIFY(queue.pending().isEmpty());
    QCOMPARE(queue.statusText(), QString());
    const QString aside = target + ".beiseite-2";
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(),
             QString("RoboToris: „%1“ war %2 und liegt jetzt unter „%3“.").arg(target, what, aside));
    // A folder is moved whole, content included.
    QCOMPARE(QFileInfo(aside).isDir(), folder);
    if (folder)
        QCOMPARE(readAll(aside + "/inhalt.txt"), QByteArray("kept"));
    QCOMPARE(readAll(target + ".beiseite"), QByteArray("older"));

    // A result file the robot has not taken yet is waited for, not set aside.
    queue.enqueue(target, {"SP,0008,1,0,0,66.00,"});
    clock.advanceMs(RobotQueue::intervalMs);
    queue.TimerRobotorisTimer();
    QCOMPARE(readAll(target), QByteArray("SP,0007,1,0,0,65.20,\r\n"));
    QCOMPARE(queue.pending().size(), 1);
    QCOMPARE(notices.size(), 1);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRobot)
#include "tst_robot.moc"
