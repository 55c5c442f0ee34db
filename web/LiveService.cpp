/*
 * Gathers the live state from three sources and hands it on: display datagrams from the UDP
 * socket, lists and database status from the list service, and the heartbeat timer. Each source
 * calls a live::Model method that returns which parts of the state changed, and passes that to
 * changed(). changed() merges the parts into m_pending and starts a zero-interval timer, so
 * publishNow() sends them to the WebSocket clients in one message, marks the export as changed and
 * emits published(). Each problem is reported through say() with a time stamp, and retry timers
 * keep trying the database and the broadcast port.
 */
#include "LiveService.h"

#include "common/Clock.h"
#include "common/DisplayMessage.h"
#include "web/core/Pages.h"

#include <QDir>
#include <QNetworkDatagram>
#include <QNetworkInterface>

// m_model and m_feed are declared before m_server, so they already exist when the server is given
// references to them.
LiveService::LiveService(const LiveSettings &settings, const Clock &clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock),
      m_server(m_model, m_feed, [this] { return now(); }) {
    // Single-shot with interval 0, it fires once control returns to the event loop, after every
    // change made in the current pass has been merged into m_pending.
    m_publish.setSingleShot(true);
    m_publish.setInterval(0);
    connect(&m_publish, &QTimer::timeout, this, &LiveService::publishNow);
    m_heartbeat.setInterval(heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &LiveService::beat);
    // Restarted by each connectFailed, so a database that cannot be opened is tried every retryMs
    // (3 s) until it succeeds.
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &LiveService::openDatabase);
    // Repeats every 5 s until bindBroadcast() succeeds and stops it.
    m_udpRetry.setInterval(5000);
    connect(&m_udpRetry, &QTimer::timeout, this, &LiveService::bindBroadcast);

    connect(&m_receiver, &LiveReceiver::changed, this,
            [this] { changed(m_model.takeLive(m_receiver.state(), now())); });
    connect(&m_udp, &QUdpSocket::readyRead, this, &LiveService::readDatagrams);

    // The success is announced only when the model's database state is not Connecting; the lists
    // are read right after the model goes online.
    connect(&m_lists, &ListService::connected, this, [this](int) {
        if (m_model.database().state != live::DatabaseState::Connecting)
            say(QStringLiteral("Datenbank %1 ist verbunden.").arg(m_settings.pfad));
        changed(m_model.databaseOnline(now()));
        m_lists.refresh();
    });
    connect(&m_lists, &ListService::connectFailed, this, [this](int, const QString &error) {
        // The previous message is kept so that an error repeated on every 3 s retry is reported
        // only once.
        const QString before = m_model.database().message;
        changed(m_model.databaseFailed(error, now()));
        if (error != before)
            say(QStringLiteral("Datenbank %1 nicht erreichbar: %2 Neuer Versuch alle %3 s; bis dahin zeigen "
                               "die Seiten nur die Live-Werte.")
                    .arg(m_settings.pfad, error)
                    .arg(retryMs / 1000));
        m_retry.start();
    });
    connect(&m_lists, &ListService::lost, this, [this](const QString &error) {
        changed(m_model.databaseLost(error, now()));
        say(QStringLiteral("Verbindung zur Datenbank verloren: %1 Die Listen bleiben stehen und sind als "
                           "veraltet markiert; neuer Versuch alle %2 s.")
                .arg(error)
                .arg(retryMs / 1000));
    });
    connect(&m_lists, &ListService::reconnected, this, [this] {
        // Read before databaseOnline(), which may change the database state, so the message can
        // give when the connection was lost.
        const QString since = live::standText(m_model.database().since);
        changed(m_model.databaseOnline(now()));
        say(QStringLiteral("Datenbank wieder verbunden (weg seit %1).").arg(since));
    });
    connect(&m_lists, &ListService::listsRead, this,
            [this](const speaker::Lists &lists) { changed(m_model.takeLists(lists, now())); });
}

LiveService::~LiveService() = default;

live::Moment LiveService::now() const {
    // Monotonic milliseconds from the Clock (nanoseconds / 1'000'000), together with the
    // wall-clock time for display.
    return {m_clock.nowNs() / 1'000'000, QDateTime::currentDateTime()};
}

bool LiveService::start(QString *error) {
    // An HTTP failure ends start() before anything else is bound or started.
    if (!m_server.start(m_settings.webAdresse, m_settings.webPort, error))
        return false;
    // The forwarding socket has its port before the first datagram, so that a datagram that
    // comes back from it is known.
    if (!m_settings.weiterleiten.isEmpty())
        m_forward.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    bindBroadcast();
    if (!m_settings.exportVerzeichnis.isEmpty()) {
        m_export = std::make_unique<live::ExportWriter>(
            m_settings.exportVerzeichnis, [this](bool withStatic) { return exportFiles(withStatic); },
            m_clock);
        connect(m_export.get(), &live::ExportWriter::failed, this, [this](const QString &text) {
            say(text + QStringLiteral(" Der Export wird bei der nächsten Änderung wieder versucht."));
        });
        connect(m_export.get(), &live::ExportWriter::recovered, this, [this] {
            say(QStringLiteral("Das Exportverzeichnis %1 wird wieder geschrieben.")
                    .arg(QDir::toNativeSeparators(m_settings.exportVerzeichnis)));
        });
        // Marks the export dirty at once, so the first write (with the static files) is not put
        // off until the first change.
        m_export->changed();
    }
    m_heartbeat.start();
    openDatabase();
    return true;
}

