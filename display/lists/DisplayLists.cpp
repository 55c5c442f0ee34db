/*
 * Turns one read of a competition's starters into the speaker display's two lists. splitLists()
 * finds each needed column by name and sends each row, by its list state and status, to the
 * ranking, to the start list or to neither; then it orders both lists. fillGridTexts() afterwards
 * turns the ordered rows into the grids' strings. A missing column reads as null in every row, so
 * its field stays empty or none rather than failing.
 */
#include "DisplayLists.h"

#include "common/NumberText.h"

#include <algorithm>
#include <climits>

namespace speaker {

namespace {

// Null, invalid and unconvertible values such as the text "abc" all become none, so a bad cell
// reads as an empty field rather than 0.
std::optional<int> optionalInt(const QVariant &value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> optionalDouble(const QVariant &value) {
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// NULL and 0 are both "no status"; they sort before every status code.
int statusGroup(const std::optional<int> &ausgrund) {
    // Trace: NULL and 0 both give group 0; status 3 gives 3.
    return ausgrund.value_or(0);
}

} // namespace

Lists splitLists(const prf::ListRows &rows, int pruefung, int abt) {
    Lists lists;
    lists.pruefung = pruefung;
    lists.abt = abt;
    // Gives -1 for a column not in the result; at() then yields an invalid QVariant.
    const auto column = [&rows](const char *name) { return int(rows.fields.indexOf(QLatin1String(name))); };
    const int id = column("ID"), rang = column("RANG"), kopfnr = column("KOPFNR"), pfnam = column("PFNAM"),
              name = column("NAME"), team = column("TEAM"), summe = column("SUMME"),
              ergvisumme = column("ERGVISUMME"), boolStart = column("BOOL_START"),
              ausgrund = column("AUSGRUND"), startnum = column("STARTNUM"), startnum2 = column("STARTNUM2");
    // Without ID or BOOL_START no row can be placed, so the lists come back empty but still carry
    // the competition numbers.
    if (id < 0 || boolStart < 0)
        return lists;
    const auto at = [](const QVector<QVariant> &row, int i) { return i < 0 ? QVariant() : row.value(i); };
    static const char *const faultColumns[RoundResults::count] = {"FEHLER1UMLAUF",  "FEHLER2UMLAUF",
                                                                  "FEHLER1STECHEN", "FEHLER2STECHEN",
                                                                  "FEHLER3STECHEN", "FEHLER4STECHEN"};
    static const char *const timeColumns[RoundResults::count] = {
        "ZEIT1UMLAUF", "ZEIT2UMLAUF", "ZEIT1STECHEN", "ZEIT2STECHEN", "ZEIT3STECHEN", "ZEIT4STECHEN"};
    std::array<int, RoundResults::count> faultAt{}, timeAt{};
    for (int i = 0; i < RoundResults::count; ++i) {
        faultAt[size_t(i)] = column(faultColumns[i]);
        timeAt[size_t(i)] = column(timeColumns[i]);
    }
    const int stechen = column("STECHEN");
    // Copies the faults and time of each of the six rounds, the jump-off number and the status
    // into one RoundResults, used for both lists.
    const auto results = [&](const QVector<QVariant> &row, const std::optional<int> &status) {
        RoundResults r;
        for (size_t i = 0; i < size_t(RoundResults::count); ++i) {
            r.fehler[i] = optionalDouble(at(row, faultAt[i]));
            r.zeit[i] = optionalDouble(at(row, timeAt[i]));
        }
        r.ausgrund = status;
        r.stechen = optionalInt(at(row, stechen));
        return r;
    };

    for (const QVector<QVariant> &row : rows.rows) {
        // A row without a list state is in neither list, as "BOOL_START < 1" and "> 0" leave it.
        const std::optional<int> state = optionalInt(at(row, boolStart));
        if (!state)
            continue;
        const std::optional<int> status = optionalInt(at(row, ausgrund));
        // A list state of 0 or below is a finished starter. Above 0 the starter is still to go and
        // is kept only without a status (NULL or 0), so a starter still to go with status 2
        // appears in neither list.
        if (*state < 1) {
            livepage::RankingRow r;
            r.id = at(row, id).toLongLong();
            r.rang = optionalInt(at(row, rang));
            r.kopfnr = optionalInt(at(row, kopfnr));
            r.pfnam = at(row, pfnam).toString();
            r.name = at(row, name).toString();
            r.team = at(row, team).toString().trimmed();
            r.summe = at(row, summe).toString();
            r.ergvisumme = at(row, ergvisumme).toString();
            r.boolStart = *state;
            r.ausgrund = status;
            r.pruefung = pruefung;
            r.abt = abt;
            r.ergebnisse = results(row, status);
            lists.ranking.append(r);
        } else if (statusGroup(status) == 0) {
            StartRow s;
            s.id = at(row, id).toLongLong();
            s.startnum = at(row, startnum);
            s.kopfnr = optionalInt(at(row, kopfnr));
            s.pfnam = at(row, pfnam).toString();
            s.name = at(row, name).toString();
            s.summe = at(row, summe).toString();
            s.boolStart = *state;
            s.startnum2 = optionalInt(at(row, startnum2));
            s.ergebnisse = results(row, status);
            lists.startList.append(s);
        }
    }
    // The rows come ordered by result key; a stable sort by status keeps that order within each
    // status.
    std::stable_sort(lists.ranking.begin(), lists.ranking.end(),
                     [](const livepage::RankingRow &a, const livepage::RankingRow &b) {
                         // Trace: statuses read as NULL, 2, 0, 1 end as NULL, 0, 1, 2, with the
                         // first two in read order.
                         return statusGroup(a.ausgrund) < statusGroup(b.ausgrund);
                     });
    // Start order: the higher list state first (a jump-off order), then the running number; a
    // missing number comes first, as the database sorts NULL.
    std::stable_sort(lists.startList.begin(), lists.startList.end(),
                     [](const StartRow &a, const StartRow &b) {
                         // Trace: list states 2 and 1 put the 2 first. Within equal states a
                         // missing STARTNUM2 sorts below 1, because it counts as INT_MIN.
                         if (a.boolStart != b.boolStart)
                             return a.boolStart > b.boolStart;
                         return a.startnum2.value_or(INT_MIN) < b.startnum2.value_or(INT_MIN);
                     });
    return lists;
}

// Rebuilds both text lists from scratch, so it must run after the rows are final; calling it twice
// gives the same texts.
void fillGridTexts(Lists *lists) {
    const auto number = [](const std::optional<int> &value) {
        // A missing rank or head number shows as an empty cell.
        return value ? QString::number(*value) : QString();
    };
    lists->startTexts.clear();
    lists->startTexts.reserve(lists->startList.size());
    for (const StartRow &row : std::as_const(lists->startList))
        lists->startTexts.append(
            {numtext::fieldText(row.startnum), number(row.kopfnr), row.pfnam, row.name, row.summe});
    lists->rankingTexts.clear();
    lists->rankingTexts.reserve(lists->ranking.size());
    for (const livepage::RankingRow &row : std::as_const(lists->ranking))
        lists->rankingTexts.append({number(row.rang), number(row.kopfnr), row.pfnam, row.name, row.summe});
}

} // namespace speaker
