/*
 * A device-free Line for tests: writes are recorded in order, and fed events are stamped and
 * delivered at once through the same queue. open() and close() reset the line, and a failure set
 * by failNextOpen() is consumed by the next open(). While setFull(true) is in effect, writes
 * collect in m_pending up to maxPendingOutput, and the first write that does not fit is reported
 * once as OutputDropped. feed() queues the event, and deliver() drains the queue, refusing to
 * re-enter while a handler runs.
 */
#include "FakeLine.h"

FakeLine::FakeLine(const Clock &clock, QObject *parent) : Line(parent), m_clock(clock) {}

bool FakeLine::open(const SerialLineSettings &settings) {
    // Reopening first drops queued events and pending output, and emits closed() only if the line
    // was open.
    close();
    m_settings = settings;
    m_errorText.clear();
    // The failure applies to a single open: clearing it here lets the following open succeed.
    if (!m_openFailure.isEmpty()) {
        m_errorText = m_openFailure;
        m_openFailure.clear();
        emit openFailed(m_errorText);
        return false;
    }
    m_open = true;
    emit opened();
    return true;
}

void FakeLine::close() {
    const bool wasOpen = m_open;
    m_open = false;
    m_queue.clear();
    m_pending.clear();
    m_pendingBytes = 0;
    m_dropReported = false;
    if (wasOpen)
        emit closed();
}

bool FakeLine::write(QByteArrayView bytes) {
    if (!m_open)
        return false;
    if (bytes.isEmpty())
        return true;
    if (!m_full) {
        m_writes.append(bytes.toByteArray());
        emit outputQueued();
        return true;
    }
    // A write is kept whole or not at all: with 4000 bytes pending, a 96-byte write fits the 4096
    // limit, but a 97-byte write is dropped.
    if (m_pendingBytes + bytes.size() <= maxPendingOutput) {
        m_pending.append(bytes.toByteArray());
        m_pendingBytes += bytes.size();
        emit outputQueued();
        return true;
    }
    if (!m_dropReported) {
        m_dropReported = true;
        SerialEvent event;
        event.kind = SerialEvent::Kind::OutputDropped;
        event.text = outputDroppedText(m_settings.device);
        // Fed like a device event, so it is stamped and reaches lineEvent() in order, and only
        // while the line is open.
        feed(event);
    }
    return false;
}

void FakeLine::setFull(bool full) {
    m_full = full;
    if (full)
        return;
    // Pending writes keep their separate entries and their order in writes().
    m_writes.append(m_pending);
    m_pending.clear();
    m_pendingBytes = 0;
    m_dropReported = false;
}

QByteArray FakeLine::written() const {
    QByteArray all;
    for (const QByteArray &bytes : m_writes)
        all += bytes;
    return all;
}

bool FakeLine::feedModemLine(ModemLine line, bool level) {
    SerialEvent event;
    event.kind = SerialEvent::Kind::ModemLine;
    event.line = line;
    event.level = level;
    return feed(event);
}

bool FakeLine::feedBytes(const QByteArray &bytes) {
    SerialEvent event;
    event.kind = SerialEvent::Kind::Bytes;
    event.data = bytes;
    return feed(event);
}

bool FakeLine::feedDeviceLine(const QByteArray &line) {
    SerialEvent event;
    event.kind = SerialEvent::Kind::DeviceLine;
    event.data = line;
    return feed(event);
}

bool FakeLine::feedError(SerialEvent::Kind kind) {
    using Kind = SerialEvent::Kind;
    if (kind != Kind::Break && kind != Kind::FramingError && kind != Kind::ParityError &&
        kind != Kind::Overrun && kind != Kind::BufferOverflow)
        return false;
    SerialEvent event;
    event.kind = kind;
    return feed(event);
}

bool FakeLine::loseDevice() {
    SerialEvent event;
    event.kind = SerialEvent::Kind::PortLost;
    event.text = lostText(m_settings.device);
    return feed(event);
}

bool FakeLine::feed(SerialEvent event) {
    if (!m_open)
        return false;
    // The stamp is taken at feeding time, not when a nested feed is finally delivered.
    event.stampNs = m_clock.nowNs();
    m_queue.enqueue(std::move(event));
    deliver();
    return true;
}

void FakeLine::deliver() {
    // Fed from inside a handler: the outer call delivers it once that handler has returned.
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_queue.isEmpty()) {
        const SerialEvent event = m_queue.dequeue();
        // close() also empties m_queue, so events still queued behind a PortLost are never
        // delivered.
        if (event.kind == SerialEvent::Kind::PortLost)
            close();
        else if (event.kind == SerialEvent::Kind::ModemLine)
            m_levels[int(event.line)] = event.level;
        emit lineEvent(event);
    }
    m_delivering = false;
}