// Safe to call again from m_udpRetry: once the socket is bound, the retry timer is stopped and
// nothing else happens.
void LiveService::bindBroadcast() {
    if (m_udp.state() == QAbstractSocket::BoundState) {
        m_udpRetry.stop();
        return;
    }
    // Shared, as vistrel binds it: several listeners on one machine all get broadcast datagrams.
    if (m_udp.bind(m_settings.netzAdresse, m_settings.netzPort,
                   QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (m_udpFailed)
            say(QStringLiteral("Die Anzeigemeldungen kommen wieder an (Port %1).").arg(m_settings.netzPort));
        m_udpFailed = false;
        m_udpRetry.stop();
        return;
    }
    // m_udpFailed makes a failure streak report once, and makes recovery reported only after a
    // failure.
    if (!m_udpFailed)
        say(QStringLiteral("Die Anzeigemeldungen können auf %1:%2 nicht empfangen werden: %3. Die Seiten "
                           "zeigen nur die Listen; neuer Versuch alle 5 s.")
                .arg(m_settings.netzAdresse.toString())
                .arg(m_settings.netzPort)
                .arg(m_udp.errorString()));
    m_udpFailed = true;
    m_udpRetry.start();
}

void LiveService::readDatagrams() {
    while (m_udp.hasPendingDatagrams()) {
        // Read whole, so that an oversized datagram is dropped rather than taken cut off.
        const QNetworkDatagram datagram = m_udp.receiveDatagram();
        const QByteArray bytes = datagram.data();
        if (!m_settings.weiterleiten.isEmpty()) {
            // A datagram this server passed on itself and heard again is not taken twice.
            const QHostAddress sender = datagram.senderAddress();
            // A datagram is treated as an echo of this server's own forwarding only when it comes
            // from the forwarding socket's port and from a loopback or local address.
            if (datagram.senderPort() == m_forward.localPort() &&
                (sender.isLoopback() || QNetworkInterface::allAddresses().contains(sender)))
                continue;
            // Passed on raw, before any decoding, so datagrams this server rejects are forwarded
            // as well.
            for (const LiveSettings::Target &target : std::as_const(m_settings.weiterleiten))
                m_forward.writeDatagram(bytes, target.address, target.port);
        }
        const live::Moment at = now();
        // Only datagrams that fit the receive buffer and decode count as messages in the model;
        // the receiver still gets every datagram.
        if (bytes.size() <= displaymessage::receiveBufferSize && displaymessage::decode(bytes))
            changed(m_model.noteMessage(at));
        m_receiver.receiveDatagram(bytes);
    }
}

void LiveService::changed(live::Parts parts) {
    // NoPart never starts the timer, so a change that changed nothing produces no message.
    if (parts == live::NoPart)
        return;
    // Datagrams read in one go, and a list read with its status, go out as one message.
    m_pending |= parts;
    if (!m_publish.isActive())
        m_publish.start();
}

void LiveService::publishNow() {
    // m_pending is cleared before publishing, so changes raised during publish() wait for the next
    // timer run.
    const live::Parts parts = m_pending;
    m_pending = live::NoPart;
    if (parts == live::NoPart)
        return;
    m_server.publish(parts);
    if (m_export)
        m_export->changed();
    emit published(parts);
}

void LiveService::beat() {
    // The clients get the heartbeat even when tick() reports no change.
    changed(m_model.tick(now()));
    m_server.heartbeat();
}

void LiveService::openDatabase() {
    m_lists.open(m_settings.pfad, m_settings.login);
}

void LiveService::say(const QString &text) {
    emit message(live::standText(QDateTime::currentDateTime()) + u' ' + text);
}

live::ExportFiles LiveService::exportFiles(bool withStatic) {
    using namespace live::pages;
    // The state is built once for one moment and is used both for state.json and inside both
    // pages, so the exported files agree with each other.
    const live::Moment at = now();
    const QByteArray state = m_feed.state(at);
    live::ExportFiles files;
    // What the pages load comes first, so that a page never names a file that is not there yet.
    if (withStatic) {
        files.append({QStringLiteral("live.js"), script()});
        files.append({QStringLiteral("live.css"), styleSheet()});
    }
    files += live::ExportFiles{
        {QStringLiteral("api/state.json"), state},
        {QStringLiteral("api/live.json"), live::vmixJson(m_model, at)},
        {QStringLiteral("index.html"), page(Page::Index, Source::Export, state)},
        {QStringLiteral("overlay.html"), page(Page::Overlay, Source::Export, state)},
    };
    return files;
}
