// The console's database work on its own thread, against a private Firebird server that is
// stopped (SIGSTOP) as a hung server or a pulled cable leaves it: the timing goes on, the console
// says that the database does not answer, and the stores go through in order once it answers,
// none lost and none twice.

#include "common/Clock.h"
#include "common/Database.h"
#include "common/IniFile.h"
#include "console/core/ConsoleContext.h"
#include "console/core/DatabaseWorker.h"
#include "console/core/Round.h"
#include "console/input/ImpulseInput.h"
#include "console/input/ImpulseLog.h"
#include "console/line/FakeLine.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"
#include "tests/display/FirebirdServer.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr qint64 ms = 1'000'000;

// A private server with a fresh database holding starters 7 and 8 of competition 1.
struct Server {
    const db::Login login;
    FirebirdServer firebird;
    QString pfad;
    qint64 a = 0, b = 0;
    bool paused = false;

    bool start(QString *error) {
        if (!firebird.prepare(login.password, error) || !firebird.start(error))
            return false;
        pfad = firebird.databaseName(QStringLiteral("show.fdb"));
        if (!db::createDatabase(pfad, db::schemaFile(), login, error))
            return false;
        QSqlDatabase con = db::open(pfad, login, error, QStringLiteral("dbworker-setup"));
        if (!con.isOpen())
            return false;
        bool ok = true;
        for (int kopf : {7, 8}) {
            db::Statement insert(con);
            insert.add(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME) "
                                      "values (1, 0, :K, :K, 'Horse', 'Rider')"));
            insert.set(QStringLiteral("K"), kopf);
            ok = ok && insert.exec(error);
        }
        QList<QVariantMap> rows;
        {
            db::Statement select(con);
            select.add(QStringLiteral("select ID from PRF order by KOPFNR"));
            ok = ok && select.select(&rows, error) && rows.size() == 2;
        }
        if (ok) {
            a = rows[0].value(QStringLiteral("ID")).toLongLong();
            b = rows[1].value(QStringLiteral("ID")).toLongLong();
        }
        db::close(con);
        return ok;
    }
    bool pause() { return paused = firebird.pause(); }
    bool resume() {
        paused = false;
        return firebird.resume();
    }
    ~Server() {
        // A test that failed while the server was stopped must not leave it stopped.
        if (paused)
            firebird.resume();
    }
    QList<QVariantMap> rows(const QString &sql) {
        QString error;
        QSqlDatabase con = db::open(pfad, login, &error, QStringLiteral("dbworker-check"));
        QList<QVariantMap> out;
        {
            db::Statement st(con);
            st.add(sql);
            if (!st.select(&out, &error))
                qWarning() << error;
        }
        db::close(con);
        return out;
    }
};

// A console without windows on the server's database, its timing input on a fake timing line:
// DSR is the start, CTS the finish.
struct Rig {
    QTemporaryDir eigenes;
    const QString home;
    ManualClock clock{100'000 * ms};
    ConsoleContext console{home, clock};
    ImpulseLog log{console};
    ImpulseInput input{console, log};
    FakeLine line{clock};

    // A console in its own home folder, or in the one given.
    explicit Rig(Server &server, const QString &heim = {}) : home(heim.isEmpty() ? eigenes.path() : heim) {
        line.open({QStringLiteral("/dev/ttyS0"), 2400, LineFraming::Bytes});
        input.setLine(&line);
        console.competition().setNumber(1, 0);
        console.competition().setWertung(ranking::JudgingMode::Round);
        TimingSettings s;
        // The robot only where the test gives it a folder.
        s.roboToris = !console.ini()
                           .readString(QStringLiteral("RoboToris"), QStringLiteral("Ergebnisverzeichnis"))
                           .isEmpty();
        s.erlaubteZeit = 80;
        s.erlaubteZeitText = QStringLiteral("80");
        console.setTimingSettings(s);
        QString error;
        if (!console.connection().open(server.pfad, server.login, &error))
            qWarning() << error;
        waehlen(server.a, 7);
    }
    ~Rig() { console.connection().close(); }
    Round &round() { return console.round(); }
    // The robot's lines: those queued and those in files it has not taken.
    QStringList robot() {
        QStringList lines;
        for (const RobotQueue::Entry &e : console.robot().pending())
            lines << e.line;
        const QDir folder(robot::resultFolder(console.ini()));
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                lines << QString::fromLatin1(file.readAll()).trimmed();
        }
        return lines;
    }
    DatabaseWorker &worker() { return console.datenbank(); }
    void waehlen(qint64 id, int kopf) {
        console.starter().set(id, {{QStringLiteral("ID"), id}, {QStringLiteral("KOPFNR"), kopf}});
    }
    void pulse(ModemLine l) {
        line.feedModemLine(l, true);
        line.feedModemLine(l, false);
    }
    void ride(qint64 milliseconds) {
        if (!round().startAktiv())
            round().startBewaffnen();
        pulse(ModemLine::Dsr);
        clock.advanceMs(milliseconds);
        if (!round().zielAktiv())
            round().zielBewaffnen();
        pulse(ModemLine::Cts);
    }
};

} // namespace

