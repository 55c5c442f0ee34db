// A show day as a timekeeper drives it, from the tournament software's file to the export: the
// import, the rounds of a competition with the faults, statuses, the countdown, a jury stop, an
// undo and a revert, then a jump-off and the export, with every board and the network switched
// on. Everything that leaves the console is written down in order (the display broadcast read
// from a socket on 127.0.0.1, the scoreboard line read at the other end of a pseudo-terminal,
// the robot's files), together with the rows of the database, the exported file and the impulse
// log, and compared with the record of the same day in showday.golden.
//
// The clock is a manual one and moves only where the day says so, so every time, every datagram
// and every telegram is the same in every run. A change of what the console sends or stores
// shows here as a difference; where the change is meant, the record is written anew with
//     PARCOURA_SHOWDAY_WRITE=<path>/showday.golden tst_showday
// and the difference reviewed before it is committed.

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/Win1252.h"
#include "console/Console.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmStart.h"
#include "console/competition/TfrmStecheneinstellen.h"
#include "console/core/DatabaseWorker.h"
#include "console/core/Round.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/line/SerialLine.h"
#include "console/robot/RobotQueue.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

// The show: a console on a fresh home and database, the timing line and the scoreboard line on
// pseudo-terminals, the broadcast to a socket of the test.
struct Show {
    TestDatabase database;
    QTemporaryDir home, toris, robot;
    ManualClock clock;
    PtyPair timing, board;
    QUdpSocket udp;
    std::unique_ptr<Console> console;
    QStringList record;

    Show() {
        const QDir shipped(QStringLiteral(PARCOURA_SOURCE_DIR "/home"));
        for (const QString &name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), home.filePath(name));
        QFile::copy(QStringLiteral(PARCOURA_SOURCE_DIR "/tests/data/P06V8.DBF"), toris.filePath("P06V8.DBF"));
        udp.bind(QHostAddress::LocalHost, 0);
        fcntl(board.master, F_SETFL, fcntl(board.master, F_GETFL) | O_NONBLOCK);

        IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
        ini.writeString("Datenbank", "FileName", database.path());
        ini.writeString("Torisprf", "Verzeichnis", toris.path() + u'/');
        ini.writeString("Netz", "Adresse", "127.0.0.1");
        ini.writeInteger("Netz", "Port", udp.localPort());
        ini.writeInteger("ComPort", "Com", 1);
        ini.writeString("ComPort", "Geraet", timing.name);
        ini.writeInteger("ComPortScoreboard", "Com", 2);
        ini.writeString("ComPortScoreboard", "Geraet", board.name);
        ini.writeInteger("ComPortScoreboard", "Zeitmessmethode", 0);
        ini.writeInteger("ComPortScoreboard", "Alge", 1);
        ini.writeString("RoboToris", "Ergebnisverzeichnis", robot.path());
        // The clock stands well past the dead times of the countdown button.
        clock.advanceMs(100'000);
        console = std::make_unique<Console>(home.path(), clock);
        console->createWindows();
    }

    TfrmStart *start() const { return console->frmStart; }
    TfrmZeitmessung *w() const { return console->frmZeitmessung; }
    Round &round() const { return console->round(); }

