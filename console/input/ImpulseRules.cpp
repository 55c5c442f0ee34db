/*
 * Stateless rules for the timing input, each result coming only from its arguments. They pick an
 * impulse's channel, filter impulses by dead time, decide whether an armed finish ends the time
 * and convert the safety delay text. They also map serial line events to Windows-style error flags
 * and pick the status text for a set of flags.
 */
#include "ImpulseRules.h"

#include "common/NumberText.h"

#include <cmath>
#include <utility>

namespace impulse {

int byteChannel(QByteArrayView block) {
    if (block.isEmpty())
        return 0;
    // Read as signed so that bytes 128 to 255 become negative, e.g. 0x80 gives -128 and channel 0.
    const auto first = static_cast<signed char>(block[0]);
    if (first == 0)
        return 1;
    return first > 0 ? 2 : 0;
}

bool byteIsCountdown(QByteArrayView block) {
    return !block.isEmpty() && block[0] == '4';
}

bool outsideDeadTime(qint64 lastEntered, qint64 deadTicks, qint64 reading) {
    // Strictly later: with last 1000, dead 500 and reading 1500 the result is false, and 1501
    // gives true.
    return lastEntered + deadTicks < reading;
}

qint64 deadTimeTicks(double seconds, qint64 frequency) {
    // e.g. 0.25 s at 1000 ticks per second gives 250, and 0.0015 s at 1000 gives 1.5, truncated to
    // 1.
    return qint64(std::trunc(seconds * double(frequency)));
}

bool endsTime(bool twoPhaseCompetition, int phase, FinishSelector selector) {
    if (!twoPhaseCompetition)
        return true;
    // e.g. phase 2 ends the time through Ziel but not through ZweitePhase.
    return selector == FinishSelector::Ziel ? phase == 2 : phase == 1;
}

qint64 safetyDelayMs(const QString &text) {
    // A value of 1.5 gives 1500; unreadable text falls back to 1 s, i.e. 1000.
    return qint64(std::trunc(numtext::toDouble(text, 1.0) * 1000.0));
}

quint32 lineErrorFlag(SerialEvent::Kind kind) {
    switch (kind) {
    case SerialEvent::Kind::Break:
        return CE_BREAK;
    case SerialEvent::Kind::FramingError:
        return CE_FRAME;
    case SerialEvent::Kind::ParityError:
        return CE_RXPARITY;
    case SerialEvent::Kind::Overrun:
        return CE_OVERRUN;
    case SerialEvent::Kind::BufferOverflow:
        return CE_RXOVER;
    default:
        return 0;
    }
}

QString lineErrorText(quint32 flags) {
    static const std::pair<quint32, const char *> texts[] = {
        {CE_BREAK, "The hardware detected a break condition."},
        {CE_DNS, "Windows 95 only: A parallel device is not selected."},
        {CE_FRAME, "The hardware detected a framing error."},
        {CE_IOE, "An I/O error occurred during communications with the device."},
        {CE_MODE, "The requested mode is not supported."},
        {CE_OOP, "Windows 95 only: A parallel device signaled that it is out of paper."},
        {CE_OVERRUN, "A character-buffer overrun has occurred. The next character is lost."},
        {CE_PTO, "Windows 95 only: A time-out occurred on a parallel device."},
        {CE_RXOVER, "An input buffer overflow has occurred."},
        {CE_RXPARITY, "The hardware detected a parity error."},
        {CE_TXFULL, "Transmit buffer overflow."},
    };
    QString shown;
    // Table order decides the winner: with CE_BREAK and CE_RXOVER both set, the overflow text is
    // returned because its row comes later.
    for (const auto &[flag, text] : texts)
        if (flags & flag)
            shown = QString::fromLatin1(text);
    return shown;
}

} // namespace impulse
