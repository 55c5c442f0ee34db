#pragma once

#include "LiveServer.h"
#include "display/core/LiveReceiver.h"
#include "display/lists/ListReader.h"
#include "web/core/ExportWriter.h"
#include "web/core/LiveJson.h"
#include "web/core/LiveModel.h"
#include "web/core/LiveSettings.h"

#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <memory>

class Clock;

// The live results server as a whole: hears the display broadcast, reads the lists on the
// display's list reader (its own connection and thread, the event "update"), keeps the state,
// serves it and writes the export folder. Everything that goes wrong is said once per cause
// through message(), with the time since when, and said again when it is over.
class LiveService : public QObject {
    Q_OBJECT
public:
    explicit LiveService(const LiveSettings &settings, const Clock &clock, QObject *parent = nullptr);
    ~LiveService() override;

    // Listens for HTTP (a failure here is the end: false with the German message) and for the
    // broadcast, and connects to the database. Problems of the broadcast, the database and the
    // export folder are said through message() and tried again; the server runs without them.
    bool start(QString *error);

    quint16 httpPort() const { return m_server.port(); }
    quint16 udpPort() const { return m_udp.localPort(); }
    const live::Model &model() const { return m_model; }
    LiveServer &server() { return m_server; }
    ListService &lists() { return m_lists; }
    const live::ExportWriter *exportWriter() const { return m_export.get(); }
    live::Moment now() const;
    // The heartbeat timer's handler: looks at the ages and tells every client that it is there.
    void beat();

    // How often the heartbeat goes out and the ages are looked at.
    static constexpr int heartbeatMs = 1000;
    // How soon a database that could not be opened is tried again.
    static constexpr int retryMs = 3000;

signals:
    // German, one line, for stderr.
    void message(const QString &text);
    // The state changed (after it was sent to the clients).
    void published(live::Parts parts);

private:
    void bindBroadcast();
    void readDatagrams();
    void changed(live::Parts parts);
    void publishNow();
    void openDatabase();
    void say(const QString &text);
    live::ExportFiles exportFiles(bool withStatic);

    LiveSettings m_settings;
    const Clock &m_clock;
    live::Model m_model;
    live::Feed m_feed{m_model};
    LiveServer m_server;
    LiveReceiver m_receiver;
    QUdpSocket m_udp;
    QUdpSocket m_forward;
    ListService m_lists;
    std::unique_ptr<live::ExportWriter> m_export;
    QTimer m_publish;
    QTimer m_heartbeat;
    QTimer m_retry;
    QTimer m_udpRetry;
    live::Parts m_pending = live::NoPart;
    bool m_udpFailed = false;
};
