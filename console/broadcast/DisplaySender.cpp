/*
 * Sends display messages as UDP datagrams to an IPv4 address and port read from the INI file. The
 * constructor validates both values once; an invalid value is kept as a configuration error and
 * reported on each send instead of sending. m_failing links reportFailure to the success path, so
 * the status text changes only when the sender moves between failing and working.
 */
#include "DisplaySender.h"

#include "common/DisplayMessage.h"
#include "common/IniFile.h"
#include "common/Logging.h"

namespace {

const QString section = QStringLiteral("Netz");

} // namespace

// A missing key falls back to the broadcast address or to defaultPort.
DisplaySender::DisplaySender(const IniFile &ini, QObject *parent) : QObject(parent), m_socket(this) {
    const QString address =
        ini.readString(section, QStringLiteral("Adresse"), QStringLiteral("255.255.255.255"));
    const int port = ini.readInteger(section, QStringLiteral("Port"), defaultPort);
    // The displays listen on IPv4 only.
    if (!m_address.setAddress(address) || m_address.protocol() != QAbstractSocket::IPv4Protocol)
        m_configError =
            QStringLiteral("Adresse „%1“ im Abschnitt [Netz] ist keine IPv4-Adresse").arg(address);
    else if (port < 1 || port > 65535)
        m_configError =
            QStringLiteral("Port %1 im Abschnitt [Netz] liegt nicht zwischen 1 und 65535").arg(port);
    else
        m_port = quint16(port);
}

void DisplaySender::UdpSenden(int code, const QString &text) {
    // A configuration error fails every send in the same way as a network error.
    if (!m_configError.isEmpty()) {
        reportFailure(m_configError);
        return;
    }
    // Qt enables broadcasting on every IPv4 UDP socket it creates; the write does not wait,
    // a full send buffer fails like any other error.
    const QByteArray datagram = displaymessage::encode(code, text);
    // A short or failed write counts as a failure; only the first 60 bytes are logged.
    if (m_socket.writeDatagram(datagram, m_address, m_port) != datagram.size()) {
        qCDebug(lcNet) << "not sent" << datagram.left(60);
        reportFailure(m_socket.errorString());
        return;
    }
    qCDebug(lcNet) << "sent" << datagram;
    emit gesendet();
    // Recovery is announced only once, on the first good send after a failure.
    if (m_failing) {
        m_failing = false;
        qCInfo(lcNet) << "sending again";
        emit statusText(QStringLiteral("Netz senden: die Anzeigen erhalten wieder Werte"));
    }
}

void DisplaySender::reportFailure(const QString &reason) {
    emit sendefehler(reason);
    // sendefehler goes out for each failure, but the warning and the status text only for the
    // first failure in a run.
    if (m_failing)
        return;
    m_failing = true;
    qCWarning(lcNet) << "sending failed:" << reason;
    emit statusText(
        QStringLiteral("Netz senden fehlgeschlagen (%1): die Anzeigen erhalten keine Werte").arg(reason));
}
