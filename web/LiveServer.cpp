#include "LiveServer.h"

#include "web/core/Pages.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QWebSocket>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

Q_LOGGING_CATEGORY(lcWeb, "parcoura.web", QtWarningMsg)

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray htmlType = "text/html; charset=utf-8";
const QByteArray jsonType = "application/json; charset=utf-8";
const QByteArray textType = "text/plain; charset=utf-8";

// Pages may load their own script, style sheet and data and open their own WebSocket, nothing
// from anywhere else.
const QByteArray pagePolicy = "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data:; "
                              "object-src 'none'; base-uri 'none'; form-action 'none'";

// One unmasked text frame holding the whole message, as a server sends it (RFC 6455, 5.2).
QByteArray textFrame(const QByteArray &payload) {
    QByteArray frame;
    const quint64 n = quint64(payload.size());
    frame.reserve(payload.size() + 10);
    frame.append(char(0x81)); // FIN, text
    if (n < 126) {
        frame.append(char(n));
    } else if (n < 65536) {
        frame.append(char(126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xff));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((n >> shift) & 0xff));
    }
    frame.append(payload);
    return frame;
}

bool hasToken(const QByteArray &value, const QByteArray &token) {
    for (const QByteArray &part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// As Qt's parser decides it: an Upgrade header and "upgrade" among the Connection tokens.
bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    return request.value("upgrade").trimmed().compare("websocket", Qt::CaseInsensitive) == 0 &&
           hasToken(request.value("connection"), "upgrade");
}

// A path that names a parent folder, a backslash or a NUL: never one of the server's files, and
// said as such rather than looked up.
bool leavesServer(const QString &path) {
    if (path.contains(u'\\') || path.contains(QChar(0)))
        return true;
    for (const QString &segment : path.split(u'/'))
        if (segment == QStringLiteral(".."))
            return true;
    return false;
}

struct Extra {
    QByteArray name, value;
};

// The header fields of a 200 answer, as writeAnswer writes them, and the empty line.
QByteArray okFields(const QByteArray &type, qsizetype length) {
    QByteArray fields;
    fields.reserve(256);
    fields += "Content-Type: " + type + "\r\nContent-Length: " + QByteArray::number(length) +
              "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    if (type == htmlType)
        fields += "Content-Security-Policy: " + pagePolicy + "\r\n";
    if (type == jsonType)
        // Public results, read by graphics tools from other origins.
        fields += "Access-Control-Allow-Origin: *\r\n";
    fields += "\r\n";
    return fields;
}

// One whole answer: status, type, length and the headers every answer carries.
void writeAnswer(QHttpServerResponder &responder, Status status, const QByteArray &type,
                 const QByteArray &body, const Extra &extra = {}) {
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    if (type == htmlType)
        responder.writeHeader("Content-Security-Policy", pagePolicy);
    if (type == jsonType)
        // Public results, read by graphics tools from other origins.
        responder.writeHeader("Access-Control-Allow-Origin", "*");
    if (!extra.name.isEmpty())
        responder.writeHeader(extra.name, extra.value);
    responder.writeBody(body);
}

// A 200 answer as one block, sent at once: its head and body leave in one write instead of
// one write per field and a turn of the event loop for the rest.
void writeOk(QTcpSocket *socket, const QByteArray &type, const QByteArray &body) {
    const QByteArray fields = okFields(type, body.size());
    QByteArray answer;
    answer.reserve(17 + fields.size() + body.size());
    answer += "HTTP/1.1 200 OK\r\n";
    answer += fields;
    answer += body;
    socket->write(answer);
    socket->flush();
}

} // namespace

// Creates the sockets itself, so that the server's watch is on each connection before Qt's HTTP
// server reads from it.
class LiveServer::GuardedTcpServer : public QTcpServer {
public:
    explicit GuardedTcpServer(LiveServer *owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Answers and pushed frames go out as soon as they are written: without this the last
        // part of a large one can wait for the client's delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_owner->watch(socket);
        addPendingConnection(socket);
    }

private:
    LiveServer *m_owner;
};

