#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>
#include <optional>

// The pure parts of the serial line: what the reader and the modem-line watcher make of what the
// kernel gives them. No file descriptors here, so all of it is tested without a device.

enum class ModemLine { Dsr = 0, Cts = 1, Ring = 2, Dcd = 3 };
constexpr int modemLineCount = 4;

// The line discipline runs with PARMRK: a byte 0xFF arrives doubled, a break as FF 00 00, and a
// character received with a framing or parity error as FF 00 c. The decoder gives the data back
// as sent and the marks in stream order; a mark split over two reads is carried over.
class ParmrkDecoder {
public:
    enum class Mark { Break, BadCharacter };
    struct Result {
        QByteArray data;
        QList<Mark> marks;
    };
    Result feed(QByteArrayView bytes);
    void reset() { m_state = State::Plain; }

private:
    enum class State { Plain, AfterFf, AfterFf00 };
    State m_state = State::Plain;
};

// Splits received bytes into device lines. A line is handed on without its line feed (and
// without a carriage return before it). A line that grows beyond maxLine bytes without a line
// feed is dropped whole: it is reported once, and everything up to its line feed is discarded.
class LineSplitter {
public:
    static constexpr qsizetype maxLine = 256;
    // A complete line, or the report that an over-long line was dropped, in stream order.
    struct Piece {
        bool dropped = false;
        QByteArray line;
    };
    QList<Piece> feed(QByteArrayView bytes);
    void reset();

private:
    QByteArray m_pending;
    bool m_discarding = false;
};

// What the watcher reads after a wake: the levels (TIOCMGET) and, where the driver keeps them, the
// transition counters (TIOCGICOUNT), both indexed by ModemLine.
struct ModemSnapshot {
    std::array<bool, modemLineCount> levels{};
    std::optional<std::array<quint32, modemLineCount>> edges;
};

struct ModemChange {
    ModemLine line;
    bool level;
    bool operator==(const ModemChange &) const = default;
};

// The changes to report between two snapshots. A line whose level differs reports its new level.
// A line whose level is the same but whose counter moved had a pulse between two reads (an edge
// that came and went while nobody was waiting, or a UART that counts only the trailing edge of
// RING): it reports the opposite level and then the present one, so the impulse is not lost.
// Several edges within one read collapse into these, as they share one stamp anyway.
QList<ModemChange> modemChanges(const ModemSnapshot &before, const ModemSnapshot &after);

// Line error counters of TIOCGICOUNT.
struct LineErrorCounts {
    quint32 frame = 0, overrun = 0, parity = 0, brk = 0, bufferOverrun = 0;
};

enum class LineError { Break, Framing, Parity, Overrun, BufferOverflow };

// The errors of one read: each mark of the stream, a bad character classed as a parity error
// only when the parity counter moved and the framing counter did not (with 8N1 there is no parity
// bit, so without counters it is a framing error); then overruns, which leave no mark.
QList<LineError> lineErrors(const QList<ParmrkDecoder::Mark> &marks,
                            const std::optional<LineErrorCounts> &before,
                            const std::optional<LineErrorCounts> &after);
