/*
 * Converts between Windows-1252 bytes and UTF-16 text. Bytes below 0x80 and from 0xA0 up map to
 * the code point of the same value, and only 0x80..0x9F go through the table. encode looks each
 * other character up in that table.
 */
#include "Win1252.h"

#include <array>

namespace {

// 0x80..0x9F; 0 marks the five bytes that Windows-1252 leaves undefined. They decode to the
// C1 control of the same value, as Windows' own converter does.
constexpr std::array<char16_t, 32> high = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

namespace win1252 {

char16_t toUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t c = high[byte - 0x80];
        // An undefined byte such as 0x81 has 0 in the table and comes back as U+0081.
        return c ? c : char16_t(byte);
    }
    return char16_t(byte);
}

QString decode(const QByteArray &bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(QChar(toUnicode(static_cast<unsigned char>(b))));
    return out;
}

QByteArray encode(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // Both codes agree here, so the character's value is its byte.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i) {
            // A zero entry matches the C1 control of its own byte, so U+0081 encodes back to 0x81;
            // a character found nowhere stays '?'.
            if (high[i] == c || (high[i] == 0 && c == 0x80 + i)) {
                byte = char(0x80 + i);
                break;
            }
        }
        out.append(byte);
    }
    return out;
}

} // namespace win1252
