// The live results server on 127.0.0.1: the JSON after datagrams over real UDP and after
// commits of another connection to a real database, the WebSocket push, the requests and frames
// that change nothing, a client that does not read, a database that goes away and comes back,
// the forwarding of the broadcast and the export folder.
#include "WebClient.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "common/Win1252.h"
#include "tests/display/FirebirdServer.h"
#include "tests/support/TestDatabase.h"
#include "web/LiveService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <memory>

using namespace webtest;

namespace {

// The broadcast's bytes are Windows-1252, so test texts with umlauts are encoded that way before
// they are sent.
void send(quint16 port, const QString &message) {
    datagram(port, win1252::encode(message));
}

LiveSettings settingsFor(const QString &database) {
    LiveSettings s;
    s.pfad = database;
    s.webAdresse = QHostAddress(QHostAddress::LocalHost);
    s.webPort = 0;
    s.netzAdresse = QHostAddress(QHostAddress::LocalHost);
    s.netzPort = freeUdpPort();
    return s;
}

// The value at "live/rider", "status/database/state", "ranking/0/rider" ...
QJsonValue at(const QJsonObject &root, const QString &path) {
    // Walks the path one step at a time: a step that reads as a number indexes an array, any other
    // step is an object key. A missing step gives an undefined value whose text is empty, so a
    // wrong path fails a comparison rather than the walk.
    QJsonValue v = root;
    for (const QString &step : path.split(u'/')) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        v = isIndex ? v.toArray().at(index) : v.toObject().value(step);
    }
    return v;
}

QString text(const QJsonObject &root, const QString &path) {
    return at(root, path).toString();
}

// Writes time and result key into the first round's columns and sets boolStart to 0 for the row
// with this ID. In these tests that moves the starter out of the start list and into the ranking.
bool finish(QSqlDatabase connection, qint64 id, double time, const QString &key) {
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    prf::ResultValues values;
    values.zeit = time;
    values.ergebnis = key;
    values.boolStart = 0;
    QString error;
    const bool ok = PrfRepository(connection).writeResult(id, columns, values, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// A WebSocket client that keeps every message it got.
struct Listener {
    QWebSocket socket;
    QList<QJsonObject> messages;
    // The handler is connected before the socket opens, so the first message, the full state,
    // cannot arrive unseen. A message that is not JSON is kept as an empty object.
    explicit Listener(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) {
            messages << QJsonDocument::fromJson(m.toUtf8()).object();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    }
    QJsonObject last() const { return messages.isEmpty() ? QJsonObject() : messages.last(); }
    // The last message of this type whose value at path is want.
    bool got(const QString &type, const QString &path, const QString &want) const {
        // Looks through every message kept so far, not only the last. It is true at the first
        // message with the given type and that value at the path.
        for (const QJsonObject &m : messages)
            if (text(m, QStringLiteral("type")) == type && text(m, path) == want)
                return true;
        return false;
    }
};

// The WebSocket handshake by hand on a plain socket, for clients that misbehave.
bool handshake(QTcpSocket &socket, quint16 port) {
    // Sends a fixed upgrade request and reads the answer one byte at a time up to the blank line,
    // so no frame after it is consumed. Only a 101 status counts as success.
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return false;
    socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray head;
    const bool ok = waitUntil([&] {
        head += socket.read(1); // only the answer's head; the frames stay in the socket
        return head.endsWith("\r\n\r\n");
    });
    return ok && head.startsWith("HTTP/1.1 101");
}

} // namespace

// Most tests share the one database and service made in initTestCase, and slots run in the order
// declared. Later tests therefore see the lists and live values left by earlier ones, and tests
// needing their own setup start a separate LiveService.
class TestLiveServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void broadcastCodes_data();
    void broadcastCodes();
    void pagesCarryTheState();
    void answersOnOneConnectionKeptAlive();
    void requestsThatChangeNothing_data();
    void requestsThatChangeNothing();
    void listsFollowCommitsOfAnotherConnection();
    void webSocketPush();
    void malformedFrameClosesOnlyThatClient();
    void slowClientIsDropped();
    void databaseNeverThere();
    void databaseLostAndBack();
    void forwardsTheBroadcast();
    void exportFolder();
    void severalOnOneMachine();
    void programSaysWhatItUses();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<LiveService> m_service;
    quint16 m_http = 0;
    quint16 m_udp = 0;
    // Counts markers across all rows so each marker text differs from every earlier one and an old
    // value cannot pass for the new marker.
    int m_marker = 0;
};

