/*
 * Builds the Praeniteo board's text telegrams: the line letter and the value encoded to
 * Windows-1252, then a carriage return. Faults go out as whole numbers. The rank combinations pad
 * or cut to fixed widths, and brightness goes out as a three-digit number.
 */
#include "PraeniteoTelegrams.h"

#include "common/NumberText.h"
#include "common/Win1252.h"

#include <cmath>

namespace praeniteo {

namespace {

QByteArray telegram(const QString &text) {
    return win1252::encode(text) + '\r';
}

// The whole part of a number text, 0 when it is none; adding 0 turns -0 into 0.
double wholeValue(const QString &text) {
    return std::trunc(numtext::toDouble(text, 0)) + 0.0;
}

QByteArray decimal(double whole) {
    return QByteArray::number(whole, 'f', 0);
}

} // namespace

QByteArray fehler(const QString &line, const QString &value) {
    if (value == QLatin1String(" "))
        return telegram(line + value);
    // Example: "12.7" sends "12", and "-0.4" sends "0". A text that is not a number also sends
    // "0".
    return win1252::encode(line) + decimal(wholeValue(value)) + '\r';
}

QByteArray zeit(const QString &line, const QString &value) {
    return telegram(line + value);
}

QByteArray kopfNr(const QString &line, const QString &value) {
    return telegram(line + value);
}

QByteArray fehlerRang(const QString &line, const QString &first, const QString &second) {
    // The board has two places for the rank: anything that sorts after "99" is left blank.
    QByteArray out = win1252::encode(line);
    const QByteArray b = win1252::encode(second);
    // This is a byte-wise comparison, so "100" counts as not after "99" and is sent, while "A" is
    // blanked.
    out += b > QByteArray("99") ? QByteArray(" ") : b;
    const double n = wholeValue(first);
    const QByteArray whole = decimal(n);
    // Below 9 the whole number gets a leading dash, so 5 gives "-5". 9 and above go out bare.
    out += n < 9 ? '-' + whole : whole;
    return out + '\r';
}

QByteArray kopfNrRang(const QString &kopfNr, const QString &rank) {
    QString out = QStringLiteral("A");
    if (rank.size() == 1)
        out += QLatin1Char('0') + rank + QLatin1Char('-');
    else if (rank.size() == 2)
        out += rank + QLatin1Char('-');
    // The head number fills three places: "7" gives "007" and "42" gives "042". A four-character
    // number drops its first character, and any other length goes out as it is.
    switch (kopfNr.size()) {
    case 1:
        out += QLatin1String("00") + kopfNr;
        break;
    case 2:
        out += QLatin1Char('0') + kopfNr;
        break;
    case 4:
        out += kopfNr.mid(1);
        break;
    default:
        out += kopfNr;
    }
    return telegram(out);
}

QByteArray helligkeit(int position) {
    // Example: 5 gives "Z 005\r".
    return "Z " + QByteArray::number(position).rightJustified(3, '0') + '\r';
}

QByteArray helligkeitAuto() {
    return QByteArrayLiteral("Z 301\r");
}

} // namespace praeniteo
