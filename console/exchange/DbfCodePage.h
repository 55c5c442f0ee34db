#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code pages a dBASE table of the tournament software may be written in. The
// table names its code page in the language driver byte of its header; DOS programs still write
// 437 and 850, Windows programs 1252.
namespace dbfcodepage {

enum class CodePage { Windows1252, Dos437, Dos850 };

// The code page named by a language driver byte; Windows-1252 for 0 (none named) and for
// drivers of code pages we do not carry, which the tournament software does not write.
CodePage fromLanguageDriver(unsigned char driver);
QString name(CodePage page);

QString decode(CodePage page, const QByteArray &bytes);
QString decode(CodePage page, const char *bytes, qsizetype length);
// Characters the code page cannot hold become '?'.
QByteArray encode(CodePage page, const QString &text);

} // namespace dbfcodepage
