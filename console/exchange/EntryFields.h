#pragma once

#include "common/NumberText.h"

#include <QRegularExpression>
#include <QString>
#include <optional>

// Whole numbers typed for SMALLINT columns of PRF (competition, section, head number, team).
// The database driver wraps a number beyond the column's range silently into another one, which
// would store or delete a different starter; such a number is refused here instead.
namespace entryfields {

inline std::optional<int> smallint(const QString &text, const QString &field, QString *message) {
    // A whole number too long for an int is still a whole number: it is too large (or too
    // small), not malformed.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
    const auto match = whole.match(text);
    std::optional<double> value;
    if (match.hasMatch())
        value = numtext::toDouble(text).value_or(match.captured(1) == QLatin1String("-") ? -1e300 : 1e300);
    if (!value) {
        *message = QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
        return std::nullopt;
    }
    if (*value > 32767) {
        *message = QStringLiteral("'%1' ist zu groß für das Feld %2 (höchstens 32767).").arg(text, field);
        return std::nullopt;
    }
    if (*value < -32768) {
        *message = QStringLiteral("'%1' ist zu klein für das Feld %2 (mindestens -32768).").arg(text, field);
        return std::nullopt;
    }
    return int(*value);
}

} // namespace entryfields
