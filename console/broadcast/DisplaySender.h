#pragma once

#include "console/broadcast/OutputTargets.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class IniFile;

// The timing window's UDP client: every display message of the console goes out here as one
// datagram, to the broadcast address and port of the INI file (section "Netz", keys "Adresse"
// and "Port"). A send never waits and never asks: when it fails (no network, a cable pulled),
// the status text says so once, and the next message simply tries again.
class DisplaySender : public QObject, public DisplayOutput {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 45500;

    explicit DisplaySender(const IniFile &ini, QObject *parent = nullptr);

    bool netzSenden() const override { return m_netzSenden; }
    // Off at every start; switching on sends nothing by itself (the router sends 50:S).
    void setNetzSenden(bool on) override { m_netzSenden = on; }
    void UdpSenden(int code, const QString &text) override;

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

signals:
    // A text for the status bar: the first failure after a good send, and the first good send
    // after a failure.
    void statusText(const QString &text);
    // Every datagram: sent, or not sent with the reason (for the status strip's ages and counts).
    void gesendet();
    void sendefehler(const QString &grund);

private:
    void reportFailure(const QString &reason);

    QUdpSocket m_socket;
    QHostAddress m_address;
    quint16 m_port = defaultPort;
    QString m_configError;
    bool m_netzSenden = false;
    bool m_failing = false;
};
