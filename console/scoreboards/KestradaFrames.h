#pragma once

#include <QByteArray>
#include <QString>

// Byte frames of the Kestrada matrix board.
namespace kestrada {

// The length byte counts 12 bytes of header and the closing zero besides the text.
constexpr qsizetype maxTextBytes = 255 - 12;

// Text t on board line 0 to 9. A text beyond maxTextBytes is cut there, so that the length
// byte still tells the board where the frame ends.
QByteArray textFrame(int line, const QString &text);
QByteArray boardOn();
QByteArray boardOff();
// brightness 0 to 31.
QByteArray brightness(int level);

} // namespace kestrada
