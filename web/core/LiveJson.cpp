/*
 * Turns the live model into the JSON texts the server sends. Small helpers map model values to
 * JSON values and strings. liveObject, listsObject and statusObject build the three parts, and
 * Feed joins their cached compact text with a fresh head for each message. Feed rebuilds a part
 * only when that part's revision in the model differs from the one it was built at. vmixJson
 * flattens the same live values into an array of one object of strings, and scriptSafe escapes
 * finished JSON for placing inside an HTML script element.
 */
#include "LiveJson.h"

#include "common/NumberText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace live {

namespace {

// Reads one label of the live values by its key and trims it, so surrounding white space never
// reaches the JSON.
QString label(const Model &model, const char *name) {
    return model.liveValues().label(QString::fromLatin1(name)).trimmed();
}

// An absent value becomes an empty string rather than null, so these fields are always strings: 7
// gives "7", nothing gives "".
QString optionalText(const std::optional<int> &value) {
    return value ? QString::number(*value) : QString();
}

// An absent wall time becomes JSON null; a present one is printed by standText as "HH:mm:ss".
QJsonValue timeOrNull(const std::optional<QDateTime> &wall) {
    return wall ? QJsonValue(standText(*wall)) : QJsonValue(QJsonValue::Null);
}

// A value outside the three cases falls through the switch to an empty string.
QString layoutLetter(speaker::Layout layout) {
    switch (layout) {
    case speaker::Layout::Springen:
        return QStringLiteral("S");
    case speaker::Layout::Dressur:
        return QStringLiteral("D");
    case speaker::Layout::Kuer:
        return QStringLiteral("K");
    }
    return QString();
}

// Face is sent as "hidden"; a value outside the enum falls through to "".
QString timeColour(speaker::TimeColour colour) {
    switch (colour) {
    case speaker::TimeColour::Text:
        return QStringLiteral("normal");
    case speaker::TimeColour::Red:
        return QStringLiteral("red");
    case speaker::TimeColour::Face:
        return QStringLiteral("hidden");
    }
    return QString();
}

// The dressage judges' marks as the speaker's display shows them in its two dressage layouts.
QJsonValue marks(const Model &model) {
    const speaker::State &s = model.liveValues();
    struct Judge {
        const char *letter, *dressur, *heading, *kuerA, *kuerB;
    };
    // Each row holds a judge letter and the label keys of that judge's mark in the dressage
    // layout, of its heading, and of its two freestyle marks; the order of the table is the order
    // of the rows in the output.
    static const Judge judges[] = {
        {"E", "labE", "labe1", "labEa", "labEb"}, {"H", "labH", "labh2", "labHa", "labHb"},
        {"C", "labC", "labc2", "labCa", "labCb"}, {"M", "labM", "labm2", "labMa", "labMb"},
        {"B", "labB", "labb2", "labBa", "labBb"},
    };
    QJsonObject out;
    QJsonArray rows;
    // Only the two dressage layouts carry marks; any other layout returns null instead of an
    // object.
    if (s.layout == speaker::Layout::Dressur) {
        out[QStringLiteral("kind")] = QStringLiteral("dressage");
        // In dressage each judge that is not skipped gives one row with its single mark under "a":
        // if heading labh2 is hidden, the rows are E, C, M, B.
        for (const Judge &j : judges) {
            // A judge whose mark was emptied does not take part.
            if (s.hiddenHeadings.contains(QString::fromLatin1(j.heading)))
                continue;
            rows.append(QJsonObject{{QStringLiteral("judge"), QString::fromLatin1(j.letter)},
                                    {QStringLiteral("a"), label(model, j.dressur)}});
        }
        out[QStringLiteral("sum")] = label(model, "labSumme");
        out[QStringLiteral("percent")] = label(model, "labProzent");
    } else if (s.layout == speaker::Layout::Kuer) {
        out[QStringLiteral("kind")] = QStringLiteral("freestyle");
        // The freestyle layout shows the marks of H, C and M.
        for (const Judge &j : judges) {
            if (QLatin1String(j.letter) == QLatin1String("E") ||
                QLatin1String(j.letter) == QLatin1String("B"))
                continue;
            // Each kept judge gets two marks, "a" and "b", from its two freestyle labels, and the
            // sums of both columns follow as "sum" and "sumB".
            rows.append(QJsonObject{{QStringLiteral("judge"), QString::fromLatin1(j.letter)},
                                    {QStringLiteral("a"), label(model, j.kuerA)},
                                    {QStringLiteral("b"), label(model, j.kuerB)}});
        }
        out[QStringLiteral("sum")] = label(model, "labSummeA");
        out[QStringLiteral("sumB")] = label(model, "labSummeB");
        out[QStringLiteral("percent")] = label(model, "labProzentKuer");
    } else {
        return QJsonValue(QJsonValue::Null);
    }
    // The rows are attached after both branches, so they share this line; the null branch has
    // already returned.
    out[QStringLiteral("judges")] = rows;
    return out;
}

// The same row shape serves the start list and the next starters, so both carry the same keys; the
// head number is a string or "".
QJsonObject startRow(const speaker::StartRow &row) {
    return {
        {QStringLiteral("startNumber"), numtext::fieldText(row.startnum)},
        {QStringLiteral("headNumber"), optionalText(row.kopfnr)},
        {QStringLiteral("horse"), row.pfnam.trimmed()},
        {QStringLiteral("rider"), row.name.trimmed()},
        {QStringLiteral("result"), row.summe.trimmed()},
    };
}

// "status" is null both when ausgrund is absent and when it is 0; otherwise it carries the number
// itself.
QJsonObject rankingRow(const livepage::RankingRow &row) {
    return {
        {QStringLiteral("rank"), optionalText(row.rang)},
        {QStringLiteral("headNumber"), optionalText(row.kopfnr)},
        {QStringLiteral("horse"), row.pfnam.trimmed()},
        {QStringLiteral("rider"), row.name.trimmed()},
        {QStringLiteral("nation"), row.team.trimmed()},
        {QStringLiteral("result"), row.summe.trimmed()},
        {QStringLiteral("status"),
         row.ausgrund && *row.ausgrund != 0 ? QJsonValue(*row.ausgrund) : QJsonValue(QJsonValue::Null)},
    };
}

QString databaseStateName(DatabaseState state) {
    switch (state) {
    case DatabaseState::Connecting:
        return QStringLiteral("connecting");
    case DatabaseState::Online:
        return QStringLiteral("online");
    case DatabaseState::Lost:
        return QStringLiteral("lost");
    case DatabaseState::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

// The members of an object without its braces, to be joined with others into one object.
QByteArray members(const QJsonObject &object) {
    // Compact toJson of an object starts with '{' and ends with '}', so dropping the first and
    // last byte leaves the members; an empty object gives an empty result.
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2);
}

} // namespace

// Only the time of day in the wall time's own zone; the date is left out.
QString standText(const QDateTime &wall) {
    return wall.toString(QStringLiteral("HH:mm:ss"));
}

// The display values come from labels as text, so faults and time stay strings as shown. Only
// onCourse, silent and toGo are JSON booleans or numbers, and next holds at most Model::nextCount
// starters.
QJsonObject liveObject(const Model &model) {
    const speaker::State &s = model.liveValues();
    QJsonArray next;
    for (const speaker::StartRow &row : model.nextStarters())
        next.append(startRow(row));
    return {
        {QStringLiteral("headNumber"), label(model, "labKopf_nr")},
        {QStringLiteral("horse"), label(model, "labPfName")},
        {QStringLiteral("rider"), label(model, "labReiter")},
        {QStringLiteral("club"), label(model, "labVerein")},
        {QStringLiteral("nation"), label(model, "labNation")},
        {QStringLiteral("faults"), label(model, "labFehler")},
        {QStringLiteral("time"), label(model, "labZeit")},
        {QStringLiteral("timeColour"), timeColour(s.zeitFarbe)},
        {QStringLiteral("timeFaults"), label(model, "labZeitfehler")},
        {QStringLiteral("penaltySeconds"), label(model, "labStrafsec")},
        {QStringLiteral("rank"), label(model, "labRang")},
        {QStringLiteral("layout"), layoutLetter(s.layout)},
        {QStringLiteral("marks"), marks(model)},
        {QStringLiteral("phase"), phaseName(model.phase())},
        {QStringLiteral("onCourse"), model.onCourse()},
        {QStringLiteral("silent"), model.liveSilent()},
        {QStringLiteral("lastMessageAt"), timeOrNull(model.lastMessageAt())},
        {QStringLiteral("toGo"), model.toGo()},
        {QStringLiteral("next"), next},
    };
}

QJsonObject listsObject(const Model &model) {
    QJsonObject out;
    // Without lists the four keys are still written, as null or empty arrays, so the object has
    // the same shape before the first read as after it.
    if (!model.hasLists()) {
        out[QStringLiteral("competition")] = QJsonValue(QJsonValue::Null);
        out[QStringLiteral("startList")] = QJsonArray();
        out[QStringLiteral("ranking")] = QJsonArray();
        out[QStringLiteral("listsAt")] = QJsonValue(QJsonValue::Null);
        return out;
    }
    const speaker::Lists &lists = model.lists();
    QJsonArray start, ranking;
    for (const speaker::StartRow &row : lists.startList)
        start.append(startRow(row));
    for (const livepage::RankingRow &row : lists.ranking)
        ranking.append(rankingRow(row));
    out[QStringLiteral("competition")] =
        QJsonObject{{QStringLiteral("number"), lists.pruefung}, {QStringLiteral("section"), lists.abt}};
    out[QStringLiteral("startList")] = start;
    out[QStringLiteral("ranking")] = ranking;
    // An invalid readAt becomes null rather than an empty time text.
    out[QStringLiteral("listsAt")] =
        lists.readAt.isValid() ? QJsonValue(standText(lists.readAt)) : QJsonValue(QJsonValue::Null);
    return out;
}

// "since" is null while the database status holds no valid time, as in the initial Connecting
// state. listsStale is true only when lists exist and the database is not online.
QJsonObject statusObject(const Model &model) {
    const DatabaseStatus &db = model.database();
    return {
        {QStringLiteral("database"),
         QJsonObject{{QStringLiteral("state"), databaseStateName(db.state)},
                     {QStringLiteral("since"),
                      db.since.isValid() ? QJsonValue(standText(db.since)) : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("message"), db.message}}},
        {QStringLiteral("listsStale"), model.listsStale()},
    };
}

// Builds the whole live object first and copies the chosen members as text; phase is already a
// string there. Booleans become "1" or "0" and the count becomes decimal text.
QByteArray vmixJson(const Model &model, const Moment &now) {
    const QJsonObject liveValues = liveObject(model);
    QJsonObject row;
    for (const char *key : {"headNumber", "horse", "rider", "club", "nation", "faults", "time", "timeFaults",
                            "penaltySeconds", "rank", "phase"})
        row[QLatin1String(key)] = liveValues.value(QLatin1String(key)).toString();
    // Flat texts only: vMix shows each member as a column of its data source.
    row[QStringLiteral("onCourse")] = model.onCourse() ? QStringLiteral("1") : QStringLiteral("0");
    row[QStringLiteral("timeRed")] =
        model.liveValues().zeitFarbe == speaker::TimeColour::Red ? QStringLiteral("1") : QStringLiteral("0");
    row[QStringLiteral("toGo")] = QString::number(model.toGo());
    const QList<speaker::StartRow> next = model.nextStarters();
    // The next1 to nextN members are always written: QList::value gives a default StartRow past
    // the end. With one starter left, next2 and next3 are all "".
    for (int i = 0; i < Model::nextCount; ++i) {
        const speaker::StartRow row1 = next.value(i);
        const QString n = QString::number(i + 1);
        row[QStringLiteral("next") + n + QStringLiteral("HeadNumber")] = optionalText(row1.kopfnr);
        row[QStringLiteral("next") + n + QStringLiteral("Horse")] = row1.pfnam.trimmed();
        row[QStringLiteral("next") + n + QStringLiteral("Rider")] = row1.name.trimmed();
    }
    // Without lists, competition and section are written as "" rather than the numbers of the
    // empty Lists that lists() returns.
    const speaker::Lists &lists = model.lists();
    row[QStringLiteral("competition")] = model.hasLists() ? QString::number(lists.pruefung) : QString();
    row[QStringLiteral("section")] = model.hasLists() ? QString::number(lists.abt) : QString();
    // "stand" is the clock of the moment passed in, not of the last change; "revision" is the
    // model's overall revision.
    row[QStringLiteral("stand")] = standText(now.wall);
    row[QStringLiteral("revision")] = QString::number(model.revision());
    return QJsonDocument(QJsonArray{row}).toJson(QJsonDocument::Compact);
}

// Converting to a fixed offset equal to the time's own offset makes the ISO text state that
// offset, with milliseconds. The result has no braces, so it can begin every message.
QByteArray Feed::head(const char *type, const Moment &now) const {
    QJsonObject h{{QStringLiteral("type"), QLatin1String(type)},
                  {QStringLiteral("revision"), m_model.revision()},
                  {QStringLiteral("generated"),
                   now.wall.toOffsetFromUtc(now.wall.offsetFromUtc()).toString(Qt::ISODateWithMs)},
                  {QStringLiteral("stand"), standText(now.wall)}};
    return members(h);
}

const QByteArray &Feed::liveFragment() {
    // The next starters come from the lists: a list change rebuilds the live part as well.
    if (m_liveAt != m_model.liveRevision() || m_liveListsAt != m_model.listsRevision() || m_live.isEmpty()) {
        // The key is prefixed here, so the cached text is a complete member. The start value -1
        // differs from any revision the model reports, which start at 0, so the first call always
        // builds. toGo also comes from the lists.
        m_live = "\"live\":" + QJsonDocument(liveObject(m_model)).toJson(QJsonDocument::Compact);
        m_liveAt = m_model.liveRevision();
        m_liveListsAt = m_model.listsRevision();
    }
    return m_live;
}

// Lists are spliced in as top-level members (competition, startList, ranking, listsAt), not under
// a key as live and status are.
const QByteArray &Feed::listsFragment() {
    if (m_listsAt != m_model.listsRevision() || m_lists.isEmpty()) {
        m_lists = members(listsObject(m_model));
        m_listsAt = m_model.listsRevision();
    }
    return m_lists;
}

const QByteArray &Feed::statusFragment() {
    // Keying on the status revision covers listsStale too: every change of the database state,
    // including the one in takeLists, bumps StatusPart.
    if (m_statusAt != m_model.statusRevision() || m_status.isEmpty()) {
        m_status = "\"status\":" + QJsonDocument(statusObject(m_model)).toJson(QJsonDocument::Compact);
        m_statusAt = m_model.statusRevision();
    }
    return m_status;
}

QByteArray Feed::state(const Moment &now) {
    // Members follow in the order head, live, status, then the lists' members; each fragment call
    // may rebuild its cache, which is why these methods are not const.
    return '{' + head("state", now) + ',' + liveFragment() + ',' + statusFragment() + ',' + listsFragment() +
           '}';
}

QByteArray Feed::live(const Moment &now) {
    // The lists are left out, but status is kept, so stale marks travel with every live message.
    return '{' + head("live", now) + ',' + liveFragment() + ',' + statusFragment() + '}';
}

QByteArray Feed::heartbeat(const Moment &now) {
    return '{' + head("hb", now) + '}';
}

QByteArray scriptSafe(const QByteArray &json) {
    QByteArray out;
    out.reserve(json.size() + 64);
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        // U+2028 and U+2029 in UTF-8.
        else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                 (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes already written as one escape; the bound check
            // before it keeps json[i + 2] inside the array, so a cut-off sequence at the end is
            // copied unchanged.
            i += 2;
        } else
            out += c;
    }
    return out;
}

} // namespace live
