#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What the timing-line simulator sends and the commands it understands.
namespace timingsim {

constexpr qint64 dayMs = 24LL * 3'600'000;

// The first byte a simple impulse interface sends for a channel: channel 1 is byte 0, channel 2
// a byte from 1 to 127 ("2"), the countdown button "4". Empty for channels it does not have.
QByteArray impulseBytes(int channel);

// A CP 540 line: a 14-character prefix with a running number, the channel at position 15, the
// time of day at 17 to 30 ("HH:MM:SS.mmm" and two more digits), four more characters at 33 to
// 36, then CR LF.
QByteArray cp540Line(int sequence, int channel, qint64 timeOfDayMs);

// "HH:MM:SS.mmm", "HH:MM:SS.m" or "HH:MM:SS" to milliseconds of the day; nothing when malformed.
std::optional<qint64> parseTimeOfDay(const QString &text);
QString formatTimeOfDay(qint64 ms);

struct Command {
    enum class Kind { Impulse, Line, Byte, Hex, Text, Clock, Wait, Dtr, Rts, Quit };
    Kind kind = Kind::Impulse;
    // Offset from the start of a script ("@1.5 impulse 1"); nothing for "at once".
    std::optional<qint64> atMs;
    int channel = 0;
    qint64 timeMs = 0; // Line, Clock: time of day; Wait: milliseconds
    bool on = false;   // Dtr, Rts
    QByteArray bytes;  // Byte, Hex, Text
};

// One command line; nothing for an empty line or a comment ("#"), an error text for a bad one.
struct ParsedCommand {
    std::optional<Command> command;
    QString error;
};
ParsedCommand parseCommand(const QString &line);

} // namespace timingsim
