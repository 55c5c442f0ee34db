#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Pure pieces of the competition list: the list statement, the log file name and header, the
// grid's default columns and formats.
namespace startlist {

// The order of the competition list: still to start (higher BOOL_START first), then results by
// key, then the starters who are out; ties by running start number.
inline const QString defaultOrder =
    QStringLiteral(" order by  BOOL_START desc,ERGVISUMME, AUSGRUND  ,STARTNUM2");

// The list statement as lines; competition number and section are integers written as text.
// It reads the starters without their ranks: Firebird 3 runs a procedure that is left-joined
// once for every row of the outer table, which makes "PRF LEFT JOIN rang(n, a)" grow with the
// square of the starters. The ranks come from rankStatement in the same snapshot and are
// joined by ID in memory; the rows and columns are those of the left join.
QStringList statementLines(int competition, int section, const QString &orderLine = defaultOrder);
QString rankStatement(int competition, int section);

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
