/*
 * Keeps the published state and its revisions. Each take, note and database call updates the
 * fields and, when something changed, calls bump with the parts it touched. bump moves the overall
 * revision and the per-part revisions that Feed compares against. phaseOf derives the phase from
 * the time text whenever new live values arrive. tick is driven from outside with the current
 * moment and flips the silent flag when an on-course rider's messages stop.
 */
#include "LiveModel.h"

#include <QRegularExpression>
#include <algorithm>

namespace live {

// "45" gives Countdown, "12.3" Running, "63.25" Finished and "0.00" Ready; anything else, such as
// "" or "1:02.3", is Ready.
Phase phaseOf(const QString &timeText) {
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    static const QRegularExpression tenths(QStringLiteral("^\\d+\\.\\d$"));
    static const QRegularExpression hundredths(QStringLiteral("^\\d+\\.\\d\\d$"));
    const QString t = timeText.trimmed();
    if (whole.match(t).hasMatch())
        return Phase::Countdown;
    if (tenths.match(t).hasMatch())
        return Phase::Running;
    if (hundredths.match(t).hasMatch())
        return t == QStringLiteral("0.00") ? Phase::Ready : Phase::Finished;
    // The status words that the time field shows after F8 and F9.
    if (t == QStringLiteral("ele.") || t == QStringLiteral("ret."))
        return Phase::Finished;
    return Phase::Ready;
}

bool onCourse(Phase phase) {
    return phase == Phase::Countdown || phase == Phase::Running;
}

QString phaseName(Phase phase) {
    switch (phase) {
    case Phase::Ready:
        return QStringLiteral("ready");
    case Phase::Countdown:
        return QStringLiteral("countdown");
    case Phase::Running:
        return QStringLiteral("running");
    case Phase::Finished:
        return QStringLiteral("finished");
    }
    return QString();
}

void Model::bump(Parts parts, const Moment &now) {
    if (parts == NoPart)
        return;
    // With revision 5000 and wall 4000 ms the result is 5001; with wall 9000 it is 9000. Each
    // touched part's revision then equals the new overall one.
    m_revision = std::max(m_revision + 1, now.wall.toMSecsSinceEpoch());
    if (parts & LivePart)
        m_liveRevision = m_revision;
    if (parts & ListsPart)
        m_listsRevision = m_revision;
    if (parts & StatusPart)
        m_statusRevision = m_revision;
}

Parts Model::takeLive(const speaker::State &state, const Moment &now) {
    // An unchanged state returns NoPart and leaves the silent flag as it is; only a real change
    // recomputes the phase.
    if (state == m_live)
        return NoPart;
    m_live = state;
    m_phase = phaseOf(m_live.label(QStringLiteral("labZeit")));
    m_silent = false;
    bump(LivePart, now);
    return LivePart;
}

Parts Model::noteMessage(const Moment &now) {
    // The time is recorded even when nothing is published, so tick measures silence from the last
    // message of any kind; takeLive does not record it.
    m_lastMessageMono = now.monoMs;
    m_lastMessageWall = now.wall;
    if (!m_silent)
        return NoPart;
    m_silent = false;
    bump(LivePart, now);
    return LivePart;
}

Parts Model::takeLists(const speaker::Lists &lists, const Moment &now) {
    // Lists count as changed on every read, even identical ones.
    m_lists = lists;
    Parts parts = ListsPart;
    // A read is the proof that the database answers, whatever was said about it before.
    if (m_database.state != DatabaseState::Online) {
        m_database = {DatabaseState::Online, now.wall, QString()};
        parts |= StatusPart;
    }
    bump(parts, now);
    return parts;
}

Parts Model::setDatabase(DatabaseState state, const QString &message, const Moment &now) {
    if (m_database.state == state && m_database.message == message)
        return NoPart;
    // "Since when" is the first moment of the state; a new text of the same failure keeps it.
    const QDateTime since = m_database.state == state ? m_database.since : now.wall;
    m_database = {state, since, message};
    bump(StatusPart, now);
    return StatusPart;
}

Parts Model::databaseOnline(const Moment &now) {
    return setDatabase(DatabaseState::Online, QString(), now);
}

Parts Model::databaseLost(const QString &message, const Moment &now) {
    // A database that never answered is not "lost" when an attempt fails again.
    const DatabaseState state =
        m_database.state == DatabaseState::Online || m_database.state == DatabaseState::Lost
            ? DatabaseState::Lost
            : DatabaseState::Failed;
    // From Online or Lost the state becomes Lost; from Connecting or Failed it becomes Failed.
    return setDatabase(state, message, now);
}

Parts Model::databaseFailed(const QString &message, const Moment &now) {
    // A Lost state stays Lost; every other state, Online included, becomes Failed.
    return setDatabase(m_database.state == DatabaseState::Lost ? DatabaseState::Lost : DatabaseState::Failed,
                       message, now);
}

Parts Model::tick(const Moment &now) {
    // Silent needs all three: on course, a message seen at all, and an age of at least
    // onCourseSilenceMs. A last message at 10000 ms and now at 13000 ms gives silent; only a
    // change of the flag bumps.
    const bool silent =
        onCourse() && m_lastMessageMono && now.monoMs - *m_lastMessageMono >= onCourseSilenceMs;
    if (silent == m_silent)
        return NoPart;
    m_silent = silent;
    bump(LivePart, now);
    return LivePart;
}

const speaker::Lists &Model::lists() const {
    // Without lists a static empty Lists is returned, so callers read zero rows instead of needing
    // a check.
    static const speaker::Lists none;
    return m_lists ? *m_lists : none;
}

int Model::toGo() const {
    return int(lists().startList.size());
}

QList<speaker::StartRow> Model::nextStarters() const {
    // Every row whose head number equals the one shown is skipped, and the rest are taken in list
    // order up to nextCount. Shown "12" with heads 12, 15, 7, 3, 9 gives 15, 7, 3; with no head
    // number shown, none is skipped.
    const QString shown = m_live.label(QStringLiteral("labKopf_nr")).trimmed();
    QList<speaker::StartRow> next;
    for (const speaker::StartRow &row : lists().startList) {
        if (next.size() == nextCount)
            break;
        if (!shown.isEmpty() && row.kopfnr && QString::number(*row.kopfnr) == shown)
            continue;
        next.append(row);
    }
    return next;
}

} // namespace live
