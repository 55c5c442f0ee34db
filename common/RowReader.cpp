/*
 * Reads every row of an executed Firebird select through the client API rather than the Qt
 * driver's fetch. readRows takes the statement handle from the query and describes its output
 * columns into an XSQLDA. prepare then points each column's data and NULL indicator at the buffers
 * of a Column, narrowing UTF-8 texts to one byte per character. Each fetch fills those buffers,
 * and valueOf turns them into the value the driver would give. The Column vector must outlive the
 * fetch loop, since the XSQLDA points into its buffers.
 */
#include "RowReader.h"

#include "FirebirdStatus.h"
#include "Win1252.h"

#include <QSqlResult>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <ibase.h>

namespace {

// Character set ids as they appear in the low byte of a text column's sqlsubtype.
constexpr short charsetOctets = 1;
constexpr short charsetUtf8 = 4;
constexpr short charsetWin1252 = 53;

struct Column {
    short type = 0; // SQL_TEXT, SQL_LONG, ... without the NULL bit
    short scale = 0;
    // A scale of -2 gives 0.01, so a stored 1234 reads as 1234 * 0.01.
    double factor = 1; // 10^scale, as the driver applies it
    QVariant null;     // the driver's value for NULL
    // sqllen bytes plus a short, which is room for the length prefix of a VARYING value.
    std::vector<char> buffer;
    short indicator = 0;
};

// The descriptor comes from calloc, so it is released with free.
struct SqldaFree {
    void operator()(XSQLDA *p) const { std::free(p); }
};
using Sqlda = std::unique_ptr<XSQLDA, SqldaFree>;

Sqlda newSqlda(int columns) {
    auto *p = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(columns)));
    p->version = SQLDA_VERSION1;
    p->sqln = short(columns);
    return Sqlda(p);
}

// The typed null the driver makes: an invalid QVariant converted to the column's type.
QVariant nullOf(QMetaType::Type type) {
    QVariant v;
    v.convert(QMetaType(type));
    return v;
}

// Windows-1252 without the trailing blanks. Only 0x80..0x9F differ from Latin-1.
QString decode(const char *bytes, qsizetype length) {
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    // Latin-1 maps each byte to the code point of the same value, so text[i] matches bytes[i] and
    // only the differing range needs replacing.
    QString text = QString::fromLatin1(bytes, length);
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 && byte <= 0x9F)
            text[i] = QChar(win1252::toUnicode(byte));
    }
    return text;
}

// Sets up one output column; false for a type the driver would convert otherwise.
bool prepare(XSQLVAR &var, Column &c) {
    // The low bit of sqltype marks a nullable column; it is cleared here and set again below.
    c.type = short(var.sqltype & ~1);
    c.scale = var.sqlscale;
    c.factor = std::pow(10.0, c.scale);
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING: {
        // The text comes in the database's code page instead of the connection's UTF-8: one
        // byte per character.
        const short charset = short(var.sqlsubtype & 0xFF);
        if (charset == charsetUtf8) {
            // A UTF-8 column is described at four bytes per character. CHAR(10) arrives with
            // sqllen 40 and becomes 10 once the subtype asks for Windows-1252.
            var.sqllen = short(var.sqllen / 4);
            var.sqlsubtype = charsetWin1252;
        } else if (charset != charsetWin1252 && charset != charsetOctets) {
            return false;
        }
        c.null = nullOf(QMetaType::QString);
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
        c.null = nullOf(c.scale < 0 ? QMetaType::Double : QMetaType::Int);
        break;
    case SQL_INT64:
        c.null = nullOf(c.scale < 0 ? QMetaType::Double : QMetaType::LongLong);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        c.null = nullOf(QMetaType::Double);
        break;
    default:
        return false;
    }
    c.buffer.assign(size_t(var.sqllen) + sizeof(short), 0);
    // With the NULL bit set, the engine reports NULL through sqlind for every column.
    var.sqltype = short(c.type | 1);
    var.sqldata = c.buffer.data();
    var.sqlind = &c.indicator;
    return true;
}

QVariant valueOf(const Column &c) {
    // A non-zero indicator means NULL.
    if (c.indicator)
        return c.null;
    const char *b = c.buffer.data();
    // The same expressions as the driver's, so that a NUMERIC gives the very same double.
    switch (c.type) {
    case SQL_TEXT:
        return decode(b, qsizetype(c.buffer.size() - sizeof(short)));
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, b, sizeof length);
        return decode(b + sizeof(short), length);
    }
    case SQL_SHORT: {
        short v;
        std::memcpy(&v, b, sizeof v);
        // A NUMERIC(4,2) stored as 1234 gives 1234 * 0.01, the driver's double, which need not be
        // exactly 12.34.
        return c.scale < 0 ? QVariant(long(v) * c.factor) : QVariant(int(v));
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, b, sizeof v);
        return c.scale < 0 ? QVariant(v * c.factor) : QVariant(v);
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, b, sizeof v);
        return c.scale < 0 ? QVariant(v * c.factor) : QVariant(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, b, sizeof v);
        return QVariant(double(v));
    }
    case SQL_DOUBLE: {
        double v;
        std::memcpy(&v, b, sizeof v);
        return QVariant(v);
    }
    }
    return {};
}

} // namespace

namespace db {

ReadResult readRows(QSqlQuery &query, Rows *out, QString *error, int spareColumns) {
    out->names.clear();
    out->rows.clear();
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!query.isActive() || !query.isSelect() || !handle.isValid() ||
        handle.metaType().sizeOf() != int(sizeof(isc_stmt_handle)))
        return ReadResult::Unsupported;
    isc_stmt_handle statement = *static_cast<const isc_stmt_handle *>(handle.constData());

    ISC_STATUS_ARRAY status{};
    // One slot is enough to learn sqld, the real column count; a wider descriptor is described
    // only when there are more columns.
    Sqlda sqlda = newSqlda(1);
    if (isc_dsql_describe(status, &statement, SQL_DIALECT_V6, sqlda.get())) {
        if (error)
            *error = db::statusText(status).simplified();
        return ReadResult::Failed;
    }
    const int count = sqlda->sqld;
    if (count > 1) {
        sqlda = newSqlda(count);
        if (isc_dsql_describe(status, &statement, SQL_DIALECT_V6, sqlda.get())) {
            if (error)
                *error = db::statusText(status).simplified();
            return ReadResult::Failed;
        }
    }
    std::vector<Column> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        XSQLVAR &var = sqlda->sqlvar[i];
        // A single column of another type makes the whole read Unsupported, with names holding
        // only the columns before it.
        if (!prepare(var, columns[size_t(i)]))
            return ReadResult::Unsupported;
        out->names << QString::fromLatin1(var.aliasname, var.aliasname_length).simplified().toUpper();
    }

    // The statement was executed without an output format; the first fetch gives it, and the
    // engine converts every row into it.
    ISC_STATUS fetched;
    while ((fetched = isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, sqlda.get())) == 0) {
        QVector<QVariant> row;
        row.reserve(count + spareColumns);
        for (int i = 0; i < count; ++i)
            row.append(valueOf(columns[size_t(i)]));
        out->rows.append(std::move(row));
    }
    // 100 marks the end of the rows. Any other status is an error: the rows already read are
    // discarded, while the names stay.
    if (fetched != 100) {
        if (error)
            *error = db::statusText(status).simplified();
        out->rows.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

} // namespace db
