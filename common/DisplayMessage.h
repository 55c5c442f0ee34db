#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The display message of the broadcast between the console and the speaker's displays: the
// decimal code, a colon and the value as display text, in Windows-1252, with nothing around it.
namespace displaymessage {

// The speaker's display reads at most this many bytes of one datagram.
constexpr qsizetype receiveBufferSize = 1000;

struct Message {
    int code = 0;
    QString text;
    bool operator==(const Message &) const = default;
};

QByteArray encode(int code, const QString &text);

// The first colon ends the code; the text runs to the end of the datagram and may hold colons
// itself. Nothing when the part before the colon is not a decimal integer or there is no colon.
std::optional<Message> decode(QByteArrayView datagram);

} // namespace displaymessage