LiveServer::LiveServer(const live::Model &model, live::Feed &feed, Now now, QObject *parent)
    : QAbstractHttpServer(parent), m_model(model), m_feed(feed), m_now(std::move(now)) {
    m_clock.start();
    m_sweep.setInterval(1000);
    connect(&m_sweep, &QTimer::timeout, this, &LiveServer::sweep);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &LiveServer::takeWebSockets);
}

LiveServer::~LiveServer() {
    const QList<QWebSocket *> clients = m_clients.keys();
    m_clients.clear();
    for (QWebSocket *client : clients) {
        client->disconnect(this);
        delete client;
    }
    // The connections go before the record of them.
    for (QTcpServer *server : servers())
        delete server;
}

bool LiveServer::start(const QHostAddress &address, quint16 port, QString *error) {
    auto *server = new GuardedTcpServer(this);
    if (!server->listen(address, port)) {
        if (error)
            *error = QStringLiteral("Der Webserver kann nicht auf %1:%2 lauschen: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(server->errorString());
        delete server;
        return false;
    }
    bind(server);
    m_sweep.start();
    return true;
}

quint16 LiveServer::port() const {
    const QList<QTcpServer *> list = servers();
    return list.isEmpty() ? 0 : list.first()->serverPort();
}

// ---- the watch on each HTTP connection ------------------------------------------------------

void LiveServer::watch(QTcpSocket *socket) {
    Connection c;
    c.lastActivity = elapsed();
    m_connections.insert(socket, c);
    // Before Qt's own handler: this one runs first on every arrival.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { bytesArrived(socket); });
    connect(socket, &QAbstractSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ClosingState)
            closingStarted(socket);
    });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.remove(socket); });
}

void LiveServer::bytesArrived(QTcpSocket *socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->closing)
        return;
    const qint64 arrived = socket->bytesAvailable();
    if (arrived <= 0)
        return;
    Connection &c = *it;
    const qint64 now = elapsed();
    if (c.pending == 0)
        c.startedAt = now;
    c.lastActivity = now;
    if (!c.sawLineEnd)
        c.sawLineEnd = socket->peek(std::min(arrived, m_limits.requestHead + 1)).contains('\n');
    c.pending += arrived;
    if (c.pending > m_limits.requestHead) {
        if (c.sawLineEnd)
            refuse(socket, 431, "Request Header Fields Too Large",
                   QStringLiteral("Die Anfrage ist zu lang und wird nicht beantwortet."));
        else
            refuse(socket, 414, "URI Too Long",
                   QStringLiteral("Die angefragte Adresse ist zu lang und wird nicht beantwortet."));
    }
}

void LiveServer::closingStarted(QTcpSocket *socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->closing)
        return;
    // The connection closes and nobody here asked for it: either the client ended it (then
    // nothing of a request is left over) or Qt's parser refused what came. The client is told,
    // before the close goes out.
    if (it->pending > 0) {
        it->closing = true;
        refuse(socket, 400, "Bad Request", QStringLiteral("Die Anfrage ist kein gültiges HTTP."));
    }
}

void LiveServer::refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QString &text) {
    auto it = m_connections.find(socket);
    if (it != m_connections.end())
        it->closing = true;
    qCInfo(lcWeb) << "Anfrage abgewiesen:" << status << socket->peerAddress().toString();
    const QByteArray body = text.toUtf8() + '\n';
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->disconnectFromHost();
}

void LiveServer::sweep() {
    const qint64 now = elapsed();
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        const Connection c = m_connections.value(socket);
        if (c.closing)
            continue;
        if (c.pending > 0 && now - c.startedAt > m_limits.requestTimeoutMs)
            refuse(socket, 408, "Request Timeout", QStringLiteral("Die Anfrage kam nicht vollständig an."));
        else if (c.pending == 0 && now - c.lastActivity > m_limits.idleTimeoutMs &&
                 socket->bytesToWrite() == 0) {
            m_connections[socket].closing = true;
            socket->disconnectFromHost();
        }
    }
}

