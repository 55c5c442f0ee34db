#pragma once

#include <QString>
#include <QtGlobal>

// The arithmetic of the timing window that needs no window: elapsed times with their
// truncations, the time-fault formula, and the texts of the impulse lists and the log.
namespace timing {

// Elapsed seconds from earlier to later, truncated towards zero to the given number of
// decimals (1 for the running time, 2 for the net time). 0 when either reading or the
// frequency is 0, as a round without a start has no elapsed time. Computed on the whole
// ticks, so a time of exactly 63.4 s never shows as 63.3.
double elapsedTruncated(qint64 earlier, qint64 later, qint64 frequency, int decimals);

// Truncates a sum of decimal values towards zero; the tiny allowance keeps 17.3 that the
// binary sum holds as 17.2999999 at 17.3.
double truncateDecimals(double value, int decimals);

// Rounds a value that is by construction a whole number of hundredths (hundredths of the
// time plus whole penalty seconds minus tenths of jury stop) back onto that hundredth.
double onHundredths(double value);

// The time faults: penalty × Ceil(Ceil(over) / divisor), the inner Ceil held in single
// precision, the quotient and product in extended precision, the result in single precision.
// over is c − allowed (or allowed − c under the ideal time), formed in double precision from
// the single-precision time. A divisor of 0 counts as 1.
float timeFaults(double over, int divisor, double penalty);

// Time of day of a counter reading: dayBase a fraction of a day, counterBase the reading of
// the same moment in seconds.
struct TimeOfDay {
    QString text;        // formatted with the long time format
    QString extraDigits; // 4th and 5th decimal digit of the second's fraction, if it has them
};
TimeOfDay timeOfDay(double dayBase, double counterBase, qint64 ticks, qint64 frequency,
                    const QString &format);

// Formats hours, minutes, seconds and milliseconds with a long time format such as
// "HH:NN:SS,ZZZ".
QString formatTime(int h, int m, int s, int ms, const QString &format);

// One impulse log entry: a line feed, then name, head number, apostrophe + time of day +
// extra digits, marker, and for a finished stop entry an apostrophe and the net time.
QString logEntry(const QString &name, const QString &headNumber, const TimeOfDay &time, const QString &marker,
                 const QString *netTime);

} // namespace timing
