#pragma once

#include "common/Clock.h"
#include "console/line/Line.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The serial line on a POSIX terminal device (termios), opened with 8N1, no flow control and
// DTR and RTS as its settings say. A reader thread of its own waits for bytes and a watcher
// thread for the modem lines DSR, CTS, RING and DCD, so that the stamp of an impulse does not
// depend on how busy the user-interface thread is; a writer thread hands queued output to the
// device.
class SerialLine : public Line {
    Q_OBJECT
public:
    explicit SerialLine(const Clock &clock = SteadyClock::instance(), QObject *parent = nullptr);
    ~SerialLine() override;

    // Bytes that arrived before opening are discarded: they could not get a true stamp.
    bool open(const SerialLineSettings &settings) override;
    // Stops the threads and closes the device.
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    QString errorText() const override { return m_errorText; }
    const SerialLineSettings &settings() const override { return m_settings; }

    bool write(QByteArrayView bytes) override;
    // Output queued and not yet taken by the device.
    qsizetype pendingOutput() const;

    bool level(ModemLine line) const override { return m_levels[int(line)]; }
    bool watchesModemLines() const override { return m_watching.load(); }

private:
    struct Session;
    void readerLoop(Session *session);
    void watcherLoop(Session *session);
    void writerLoop(Session *session);
    void handleRead(Session *session, QByteArrayView raw, qint64 stamp);
    void reportLost(Session *session, qint64 stamp);
    void post(QList<SerialEvent> events);
    void deliver(const SerialEvent &event);
    void stopThreads();

    const Clock &m_clock;
    SerialLineSettings m_settings;
    QString m_errorText;
    int m_fd = -1;
    std::unique_ptr<Session> m_session;
    std::array<bool, modemLineCount> m_levels{};
    std::atomic<bool> m_watching{false};
    class LineEvents *m_events;
};
