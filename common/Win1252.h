#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the single-byte code of the tournament software's files, the display
// broadcast and the scoreboards. Latin-1 differs in 0x80..0x9F, so it has a table of its own.
namespace win1252 {

QString decode(const QByteArray &bytes);
// Characters without a Windows-1252 byte become '?'.
QByteArray encode(const QString &text);
// The Unicode code point of one byte.
char16_t toUnicode(unsigned char byte);

} // namespace win1252
