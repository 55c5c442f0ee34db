/*
 * Builds the bytes the timing-line simulator writes and turns command lines, typed or from a
 * script, into Command values. parseCommand splits off an optional "@seconds" prefix into atMs,
 * then dispatches on the first word; each verb checks its own argument count and range and yields
 * either a filled Command or an error text showing the expected form. Times of day are handled as
 * milliseconds since midnight, wrapped into one day with dayMs, and cp540Line uses formatTimeOfDay
 * to place the time in its fixed-width record. No state is kept here; the caller supplies the
 * running sequence number.
 */
#include "SimLines.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace timingsim {

// Channel 1 is built with QByteArray(1, '\0') because a string literal would stop at the NUL and
// give an empty array; any channel other than 1, 2 or 4 gives an empty array, which the caller
// treats as "no such channel".
QByteArray impulseBytes(int channel) {
    switch (channel) {
    case 1:
        return QByteArray(1, '\0');
    case 2:
        return QByteArray("2");
    case 4:
        return QByteArray("4");
    default:
        return {};
    }
}

QByteArray cp540Line(int sequence, int channel, qint64 timeOfDayMs) {
    // The double modulo also wraps negative values: -1000 becomes 86 399 000 (23:59:59.000), and
    // exactly dayMs becomes 0.
    const qint64 ms = ((timeOfDayMs % dayMs) + dayMs) % dayMs;
    // The sequence keeps four digits (10000 becomes 0, 10001 becomes 1) and is right-justified to
    // six characters, plus eight blanks, giving the 14-character prefix.
    const QByteArray prefix = QByteArray::number(sequence % 10000).rightJustified(6, ' ') + "        ";
    QByteArray line = prefix;                      // positions 1-14
    // '0' + channel is a single digit only for 0 to 9, the range parseCommand allows for "line";
    // impulses use 1 to 4.
    line += char('0' + channel);                   // 15
    line += ' ';                                   // 16
    // formatTimeOfDay always gives 12 characters; "00" pads to 14, e.g. 12:34:56.789 becomes
    // "12:34:56.78900".
    line += formatTimeOfDay(ms).toLatin1() + "00"; // 17-30
    line += "  ";                                  // 31-32
    line += "0000";                                // 33-36
    line += "\r\n";
    return line;
}

