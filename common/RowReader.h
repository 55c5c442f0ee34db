#pragma once

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Reads the rows of an executed select straight from the engine, for the lists that read
// hundreds of rows of some forty columns at every change.
//
// Qt's Firebird driver fetches every text in UTF-8, so that the engine converts each
// Windows-1252 CHAR to four times its width and Qt decodes it back, padding and all; it turns
// every value, NULL or not, through QVariant conversions, and asks the catalogue once per
// NUMERIC column for a record. Here the rows come in the database's own code page, are decoded
// without their trailing blanks, and every value is built once.
//
// The values are those the driver gives, blanks cut: a text column gives a QString without
// trailing blanks, a NUMERIC a double computed exactly as the driver computes it, a SMALLINT or
// INTEGER an int, a BIGINT a qlonglong, NULL the typed null QVariant the driver gives.
//
// The engine converts a text to the connection's character set while it evaluates the select
// list, whatever format the rows are fetched in; a statement avoids that by casting the column
// to CHARACTER SET OCTETS. Such a column is taken as bytes of Windows-1252, the code page of
// the competition database.
namespace db {

struct Rows {
    QStringList names; // column aliases, upper case, in the order of the select
    QVector<QVector<QVariant>> rows;
};

enum class ReadResult {
    Read,
    Failed,      // the engine refused; *error holds its text
    Unsupported, // not a Firebird statement, or a column type this reader does not convert
};

// The query must be a select that was executed (forward only) and not yet fetched from. Each
// row gets room for spareColumns more values, for a caller that appends columns of its own.
ReadResult readRows(QSqlQuery &query, Rows *out, QString *error = nullptr, int spareColumns = 0);

} // namespace db
