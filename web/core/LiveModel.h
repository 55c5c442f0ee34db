#pragma once

#include "display/core/SpeakerState.h"
#include "display/lists/DisplayLists.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the live results server publishes, as one plain object: the live values of the display
// broadcast, the lists of the last database read, the state of the database connection, and the
// revision that tells every reader whether anything changed. The server, the export folder and
// the tests read it; only the service feeds it.
namespace live {

// Where the rider stands, read from the text of the time field: the console shows the countdown
// in whole seconds, the running time in tenths and the net time in hundredths.
enum class Phase {
    Ready,     // no time yet, or the timing window reset ("0.00")
    Countdown, // "45", "44", ...: the rider is in the ring, the countdown runs
    Running,   // "12.3": the time runs (or stands in a jury stop)
    Finished,  // "63.25", "ele.", "ret.": the round is over
};
Phase phaseOf(const QString &timeText);
// Countdown and running time: the rider is on course and news come every second or faster.
bool onCourse(Phase phase);
// "ready", "countdown", "running", "finished" as the JSON carries it.
QString phaseName(Phase phase);

// One moment as the model sees it: a monotonic reading for the ages it measures, and the wall
// time that the pages print.
struct Moment {
    qint64 monoMs = 0;
    QDateTime wall;
};

enum class DatabaseState {
    Connecting, // not yet connected: the first attempt runs
    Online,
    Lost,   // was connected and broke: the lists stay, marked stale; it reconnects by itself
    Failed, // never connected: tried again every few seconds
};

struct DatabaseStatus {
    DatabaseState state = DatabaseState::Connecting;
    QDateTime since;
    QString message; // German, for the page and stderr
};

// Which parts of the published state a change touched.
enum Part : unsigned {
    NoPart = 0,
    LivePart = 1,   // the live values, the phase, the next starters
    ListsPart = 2,  // start list, ranking, competition
    StatusPart = 4, // database state, stale marks
};
using Parts = unsigned;

class Model {
public:
    // Without a datagram for this long while the rider is on course the live values are silent:
    // the running time would have come ten times a second.
    static constexpr qint64 onCourseSilenceMs = 3000;
    // How many starters the "next" list names.
    static constexpr int nextCount = 3;

    // The receiver's values after a change.
    Parts takeLive(const speaker::State &state, const Moment &now);
    // Any display message arrived, changed or not: the broadcast is alive.
    Parts noteMessage(const Moment &now);
    Parts takeLists(const speaker::Lists &lists, const Moment &now);
    Parts databaseOnline(const Moment &now);
    // The connection broke: the lists stay as they are, marked stale.
    Parts databaseLost(const QString &message, const Moment &now);
    // It could not be opened at all (yet).
    Parts databaseFailed(const QString &message, const Moment &now);
    // Looks at the ages: the live values fall silent while nothing comes.
    Parts tick(const Moment &now);

    // Goes up with every change and never comes back down, not even across a restart of the
    // server: it is at least the wall time of the change in milliseconds.
    qint64 revision() const { return m_revision; }
    // The revision of the last change of each part (for caches of what is built from them).
    qint64 liveRevision() const { return m_liveRevision; }
    qint64 listsRevision() const { return m_listsRevision; }
    qint64 statusRevision() const { return m_statusRevision; }

    const speaker::State &liveValues() const { return m_live; }
    Phase phase() const { return m_phase; }
    bool onCourse() const { return live::onCourse(m_phase); }
    // On course, and no display message for onCourseSilenceMs.
    bool liveSilent() const { return m_silent; }
    std::optional<QDateTime> lastMessageAt() const { return m_lastMessageWall; }

    bool hasLists() const { return m_lists.has_value(); }
    const speaker::Lists &lists() const;
    // The lists shown are not those of the database now: it is not online.
    bool listsStale() const { return hasLists() && m_database.state != DatabaseState::Online; }
    const DatabaseStatus &database() const { return m_database; }

    // Starters still to go: the start list's length, the rider on course included, as the
    // speaker's display counts them.
    int toGo() const;
    // The first starters of the start list after the rider shown (matched by head number).
    QList<speaker::StartRow> nextStarters() const;

private:
    void bump(Parts parts, const Moment &now);
    Parts setDatabase(DatabaseState state, const QString &message, const Moment &now);

    qint64 m_revision = 0;
    qint64 m_liveRevision = 0;
    qint64 m_listsRevision = 0;
    qint64 m_statusRevision = 0;
    speaker::State m_live = speaker::State::initial();
    Phase m_phase = Phase::Ready;
    bool m_silent = false;
    std::optional<qint64> m_lastMessageMono;
    std::optional<QDateTime> m_lastMessageWall;
    std::optional<speaker::Lists> m_lists;
    DatabaseStatus m_database;
};

} // namespace live