class TestDbWorker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    }
    void hungServerKeepsTheTimingGoing();
    void closeWhileHungKeepsTheWritesForTheNextStart();
    void hangWhileIdleIsNoticed();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
};

// The server stops before a finish: the finish gives its time at once, the confirmation and a
// status key of the next starter wait in order with "Speichern läuft" and the result on screen,
// impulses are still taken, the console says within 3 s since when the database does not
// answer, and what waits is kept in a file for as long as it waits. Once the server goes on, the three writes
// go through in the order given, each once.
void TestDbWorker::hungServerKeepsTheTimingGoing() {
    Server server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    Rig r(server);
    QSignalSpy haengt(&r.worker(), &DatabaseWorker::haengt);
    QSignalSpy antwortet(&r.worker(), &DatabaseWorker::antwortet);
    QSignalSpy geschrieben(&r.worker(), &DatabaseWorker::geschrieben);
    QSignalSpy fehler(&r.worker(), &DatabaseWorker::fehler);
    QSignalSpy laeuft(&r.console.store(), &ResultStore::speichernLaeuft);
    // The connection of the worker is up before the server stops (an attach to a stopped server
    // waits as long as any other statement).
    r.ride(50'000);
    QVERIFY(r.worker().abwarten(30'000));
    QCOMPARE(geschrieben.size(), 1);
    r.round().zuruecksetzen();
    QVERIFY(r.worker().abwarten(30'000));

    const QDateTime vorher = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(server.pause());
    r.ride(61'230);
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zeitText(), QStringLiteral("61.23"));
    QCOMPARE(r.console.store().ausstehend(), 1);
    QCOMPARE(laeuft.last().first().toBool(), true);

    r.round().bestaetigen();
    // The result stays on screen until it is stored.
    QCOMPARE(r.round().zustand(), ImZiel);
    QCOMPARE(r.round().zeitText(), QStringLiteral("61.23"));
    QCOMPARE(r.console.store().ausstehend(), 2);
    // Impulses are still taken while the database hangs.
    const qsizetype stops = r.log.liste(true).size();
    r.clock.advanceMs(2'000);
    r.pulse(ModemLine::Cts);
    QCOMPARE(r.log.liste(true).size(), stops + 1);

    QTRY_VERIFY_WITH_TIMEOUT(!haengt.isEmpty(), 3'000);
    const QDateTime seit = haengt.first().first().toDateTime();
    QVERIFY2(seit >= vorher && seit <= QDateTime::currentDateTime(), qPrintable(seit.toString(Qt::ISODate)));
    QCOMPARE(datenbankHaengtText(seit),
             QStringLiteral("Datenbank antwortet nicht seit ") + seit.toString(QStringLiteral("HH:mm:ss")));
    QVERIFY(r.worker().haengtGerade());
    // The windows' own database work ("Aktualisierung", an import) is refused meanwhile rather
    // than freezing them.
    QString nein;
    QVERIFY(!r.console.datenbankAntwortet(&nein));
    QVERIFY2(nein.startsWith(datenbankHaengtText(seit)), qPrintable(nein));
    // While it hangs, what waits is in the home folder at every moment: a process killed now
    // (no orderly end) loses none of it.
    const QString datei = r.console.wartendeDatei();
    auto imFile = [&datei] {
        QString e;
        QList<qint64> zeilen;
        for (const Schreibauftrag &a : DatabaseWorker::ausDatei(datei, &e))
            zeilen << a.zeile;
        return zeilen;
    };
    QCOMPARE(imFile(), (QList<qint64>{server.a, server.a}));
    // The next starter did not start: queued while it hangs, kept at once.
    r.waehlen(server.b, 8);
    r.round().nichtAngetreten();
    QCOMPARE(r.console.store().ausstehend(), 3);
    QCOMPARE(imFile(), (QList<qint64>{server.a, server.a, server.b}));
    QCOMPARE(geschrieben.size(), 1);
    QCOMPARE(r.round().zustand(), ImZiel);

    QVERIFY(server.resume());
    QVERIFY(r.worker().abwarten(60'000));
    QVERIFY2(fehler.isEmpty(), qPrintable(fehler.value(0).value(0).toString()));
    QCOMPARE(antwortet.size(), 1);
    QCOMPARE(haengt.size(), 1);
    QVERIFY(!r.worker().haengtGerade());
    QVERIFY(r.console.datenbankAntwortet(&nein));
    QCOMPARE(geschrieben.size(), 4);
    QCOMPARE(r.console.store().ausstehend(), 0);
    QCOMPARE(laeuft.last().first().toBool(), false);
    QCOMPARE(r.round().zustand(), Bereit);
    // All written: nothing is kept.
    QVERIFY(!QFile::exists(datei));

    const QList<QVariantMap> prf =
        server.rows(QStringLiteral("select ID, ZEIT1UMLAUF, AUSGRUND, BOOL_START from PRF order by KOPFNR"));
    QCOMPARE(prf.size(), 2);
    QCOMPARE(prf[0].value("ZEIT1UMLAUF").toDouble(), 61.23);
    QCOMPARE(prf[0].value("BOOL_START").toInt(), 0);
    QCOMPARE(prf[1].value("AUSGRUND").toInt(), 10);
    // Each change once, in the order given: the provisional store of the first ride, that of the
    // second, its confirmation, the status of the next starter.
    const QList<QVariantMap> verlauf =
        server.rows(QStringLiteral("select PRF_ID, QUELLE from PRF_VERLAUF order by ID"));
    QList<qint64> zeilen;
    QStringList quellen;
    for (const QVariantMap &v : verlauf) {
        zeilen << v.value("PRF_ID").toLongLong();
        quellen << v.value("QUELLE").toString();
    }
    QCOMPARE(zeilen, (QList<qint64>{server.a, server.a, server.a, server.b}));
    QCOMPARE(quellen, (QStringList{"Zeitmessung", "Zeitmessung", "Zeitmessung", "Zeitmessung"}));
}

// The console ends while the server hangs in the confirmation of a ride, with a status for the
// next starter queued behind it: the end does not wait for the database, and both writes are
// kept in the home folder. The next start writes them first, each once (the confirmation, which
// the first run's thread committed once the server went on, is found by its mark), hands the
// robot the confirmed result once, and says so.
void TestDbWorker::closeWhileHungKeepsTheWritesForTheNextStart() {
    Server server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QTemporaryDir home, robotFolder;
    IniFile(QDir(home.path()).filePath(QStringLiteral("parcoura.ini")))
        .writeString(QStringLiteral("RoboToris"), QStringLiteral("Ergebnisverzeichnis"), robotFolder.path());
    auto first = std::make_unique<Rig>(server, home.path());
    first->ride(61'230);
    QVERIFY(first->worker().abwarten(30'000));
    QSignalSpy haengt(&first->worker(), &DatabaseWorker::haengt);
    QVERIFY(server.pause());
    first->round().bestaetigen();
    first->waehlen(server.b, 8);
    first->round().nichtAngetreten();
    QTRY_VERIFY_WITH_TIMEOUT(!haengt.isEmpty(), 3'000);

    QVERIFY(!first->console.datenbankBeenden(1'000));
    QVERIFY(first->console.datenbankHaengt());
    const QString datei = first->console.wartendeDatei();
    QVERIFY(datei.startsWith(home.path()));
    const QList<Schreibauftrag> kept = DatabaseWorker::ausDatei(datei, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[0].zeile, server.a);
    QCOMPARE(kept[0].werte.zeit, std::optional<double>(61.23));
    QCOMPARE(kept[0].werte.boolStart, std::optional<int>(0));
    QCOMPARE(kept[0].roboterZeilen, QStringList{"SP,0007,1,0,0.00,61.23,"});
    QCOMPARE(kept[1].zeile, server.b);
    QCOMPARE(kept[1].werte.ausgrund, std::optional<int>(10));
    QCOMPARE(kept[1].roboterZeilen.size(), 1);
    QVERIFY(kept[1].roboterZeilen[0].startsWith(QStringLiteral("SP,0008,")));
    // Nothing stored was said to the robot.
    QVERIFY(first->robot().isEmpty());

    // The server goes on: the thread left behind commits what it ran and ends.
    QVERIFY(server.resume());
    QTRY_COMPARE_WITH_TIMEOUT(DatabaseWorker::verlasseneThreads(), 0, 60'000);
    first.reset();
    QVERIFY(QFile::exists(datei));

    Rig second(server, home.path());
    QSignalSpy meldung(&second.console, &ConsoleContext::datenbankMeldung);
    QVERIFY(second.worker().abwarten(60'000));
    QCOMPARE(meldung.size(), 1);
    QCOMPARE(meldung.first().first().toString(),
             QStringLiteral("2 Ergebnisse aus der letzten Sitzung nachgetragen."));
    QVERIFY(!QFile::exists(datei));
    // Each result once: the confirmed ride and the status of the next starter.
    const QStringList roboter = second.robot();
    QCOMPARE(roboter.size(), 2);
    QCOMPARE(roboter.count(QStringLiteral("SP,0007,1,0,0.00,61.23,")), 1);
    QCOMPARE(roboter.count(kept[1].roboterZeilen.value(0)), 1);
    const QList<QVariantMap> prf =
        server.rows(QStringLiteral("select ZEIT1UMLAUF, AUSGRUND, BOOL_START from PRF order by KOPFNR"));
    QCOMPARE(prf[0].value("ZEIT1UMLAUF").toDouble(), 61.23);
    QCOMPARE(prf[0].value("BOOL_START").toInt(), 0);
    QCOMPARE(prf[1].value("AUSGRUND").toInt(), 10);
    const QList<QVariantMap> verlauf =
        server.rows(QStringLiteral("select PRF_ID from PRF_VERLAUF order by ID"));
    QList<qint64> zeilen;
    for (const QVariantMap &v : verlauf)
        zeilen << v.value("PRF_ID").toLongLong();
    // The provisional store, the confirmation, the status: each once.
    QCOMPARE(zeilen, (QList<qint64>{server.a, server.a, server.b}));

    // A third start finds nothing left to write.
    second.console.datenbankBeenden(5'000);
    QVERIFY(!QFile::exists(datei));
}

// The server stops while the console has nothing to write, before its first result: the
// thread's own look at the database the window opened notices it
// within seconds, so that the windows refuse their reloads before one of them freezes, and it
// says so when the server answers again.
void TestDbWorker::hangWhileIdleIsNoticed() {
    Server server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    Rig r(server);
    // The window opened the database; nothing was stored yet.
    r.worker().beobachten(server.pfad, server.login);
    QCOMPARE(r.worker().offen(), 0);
    QSignalSpy haengt(&r.worker(), &DatabaseWorker::haengt);
    QSignalSpy antwortet(&r.worker(), &DatabaseWorker::antwortet);
    QVERIFY(server.pause());
    // A failed check must not leave the console closing on a stopped server.
    const auto weiter = qScopeGuard([&server] {
        if (server.paused)
            server.resume();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!haengt.isEmpty(),
                             DatabaseWorker::nachsehenNachMs + DatabaseWorker::hangsAfterMs + 2'000);
    QString nein;
    QVERIFY(!r.console.datenbankAntwortet(&nein));
    QVERIFY(server.resume());
    QTRY_VERIFY_WITH_TIMEOUT(!antwortet.isEmpty(), 30'000);
    QVERIFY(r.console.datenbankAntwortet(&nein));
}

// A file of waiting writes that cannot be read whole is not written in part: it is set aside
// and said.
void TestDbWorker::unreadableFileIsSetAside_data() {
    QTest::addColumn<QByteArray>("inhalt");
    QTest::newRow("no JSON") << QByteArray("{[");
    QTest::newRow("no list") << QByteArray("{}");
    QTest::newRow("a write without its row") << QByteArray(R"([{"id":"x","datenbank":"d","quelle":0,)"
                                                           R"("spalten":{},"werte":{}}])");
    QTest::newRow("a column PRF does not have")
        << QByteArray(R"([{"id":"x","datenbank":"d","zeile":"5","quelle":0,)"
                      R"("spalten":{"zeit":"ZEIT1UMLAUF = 0, NAME"},"werte":{"zeit":1}}])");
}

void TestDbWorker::unreadableFileIsSetAside() {
    QFETCH(QByteArray, inhalt);
    QTemporaryDir home;
    ManualClock clock;
    const QString datei = QDir(home.path()).filePath(QStringLiteral("datenbank-warteschlange.json"));
    {
        QFile file(datei);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(inhalt);
    }
    ConsoleContext console(home.path(), clock);
    QCOMPARE(console.wartendeDatei(), datei);
    QVERIFY2(console.letzteDatenbankMeldung().contains(QStringLiteral("nicht lesbar")),
             qPrintable(console.letzteDatenbankMeldung()));
    QCOMPARE(console.datenbank().offen(), 0);
    QVERIFY(!QFile::exists(datei));
    QFile aside(datei + QStringLiteral(".defekt"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), inhalt);
}

QTEST_MAIN(TestDbWorker)
#include "tst_dbworker.moc"