// ---- requests -------------------------------------------------------------------------------

bool LiveServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->closing)
        return true; // already answered and closing: nothing more is said on it
    it->pending = 0;
    it->sawLineEnd = false;
    it->lastActivity = elapsed();
    const QString path = request.url().path();
    const auto reply = [&](const QByteArray &type, const QByteArray &body) { writeOk(socket, type, body); };
    const auto replyText = [&](Status status, const QString &text, const Extra &extra = {}) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeAnswer(responder, status, textType, text.toUtf8() + '\n', extra);
    };

    if (isWebSocketUpgrade(request)) {
        // Qt hands the connection to its WebSocket server when this returns true; a false
        // closes it after the answer written here.
        if (request.method() != QHttpServerRequest::Method::Get) {
            replyText(Status::MethodNotAllowed, QStringLiteral("Nur GET."), {"Allow", "GET"});
            it->closing = true;
            return false;
        }
        if (path != QStringLiteral("/ws")) {
            replyText(Status::NotFound, QStringLiteral("Hier gibt es keinen WebSocket."));
            it->closing = true;
            return false;
        }
        // From here on the connection belongs to the WebSocket.
        socket->disconnect(this);
        m_connections.erase(it);
        m_upgrading.insert({socket->peerAddress(), socket->peerPort()}, socket);
        return true;
    }

    if (socket->bytesToWrite() > m_limits.clientQueue) {
        // Asks and asks and does not read the answers.
        qCInfo(lcWeb) << "HTTP-Client liest nicht und wird getrennt:" << socket->peerAddress().toString();
        it->closing = true;
        socket->abort();
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get) {
        replyText(Status::MethodNotAllowed, QStringLiteral("Dieser Server beantwortet nur GET-Anfragen."),
                  {"Allow", "GET"});
        return true;
    }
    if (leavesServer(path)) {
        replyText(Status::BadRequest,
                  QStringLiteral("Der Pfad führt aus dem Server heraus und wird nicht beantwortet."));
        return true;
    }

    const live::Moment now = m_now();
    using live::pages::Page;
    using live::pages::Source;
    if (path == QStringLiteral("/") || path == QStringLiteral("/index.html"))
        reply(htmlType, live::pages::page(Page::Index, Source::Server, m_feed.state(now)));
    else if (path == QStringLiteral("/overlay") || path == QStringLiteral("/overlay.html"))
        reply(htmlType, live::pages::page(Page::Overlay, Source::Server, m_feed.state(now)));
    else if (path == QStringLiteral("/live.js"))
        reply("text/javascript; charset=utf-8", live::pages::script());
    else if (path == QStringLiteral("/live.css"))
        reply("text/css; charset=utf-8", live::pages::styleSheet());
    else if (path == QStringLiteral("/api/state.json"))
        reply(jsonType, m_feed.state(now));
    else if (path == QStringLiteral("/api/live.json"))
        reply(jsonType, live::vmixJson(m_model, now));
    else if (path == QStringLiteral("/ws"))
        replyText(Status::UpgradeRequired,
                  QStringLiteral("Hier spricht ein WebSocket; eine Seite öffnet ihn mit new WebSocket()."),
                  {"Upgrade", "websocket"});
    else
        replyText(Status::NotFound, QStringLiteral("Nicht gefunden."));
    return true;
}

void LiveServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    writeAnswer(responder, Status::NotFound, textType, "Nicht gefunden.\n");
}

// ---- WebSocket clients ----------------------------------------------------------------------

