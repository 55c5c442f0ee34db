#include "KestradaFrames.h"

#include "common/Win1252.h"

namespace kestrada {

namespace {

constexpr char frameStart = char(0xA5);
constexpr char frameEnd = char(0xAE);
constexpr char escape = char(0xAA);

// Sum of everything after the frame start, as the board adds it up.
quint16 checksum(const QByteArray &frame) {
    quint32 sum = 0;
    for (qsizetype i = 1; i < frame.size(); ++i)
        sum += quint8(frame[i]);
    return quint16(sum);
}

// The board reads 0xA5 and 0xAE as frame marks, so a checksum byte with one of them (or the
// escape byte itself) is sent as the escape byte and a low value.
void appendEscaped(QByteArray &frame, quint8 byte) {
    switch (byte) {
    case 0xA5:
        frame.append(escape).append(char(0x05));
        break;
    case 0xAE:
        frame.append(escape).append(char(0x0E));
        break;
    case 0xAA:
        frame.append(escape).append(char(0x0A));
        break;
    default:
        frame.append(char(byte));
    }
}

QByteArray controlFrame(char command, const QByteArray &data) {
    QByteArray frame;
    frame.append(frameStart).append("\x68\x32\xFF", 3).append(command).append(data);
    const quint16 sum = checksum(frame);
    frame.append(char(sum & 0xFF)).append(char(sum >> 8)).append(frameEnd);
    return frame;
}

} // namespace

QByteArray textFrame(int line, const QString &text) {
    const QByteArray t = win1252::encode(text).left(maxTextBytes);
    QByteArray frame;
    frame.append(frameStart).append("\x68\x32", 2).append(char(line)).append('\x7B').append('\0');
    frame.append(char(12 + t.size())).append(3, '\0');
    frame.append("\x12\x00\x00\x06\x00\x00\x03\x04\xFF\x00\x00", 11);
    frame.append(t).append('\0');
    const quint16 sum = checksum(frame);
    appendEscaped(frame, quint8(sum & 0xFF));
    appendEscaped(frame, quint8(sum >> 8));
    return frame.append(frameEnd);
}

QByteArray boardOn() {
    return controlFrame('\x45', QByteArray("\x00\x00\x01\x00\x00\x00", 6));
}

QByteArray boardOff() {
    return controlFrame('\x45', QByteArray("\x00\x00\x00\x00\x01\x00", 6));
}

QByteArray brightness(int level) {
    return controlFrame('\x46', QByteArray(2, '\0') + QByteArray(24, char(level)));
}

} // namespace kestrada
