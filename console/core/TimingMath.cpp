/*
 * Stateless arithmetic and text helpers for the timing window. They turn tick differences into
 * truncated seconds, truncate and round decimal sums, and apply the time-fault formula. They also
 * format a time of day and an impulse log line. timeOfDay formats its clock through formatTime,
 * and logEntry joins a TimeOfDay's text with its extra digits.
 */
#include "console/core/TimingMath.h"

#include "common/NumberText.h"

#include <cmath>

namespace timing {

double elapsedTruncated(qint64 earlier, qint64 later, qint64 frequency, int decimals) {
    if (earlier == 0 || later == 0 || frequency == 0)
        return 0;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Integer division truncates towards zero for negative differences as well.
    const qint64 units = (later - earlier) * scale / frequency;
    return double(units) / double(scale);
}

double truncateDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double allowance = 1e-7;
    // Negative values use ceil with the allowance subtracted, so both signs are truncated towards
    // zero.
    return (scaled >= 0 ? std::floor(scaled + allowance) : std::ceil(scaled - allowance)) / scale;
}

double onHundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

float timeFaults(double over, int divisor, double penalty) {
    // Example: over 4.1, divisor 3, penalty 0.25 gives inner 5, quotient 1.67, ceil 2, so the
    // result is 0.5.
    const float inner = float(std::ceil(over));
    const long double quotient = (long double)inner / (long double)(divisor == 0 ? 1 : divisor);
    return float((long double)penalty * std::ceil(quotient));
}

QString formatTime(int h, int m, int s, int ms, const QString &format) {
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    QString out = format;
    // The replacements ignore case, so "zzz" or "hh" in the format are filled too.
    out.replace(QLatin1String("ZZZ"), QString::number(ms).rightJustified(3, u'0'), Qt::CaseInsensitive);
    out.replace(QLatin1String("HH"), two(h), Qt::CaseInsensitive);
    out.replace(QLatin1String("NN"), two(m), Qt::CaseInsensitive);
    out.replace(QLatin1String("SS"), two(s), Qt::CaseInsensitive);
    return out;
}

TimeOfDay timeOfDay(double dayBase, double counterBase, qint64 ticks, qint64 frequency,
                    const QString &format) {
    const double perSecond = frequency == 0 ? 1.0 : double(frequency);
    const double seconds = dayBase * 86400.0 + (double(ticks) / perSecond - counterBase);
    // Whole nanoseconds of the day: the fraction's text then shows the counter's own digits
    // rather than the noise of the binary subtraction.
    constexpr qint64 day = 86'400'000'000'000;
    // The modulo wraps a reading past midnight back into the day. A reading before the day base
    // leaves a negative remainder, which is moved up by one day.
    qint64 ns = qint64(std::llround(seconds * 1e9)) % day;
    if (ns < 0)
        ns += day;
    const qint64 whole = ns / 1'000'000'000;
    const QString fraction = numtext::general(double(ns % 1'000'000'000) / 1e9);
    const QString digits = fraction.startsWith(QLatin1String("0.")) ? fraction.mid(2) : QString();
    // ms takes the first three fraction digits, padded with zeros: a fraction text "0.5" gives
    // digits "5" and ms 500. Any text not starting with "0." gives empty digits and ms 0.
    const int ms = digits.left(3).leftJustified(3, u'0').toInt();
    TimeOfDay out;
    out.text = formatTime(int(whole / 3600), int(whole / 60 % 60), int(whole % 60), ms, format);
    out.extraDigits = digits.mid(3, 2);
    return out;
}

QString logEntry(const QString &name, const QString &headNumber, const TimeOfDay &time, const QString &marker,
                 const QString *netTime) {
    QString line = u'\n' + name + u'\t' + headNumber + QStringLiteral("\t'") + time.text + time.extraDigits +
                   u'\t' + marker;
    if (netTime)
        line += QStringLiteral("\t'") + *netTime;
    return line;
}

} // namespace timing
