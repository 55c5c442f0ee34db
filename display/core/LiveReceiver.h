#pragma once

#include "SpeakerState.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// The receiving end of the display broadcast: takes each datagram as it arrives, keeps the live
// values in a speaker::State and tells the windows when to redraw. It does no database work,
// so a running time at ten messages a second is never held up here.
class LiveReceiver : public QObject {
    Q_OBJECT
public:
    explicit LiveReceiver(QObject *parent = nullptr);

    // Listens on the address and port (every local address and 45500 at a show). False with a
    // German message when the port cannot be bound.
    //
    // Several displays on one machine can listen on the same port, but only a datagram sent to
    // a broadcast address reaches all of them: 255.255.255.255 (the console's default) or the
    // network's broadcast address such as 192.168.1.255, received by displays that listen on
    // every local address (0.0.0.0). A datagram sent to one address (127.0.0.1, or the
    // machine's own address) reaches exactly one of them, on Linux the one that started last.
    // sharesPort() tells when another program of this machine already held the port.
    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    quint16 localPort() const { return m_socket.localPort(); }
    // Another socket of this machine already listened on the port when listen() bound it.
    bool sharesPort() const { return m_sharesPort; }
    // The German note for the speaker when the port is shared; empty otherwise.
    QString sharedPortNote() const;

    const speaker::State &state() const { return m_state; }

    // One datagram as it came off the wire. Longer than the receive buffer, or not a display
    // message: dropped, nothing changes.
    void receiveDatagram(const QByteArray &datagram);
    // The path dialog's layout buttons act like code 50.
    void setLayout(speaker::Layout layout);

signals:
    void changed();
    // Display message 22: the team window selects this team.
    void mannschaftSuchen(int nummer);

private:
    void readPending();
    void take(int code, const QString &text);

    QUdpSocket m_socket;
    bool m_sharesPort = false;
    speaker::State m_state = speaker::State::initial();
};
