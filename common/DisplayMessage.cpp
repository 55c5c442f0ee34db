/*
 * Builds and parses the display datagram "code:text": a decimal integer, a colon, and the text in
 * Windows-1252. Decoding splits at the first colon, so the text may itself contain colons.
 */
#include "DisplayMessage.h"

#include "Win1252.h"

#include <limits>

namespace displaymessage {

QByteArray encode(int code, const QString &text) {
    return QByteArray::number(code) + ':' + win1252::encode(text);
}

std::optional<Message> decode(QByteArrayView datagram) {
    const qsizetype colon = datagram.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArrayView digits = datagram.first(colon);
    qsizetype i = 0;
    bool negative = false;
    // One sign is accepted; a sign alone, like an empty number, fails at the next check.
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
        negative = digits[i] == '-';
        ++i;
    }
    if (i == digits.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Past the range of an integer the conversion fails as a whole.
        if (value > qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0))
            return std::nullopt;
    }
    return Message{int(negative ? -value : value), win1252::decode(datagram.sliced(colon + 1).toByteArray())};
}

} // namespace displaymessage
