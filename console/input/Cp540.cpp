#include "Cp540.h"

namespace {

constexpr qsizetype channelPos = 15;
constexpr qsizetype timePos = 17;
constexpr qsizetype timeLength = 14;
// Characters of T that the reading needs: "HH:MM:SS.mmm".
constexpr qsizetype timeNeeded = 12;
constexpr qint64 dayMs = 24LL * 3'600'000;

// A part of the time field: digits, leading blanks allowed, as the device pads single digits.
std::optional<int> part(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return std::nullopt;
    int value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> readTimeOfDay(QByteArrayView field) {
    if (field.size() < timeNeeded)
        return std::nullopt;
    const auto h = part(field.sliced(0, 2));
    const auto m = part(field.sliced(3, 2));
    const auto s = part(field.sliced(6, 2));
    const auto ms = part(field.sliced(9, 3));
    // A part that is no number or out of range makes the whole reading unusable: a time with one
    // part taken as 0 would be a wrong time, not a missing one.
    if (!h || !m || !s || !ms || *h > 23 || *m > 59 || *s > 59)
        return std::nullopt;
    return *h * 3'600'000LL + *m * 60'000LL + *s * 1'000LL + *ms;
}

} // namespace

qint64 cp540TimeOfDayMs(QByteArrayView field) {
    return readTimeOfDay(field).value_or(0);
}

Cp540Impulse parseCp540Line(QByteArrayView line) {
    Cp540Impulse result;
    if (line.size() < channelPos) {
        result.reason = QStringLiteral("Zeile zu kurz: kein Kanal");
        return result;
    }
    const char channel = line[channelPos - 1];
    if (channel < '1' || channel > '4') {
        result.reason = QStringLiteral("Kein Kanal 1 bis 4 in der Zeile");
        return result;
    }
    result.valid = true;
    result.channel = channel - '0';
    const QByteArrayView field = line.size() >= timePos
                                     ? line.sliced(timePos - 1, qMin(timeLength, line.size() - (timePos - 1)))
                                     : QByteArrayView();
    if (field.size() < timeNeeded) {
        result.reason = QStringLiteral("Uhrzeit unvollständig");
        return result;
    }
    const auto time = readTimeOfDay(field);
    if (!time)
        result.reason = QStringLiteral("Uhrzeit nicht lesbar");
    result.deviceMs = time.value_or(0);
    return result;
}

std::optional<qint64> cp540NetMs(qint64 startMs, qint64 finishMs) {
    if (startMs <= 0 || finishMs <= 0)
        return std::nullopt;
    if (finishMs < startMs)
        finishMs += dayMs;
    return finishMs - startMs;
}

double cp540NetSeconds(qint64 netMs) {
    return double(netMs / 10) / 100.0;
}
