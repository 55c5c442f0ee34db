/*
 * Maps each number column of tables PRF and EINSTELLUNG, looked up trimmed and upper-cased, to its
 * type and its lowest and highest storable value, and words German messages for values outside
 * that range. check() resolves the field name, finds the range through rangeOf(), then refuses in
 * this order: a column without a range, a value that is not finite, a fraction in a whole column,
 * and a value that lies above or below the range after rounding to the column's decimals. The
 * table is built once, on the first lookup.
 */
#include "ColumnRange.h"

#include "NumberText.h"

#include <QHash>
#include <cmath>

namespace columnrange {

namespace {

Range smallint() {
    return {Range::Type::SmallInt, 0, 0, -32768.0, 32767.0};
}

Range integer() {
    return {Range::Type::Integer, 0, 0, -2147483648.0, 2147483647.0};
}

// A double cannot hold the ends of BIGINT exactly; the largest doubles inside it stand in.
Range bigint() {
    return {Range::Type::BigInt, 0, 0, -9223372036854774784.0, 9223372036854774784.0};
}

// The engine keeps NUMERIC(9, s) in 32 bits and would take more, but the schema promises nine
// digits, and every reader (lists, prints, the tournament software's fields) is sized for them.
Range numeric(int precision, int scale) {
    // Example: numeric(9, 2) gives (10^9 - 1) / 10^2 = 9999999.99, so the range runs from
    // -9999999.99 to 9999999.99; the lowest end is always the negated highest.
    const double highest = (std::pow(10.0, precision) - 1) / std::pow(10.0, scale);
    return {Range::Type::Numeric, precision, scale, -highest, highest};
}

const QHash<QString, Range> &columns() {
    // Initialised once, by the lambda on the first call; inserting a name a second time would
    // replace its earlier range.
    static const QHash<QString, Range> table = [] {
        QHash<QString, Range> t;
        // PRF
        t.insert(QStringLiteral("ID"), bigint());
        for (const char *name : {"PRNUM", "ABTEILUNG", "KOPFNR", "AUSGRUND", "STECHEN", "BOOL_START",
                                 "MANNSCHAFTNUMMER", "MANNSCHAFTSPLATZ"})
            t.insert(QLatin1String(name), smallint());
        t.insert(QStringLiteral("STARTNUM"), numeric(9, 1));
        t.insert(QStringLiteral("STARTNUM2"), integer());
        for (const char *name : {"ZEIT1UMLAUF", "ZEIT2UMLAUF", "ZEIT1STECHEN", "ZEIT2STECHEN", "ZEIT3STECHEN",
                                 "ZEIT4STECHEN", "FEHLER1UMLAUF", "FEHLER2UMLAUF", "FEHLER1STECHEN",
                                 "FEHLER2STECHEN", "FEHLER3STECHEN", "FEHLER4STECHEN"})
            t.insert(QLatin1String(name), numeric(9, 2));
        for (const char *name : {"DRE_E", "DRE_H", "DRE_C", "DRE_M", "DRE_B", "DRE_E_B", "DRE_H_B", "DRE_C_B",
                                 "DRE_M_B", "DRE_B_B", "DRE_SUMME", "DRE_SUM_B", "DRE_PROZENT"})
            t.insert(QLatin1String(name), numeric(9, 3));
        // EINSTELLUNG
        for (const char *name : {"PRUEFUNG", "ABT", "MANNSCHAFT"})
            t.insert(QLatin1String(name), smallint());
        return t;
    }();
    return table;
}

QString limitText(double limit, const Range &range) {
    // Whole ranges print as an integer such as 32767; NUMERIC ranges print with exactly scale
    // decimals, e.g. 9999999.99 for NUMERIC(9,2).
    return range.whole() ? QString::number(qint64(limit)) : numtext::fixed(limit, range.scale);
}

} // namespace

std::optional<Range> rangeOf(const QString &column) {
    // Trimming and upper-casing let " startnum " find STARTNUM.
    const auto it = columns().constFind(column.trimmed().toUpper());
    if (it == columns().constEnd())
        return std::nullopt;
    return *it;
}

QString check(const QString &column, double value, const QString &fieldName) {
    const QString field = fieldName.isEmpty() ? column.trimmed().toUpper() : fieldName;
    const auto range = rangeOf(column);
    if (!range)
        return QStringLiteral("Das Feld %1 nimmt keine Zahl auf.").arg(field);
    const QString shown = numtext::general(value);
    if (!std::isfinite(value))
        return QStringLiteral("Der Wert %1 ist für das Feld %2 keine gültige Zahl.").arg(shown, field);
    // For a SMALLINT column, 2.5 differs from trunc(2.5) = 2 and is refused before any range is
    // compared.
    if (range->whole() && value != std::trunc(value))
        return QStringLiteral("Der Wert %1 ist für das Feld %2 keine ganze Zahl.").arg(shown, field);
    // The engine rounds to the column's decimals before it stores; 9999999.994 still fits
    // NUMERIC(9,2), 9999999.995 does not.
    const double stored =
        range->whole() ? value : numtext::toDouble(numtext::fixed(value, range->scale), value);
    if (stored > range->highest)
        return QStringLiteral("Der Wert %1 ist zu groß für das Feld %2 (höchstens %3).")
            .arg(shown, field, limitText(range->highest, *range));
    if (stored < range->lowest)
        return QStringLiteral("Der Wert %1 ist zu klein für das Feld %2 (mindestens %3).")
            .arg(shown, field, limitText(range->lowest, *range));
    // An empty string means the value can be bound.
    return QString();
}

} // namespace columnrange
