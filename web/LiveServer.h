#pragma once

#include "web/core/LiveJson.h"
#include "web/core/LiveModel.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <functional>

class QWebSocket;

// The HTTP and WebSocket side of the live results server. It serves the pages, the JSON and the
// WebSocket from the state it is given, and nothing else: no file of the disk is ever opened for
// a request, so no path can lead out of it. GET only. Qt's HTTP server parses the requests; this
// class watches each connection around it so that a request that never ends, one that grows past
// a bound, one the parser refuses, and a client that does not read cost nothing and change
// nothing.
class LiveServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Limits {
        // The request line and header fields together (a GET has no body).
        qint64 requestHead = 16 * 1024;
        // A request must be complete this long after its first byte.
        int requestTimeoutMs = 10000;
        // A kept-alive connection without a request is closed after this long.
        int idleTimeoutMs = 120000;
        // What one client may have waiting to be sent; a client over it does not read and is
        // dropped.
        qint64 clientQueue = 1024 * 1024;
        // Clients send nothing but control frames; a message is answered with an error.
        qint64 incomingMessage = 4096;
    };

    using Now = std::function<live::Moment()>;
    LiveServer(const live::Model &model, live::Feed &feed, Now now, QObject *parent = nullptr);
    ~LiveServer() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    // Listens on the address and port (0: any free one). False with a German message.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

    // After a change of the state: the live values alone, or the whole state when the lists or
    // the status changed, to every WebSocket client.
    void publish(live::Parts parts);
    // "Still here": to every WebSocket client.
    void heartbeat();

    int webSocketClients() const { return int(m_clients.size()); }
    int httpConnections() const { return int(m_connections.size()); }
    // Clients dropped because they did not read, since the start.
    int droppedClients() const { return m_dropped; }

signals:
    // A client was dropped because its queue passed the bound.
    void clientDropped();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    class GuardedTcpServer;
    struct Connection {
        qint64 pending = 0;   // bytes of the request under way
        qint64 startedAt = 0; // its first byte
        qint64 lastActivity = 0;
        bool sawLineEnd = false;
        bool closing = false; // this server closes it: nothing more is answered
    };

    void watch(QTcpSocket *socket);
    void bytesArrived(QTcpSocket *socket);
    void closingStarted(QTcpSocket *socket);
    // Answers without a parsed request (too long, malformed, too slow) and closes.
    void refuse(QTcpSocket *socket, int status, const QByteArray &reason, const QString &text);
    void sweep();
    void takeWebSockets();
    void sendToAll(const QByteArray &message);
    // The frame goes straight onto the client's connection when it is known, else through the
    // client's QWebSocket. False when the client was dropped instead.
    bool send(QWebSocket *client, const QByteArray &frame, const QByteArray &message);
    static qint64 sendNow(QTcpSocket *socket, const QByteArray &frame);
    void drop(QWebSocket *client);
    qint64 elapsed() const { return m_clock.elapsed(); }

    const live::Model &m_model;
    live::Feed &m_feed;
    Now m_now;
    Limits m_limits;
    QElapsedTimer m_clock;
    QTimer m_sweep;
    QHash<QTcpSocket *, Connection> m_connections;
    // Each client with its connection underneath, once the handshake named it.
    QHash<QWebSocket *, QPointer<QTcpSocket>> m_clients;
    QHash<QPair<QHostAddress, quint16>, QPointer<QTcpSocket>> m_upgrading;
    int m_dropped = 0;
};
