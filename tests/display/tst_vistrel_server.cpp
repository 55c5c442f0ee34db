// The speaker's display against a real Firebird server on this machine: the event crosses the
// server, and a server that stops and starts again leaves the display running and catching up.
#include "FirebirdServer.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "display/ListModel.h"
#include "display/TfrmAnzeige.h"
#include "display/TfrmPfad.h"
#include "display/Vistrel.h"

#include <QApplication>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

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

} // namespace

class TestVistrelServer : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void throughTheServer();
};

void TestVistrelServer::throughTheServer() {
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    const db::Login login;
    FirebirdServer server;
    QString error;
    QVERIFY2(server.prepare(login.password, &error), qPrintable(error));
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString path = server.databaseName(QStringLiteral("show.fdb"));
    QVERIFY2(db::createDatabase(path, db::schemaFile(), login, &error), qPrintable(error));

    // The console's side: a connection of its own through the same server.
    QSqlDatabase console = db::open(path, login, &error, QStringLiteral("konsole"));
    QVERIFY2(console.isOpen(), qPrintable(error));
    QList<qint64> ids;
    for (int i = 1; i <= 4; ++i) {
        prf::Starter starter;
        starter.prnum = 9;
        starter.kopfnr = 100 + i;
        starter.startnum = i;
        starter.startnum2 = i;
        starter.pferd = QStringLiteral("Pferd %1").arg(i);
        starter.reiter = QStringLiteral("Reiter %1").arg(i);
        QVERIFY2(PrfRepository(console).insertStarter(starter, &error), qPrintable(error));
    }
    QVERIFY(PrfRepository(console).setDisplayedCompetition(9, 0, false));
    {
        db::Statement ids_(console);
        ids_.add(QStringLiteral("select ID from PRF order by STARTNUM"));
        QList<QVariantMap> rows;
        QVERIFY(ids_.select(&rows, &error));
        for (const QVariantMap &row : rows)
            ids << row.value(QStringLiteral("ID")).toLongLong();
    }
    QCOMPARE(ids.size(), 4);

    QTemporaryDir home;
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    {
        IniFile ini(VistrelSettings::fileIn(home.path()));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), path);
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), port);
    }
    Vistrel vistrel(home.path());
    // Looked at often here, so that the test sees the reconnect soon; the program's own
    // interval is a few seconds.
    vistrel.daten.setCheckInterval(100);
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
    db::close(console);
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestVistrelServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vistrel_server.moc"
