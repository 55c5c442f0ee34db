#pragma once

#include <QString>

// The database engine speaks English; the speaker is told in German what went wrong and what
// to do about it. The engine's own words follow on a second line, for whoever has to look
// into it.
namespace speaker {

// databaseName: the path as the speaker entered it; engineText: what the engine or the driver
// said (it may carry the programs' own German lead-in).
QString databaseFailure(const QString &databaseName, const QString &engineText);

// The first line only: what a status bar shows.
QString firstLine(const QString &text);

} // namespace speaker
