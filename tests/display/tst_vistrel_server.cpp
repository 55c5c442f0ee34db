// The speaker's display against a real Firebird server on this machine: the event crosses the
// server, and a server that stops and starts again leaves the display running and catching up.
#include "FirebirdServer.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "display/ListModel.h"
#include "display/Programm.h"
#include "display/TfrmAnzeige.h"
#include "display/TfrmPfad.h"
#include "display/Vistrel.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

prf::ResultColumns umlauf() {
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    return columns;
}

bool finish(QSqlDatabase database, qint64 id, double time, const QString &key) {
    prf::ResultValues values;
    values.fehler = 0;
    values.zeit = time;
    values.ergebnis = key;
    values.boolStart = 0;
    QString error;
    const bool ok = PrfRepository(database).writeResult(id, umlauf(), values, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

QString title(int toGo) {
    return QStringLiteral("Starterliste/Starting Order (%1 to go)").arg(toGo);
}

// A show on a private server: competition 9 with four starters, shown in EINSTELLUNG, and the
// console's connection of its own through the server.
struct Show {
    FirebirdServer server;
    QString path;
    QSqlDatabase console;
    QList<qint64> ids;
    const db::Login login;

    bool setUp(QString *error) {
        if (!server.prepare(login.password, error) || !server.start(error))
            return false;
        path = server.databaseName(QStringLiteral("show.fdb"));
        if (!db::createDatabase(path, db::schemaFile(), login, error))
            return false;
        console = db::open(path, login, error, QStringLiteral("konsole"));
        if (!console.isOpen())
            return false;
        for (int i = 1; i <= 4; ++i) {
            prf::Starter starter;
            starter.prnum = 9;
            starter.kopfnr = 100 + i;
            starter.startnum = i;
            starter.startnum2 = i;
            starter.pferd = QStringLiteral("Pferd %1").arg(i);
            starter.reiter = QStringLiteral("Reiter %1").arg(i);
            if (!PrfRepository(console).insertStarter(starter, error))
                return false;
        }
        if (!PrfRepository(console).setDisplayedCompetition(9, 0, false, error))
            return false;
        db::Statement select(console);
        select.add(QStringLiteral("select ID from PRF order by STARTNUM"));
        QList<QVariantMap> rows;
        if (!select.select(&rows, error))
            return false;
        for (const QVariantMap &row : rows)
            ids << row.value(QStringLiteral("ID")).toLongLong();
        return ids.size() == 4;
    }
    // A server left stopped would hold the close of the console's connection.
    ~Show() {
        server.resume();
        db::close(console);
    }
};

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// vistrel.INI in the home folder: the database, and the broadcast on a port of the test's own.
void writeSettings(const QString &home, const QString &database, quint16 port) {
    IniFile ini(VistrelSettings::fileIn(home));
    ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), database);
    ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
    ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), port);
}

bool stale(const TfrmAnzeige *anzeige) {
    return anzeige->labStand->text().startsWith(QStringLiteral("Keine Verbindung zur Datenbank"));
}

// The program itself, started by the test as a process of its own (--vistrel --home DIR): it
// presses OK, says "angezeigt" once the lists show and "veraltet" once they are marked stale,
// and closes its path dialog, as the speaker would, on the line "schliessen" on its input.
int runProgram(int argc, char *argv[]) {
    QApplication app(argc, argv);
    dialogs::setScripted(true);
    QSocketNotifier input(0, QSocketNotifier::Read);
    return vistrel::run(app, [&input](Vistrel &program) {
        program.daten.setCheckInterval(100);
        const auto say = [](const char *what) {
            std::printf("%s\n", what);
            std::fflush(stdout);
        };
        QObject::connect(program.frmAnzeige, &TfrmAnzeige::listenAngezeigt, [say] { say("angezeigt"); });
        QObject::connect(&program.daten, &ListService::lost, [say] { say("veraltet"); });
        QObject::connect(&input, &QSocketNotifier::activated, [&program] {
            char line[64] = {};
            if (::read(0, line, sizeof line - 1) > 0 && QByteArray(line).startsWith("schliessen"))
                program.frmPfad->close();
        });
        program.frmPfad->OKBtnClick();
    });
}

} // namespace

class TestVistrelServer : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void throughTheServer();
    void hungServer();
    void closingWhileTheServerHangs();
};

