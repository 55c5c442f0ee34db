#pragma once

#include "common/NumberText.h"

#include <QString>
#include <optional>

// Whole numbers typed for SMALLINT columns of PRF (competition, section, head number, team).
// The database driver wraps a number beyond the column's range silently into another one, which
// would store or delete a different starter; such a number is refused here instead.
namespace entryfields {

inline std::optional<int> smallint(const QString &text, const QString &field, QString *message) {
    const auto value = numtext::toInt(text);
    if (!value) {
        *message = QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
        return std::nullopt;
    }
    if (*value < -32768 || *value > 32767) {
        *message = QStringLiteral("'%1' ist zu groß für das Feld %2 (höchstens 32767).").arg(text, field);
        return std::nullopt;
    }
    return value;
}

} // namespace entryfields
