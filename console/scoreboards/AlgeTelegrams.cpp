/*
 * Builds the 24-byte lines for the ALGE boards. Each line starts with the address byte, ends with
 * a carriage return, and is blank apart from the digit and separator places set here. Texts are
 * encoded to Windows-1252 and read from the right through Digits, so the last character lands in
 * the last digit place and any place the text does not reach stays blank. wert and fehler share
 * one layout through wertLine. The two head-number layouts share prepare, which also puts a zero
 * before the point when the value has no character there.
 */
#include "AlgeTelegrams.h"

#include "common/Win1252.h"

namespace alge {

namespace {

// d(1) is the last byte of the text, d(2) the one before; a blank before the text's start.
struct Digits {
    QByteArray bytes;
    char operator()(int position) const {
        // Example: for "123", d(1) is '3' and d(3) is '1'. d(4) gives at = -1 and so a blank.
        const qsizetype at = bytes.size() - position;
        return at >= 0 ? bytes[at] : ' ';
    }
};

QByteArray blankLine(char address) {
    QByteArray line(telegramSize, ' ');
    line[0] = address;
    line[telegramSize - 1] = '\r';
    return line;
}

// Bytes are numbered from 1 as the board's manual counts them.
void put(QByteArray &line, int byte, char c) {
    line[byte - 1] = c;
}

QByteArray wertLine(char address, const QByteArray &text, bool twoDigitsAsFraction) {
    // A bare "0" is widened to "0  ", which moves the 0 to d(3) just before the point. The line
    // then shows "0." with blank decimals.
    QByteArray t = text == "0" ? QByteArray("0  ") : text;
    Digits d{t};
    QByteArray line = blankLine(address);
    put(line, 12, d(6));
    put(line, 13, d(5));
    put(line, 15, d(4));
    // With the two-digit rule, "45" shows as 0.45: byte 16 gets '0' instead of the blank that d(3)
    // gives for a two-character text.
    put(line, 16, twoDigitsAsFraction && t.size() == 2 ? '0' : d(3));
    put(line, 17, '.');
    put(line, 18, d(2));
    put(line, 19, d(1));
    return line;
}

struct KopfNrAndValue {
    Digits h, e;
    char e3;
};

KopfNrAndValue prepare(const QString &kopfNr, const QString &value) {
    QByteArray h = win1252::encode(kopfNr);
    if (h.isEmpty())
        h = "   ";
    QByteArray v = win1252::encode(value);
    // A bare "0" becomes "000" so that it shows as 0.00.
    if (v == "0")
        v = "000";
    KopfNrAndValue p{Digits{h}, Digits{v}, ' '};
    // Example: "5" gives e(1) '5' and a blank e(3), so e3 becomes '0'. A trailing blank in the
    // value leaves e(3) as it is.
    p.e3 = p.e(3) == ' ' && p.e(1) != ' ' ? '0' : p.e(3);
    return p;
}

} // namespace

QByteArray wert(char address, const QString &text) {
    return wertLine(address, win1252::encode(text), false);
}

QByteArray fehler(char address, const QString &text) {
    return wertLine(address, win1252::encode(text), true);
}

QByteArray kopfNrWert(char address, const QString &kopfNr, const QString &value) {
    const KopfNrAndValue p = prepare(kopfNr, value);
    QByteArray line = blankLine(address);
    put(line, 11, p.h(3));
    put(line, 12, ':');
    put(line, 13, p.h(2));
    put(line, 14, p.h(1));
    put(line, 15, ':');
    put(line, 16, p.e(4));
    put(line, 17, p.e3);
    put(line, 18, '.');
    put(line, 19, p.e(2));
    put(line, 20, p.e(1));
    return line;
}

QByteArray kopfNrRang(char address, const QString &kopfNr, const QString &rank) {
    const KopfNrAndValue p = prepare(kopfNr, rank);
    QByteArray line = blankLine(address);
    put(line, 11, p.h(3));
    put(line, 12, ':');
    put(line, 13, p.h(3));
    put(line, 14, p.h(2));
    put(line, 15, ':');
    put(line, 16, p.h(1));
    put(line, 17, p.e3);
    put(line, 18, '.');
    put(line, 19, p.e(2));
    put(line, 20, p.e(1));
    // Byte 21 is a fixed '1', and the rank's last two characters follow it again in bytes 22 and
    // 23.
    put(line, 21, '1');
    put(line, 22, p.e(2));
    put(line, 23, p.e(1));
    return line;
}

} // namespace alge
