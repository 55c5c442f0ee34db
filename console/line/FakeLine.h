#pragma once

#include "common/Clock.h"
#include "console/line/Line.h"

#include <QList>
#include <QQueue>
#include <array>

// A line without a device, for tests of the handlers and the drivers that sit on a Line. It
// records every write in order, delivers what a test feeds it as the real line would (stamped on
// the clock at the time of feeding, one event at a time, never inside a handler of the previous
// one), and plays the failures of a real line on cue: a lost device, a full line, line errors.
//
// Unlike the real line, delivery happens at once when nothing is being delivered: a test feeds
// and checks without running an event loop.
class FakeLine : public Line {
    Q_OBJECT
public:
    explicit FakeLine(const Clock &clock = SteadyClock::instance(), QObject *parent = nullptr);

    bool open(const SerialLineSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString errorText() const override { return m_errorText; }
    const SerialLineSettings &settings() const override { return m_settings; }
    bool write(QByteArrayView bytes) override;
    bool level(ModemLine line) const override { return m_levels[int(line)]; }
    bool watchesModemLines() const override { return m_open && m_hasModemLines; }

    // ---- what was written -----------------------------------------------------------------
    // Each accepted write as one entry, oldest first.
    const QList<QByteArray> &writes() const { return m_writes; }
    // All accepted bytes in order.
    QByteArray written() const;
    void clearWrites() { m_writes.clear(); }

    // ---- what the device does ------------------------------------------------------------
    // Each feed is delivered as the real line would deliver it; false (and nothing delivered)
    // while the line is closed, since a closed line hears nothing.
    bool feedModemLine(ModemLine line, bool level);
    bool feedBytes(const QByteArray &bytes);
    bool feedDeviceLine(const QByteArray &line);
    // Break, FramingError, ParityError, Overrun or BufferOverflow; false for any other kind.
    bool feedError(SerialEvent::Kind kind);

    // ---- failures on cue -----------------------------------------------------------------
    // The next open fails with this text (as the real line's, naming the device).
    void failNextOpen(const QString &errorText) { m_openFailure = errorText; }
    // The device goes away: PortLost with the real line's text, and the line closes itself.
    bool loseDevice();
    // The other end stops taking bytes: writes beyond maxPendingOutput are dropped and reported
    // once, as on the real line. Taking bytes again sends what was pending and ends the report.
    void setFull(bool full);
    // Whether the device has modem lines (a pseudo-terminal has none).
    void setHasModemLines(bool has) { m_hasModemLines = has; }

private:
    bool feed(SerialEvent event);
    void deliver();

    const Clock &m_clock;
    SerialLineSettings m_settings;
    QString m_errorText;
    QString m_openFailure;
    bool m_open = false;
    bool m_hasModemLines = true;
    std::array<bool, modemLineCount> m_levels{};

    QList<QByteArray> m_writes;
    bool m_full = false;
    QList<QByteArray> m_pending; // held back while full
    qsizetype m_pendingBytes = 0;
    bool m_dropReported = false;

    QQueue<SerialEvent> m_queue;
    bool m_delivering = false;
};