void TestVistrelServer::throughTheServer() {
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    Show show;
    QString error;
    QVERIFY2(show.setUp(&error), qPrintable(error));
    FirebirdServer &server = show.server;
    const QString &path = show.path;
    const db::Login &login = show.login;
    QSqlDatabase &console = show.console;
    const QList<qint64> &ids = show.ids;

    QTemporaryDir home;
    const quint16 port = freeUdpPort();
    writeSettings(home.path(), path, port);
    Vistrel vistrel(home.path());
    // Tried again often here, so that the test sees the reconnect soon; the program's own
    // interval is a few seconds.
    vistrel.daten.setCheckInterval(100);
    vistrel.daten.setRetryInterval(200);
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(4), 20000);

    // The event crosses the server on its auxiliary port.
    QVERIFY(finish(console, ids[0], 61.2, QStringLiteral("0000061200")));
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(3), 20000);
    QCOMPARE(anzeige->IBQuery1->rowCount(), 1);

    // The server goes away in the middle of the show.
    server.stop();
    db::close(console);
    QTRY_VERIFY_WITH_TIMEOUT(
        anzeige->labStand->text().startsWith(QStringLiteral("Keine Verbindung zur Datenbank")), 20000);
    QVERIFY(anzeige->labStand->text().contains(anzeige->stand().toString(QStringLiteral("HH:mm:ss"))));
    // The last lists stay, and the live values go on.
    QCOMPARE(anzeige->Label4->text(), title(3));
    QCOMPARE(anzeige->IBQuery1->rowCount(), 1);
    QUdpSocket sender;
    sender.writeDatagram("7:45.6", QHostAddress::LocalHost, port);
    QTRY_COMPARE(anzeige->labZeit->text(), QStringLiteral("45.6"));
    QVERIFY(dialogs::shown().isEmpty());

    // Back again. The reader is held until a result has been saved, so that no event can have
    // told the display of it: only its own reconnect and read can bring it.
    QSemaphore held, release;
    vistrel.daten.runOnReader([&] {
        held.release();
        release.tryAcquire(1, 60000);
    });
    QVERIFY(held.tryAcquire(1, 30000));
    QVERIFY2(server.start(&error), qPrintable(error));
    console = db::open(path, login, &error, QStringLiteral("konsole"));
    QVERIFY2(console.isOpen(), qPrintable(error));
    QVERIFY(finish(console, ids[1], 58.4, QStringLiteral("0000058400")));
    release.release();
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(2), 20000);
    QVERIFY(anzeige->labStand->text().startsWith(QStringLiteral("Listen vom Stand ")));

    // And the event is registered again.
    QVERIFY(finish(console, ids[2], 70.1, QStringLiteral("0000070100")));
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(1), 20000);
    QCOMPARE(anzeige->IBQuery1->rowCount(), 3);
}

// A server that hangs rather than fails (stopped, or a pulled cable before TCP gives up): the
// lists are marked stale as for a lost database once a read or check has waited for a few
// seconds, the live values go on, and the display catches up by itself once it answers.
void TestVistrelServer::hungServer() {
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    Show show;
    QString error;
    QVERIFY2(show.setUp(&error), qPrintable(error));
    QTemporaryDir home;
    const quint16 port = freeUdpPort();
    writeSettings(home.path(), show.path, port);
    Vistrel vistrel(home.path());
    vistrel.daten.setCheckInterval(100);
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(4), 20000);
    const QString shownAt = anzeige->stand().toString(QStringLiteral("HH:mm:ss"));

    QVERIFY(show.server.pause());
    QTRY_VERIFY_WITH_TIMEOUT(stale(anzeige), 20000);
    // The same words as for a lost database, with the age of the lists, and the cause at hand.
    QVERIFY2(anzeige->labStand->text().contains(shownAt), qPrintable(anzeige->labStand->text()));
    QVERIFY2(anzeige->labStand->toolTip().contains(QStringLiteral("antwortet")),
             qPrintable(anzeige->labStand->toolTip()));
    QVERIFY(vistrel.daten.notAnsweringSince().isValid());
    // Across the window, not only in the status bar.
    QVERIFY(anzeige->labBanner->isVisible());
    QVERIFY(anzeige->labBanner->text().contains(anzeige->labStand->text()));
    QCOMPARE(anzeige->Label4->text(), title(4));
    QUdpSocket sender;
    sender.writeDatagram("7:45.6", QHostAddress::LocalHost, port);
    QTRY_COMPARE(anzeige->labZeit->text(), QStringLiteral("45.6"));

    QVERIFY(show.server.resume());
    QTRY_VERIFY_WITH_TIMEOUT(!stale(anzeige), 20000);
    QVERIFY(!anzeige->labBanner->isVisible());
    QVERIFY(anzeige->labStand->text().startsWith(QStringLiteral("Listen vom Stand ")));
    QVERIFY(!vistrel.daten.notAnsweringSince().isValid());
    // And it follows the console again.
    QVERIFY(finish(show.console, show.ids[0], 61.2, QStringLiteral("0000061200")));
    QTRY_COMPARE_WITH_TIMEOUT(anzeige->Label4->text(), title(3), 20000);
    QVERIFY(dialogs::shown().isEmpty());
}

// Closing the program while its list reader waits on a hung server ends it at once, not when
// the server answers.
void TestVistrelServer::closingWhileTheServerHangs() {
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    Show show;
    QString error;
    QVERIFY2(show.setUp(&error), qPrintable(error));
    QTemporaryDir home;
    writeSettings(home.path(), show.path, freeUdpPort());

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardOutput);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--vistrel"), QStringLiteral("--home"), home.path()});
    QVERIFY(program.waitForStarted(30000));
    // Everything the program said, for the message of a failure.
    QByteArray log;
    const auto said = [&](const QByteArray &word) {
        while (program.canReadLine() || program.waitForReadyRead(30000)) {
            if (!program.canReadLine())
                continue;
            const QByteArray line = program.readLine().trimmed();
            log += line + ' ';
            if (line == word)
                return true;
        }
        log += program.readAllStandardError();
        return false;
    };
    QVERIFY2(said("angezeigt"), log.constData());
    // A report of a slow start is not the one looked for.
    while (program.canReadLine())
        log += program.readLine().trimmed() + ' ';

    QVERIFY(show.server.pause());
    QVERIFY2(said("veraltet"), log.constData());
    program.write("schliessen\n");
    // The program waits a second for its reader to close the connection, then ends without it.
    QVERIFY2(program.waitForFinished(ListService::closeWaitMs + 4000), "vistrel endet nicht");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The path was written on the way out, as at every close.
    QCOMPARE(VistrelSettings::read(IniFile(VistrelSettings::fileIn(home.path())), home.path()).pfad,
             show.path);
}

int main(int argc, char *argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], "--vistrel") == 0)
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    TestVistrelServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vistrel_server.moc"
