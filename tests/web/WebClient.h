#pragma once

// A small client for the live results server in the same process: it sends requests byte for
// byte as given (so that malformed ones can be sent too) and waits for the answer while the
// event loop runs, so that the server can answer.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace webtest {

struct Reply {
    int status = 0; // 0: no answer
    QByteArray head;
    QByteArray body;
    bool closed = false; // the server closed the connection

    QByteArray header(const QByteArray &name) const {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Runs the event loop until done() holds or the time is up.
template <typename Done> bool waitUntil(Done done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Parses what came so far: complete when the head and a body of Content-Length are there.
inline bool complete(const QByteArray &data, Reply *reply) {
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    reply->head = data.left(end);
    const QList<QByteArray> statusLine = reply->head.split('\n').value(0).split(' ');
    reply->status = statusLine.value(1).toInt();
    const qsizetype length = reply->header("Content-Length").toLongLong();
    if (data.size() - end - 4 < length)
        return false;
    reply->body = data.mid(end + 4, length);
    return true;
}

// Sends the bytes on a fresh connection and waits for one answer (and, with waitForClose, for
// the server to close the connection as well).
inline Reply send(quint16 port, const QByteArray &request, bool waitForClose = false, int timeoutMs = 10000) {
    Reply reply;
    QTcpSocket socket;
    QByteArray data;
    bool answered = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        data += socket.readAll();
        if (!answered)
            answered = complete(data, &reply);
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { reply.closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return reply;
    socket.write(request);
    waitUntil([&] { return (answered && (!waitForClose || reply.closed)) || reply.closed; }, timeoutMs);
    if (!answered)
        complete(data, &reply);
    return reply;
}

inline Reply get(quint16 port, const QByteArray &path) {
    return send(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

inline QJsonObject state(quint16 port) {
    return get(port, "/api/state.json").json();
}

inline void datagram(quint16 port, const QByteArray &bytes) {
    QUdpSocket socket;
    socket.writeDatagram(bytes, QHostAddress::LocalHost, port);
}

inline quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace webtest