    // ---- the record ------------------------------------------------------------------------
    // Everything the step sent, datagrams first, then the scoreboard line's bytes, then the
    // robot's new file.
    void step(const QString &name) {
        warten();
        record << QStringLiteral("== ") + name;
        while (udp.hasPendingDatagrams())
            record << QStringLiteral("udp ") + win1252::decode(udp.receiveDatagram().data());
        QByteArray bytes;
        if (auto *line = qobject_cast<SerialLine *>(w()->VaComm2))
            QTRY_COMPARE(line->pendingOutput(), 0);
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(board.master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        // One line per telegram: a text telegram ends with its carriage return, a frame of the
        // matrix board starts with its start byte.
        QByteArray telegram;
        for (const char c : std::as_const(bytes)) {
            if (c == '\xA5' && !telegram.isEmpty()) {
                record << QStringLiteral("board ") + hex(telegram);
                telegram.clear();
            }
            telegram.append(c);
            if (c == '\r') {
                record << QStringLiteral("board ") + hex(telegram);
                telegram.clear();
            }
        }
        if (!telegram.isEmpty())
            record << QStringLiteral("board ") + hex(telegram);
        collectRobot();
    }
    // The robot takes every file the console hands it.
    void collectRobot() {
        for (int rounds = 0; rounds < 10; ++rounds) {
            const QStringList files = QDir(robot.path()).entryList(QDir::Files, QDir::Name);
            for (const QString &file : files) {
                record << QStringLiteral("robot %1 %2")
                              .arg(file, win1252::decode(readFile(robot.filePath(file))));
                QFile::remove(robot.filePath(file));
            }
            if (console->robot().pending().isEmpty())
                return;
            QTest::qWait(RobotQueue::intervalMs + 100);
        }
    }

    // ---- the timekeeper's hands ------------------------------------------------------------
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        w()->FormKeyDown(k, m);
        warten();
    }
    // What the console queued for the database is done and answered, as a moment later at a show.
    void warten() { QVERIFY(console->datenbank().abwarten(30'000)); }
    void advance(qint64 ms) { clock.advanceMs(ms); }
    // Time passes with the running time shown every 100 ms of it, as the refresh does.
    void run(qint64 ms) {
        for (qint64 t = 0; t < ms; t += 100) {
            advance(qMin<qint64>(100, ms - t));
            w()->Timer1Timer();
        }
    }
    // An impulse byte on the timing line: 0 is channel 1 (start), 1 is channel 2 (finish). The
    // test goes on once the round took it.
    void impulse(char byte, Zeitzustand expected) {
        QVERIFY(timing.write(QByteArray(1, byte)));
        QTRY_COMPARE(round().zustand(), expected);
        warten();
    }
    void startLine() { impulse(0, Laeuft); }
    void finishLine() { impulse(1, ImZiel); }
    // The current starter's head number.
    QString kopfNr() const { return w()->dbedtKopf_nr->text(); }
};

} // namespace

class TestShowDay : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void showDay();
};

void TestShowDay::showDay() {
    Show s;
    QVERIFY(s.database.ok());
    QVERIFY(s.timing.ok() && s.board.ok());
    TfrmZeitmessung *w = s.w();
    s.step(QStringLiteral("console started"));

    // ---- import of competition 6 from the tournament software's file ------------------------
    TfrmUebernahme *selection = s.console->frmUebernahme;
    selection->edtPrfwahl->setText(QStringLiteral("P06V8.DBF"));
    dialogs::queueAnswer(QMessageBox::Ok);
    QVERIFY(selection->btnImportClick());
    selection->setCompetition(6, 0);
    selection->FormClose();
    // Late entries.
    s.database.addStarter(6, 0, 20, 501, QStringLiteral("Ährenwind"), QStringLiteral("Jörg Müller"),
                          QStringLiteral("RFV Süd"), QStringLiteral("GER"));
    s.database.addStarter(6, 0, 21, 502, QStringLiteral("Quintus"), QStringLiteral("Anna Berg"),
                          QStringLiteral("RV Nord"), QStringLiteral("AUT"));
    s.database.addStarter(6, 0, 22, 503, QStringLiteral("Cornet"), QStringLiteral("Piet Smit"),
                          QStringLiteral("Stal West"), QStringLiteral("NED"));
    s.database.addStarter(6, 0, 23, 504, QStringLiteral("Fürst Falco"), QStringLiteral("Lena Groß"),
                          QStringLiteral("RC Ost"), QStringLiteral("SUI"));
    s.database.addStarter(6, 0, 24, 505, QStringLiteral("Bella"), QStringLiteral("Tom Wood"),
                          QStringLiteral("Hunt Club"), QStringLiteral("GBR"));
    QVERIFY(s.start()->Start1Click());
    QCOMPARE(s.start()->rowCount(), 8);
    s.step(QStringLiteral("imported"));

    // ---- every output on ----------------------------------------------------------------
    w->insNetzsenden1->trigger();
    for (QAction *alge : {w->Alge1Fehler1, w->Alge1KopfNrFehler1, w->Alge2Zeit1, w->Alge3KopfNrRang1})
        alge->setChecked(true);
    s.console->frmTafelPraeniteo->cbSend->setChecked(true);
    TfrmScoreboardKestrada *kestrada = s.console->frmScoreboardKestrada;
    for (QCheckBox *box : {kestrada->cbFehler, kestrada->cbZeit, kestrada->cbK_No, kestrada->cbRang})
        box->setChecked(true);
    s.step(QStringLiteral("outputs on"));

    // ---- "Umlauf", allowed time 60, the robot on ------------------------------------------
    QVERIFY(s.start()->wertungWaehlen(ranking::JudgingMode::Round));
    TfrmUhrEinstellungen *uhr = s.console->frmUhrEinstellungen;
    uhr->edtErlaubteZeit->setText(QStringLiteral("60"));
    uhr->edtCountdown->setText(QStringLiteral("3"));
    uhr->chboxRoboToris->setChecked(true);
    uhr->Button1Click();
    s.step(QStringLiteral("Umlauf chosen"));

    // Ride 1: clear round in 55.23 s, confirmed.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(55'200);
    s.advance(30);
    s.key(Qt::Key_F12);
    s.finishLine();
    s.step(QStringLiteral("ride 1 finished ") + s.kopfNr());
    w->btnSpeichernClick();
    s.step(QStringLiteral("ride 1 confirmed"));

    // Ride 2: a knock-down, a refusal, two penalty seconds, over the time; countdown first.
    w->btnCountdown->click();
    for (int i = 0; i < 3; ++i) {
        s.advance(1000);
        w->TimerCountdownTimer();
    }
    QCOMPARE(s.round().zustand(), Laeuft);
    s.run(20'000);
    s.key(Qt::Key_F4);
    s.run(10'000);
    s.key(Qt::Key_F3);
    s.key(Qt::Key_F2);
    s.run(30'000);
    s.advance(57);
    s.key(Qt::Key_F12);
    s.finishLine();
    s.step(QStringLiteral("ride 2 finished ") + s.kopfNr());
    s.key(Qt::Key_Return);
    s.step(QStringLiteral("ride 2 confirmed"));

    // Ride 3: a jury stop of 12.4 s, an undo of a false finish, four faults.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(30'000);
    w->btnCountdownHalt->click();
    s.advance(12'400);
    w->btnCountdownWeiter->click();
    s.run(10'000);
    s.key(Qt::Key_F4);
    s.key(Qt::Key_F12);
    s.finishLine();
    s.step(QStringLiteral("ride 3 false finish ") + s.kopfNr());
    w->btnRueckgangigClick();
    s.run(14'000);
    s.advance(9);
    s.key(Qt::Key_F12);
    s.finishLine();
    w->btnSpeichernClick();
    s.step(QStringLiteral("ride 3 confirmed"));

    // Ride 4: eliminated at the third refusal.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(20'000);
    s.key(Qt::Key_F3);
    s.run(5'000);
    s.key(Qt::Key_F3);
    s.run(5'000);
    dialogs::queueAnswer(QMessageBox::Yes);
    s.key(Qt::Key_F3);
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    s.step(QStringLiteral("ride 4 eliminated"));

    // Ride 5: retired on the course.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(41'000);
    dialogs::queueAnswer(QMessageBox::Yes);
    s.key(Qt::Key_F9);
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    s.step(QStringLiteral("ride 5 retired"));

    // Ride 6: did not start.
    s.key(Qt::Key_F10);
    s.step(QStringLiteral("ride 6 did not start"));

    // Ride 7: a clear round finished, then the timekeeper picks another row without confirming:
    // the row gets its earlier values back.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(59'900);
    s.advance(40);
    s.key(Qt::Key_F12);
    s.finishLine();
    s.step(QStringLiteral("ride 7 finished ") + s.kopfNr());
    s.start()->setCurrentRow(s.start()->rowCount() - 1);
    s.step(QStringLiteral("ride 7 left unconfirmed"));
    s.start()->setCurrentRow(0);
    s.step(QStringLiteral("back to the first starter to go"));

    // Ride 8: the start from the button, the finish by the keyboard key.
    s.key(Qt::Key_F11);
    s.advance(500);
    w->btnStart->click();
    s.run(52'300);
    s.advance(3);
    s.key(Qt::Key_T);
    s.step(QStringLiteral("ride 8 finished ") + s.kopfNr());
    w->btnSpeichernClick();
    s.step(QStringLiteral("ride 8 confirmed"));

    // Ride 9: clear round, for the jump-off.
    s.key(Qt::Key_F11);
    s.startLine();
    s.run(57'700);
    s.advance(77);
    s.key(Qt::Key_F12);
    s.finishLine();
    w->btnSpeichernClick();
    s.step(QStringLiteral("ride 9 confirmed"));

    // ---- jump-off of the clear rounds, in the order of the round -------------------------
    dialogs::queueDialog([](QDialog *dialog) {
        auto *setup = qobject_cast<TfrmStecheneinstellen *>(dialog);
        if (!setup)
            return int(QDialog::Rejected);
        setup->edtPlatz->setText(QStringLiteral("2"));
        setup->btnAusfuehrenClick();
        return int(QDialog::Accepted);
    });
    QVERIFY(s.start()->wertungWaehlen(ranking::JudgingMode::JumpOff));
    uhr->edtErlaubteZeit->setText(QStringLiteral("45"));
    uhr->Button1Click();
    s.step(QStringLiteral("jump-off chosen"));
    for (int ride = 1; ride <= 2; ++ride) {
        s.key(Qt::Key_F11);
        s.startLine();
        s.run(ride == 1 ? 38'100 : 46'200);
        if (ride == 2)
            s.key(Qt::Key_F4);
        s.advance(ride * 11);
        s.key(Qt::Key_F12);
        s.finishLine();
        s.step(QStringLiteral("jump-off ride %1 finished ").arg(ride) + s.kopfNr());
        w->btnSpeichernClick();
        s.step(QStringLiteral("jump-off ride %1 confirmed").arg(ride));
    }

    // ---- export into the tournament software's file ------------------------------------
    selection->setCompetition(6, 0);
    QVERIFY(selection->btnExportClick());
    s.step(QStringLiteral("exported"));

    // ---- what stays ----------------------------------------------------------------------
    s.record << QStringLiteral("== rows");
    for (const QVariantMap &row : s.database.rows(QStringLiteral("select * from PRF order by ID"))) {
        QStringList fields;
        for (auto it = row.begin(); it != row.end(); ++it)
            if (!it.value().isNull())
                fields << it.key() + u'=' + it.value().toString();
        s.record << fields.join(u' ');
    }
    s.record << QStringLiteral("== EINSTELLUNG");
    for (const QVariantMap &row : s.database.rows(QStringLiteral("select * from EINSTELLUNG")))
        s.record << QStringList(row.keys()).join(u',') + u' ' + [&row] {
            QStringList v;
            for (const QVariant &value : row)
                v << value.toString();
            return v.join(u',');
        }();
    s.record << QStringLiteral("== exported file");
    QProcess dump;
    dump.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(PARCOURA_SOURCE_DIR "/tests/data/dump_dbf.py"), s.toris.filePath("P06V8.DBF")});
    QVERIFY(dump.waitForFinished(30'000));
    QCOMPARE(dump.exitCode(), 0);
    s.record << QString::fromUtf8(dump.readAllStandardOutput())
                    .replace(QStringLiteral("}, {"), QStringLiteral("},\n{"));
    s.record << QStringLiteral("== impulse log");
    const QStringList logs = QDir(s.home.filePath("log")).entryList(QDir::Files);
    QCOMPARE(logs.size(), 1);
    // The times of day are the wall clock's when the console started; the rest is the day's.
    QString log = win1252::decode(readFile(QDir(s.home.filePath("log")).filePath(logs.first())));
    log.replace(QRegularExpression(QStringLiteral("'\\d\\d:\\d\\d:\\d\\d[,:]\\d\\d\\d\\d*")),
                QStringLiteral("'T"));
    s.record << log;

    const QString actual = s.record.join(u'\n') + u'\n';
    if (const QByteArray out = qgetenv("PARCOURA_SHOWDAY_WRITE"); !out.isEmpty()) {
        QFile f(QString::fromLocal8Bit(out));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        QSKIP("record written");
    }
    const QString expected = QString::fromUtf8(readFile(QStringLiteral(SHOWDAY_GOLDEN)));
    QVERIFY2(!expected.isEmpty(), "showday.golden is missing");
    const QStringList a = actual.split(u'\n'), e = expected.split(u'\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QString got = a.value(i, QStringLiteral("<end>")), want = e.value(i, QStringLiteral("<end>"));
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("line %1 differs\n  now:    %2\n  record: %3\n  (before it: %4)")
                                 .arg(i + 1)
                                 .arg(got, want, a.value(i - 1))));
    }
}

QTEST_MAIN(TestShowDay)
#include "tst_showday.moc"
