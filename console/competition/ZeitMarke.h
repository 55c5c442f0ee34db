#pragma once

#include "common/ResultHistory.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// A stored time that is not the time the timing measured (a typed correction) is marked in the
// competition list. The measured time of a row is what the provisional store of its last finish
// wrote: the net time computed from the start and finish stamps, before anybody could type.
namespace zeitmarke {

// More than this between the stored and the measured time is a correction.
constexpr double toleranz = 0.01;

// The time the timing measured for each row, from the competition's history (oldest first):
// the time column of the newest provisional store of a finish (source "Zeitmessung", the list
// state as it was). A confirmation or a change by hand never counts as measured.
QHash<qint64, double> gemesseneZeiten(const QList<verlauf::Version> &verlauf, const QString &zeitSpalte);

// True when both times are there and differ by more than the tolerance.
bool abweichend(std::optional<double> gespeichert, std::optional<double> gemessen);

// The tooltip of a marked time.
QString hinweis(double gespeichert, double gemessen);

} // namespace zeitmarke
