#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Rich text files ("history.rtf", "tastenbelegung.rtf") turned into HTML for QTextBrowser, which
// cannot read RTF. It knows the part of RTF such files use: paragraphs and line breaks,
// alignment, bold, italic, underline, font size, tabs, the escapes \'xx (Windows-1252) and \uN
// with its fallback characters (\ucN), a few named characters, and it leaves out the tables of
// fonts, colours and styles, the document information, pictures, headers and footers and every
// group marked \*.
namespace rtf {

// Nothing when the bytes do not begin as an RTF document does ("{\rtf").
std::optional<QString> toHtml(const QByteArray &rtf);

} // namespace rtf
