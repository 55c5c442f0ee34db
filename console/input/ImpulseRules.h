#pragma once

#include "console/line/Line.h"

#include <QByteArrayView>
#include <QString>

// The decisions of the timing input that do not need the window: which channel an impulse
// belongs to, whether it is entered into an impulse list, whether an armed finish ends the time.
namespace impulse {

// Channel of a block of received bytes from a simple impulse interface, by its first byte only:
// 1 for byte 0, 2 for bytes 1 to 127, 0 (none) for 128 to 255 and for an empty block.
int byteChannel(QByteArrayView block);
// The character "4" as first byte also presses the countdown button (after acting on channel 2).
bool byteIsCountdown(QByteArrayView block);

// An impulse for a side that is not armed is entered into its list only when it comes later than
// the dead time after the last entered one, so that one passage through a light barrier, which
// can make the contact chatter, is entered once.
bool outsideDeadTime(qint64 lastEntered, qint64 deadTicks, qint64 reading);

// Dead time in counter ticks: seconds times the frequency, truncated.
qint64 deadTimeTicks(double seconds, qint64 frequency);

// Which selector an armed finish impulse came through.
enum class FinishSelector { Ziel, ZweitePhase };
// In a two-phase competition the finish selector ends the time only in the second phase and the
// phase selector only in the first; otherwise both end it.
bool endsTime(bool twoPhaseCompetition, int phase, FinishSelector selector);

// Safety delay of the impulse key in milliseconds from the text of "Sicherheitsstart Totzeit":
// seconds (1 when not a number) times 1000, truncated.
qint64 safetyDelayMs(const QString &text);

// Line error flags under their Windows names, as the status bar reports them.
enum LineErrorFlag : quint32 {
    CE_RXOVER = 0x0001,
    CE_OVERRUN = 0x0002,
    CE_RXPARITY = 0x0004,
    CE_FRAME = 0x0008,
    CE_BREAK = 0x0010,
    CE_TXFULL = 0x0100,
    CE_PTO = 0x0200,
    CE_IOE = 0x0400,
    CE_DNS = 0x0800,
    CE_OOP = 0x1000,
    CE_MODE = 0x8000,
};
// The flag a line event stands for; 0 for events that are no line error.
quint32 lineErrorFlag(SerialEvent::Kind kind);
// The text the status bar ends up showing for a set of flags: each present flag shows its text
// in a fixed order, a later one replacing an earlier one. Empty when no known flag is set.
QString lineErrorText(quint32 flags);

} // namespace impulse
