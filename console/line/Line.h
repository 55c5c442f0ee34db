#pragma once

#include "console/line/SerialSettings.h"
#include "console/line/SerialStream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>
#include <QObject>
#include <QString>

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
        OutputDropped,  // text: the other end takes nothing, output that did not fit was dropped
    };
    Kind kind = Kind::Bytes;
    qint64 stampNs = 0;
    ModemLine line = ModemLine::Dsr;
    bool level = false;
    QByteArray data;
    QString text;
};
Q_DECLARE_METATYPE(SerialEvent)

// A serial line as the timing input and the scoreboard drivers see it: opened with settings,
// written to, and heard through lineEvent(). The real one is SerialLine; tests of handlers and
// drivers use FakeLine.
//
// Every event reaches the thread that owns the line through lineEvent(), in stamp order and one
// at a time: a handler that processes pending window messages does not receive the next event
// inside itself. A handler may close or reopen the line; it must not delete it (deleteLater does).
//
// write() never waits for the device. It queues the bytes and returns at once; a line whose
// other end takes nothing keeps at most maxPendingOutput bytes and drops every write that does
// not fit whole (a telegram cut in two would be misread by a board). The first drop is reported
// as OutputDropped; the next report comes only after the pending output has gone out whole.
// Writing to a closed line drops the bytes without a report.
class Line : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxPendingOutput = 4096;

    explicit Line(QObject *parent = nullptr);
    ~Line() override;

    // False with errorText() when the line cannot be opened. An open line is closed first.
    virtual bool open(const SerialLineSettings &settings) = 0;
    // Events not yet delivered and output not yet sent are dropped.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorText() const = 0;
    virtual const SerialLineSettings &settings() const = 0;

    // True when the bytes were queued whole (an empty write is queued trivially); from the thread
    // that owns the line.
    virtual bool write(QByteArrayView bytes) = 0;

    // Level of a modem line as last delivered (or read when the line was opened).
    virtual bool level(ModemLine line) const = 0;
    // False when the device has no modem lines (a pseudo-terminal), once the line found out.
    virtual bool watchesModemLines() const = 0;

    // The texts of the events that carry one, the same for every kind of line.
    static QString lostText(const QString &device);
    static QString outputDroppedText(const QString &device);
    static QString lineTooLongText();

signals:
    void lineEvent(const SerialEvent &event);
    // The line was opened, could not be opened (with errorText()), or an open line was closed
    // by close(). A line that closes itself after PortLost says closed() as well.
    void opened();
    void openFailed(const QString &errorText);
    void closed();
    // A write was queued whole (not for an empty write).
    void outputQueued();
};
