#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Pure pieces of the competition list: the list statement, the log file name and header, the
// grid's default columns and formats.
namespace startlist {

// "<n>Abt <a>-<dd.MM.yyyy>.txt". The German short date keeps path separators out of the name.
QString logFileName(int competition, int section, const QDate &day);
// The header written once when the day's log file is created (no line end after it).
QString logHeader(int competition, int section);

struct Column {
    QString field;
    QString title;
    int width;
};
// The grid's columns before any layout file is loaded, in their order.
const QList<Column> &defaultColumns();
// "0.00" for the columns that declare it, empty for the others.
QString displayFormat(const QString &field);

// Row state glyph from BOOL_START: 1 has a result, 2 out, 0 none (still to start).
int glyphIndex(int boolStart);

} // namespace startlist