std::optional<qint64> parseTimeOfDay(const QString &text) {
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?$"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int h = match.captured(1).toInt();
    const int m = match.captured(2).toInt();
    const int s = match.captured(3).toInt();
    // The fraction is padded on the right, so ".5" means 500 ms and ".05" 50 ms; with no fraction
    // the empty capture becomes "000". Example: "9:05:03.5" gives 32 400 000 + 300 000 + 3 000 +
    // 500 = 32 703 500.
    const int ms = match.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    // Hour 24 is refused, so every result lies below dayMs.
    if (h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return h * 3'600'000LL + m * 60'000LL + s * 1'000LL + ms;
}

QString formatTimeOfDay(qint64 ms) {
    // Same wrapping as in cp540Line, so any qint64 gives hours 00 to 23; 32 703 500 comes out as
    // "09:05:03.500".
    ms = ((ms % dayMs) + dayMs) % dayMs;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

namespace {

// The caller lowercases the word first, so "ON" and "Aus" are accepted as well.
std::optional<bool> onOff(const QString &word) {
    if (word == QLatin1String("on") || word == QLatin1String("ein") || word == QLatin1String("1"))
        return true;
    if (word == QLatin1String("off") || word == QLatin1String("aus") || word == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// No command plus an error text; callers tell a bad line from a blank one by the error being
// non-empty.
ParsedCommand bad(const QString &text) {
    return {std::nullopt, text};
}

} // namespace

ParsedCommand parseCommand(const QString &input) {
    QString line = input.trimmed();
    // Blank and comment lines give neither command nor error, so they are skipped without a
    // message.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        return {};
    Command command;
    if (line.startsWith(QLatin1Char('@'))) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        bool ok = false;
        // The number runs from after '@' to the first blank; with no blank, mid(1, -1) takes the
        // rest and the line is refused below, since a command must follow.
        const double seconds = line.mid(1, space < 0 ? -1 : space - 1).toDouble(&ok);
        // The text may say "nan", "inf" or 1e10; only a time within one day of the script's
        // start fits the clock the simulator waits on.
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds * 1000.0 > double(dayMs) || space < 0)
            return bad(
                QStringLiteral("Zeitangabe: @Sekunden Befehl, 0 bis 86400 Sekunden, z.B. @1.5 impulse 1"));
        // Rounds to the nearest millisecond: "@0.0006" becomes 1 ms, "@1.5" 1500 ms.
        command.atMs = qint64(seconds * 1000.0 + 0.5);
        line = line.mid(space + 1).trimmed();
    }
    // Only the verb is lowercased; the arguments keep their case.
    const QString verb = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toLower();
    const QString rest = line.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    const QStringList args = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    if (verb == QLatin1String("impulse") || verb == QLatin1String("i")) {
        bool ok = false;
        // A missing argument reads as an empty string, whose toInt fails, so ok stays false.
        command.channel = args.value(0).toInt(&ok);
        if (!ok || args.size() != 1 || command.channel < 1 || command.channel > 4)
            return bad(QStringLiteral("impulse KANAL (1 bis 4)"));
        command.kind = Command::Kind::Impulse;
    } else if (verb == QLatin1String("line")) {
        bool ok = false;
        command.channel = args.value(0).toInt(&ok);
        const auto time = parseTimeOfDay(args.value(1));
        if (!ok || args.size() != 2 || command.channel < 0 || command.channel > 9 || !time)
            return bad(QStringLiteral("line KANAL HH:MM:SS.mmm"));
        command.kind = Command::Kind::Line;
        command.timeMs = *time;
    } else if (verb == QLatin1String("byte")) {
        bool ok = false;
        // Base 0 follows C: "0x41" is read as hex (65) and a leading 0 as octal, so "010" is 8.
        const int value = args.value(0).toInt(&ok, 0);
        if (!ok || args.size() != 1 || value < 0 || value > 255)
            return bad(QStringLiteral("byte WERT (0 bis 255)"));
        command.kind = Command::Kind::Byte;
        command.bytes = QByteArray(1, char(value));
    } else if (verb == QLatin1String("hex")) {
        // fromHex skips characters that are not hex digits, so blanks between the pairs do no
        // harm; only text with nothing decodable is refused.
        command.bytes = QByteArray::fromHex(rest.toLatin1());
        if (command.bytes.isEmpty())
            return bad(QStringLiteral("hex BYTES, z.B. hex 00 34 c8"));
        command.kind = Command::Kind::Hex;
    } else if (verb == QLatin1String("text")) {
        // Blanks inside the text stay as typed: the CP 540's fields are found by position.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        command.kind = Command::Kind::Text;
        command.bytes = (space < 0 ? QString() : line.mid(space + 1)).toLatin1() + "\r\n";
    } else if (verb == QLatin1String("clock")) {
        const auto time = parseTimeOfDay(args.value(0));
        if (!time || args.size() != 1)
            return bad(QStringLiteral("clock HH:MM:SS.mmm"));
        command.kind = Command::Kind::Clock;
        command.timeMs = *time;
    } else if (verb == QLatin1String("wait")) {
        bool ok = false;
        command.timeMs = args.value(0).toLongLong(&ok);
        // The limit allows waits of up to one whole day, 86 400 000 ms.
        if (!ok || args.size() != 1 || command.timeMs < 0 || command.timeMs > dayMs)
            return bad(QStringLiteral("wait MILLISEKUNDEN (0 bis 86400000)"));
        command.kind = Command::Kind::Wait;
    } else if (verb == QLatin1String("dtr") || verb == QLatin1String("rts")) {
        const auto level = onOff(args.value(0).toLower());
        if (!level || args.size() != 1)
            return bad(QStringLiteral("%1 on|off").arg(verb));
        command.kind = verb == QLatin1String("dtr") ? Command::Kind::Dtr : Command::Kind::Rts;
        command.on = *level;
    } else if (verb == QLatin1String("quit") || verb == QLatin1String("exit")) {
        // Any arguments after quit are ignored.
        command.kind = Command::Kind::Quit;
    } else {
        return bad(QStringLiteral("Unbekannter Befehl: %1").arg(verb));
    }
    return {command, {}};
}

} // namespace timingsim