void TestLiveServer::initTestCase() {
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->ok());
    for (int i = 1; i <= 4; ++i)
        m_db->addStarter(3, 0, i, 10 + i, QStringLiteral("Pferd %1").arg(i),
                         QStringLiteral("Reiter %1").arg(i));
    QVERIFY(PrfRepository(m_db->connection()).setDisplayedCompetition(3, 0, false));
    m_service = std::make_unique<LiveService>(settingsFor(m_db->path()), SteadyClock::instance());
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    m_http = m_service->httpPort();
    m_udp = m_service->udpPort();
    QVERIFY(m_http != 0 && m_udp != 0);
    QTRY_COMPARE_WITH_TIMEOUT(at(state(m_http), "startList").toArray().size(), 4, 20000);
}

void TestLiveServer::cleanupTestCase() {
    // The service is removed first, so it stops before the database it reads goes away.
    m_service.reset();
    m_db.reset();
}

void TestLiveServer::broadcastCodes_data() {
    QTest::addColumn<QStringList>("datagrams");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("want");
    // An empty path: the datagrams change nothing at all.
    QTest::newRow("1 head number") << QStringList{"1:17"} << "live/headNumber"
                                   << "17";
    QTest::newRow("2 horse") << QStringList{"2:Cörmac"} << "live/horse"
                             << "Cörmac";
    QTest::newRow("3 rider, colons in the text") << QStringList{"3:Müller: Hans"} << "live/rider"
                                                 << "Müller: Hans";
    QTest::newRow("4 club") << QStringList{"4:RV Münster"} << "live/club"
                            << "RV Münster";
    QTest::newRow("5 nation") << QStringList{"5:GER"} << "live/nation"
                              << "GER";
    QTest::newRow("6 faults") << QStringList{"6:4"} << "live/faults"
                              << "4";
    QTest::newRow("7 running time") << QStringList{"7:12.3"} << "live/time"
                                    << "12.3";
    QTest::newRow("7 is the phase") << QStringList{"7:12.4"} << "live/phase"
                                    << "running";
    QTest::newRow("7 net time") << QStringList{"7:63.25"} << "live/phase"
                                << "finished";
    QTest::newRow("7 countdown") << QStringList{"7:45"} << "live/phase"
                                 << "countdown";
    QTest::newRow("7 then 11 clRed") << QStringList{"7:80.1", "11:clRed"} << "live/timeColour"
                                     << "red";
    // Runs on the same server right after the red row: a new code 7 with no following 11 must drop
    // the red colour again.
    QTest::newRow("7 alone is normal again") << QStringList{"7:80.2"} << "live/timeColour"
                                             << "normal";
    // Any code 11 text other than clRed hides the time.
    QTest::newRow("11 other text hides") << QStringList{"11:clBtnFace"} << "live/timeColour"
                                         << "hidden";
    QTest::newRow("8 rank") << QStringList{"8:3"} << "live/rank"
                            << "3";
    QTest::newRow("9 time faults") << QStringList{"9:1"} << "live/timeFaults"
                                   << "1";
    QTest::newRow("10 penalty seconds") << QStringList{"10:2"} << "live/penaltySeconds"
                                        << "2";
    // With layout D, code 51 lands as the first judge's a value. With layout K, code 59 lands as
    // the b value.
    QTest::newRow("50 dressage") << QStringList{"50:D", "51:6.5"} << "live/marks/judges/0/a"
                                 << "6.5";
    QTest::newRow("51 empty: judge E out") << QStringList{"50:D", "51:"} << "live/marks/judges/0/judge"
                                           << "H";
    QTest::newRow("50 freestyle") << QStringList{"50:K", "59:7.0"} << "live/marks/judges/0/b"
                                  << "7.0";
    QTest::newRow("50 show jumping") << QStringList{"50:S"} << "live/layout"
                                     << "S";
    // The rows from here on expect nothing but the marker to change: codes the live JSON does not
    // carry, an unknown code, text without a number before the colon, a text without a colon, and
    // one over 1000 bytes.
    QTest::newRow("17 whole seconds") << QStringList{"17:65.00"} << ""
                                      << "";
    QTest::newRow("22 team number") << QStringList{"22:4"} << ""
                                    << "";
    QTest::newRow("99 heading") << QStringList{"99:Überschrift"} << ""
                                << "";
    QTest::newRow("100 LED wall") << QStringList{"100:3"} << ""
                                  << "";
    QTest::newRow("unknown code") << QStringList{"64:x"} << ""
                                  << "";
    QTest::newRow("no number") << QStringList{"abc:1"} << ""
                               << "";
    QTest::newRow("starts with the colon") << QStringList{":1"} << ""
                                           << "";
    QTest::newRow("no colon") << QStringList{"1"} << ""
                              << "";
    QTest::newRow("longer than 1000 bytes") << QStringList{"3:" + QString(1200, u'x')} << ""
                                            << "";
}

