#pragma once

#include "common/Clock.h"
#include "console/timing/SerialSettings.h"
#include "console/timing/SerialStream.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// One event of a serial line, stamped by the thread that saw it before it did anything else.
struct SerialEvent {
    enum class Kind {
        ModemLine,      // line, level
        Bytes,          // data: one block as it was read (framing Bytes)
        DeviceLine,     // data: one line without its line feed (framing DeviceLines)
        LineTooLong,    // text: a device line without line feed beyond 256 bytes was dropped
        Break,          // the line was held at space longer than a character
        FramingError,   // a character without its stop bit
        ParityError,    // a character with a wrong parity bit
        Overrun,        // the UART lost characters
        BufferOverflow, // the driver's receive buffer lost characters
        PortLost,       // text: the device went away; the line has closed itself
    };
    Kind kind = Kind::Bytes;
    qint64 stampNs = 0;
    ModemLine line = ModemLine::Dsr;
    bool level = false;
    QByteArray data;
    QString text;
};
Q_DECLARE_METATYPE(SerialEvent)

// One serial line of the console (the timing line, a scoreboard line). Opened with 8N1, DTR and
// RTS on and no flow control. A reader thread of its own waits for bytes and a watcher thread for
// the modem lines DSR, CTS, RING and DCD, so that the stamp of an impulse does not depend on how
// busy the user-interface thread is. Every event reaches the thread that owns the object through
// lineEvent(), in stamp order and one at a time: a handler that processes pending window
// messages does not receive the next event inside itself.
class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(const Clock &clock = SteadyClock::instance(), QObject *parent = nullptr);
    ~SerialLine() override;

    // Opens the device; false with errorText() when it cannot be opened. An open line is closed
    // first. Bytes that arrived before opening are discarded: they could not get a true stamp.
    bool open(const SerialLineSettings &settings);
    // Stops both threads and closes the device; events not yet delivered are dropped.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString errorText() const { return m_errorText; }
    const SerialLineSettings &settings() const { return m_settings; }

    // Writes to the line, waiting at most 150 ms for room; the number of bytes written.
    qsizetype write(QByteArrayView bytes);

    // Level of a modem line as last delivered (or read when the line was opened).
    bool level(ModemLine line) const { return m_levels[int(line)]; }
    // False when the device has no modem lines (a pseudo-terminal), once the watcher found out.
    bool watchesModemLines() const { return m_watching.load(); }

    // A modem-line change as the watcher would report it, from any thread: stamped now and
    // delivered on the same path. Pseudo-terminals have no modem lines, so tests and the
    // simulator come in here.
    void feedModemLine(ModemLine line, bool level);

    // Events stamped since the object was made (delivered or not); events waiting for delivery.
    quint64 eventsStamped() const { return m_stamped.load(); }
    int eventsWaiting() const;

signals:
    // A handler may close or reopen the line; it must not delete it (deleteLater does).
    void lineEvent(const SerialEvent &event);

private:
    struct Session;
    void readerLoop(Session *session);
    void watcherLoop(Session *session);
    void handleRead(Session *session, QByteArrayView raw, qint64 stamp);
    void reportLost(Session *session, qint64 stamp);
    void post(QList<SerialEvent> events);
    Q_INVOKABLE void deliverNext();
    void stopThreads();

    const Clock &m_clock;
    SerialLineSettings m_settings;
    QString m_errorText;
    int m_fd = -1;
    std::unique_ptr<Session> m_session;
    std::array<bool, modemLineCount> m_levels{};
    std::atomic<bool> m_watching{false};
    std::atomic<quint64> m_stamped{0};

    mutable std::mutex m_queueMutex;
    std::deque<SerialEvent> m_queue;
    bool m_delivering = false;
    int m_deferred = 0;
};