void LiveServer::takeWebSockets() {
    while (hasPendingWebSocketConnections()) {
        QWebSocket *client = nextPendingWebSocketConnection().release();
        if (!client)
            continue;
        client->setParent(this);
        client->setMaxAllowedIncomingFrameSize(quint64(m_limits.incomingMessage));
        client->setMaxAllowedIncomingMessageSize(quint64(m_limits.incomingMessage));
        m_clients.insert(client, m_upgrading.take({client->peerAddress(), client->peerPort()}));
        const auto refuseMessage = [this, client] {
            // The feed goes one way; what a client sends changes nothing.
            const QByteArray error =
                QStringLiteral(
                    "{\"type\":\"error\",\"message\":\"Dieser WebSocket nimmt keine Nachrichten an.\"}")
                    .toUtf8();
            send(client, textFrame(error), error);
        };
        connect(client, &QWebSocket::textMessageReceived, this, refuseMessage);
        connect(client, &QWebSocket::binaryMessageReceived, this, refuseMessage);
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            m_clients.remove(client);
            client->deleteLater();
        });
        const QByteArray state = m_feed.state(m_now());
        send(client, textFrame(state), state);
    }
    // A handshake that never became a client leaves nothing behind.
    for (auto it = m_upgrading.begin(); it != m_upgrading.end();)
        it = it.value() ? std::next(it) : m_upgrading.erase(it);
}

// Hands the frame to the system directly when nothing of this connection waits in its buffer:
// the bytes need no copy into the buffer, no write notification and no signal, which for a
// thousand clients is a good part of a push. Returns how much went; the caller queues the rest
// behind it, so that the order of the bytes holds.
qint64 LiveServer::sendNow(QTcpSocket *socket, const QByteArray &frame) {
#ifdef Q_OS_UNIX
    if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0)
        return 0;
    qint64 sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(int(descriptor), frame.constData() + sent, size_t(frame.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            // Full (the rest is queued) or broken: the connection's own write then sees the error
            // and closes as it always does.
            break;
    }
    return sent;
#else
    Q_UNUSED(socket)
    Q_UNUSED(frame)
    return 0;
#endif
}

bool LiveServer::send(QWebSocket *client, const QByteArray &frame, const QByteArray &message) {
    if (client->bytesToWrite() > m_limits.clientQueue) {
        drop(client);
        return false;
    }
    if (client->state() != QAbstractSocket::ConnectedState)
        return true;
    // The same frame for every client, built once: it goes to the system from that one buffer,
    // and nothing is converted per client. The WebSocket still does everything else (handshake,
    // the client's frames, ping, close); its frames and these never interleave, all being
    // written on this thread, and nothing of a frame going straight out while anything waits in
    // the connection's buffer.
    if (QTcpSocket *socket = m_clients.value(client)) {
        // Out at once: a thousand sockets waiting for their turn in the event loop cost a pass
        // over all of them each.
        const qint64 sent = sendNow(socket, frame);
        if (sent < frame.size()) {
            // The rest waits in the connection's own buffer, which the bound above watches.
            socket->write(sent == 0 ? frame : frame.mid(sent));
            socket->flush();
        }
    } else
        client->sendTextMessage(QString::fromUtf8(message));
    return true;
}

void LiveServer::drop(QWebSocket *client) {
    qCInfo(lcWeb) << "WebSocket-Client liest nicht und wird getrennt:" << client->peerAddress().toString();
    ++m_dropped;
    m_clients.remove(client);
    client->disconnect(this);
    client->abort();
    client->deleteLater();
    emit clientDropped();
}

void LiveServer::sendToAll(const QByteArray &message) {
    if (m_clients.isEmpty())
        return;
    const QByteArray frame = textFrame(message);
    const QList<QWebSocket *> clients = m_clients.keys();
    for (QWebSocket *client : clients)
        send(client, frame, message);
}

void LiveServer::publish(live::Parts parts) {
    if (parts == live::NoPart || m_clients.isEmpty())
        return;
    const live::Moment now = m_now();
    sendToAll(parts & live::ListsPart ? m_feed.state(now) : m_feed.live(now));
}

void LiveServer::heartbeat() {
    if (!m_clients.isEmpty())
        sendToAll(m_feed.heartbeat(m_now()));
}
