#pragma once

#include <QByteArray>
#include <QString>

// The four fixed 24-byte lines of the ALGE GAZ4 display boards. Each takes the rightmost
// characters of its texts; what does not fit is lost at the front, a short text leaves blanks.
namespace alge {

constexpr qsizetype telegramSize = 24;

// A value with two decimals (the time, or the faults times 100 without the two-digit rule).
QByteArray wert(char address, const QString &text);
// As wert(), and a two-digit text shows as 0.nn.
QByteArray fehler(char address, const QString &text);
QByteArray kopfNrWert(char address, const QString &kopfNr, const QString &value);
QByteArray kopfNrRang(char address, const QString &kopfNr, const QString &rank);

} // namespace alge
