/*
 * Binds the UDP socket, checks whether another socket of this machine already holds the port, and
 * feeds each arriving datagram through a size check, decoding and speaker::apply into the kept
 * speaker::State. readPending drains the socket into receiveDatagram, which may also be called
 * directly. take turns the Effect that apply returns into the changed and mannschaftSuchen
 * signals.
 */
#include "LiveReceiver.h"

#include "common/DisplayMessage.h"
#include "common/Logging.h"

#include <QNetworkDatagram>

LiveReceiver::LiveReceiver(QObject *parent) : QObject(parent) {
    connect(&m_socket, &QUdpSocket::readyRead, this, &LiveReceiver::readPending);
}

bool LiveReceiver::listen(const QHostAddress &address, quint16 port, QString *error) {
    // Closing first lets listen() be called again for another address or port. A failed bind then
    // leaves the receiver closed.
    m_socket.close();
    // A socket that will not share finds out whether another one holds the port already.
    {
        // The probe binds exclusively, and only an AddressInUseError counts as sharing; a failure
        // for any other reason leaves m_sharesPort false. The probe is destroyed at the end of the
        // block, before the real bind, so it never holds the port itself.
        QUdpSocket probe;
        m_sharesPort = !probe.bind(address, port, QUdpSocket::DontShareAddress) &&
                       probe.error() == QAbstractSocket::AddressInUseError;
    }
    // ShareAddress with ReuseAddressHint lets this bind succeed beside another display on the same
    // port.
    if (m_socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (m_sharesPort)
            qCWarning(lcVistrelNet) << "Port" << port << "wird mit einem anderen Programm geteilt";
        return true;
    }
    // With no socket bound there is nothing shared to report, whatever the probe found.
    m_sharesPort = false;
    if (error)
        *error = QStringLiteral("Die Anzeige kann auf Port %1 nicht empfangen: %2")
                     .arg(port)
                     .arg(m_socket.errorString());
    return false;
}

QString LiveReceiver::sharedPortNote() const {
    if (!m_sharesPort)
        return {};
    return QStringLiteral(
               "Port %1 hört auf diesem Rechner noch ein anderes Programm ab (eine zweite Anzeige?): "
               "Werte, die die Konsole an eine einzelne Adresse wie 127.0.0.1 sendet, erhält nur "
               "eines der beiden; an eine Rundsendeadresse (255.255.255.255) gesendete erhalten beide.")
        .arg(m_socket.localPort());
}

void LiveReceiver::readPending() {
    while (m_socket.hasPendingDatagrams()) {
        // Read whole, so that an oversized datagram is dropped rather than shown cut off.
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        receiveDatagram(datagram.data());
    }
}

void LiveReceiver::receiveDatagram(const QByteArray &datagram) {
    if (datagram.size() > displaymessage::receiveBufferSize) {
        qCDebug(lcVistrelNet) << "Datagramm mit" << datagram.size() << "Bytes verworfen";
        return;
    }
    const auto message = displaymessage::decode(datagram);
    if (!message) {
        qCDebug(lcVistrelNet) << "keine Anzeigemeldung:" << datagram.left(40);
        return;
    }
    qCDebug(lcVistrelNet) << message->code << message->text;
    take(message->code, message->text);
}

void LiveReceiver::setLayout(speaker::Layout layout) {
    if (m_state.layout == layout)
        return;
    m_state.layout = layout;
    emit changed();
}

void LiveReceiver::take(int code, const QString &text) {
    const speaker::Effect effect = speaker::apply(m_state, code, text);
    if (effect.changed)
        emit changed();
    if (effect.mannschaftSuchen)
        emit mannschaftSuchen(*effect.mannschaftSuchen);
}