void TestLiveServer::broadcastCodes() {
    QFETCH(QStringList, datagrams);
    QFETCH(QString, path);
    QFETCH(QString, want);
    const QJsonObject before = state(m_http);
    for (const QString &d : datagrams)
        send(m_udp, d);
    // A marker after them: once it shows, every datagram before it was taken.
    const QString marker = QStringLiteral("Marke %1").arg(++m_marker);
    const bool club = path == QStringLiteral("live/club");
    const QString markerField = club ? QStringLiteral("horse") : QStringLiteral("club");
    // The marker goes to the club field, code 4, except in the row that tests the club, where it
    // uses the horse, code 2. This way it never overwrites the value under test.
    send(m_udp, (club ? QStringLiteral("2:") : QStringLiteral("4:")) + marker);
    QJsonObject after;
    // The comma expression fetches a fresh state on every retry and tests the marker on it,
    // leaving the last state in after.
    QTRY_VERIFY((after = state(m_http), text(after, "live/" + markerField) == marker));
    QVERIFY(after.value("revision").toDouble() > before.value("revision").toDouble());
    if (path.isEmpty()) {
        // Only the marker changed.
        QJsonObject expected = before.value("live").toObject();
        expected[markerField] = marker;
        QJsonObject got = after.value("live").toObject();
        // lastMessageAt and silent follow the clock and the arrival of any message, so they are
        // taken out of both sides before comparing.
        for (const char *moving : {"lastMessageAt", "silent"}) {
            expected.remove(moving);
            got.remove(moving);
        }
        QCOMPARE(got, expected);
    } else {
        QCOMPARE(at(after, path).toString(), want);
    }
}

void TestLiveServer::pagesCarryTheState() {
    send(m_udp, QStringLiteral("3:Anna <b>Beck</b>"));
    QTRY_COMPARE(text(state(m_http), "live/rider"), QStringLiteral("Anna <b>Beck</b>"));
    for (const QByteArray path : {"/", "/overlay"}) {
        const Reply page = get(m_http, path);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        QVERIFY(page.header("Content-Security-Policy").contains("default-src 'self'"));
        QVERIFY(page.body.contains("Anna \\u003cb\\u003eBeck\\u003c/b\\u003e"));
        QVERIFY(!page.body.contains("<b>Beck"));
    }
    const Reply script = get(m_http, "/live.js");
    QCOMPARE(script.status, 200);
    QCOMPARE(script.header("Content-Type"), QByteArray("text/javascript; charset=utf-8"));
    QCOMPARE(get(m_http, "/live.css").status, 200);
    const Reply json = get(m_http, "/api/state.json");
    // The state may not be cached and may be read from any origin.
    QCOMPARE(json.header("Cache-Control"), QByteArray("no-store"));
    QCOMPARE(json.header("Access-Control-Allow-Origin"), QByteArray("*"));
    const Reply vmix = get(m_http, "/api/live.json");
    QCOMPARE(vmix.status, 200);
    const QJsonArray rows = QJsonDocument::fromJson(vmix.body).array();
    QCOMPARE(rows.size(), 1);
    // After JSON decoding, the graphics endpoint gives back the text exactly as sent.
    QCOMPARE(rows.at(0).toObject().value("rider").toString(), QStringLiteral("Anna <b>Beck</b>"));
}

