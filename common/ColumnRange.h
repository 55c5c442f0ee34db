#pragma once

#include <QString>
#include <optional>

// The range of every number column of the competition database (tables PRF and EINSTELLUNG)
// as db/schema.sql declares it. The Firebird driver stores a number that does not fit its
// column wrapped into another one without an error (a head number 99999 arrives as -31073), so
// every number that a person, a file or the network brings is checked here before it is bound.
namespace columnrange {

struct Range {
    enum class Type { SmallInt, Integer, BigInt, Numeric };
    Type type = Type::SmallInt;
    // NUMERIC(precision, scale); 0 decimals for the whole-number types.
    int precision = 0;
    int scale = 0;
    double lowest = 0;
    double highest = 0;
    bool whole() const { return type != Type::Numeric; }
};

// The range of a number column (name in any case); nothing for a text column or a name that is
// no column.
std::optional<Range> rangeOf(const QString &column);

// Empty when the value can be stored in the column as it is (a NUMERIC column rounds to its
// decimals first, as the engine does); otherwise a German message naming the field: the
// column's name, or fieldName when the person knows the value under another name (the entry
// field or the field of the tournament software's file).
QString check(const QString &column, double value, const QString &fieldName = QString());

// A cheap first look for checks of many values (an import): true when the value fits the range
// beyond doubt, whole where the column is whole and more than a last decimal away from the ends,
// so that no rounding can take it out. check() decides every other value and words the message.
inline bool clearlyFits(const Range &range, double value) {
    if (range.whole())
        return value >= range.lowest && value <= range.highest && value == double(qint64(value));
    double step = 1; // one last decimal
    for (int i = 0; i < range.scale; ++i)
        step /= 10;
    return value > range.lowest + step && value < range.highest - step;
}

} // namespace columnrange