void TestLiveServer::answersOnOneConnectionKeptAlive() {
    // One connection, asked again after each answer, as phones and graphics tools poll: every
    // answer whole, with its head as it always was, and the connection still there after it.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_http);
    QVERIFY(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    QByteArray data;
    // Every byte received is collected, so anything extra after an answer would show in the size
    // check.
    connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
    const QByteArray type = "application/json; charset=utf-8";
    const QList<QByteArray> paths = {"/api/state.json", "/api/live.json", "/api/state.json"};
    for (const QByteArray &path : paths) {
        // Cleared before each request so data holds exactly one answer.
        data.clear();
        socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        Reply reply;
        QVERIFY2(waitUntil([&] { return complete(data, &reply); }), path.constData());
        // complete fills reply once data holds a whole answer. The head must match exactly, in
        // this order, with Content-Length equal to the body size. The head leaves out the blank
        // line, which is why four bytes are added in the size check.
        QCOMPARE(reply.head, "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                                 "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                                 "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                                 "Access-Control-Allow-Origin: *");
        // Nothing after the body: the next answer starts with the next request.
        QCOMPARE(data.size(), reply.head.size() + 4 + reply.body.size());
        QJsonParseError error;
        QJsonDocument::fromJson(reply.body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // After each answer the connection must still be open for the next request.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }
    const Reply page = get(m_http, "/");
    // A page ends its head with the content security policy instead, and its length header must
    // match its body.
    QVERIFY(page.head.startsWith(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "));
    QVERIFY(page.head.endsWith(
        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nContent-Security-Policy: "
        "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data:; object-src 'none'; "
        "base-uri 'none'; form-action 'none'"));
    QCOMPARE(page.body.size(), page.header("Content-Length").toLongLong());
}

void TestLiveServer::requestsThatChangeNothing_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("allow");
    // Each row gives a raw request, the status it must get and the Allow header it expects, which
    // is empty where none should be sent.
    const QByteArray host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QTest::newRow("unknown path") << "GET /nirgends" + host << 404 << QByteArray();
    QTest::newRow("POST") << QByteArray(
                                 "POST /api/state.json HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\n"
                                 "{\"rev\": 1}\n")
                          << 405 << QByteArray("GET");
    QTest::newRow("PUT") << QByteArray("PUT / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx") << 405
                         << QByteArray("GET");
    QTest::newRow("DELETE") << "DELETE /api/state.json" + host << 405 << QByteArray("GET");
    // HEAD is refused like the other methods; only GET is offered.
    QTest::newRow("HEAD") << "HEAD /" + host << 405 << QByteArray("GET");
    // Attempts to climb out of the served paths, plain, percent-encoded, inside a path or with
    // backslashes, are all answered 400.
    QTest::newRow("parent folder") << "GET /../../etc/passwd" + host << 400 << QByteArray();
    QTest::newRow("parent folder, encoded") << "GET /%2e%2e/%2e%2e/etc/passwd" + host << 400 << QByteArray();
    QTest::newRow("parent folder inside") << "GET /api/..%2f..%2fetc/passwd" + host << 400 << QByteArray();
    QTest::newRow("backslash") << "GET /..%5c..%5cwin.ini" + host << 400 << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("GARBAGE\r\n\r\n") << 400 << QByteArray();
    // A 1 MiB request line gets 414, and header fields past 100 KiB get 431.
    QTest::newRow("1 MB request line") << "GET /" + QByteArray(1 << 20, 'a') + host << 414 << QByteArray();
    QByteArray fields;
    // Each numbered field line is 22 to 25 bytes, so more than four thousand lines are added
    // before the total reaches 100 KiB.
    for (int i = 0; fields.size() < 100 * 1024; ++i)
        fields += "X-Feld-" + QByteArray::number(i) + ": 1234567890\r\n";
    QTest::newRow("100 KB of header fields") << "GET / HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n"
                                             << 431 << QByteArray();
    // /ws without the upgrade fields gets 426, while a correct upgrade aimed at another path gets
    // 404.
    QTest::newRow("socket path without upgrade") << "GET /ws" + host << 426 << QByteArray();
    QTest::newRow("socket elsewhere")
        << QByteArray(
               "GET /api/state.json HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
        << 404 << QByteArray();
}

void TestLiveServer::requestsThatChangeNothing() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, allow);
    const QJsonObject before = state(m_http);
    const Reply reply = send(m_http, request);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Allow"), allow);
    // Never a file of the disk.
    QVERIFY(!reply.body.contains("root:"));
    // The server goes on, and nothing changed.
    const QJsonObject after = state(m_http);
    QCOMPARE(after.value("revision"), before.value("revision"));
    QCOMPARE(after.value("live"), before.value("live"));
    QCOMPARE(get(m_http, "/").status, 200);
    // The server must close every HTTP connection, both the rejected one and those used for the
    // checks.
    QTRY_COMPARE(m_service->server().httpConnections(), 0);
}

void TestLiveServer::listsFollowCommitsOfAnotherConnection() {
    const QList<QVariantMap> rows =
        m_db->rows(QStringLiteral("select ID, KOPFNR from PRF where PRNUM = 3 order by STARTNUM"));
    QCOMPARE(rows.size(), 4);
    const double before = state(m_http).value("revision").toDouble();
    // The test's own connection is not the reader's: only the event "update" tells the server.
    QVERIFY(finish(m_db->connection(), rows[1].value("ID").toLongLong(), 61.2, QStringLiteral("0000061200")));
    QJsonObject after;
    QTRY_VERIFY_WITH_TIMEOUT((after = state(m_http), at(after, "ranking").toArray().size() == 1), 20000);
    QCOMPARE(text(after, "ranking/0/rider"), QStringLiteral("Reiter 2"));
    QCOMPARE(text(after, "ranking/0/rank"), QStringLiteral("1"));
    QCOMPARE(text(after, "ranking/0/headNumber"), QStringLiteral("12"));
    // The finished starter leaves the start list, which goes from 4 to 3, and toGo follows it.
    QCOMPARE(at(after, "startList").toArray().size(), 3);
    QCOMPARE(at(after, "live/toGo").toInt(), 3);
    QCOMPARE(at(after, "competition/number").toInt(), 3);
    QCOMPARE(text(after, "status/database/state"), QStringLiteral("online"));
    QVERIFY(after.value("revision").toDouble() > before);
}

void TestLiveServer::webSocketPush() {
    Listener client(m_http);
    QTRY_VERIFY(!client.messages.isEmpty());
    // First the whole state.
    QCOMPARE(text(client.messages.first(), "type"), QStringLiteral("state"));
    QVERIFY(at(client.messages.first(), "startList").isArray());

    // Each datagram: the live values alone.
    send(m_udp, QStringLiteral("3:Jörg Weiß"));
    QTRY_VERIFY(client.got("live", "live/rider", QStringLiteral("Jörg Weiß")));
    // A live push leaves the lists out.
    QVERIFY(!client.last().contains("startList"));
    send(m_udp, QStringLiteral("7:12.3"));
    QTRY_VERIFY(client.got("live", "live/time", QStringLiteral("12.3")));
    // 12.3 has one decimal and is a running time, so the rider is on course.
    QCOMPARE(at(client.last(), "live/onCourse").toBool(), true);

    // A commit: the whole state with the new lists.
    const QList<QVariantMap> rows =
        m_db->rows(QStringLiteral("select ID from PRF where PRNUM = 3 and BOOL_START > 0 order by STARTNUM"));
    QVERIFY(!rows.isEmpty());
    const int ranked = at(state(m_http), "ranking").toArray().size();
    QVERIFY(
        finish(m_db->connection(), rows.last().value("ID").toLongLong(), 58.4, QStringLiteral("0000058400")));
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(client.messages.begin(), client.messages.end(),
                                         [&](const QJsonObject &m) {
                                             return text(m, "type") == "state" &&
                                                    at(m, "ranking").toArray().size() == ranked + 1;
                                         }),
                             20000);

    // The heartbeat.
    m_service->server().heartbeat();
    QTRY_COMPARE(text(client.last(), "type"), QStringLiteral("hb"));

    // What a client sends is answered with an error and changes nothing.
    const QJsonObject before = state(m_http);
    // The client tries to push a state with a different rider.
    client.socket.sendTextMessage(QStringLiteral("{\"type\":\"state\",\"live\":{\"rider\":\"Fake\"}}"));
    QTRY_COMPARE(text(client.last(), "type"), QStringLiteral("error"));
    QCOMPARE(state(m_http).value("revision"), before.value("revision"));
    QCOMPARE(text(state(m_http), "live/rider"), QStringLiteral("Jörg Weiß"));
    QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
}

void TestLiveServer::malformedFrameClosesOnlyThatClient() {
    Listener good(m_http);
    QTRY_VERIFY(!good.messages.isEmpty());
    QTcpSocket bad;
    // The handshake is done by hand so the socket can send a frame that QWebSocket would not
    // produce.
    QVERIFY(handshake(bad, m_http));
    const QJsonObject before = state(m_http);
    // A masked frame with an opcode that does not exist (3).
    bad.write(QByteArray("\x83\x85\x00\x00\x00\x00hallo", 11));
    QByteArray got;
    // Collects everything the server sends until it closes the socket. The state frames pushed
    // after the handshake come before the close frame.
    QVERIFY(waitUntil([&] {
        got += bad.readAll();
        return bad.state() == QAbstractSocket::UnconnectedState;
    }));
    // Between the frames of the state: a close frame with code 1002 (protocol error).
    QVERIFY2(got.contains(QByteArray("\x88", 1)), got.right(40).toHex().constData());
    QCOMPARE(state(m_http).value("revision"), before.value("revision"));
    // A datagram afterwards must still reach the well-behaved client.
    send(m_udp, QStringLiteral("6:8"));
    QTRY_VERIFY(good.got("live", "live/faults", QStringLiteral("8")));
    QCOMPARE(good.socket.state(), QAbstractSocket::ConnectedState);
}

void TestLiveServer::slowClientIsDropped() {
    LiveServer &server = m_service->server();
    // The limits are saved and set back at the end, so the shared server returns to its own queue
    // size.
    const LiveServer::Limits saved = server.limits();
    LiveServer::Limits small = saved;
    small.clientQueue = 64 * 1024;
    server.setLimits(small);
    Listener good(m_http);
    QTRY_VERIFY(!good.messages.isEmpty());
    QTcpSocket slow;
    // A one-byte read buffer and a 4 KiB receive buffer keep this socket from draining the
    // server's data, so it piles up in the server's queue of 64 KiB.
    slow.setReadBufferSize(1);
    slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    QVERIFY(handshake(slow, m_http));
    const int dropped = server.droppedClients();
    // Two clients: the one that reads and the slow one.
    QTRY_COMPARE(server.webSocketClients(), 2);
    // The lists go out again and again; the slow client reads none of it.
    int pushes = 0;
    // Publishes the lists again and again until a client is dropped, giving up after 20000 pushes
    // or 60 s.
    QVERIFY(waitUntil(
        [&] {
            server.publish(live::ListsPart);
            ++pushes;
            return server.droppedClients() > dropped || pushes > 20000;
        },
        60000));
    QCOMPARE(server.droppedClients(), dropped + 1);
    // Once it reads again it finds the connection closed.
    slow.setReadBufferSize(0);
    QTRY_VERIFY((slow.readAll(), slow.state() == QAbstractSocket::UnconnectedState));
    QCOMPARE(server.webSocketClients(), 1);
    // The one that reads is still served.
    send(m_udp, QStringLiteral("6:12"));
    QTRY_VERIFY(good.got("live", "live/faults", QStringLiteral("12")));
    server.setLimits(saved);
}

void TestLiveServer::databaseNeverThere() {
    QTemporaryDir dir;
    // The database file never exists in the fresh temporary folder, so the service can only report
    // it as failed.
    LiveService service(settingsFor(dir.filePath(QStringLiteral("fehlt.fdb"))), SteadyClock::instance());
    QSignalSpy said(&service, &LiveService::message);
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(text(state(service.httpPort()), "status/database/state"),
                              QStringLiteral("failed"), 20000);
    // The failure is reported once, with a text saying it cannot be reached.
    QTRY_COMPARE(said.size(), 1);
    QVERIFY(said.at(0).at(0).toString().contains(QStringLiteral("nicht erreichbar")));
    // The live values are served all the same.
    send(service.udpPort(), QStringLiteral("3:Ohne Datenbank"));
    QTRY_COMPARE(text(state(service.httpPort()), "live/rider"), QStringLiteral("Ohne Datenbank"));
    QCOMPARE(get(service.httpPort(), "/").status, 200);
}

void TestLiveServer::databaseLostAndBack() {
    // The test runs its own Firebird server so it can stop and start it. The first check reports
    // why that server cannot be used here.
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    const db::Login login;
    FirebirdServer firebird;
    QString error;
    QVERIFY2(firebird.prepare(login.password, &error), qPrintable(error));
    QVERIFY2(firebird.start(&error), qPrintable(error));
    const QString path = firebird.databaseName(QStringLiteral("show.fdb"));
    QVERIFY2(db::createDatabase(path, db::schemaFile(), login, &error), qPrintable(error));
    // A connection of the test's own, apart from the service, writes the starters and results.
    QSqlDatabase console = db::open(path, login, &error, QStringLiteral("konsole"));
    QVERIFY2(console.isOpen(), qPrintable(error));
    QList<qint64> ids;
    // Three starters go into competition 9, with head numbers 101 to 103 and start numbers 1 to 3.
    for (int i = 1; i <= 3; ++i) {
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
    QList<QVariantMap> rows;
    {
        db::Statement select(console);
        select.add(QStringLiteral("select ID from PRF order by STARTNUM"));
        QVERIFY(select.select(&rows, &error));
    }
    // The IDs are kept in start-number order, so ids[0] is the first starter and ids[1] the
    // second.
    for (const QVariantMap &row : rows)
        ids << row.value(QStringLiteral("ID")).toLongLong();

    LiveService service(settingsFor(path), SteadyClock::instance());
    // A short check interval lets the service notice the loss and the return quickly.
    service.lists().setCheckInterval(100);
    QSignalSpy said(&service, &LiveService::message);
    QVERIFY2(service.start(&error), qPrintable(error));
    const quint16 http = service.httpPort();
    QTRY_COMPARE_WITH_TIMEOUT(at(state(http), "startList").toArray().size(), 3, 20000);
    QVERIFY(finish(console, ids[0], 61.2, QStringLiteral("0000061200")));
    QTRY_COMPARE_WITH_TIMEOUT(at(state(http), "ranking").toArray().size(), 1, 20000);

    // The server goes away in the middle of the show.
    firebird.stop();
    // The test's connection is closed too, because its server is gone.
    db::close(console);
    QJsonObject lost;
    QTRY_VERIFY_WITH_TIMEOUT((lost = state(http), text(lost, "status/database/state") == "lost"), 20000);
    // The lists read before the loss stay: two still to start, since the first had finished, and
    // that one in the ranking.
    QCOMPARE(at(lost, "status/listsStale").toBool(), true);
    // The last lists stay.
    QCOMPARE(at(lost, "startList").toArray().size(), 2);
    QCOMPARE(text(lost, "ranking/0/rider"), QStringLiteral("Reiter 1"));
    QVERIFY(std::any_of(said.begin(), said.end(), [](const QList<QVariant> &m) {
        return m.at(0).toString().contains(QStringLiteral("Verbindung zur Datenbank verloren"));
    }));
    // The live values go on.
    send(service.udpPort(), QStringLiteral("7:45.6"));
    QTRY_COMPARE(text(state(http), "live/time"), QStringLiteral("45.6"));

    // Back again: it reconnects by itself and reads what was saved meanwhile.
    QVERIFY2(firebird.start(&error), qPrintable(error));
    // A new connection is opened because the old one was closed along with the server.
    console = db::open(path, login, &error, QStringLiteral("konsole"));
    QVERIFY2(console.isOpen(), qPrintable(error));
    // The second starter is finished after the restart. Waiting up to 30 s for two ranking rows
    // covers reconnecting.
    QVERIFY(finish(console, ids[1], 58.4, QStringLiteral("0000058400")));
    QJsonObject back;
    QTRY_VERIFY_WITH_TIMEOUT((back = state(http), at(back, "ranking").toArray().size() == 2), 30000);
    QCOMPARE(text(back, "status/database/state"), QStringLiteral("online"));
    QCOMPARE(at(back, "status/listsStale").toBool(), false);
    QVERIFY(std::any_of(said.begin(), said.end(), [](const QList<QVariant> &m) {
        return m.at(0).toString().contains(QStringLiteral("wieder verbunden"));
    }));
    db::close(console);
}

void TestLiveServer::forwardsTheBroadcast() {
    QUdpSocket vistrel;
    // A plain UDP socket on a port the system chooses receives what the service forwards.
    QVERIFY(vistrel.bind(QHostAddress::LocalHost, 0));
    QTemporaryDir dir;
    LiveSettings settings = settingsFor(dir.filePath(QStringLiteral("fehlt.fdb")));
    // Its own port among the targets (the settings file refuses it; here it comes through):
    // what comes back is not taken again.
    settings.weiterleiten = {{QHostAddress(QHostAddress::LocalHost), vistrel.localPort()},
                             {QHostAddress(QHostAddress::LocalHost), settings.netzPort}};
    LiveService service(settings, SteadyClock::instance());
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    // Forwarding passes the bytes on as they came, so the comparison uses the same encoded bytes.
    const QByteArray first = win1252::encode(QStringLiteral("3:Jürgen Schäfer"));
    datagram(service.udpPort(), first);
    datagram(service.udpPort(), "not a message");
    datagram(service.udpPort(), "7:12.3");
    // Once the time shows, the datagrams before it have been taken, and the marker is sent after
    // them.
    QTRY_COMPARE(text(state(service.httpPort()), "live/time"), QStringLiteral("12.3"));
    datagram(service.udpPort(), "4:Marke");
    QList<QByteArray> got;
    // Drains the socket until the marker has arrived.
    QVERIFY(waitUntil([&] {
        while (vistrel.hasPendingDatagrams())
            got << vistrel.receiveDatagram().data();
        return got.contains("4:Marke");
    }));
    // Unchanged, in order, each once: a copy going round would have come between them.
    QCOMPARE(got, (QList<QByteArray>{first, "not a message", "7:12.3", "4:Marke"}));
}

void TestLiveServer::exportFolder() {
    QTemporaryDir dir;
    QTemporaryDir out;
    LiveSettings settings = settingsFor(dir.filePath(QStringLiteral("fehlt.fdb")));
    // The export goes into a fresh folder, and the missing database leaves only live values to
    // change.
    settings.exportVerzeichnis = out.path();
    LiveService service(settings, SteadyClock::instance());
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QDir folder(out.path());
    // The files are written one after the other on the writer's thread.
    for (const char *name :
         {"live.js", "live.css", "api/state.json", "api/live.json", "index.html", "overlay.html"})
        QTRY_VERIFY2(QFile::exists(folder.filePath(QString::fromLatin1(name))), name);
    send(service.udpPort(), QStringLiteral("3:Exportiert"));
    // Gives an empty object while state.json cannot be opened, so the wait below simply retries.
    const auto exported = [&] {
        QFile f(folder.filePath(QStringLiteral("api/state.json")));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    QTRY_COMPARE(text(exported(), "live/rider"), QStringLiteral("Exportiert"));
    QFile page(folder.filePath(QStringLiteral("index.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The exported page only polls its files.
    QVERIFY(page.readAll().contains("\"static\":true"));
}

void TestLiveServer::severalOnOneMachine() {
    QTemporaryDir dir;
    LiveSettings settings = settingsFor(dir.filePath(QStringLiteral("fehlt.fdb")));
    LiveService one(settings, SteadyClock::instance());
    // Both services get the same settings. Web port 0 gives each its own port, and both must open
    // the same UDP port.
    LiveService two(settings, SteadyClock::instance());
    QSignalSpy saidOne(&one, &LiveService::message);
    QSignalSpy saidTwo(&two, &LiveService::message);
    QString error;
    QVERIFY2(one.start(&error), qPrintable(error));
    QVERIFY2(two.start(&error), qPrintable(error));
    // Each its own web port, both on the broadcast's port.
    QVERIFY(one.httpPort() != two.httpPort());
    QCOMPARE(one.udpPort(), settings.netzPort);
    QCOMPARE(two.udpPort(), settings.netzPort);
    QCOMPARE(get(one.httpPort(), "/api/state.json").status, 200);
    QCOMPARE(get(two.httpPort(), "/api/state.json").status, 200);
    // Neither service may report a problem whose text mentions Anzeigemeldungen.
    for (const QSignalSpy *said : {&saidOne, &saidTwo})
        for (const QList<QVariant> &m : *said)
            QVERIFY2(!m.at(0).toString().contains(QStringLiteral("Anzeigemeldungen")),
                     qPrintable(m.at(0).toString()));
}

void TestLiveServer::programSaysWhatItUses() {
    QTemporaryDir home;
    // A listening TCP server holds a port, which the settings file names as the web port.
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    IniFile ini(LiveSettings::fileIn(home.path()));
    ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"),
                    home.filePath(QStringLiteral("fehlt.fdb")));
    ini.writeString(QStringLiteral("Web"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
    ini.writeInteger(QStringLiteral("Web"), QStringLiteral("Port"), busy.serverPort());
    ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
    // An invalid broadcast port must be reported together with its fallback, 45500.
    ini.writeString(QStringLiteral("Netz"), QStringLiteral("Port"), QStringLiteral("abc"));

    // The web port is taken: said, with what to do, and the program ends with an error.
    QProcess program;
    // The program path comes from PARCOURA_LIVE, and --home names the folder that holds the
    // settings file.
    program.start(QStringLiteral(PARCOURA_LIVE), {QStringLiteral("--home"), home.path()});
    // Waits up to 60 s for the program to end. A port it cannot use must end it with exit code 1.
    QVERIFY(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(program.exitCode(), 1);
    QString said = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(
        said.contains(QStringLiteral("[Netz] Port „abc“ ist keine Portnummer (1 bis 65535); verwendet wird "
                                     "45500.")),
        qPrintable(said));
    QVERIFY2(said.contains(
                 QStringLiteral("Der Webserver kann nicht auf 127.0.0.1:%1 lauschen").arg(busy.serverPort())),
             qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("[Web] Port eintragen")));

    // A free port: it says where it is, and ends when asked to.
    const quint16 port = busy.serverPort();
    busy.close();
    ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), freeUdpPort());
    QByteArray err;
    // Standard error is gathered while the program runs, since this time it stays up.
    connect(&program, &QProcess::readyReadStandardError, this,
            [&] { err += program.readAllStandardError(); });
    program.start(QStringLiteral(PARCOURA_LIVE), {QStringLiteral("--home"), home.path()});
    QVERIFY(waitUntil([&] { return err.contains("Live-Ergebnisse unter"); }, 60000));
    QVERIFY2(err.contains("http://127.0.0.1:" + QByteArray::number(port) + "/"), err.constData());
    QCOMPARE(get(port, "/api/state.json").status, 200);
    // terminate asks the program to end. It must end normally with code 0 and say that it has
    // ended.
    program.terminate();
    QVERIFY(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // What the program wrote while shutting down is read after it has stopped.
    err += program.readAllStandardError();
    QVERIFY2(err.contains("parcoura-live: beendet."), err.constData());
}

// The macro provides main with a QCoreApplication and no GUI. The moc output is included for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestLiveServer)
#include "tst_liveserver.moc"
