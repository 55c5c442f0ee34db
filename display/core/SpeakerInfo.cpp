/*
 * Builds the speaker's summary for one competition section from the ranking, the starters still to
 * go and the live display state. info() first finds the rider on course with onCourse, then the
 * round being decided with currentRound. From that round it counts statuses and clear rounds,
 * picks the leaders and the mark to beat, and places the rider on course against them; texts()
 * turns the resulting Info into German display lines. Pace records a finish time whenever new ids
 * appear in successive rankings, and estimatedEnd projects the end from the median gap between
 * those times.
 */
#include "SpeakerInfo.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>

namespace speaker {

namespace {

// A rider who rode the round without a status there, with faults and time to compare.
bool inRound(const RoundResults &r, int round) {
    // A negative round (none ridden, or one still without result) never matches, so passing -1
    // counts nobody.
    return round >= 0 && r.ridden(round) && r.status(round) == 0;
}

double faultsIn(const RoundResults &r, int round) {
    return r.fehler[size_t(round)].value_or(0);
}

double timeIn(const RoundResults &r, int round) {
    return r.zeit[size_t(round)].value_or(0);
}

// Fewer faults, then the faster time; exactly equal is no better.
bool better(double faultsA, double timeA, double faultsB, double timeB) {
    if (faultsA != faultsB)
        return faultsA < faultsB;
    return timeA < timeB;
}

// Writes fixed decimals and swaps the point for a comma, so a text "12.50" becomes "12,50".
QString decimal(double value, int decimals) {
    QString text = numtext::fixed(value, decimals);
    text.replace(u'.', u',');
    return text;
}

// Joins the parts that are present: kopfnr 12, pfnam "X" and name "Y" give "12 X – Y"; with no
// number and no pfnam only the name remains, without the dash.
QString riderName(const livepage::RankingRow &row) {
    QStringList parts;
    if (row.kopfnr)
        parts << QString::number(*row.kopfnr);
    if (!row.pfnam.trimmed().isEmpty())
        parts << row.pfnam.trimmed();
    QString text = parts.join(u' ');
    if (!row.name.trimmed().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" – ")) + row.name.trimmed();
    return text;
}

} // namespace

// The round is the furthest one any ranked starter has ridden; at -1 nochOhneErgebnis stays false.
// It is marked nochOhneErgebnis when any starter still to go already has results reaching that
// round. The rider on course, matched by head number, is skipped. toGoKopfnr runs in step with
// toGo, and a missing entry reads as no number.
Round currentRound(const QList<livepage::RankingRow> &ranking, const QList<RoundResults> &toGo,
                   const QList<std::optional<int>> &toGoKopfnr, const QString &kopfnrAufKurs) {
    Round round;
    for (const livepage::RankingRow &row : ranking)
        round.index = std::max(round.index, row.ergebnisse.lastRidden());
    if (round.index < 0)
        return round;
    for (qsizetype i = 0; i < toGo.size(); ++i) {
        const std::optional<int> kopfnr = toGoKopfnr.value(i);
        if (kopfnr && !kopfnrAufKurs.isEmpty() && QString::number(*kopfnr) == kopfnrAufKurs.trimmed())
            continue;
        if (toGo[i].lastRidden() >= round.index) {
            round.nochOhneErgebnis = true;
            break;
        }
    }
    return round;
}

std::optional<OnCourse> onCourse(const State &live, const QList<livepage::RankingRow> &ranking) {
    // Only a running or finish time means a rider is on course. A head number that does not parse
    // never matches a ranked row, so such a rider is still reported.
    if (live.zeitArt != TimeKind::Laufend && live.zeitArt != TimeKind::Ziel)
        return std::nullopt;
    OnCourse rider;
    rider.kopfnr = live.label(QStringLiteral("labKopf_nr")).trimmed();
    const std::optional<int> kopfnr = numtext::toInt(rider.kopfnr);
    // Once the result is confirmed the rider stands in the ranking with a rank of his own.
    for (const livepage::RankingRow &row : ranking)
        if (kopfnr && row.kopfnr == kopfnr)
            return std::nullopt;
    rider.zeit = numtext::toDouble(live.label(QStringLiteral("labZeit")), 0);
    rider.fehler = numtext::toDouble(live.label(QStringLiteral("labFehler")), 0);
    return rider;
}

Info info(int pruefung, int abt, const QList<livepage::RankingRow> &ranking, const QList<RoundResults> &toGo,
          const QList<std::optional<int>> &toGoKopfnr, const State &live, const QList<QDateTime> &finishes,
          const QDateTime &now) {
    Info in;
    in.pruefung = pruefung;
    in.abt = abt;
    in.aufKurs = onCourse(live, ranking);
    in.runde = currentRound(ranking, toGo, toGoKopfnr, in.aufKurs ? in.aufKurs->kopfnr : QString());
    // While the round still lacks results, round is -1, so nobody counts as riding it and there
    // are no clear rounds.
    const int round = in.runde.nochOhneErgebnis ? -1 : in.runde.index;

    for (const livepage::RankingRow &row : ranking) {
        const RoundResults &r = row.ergebnisse;
        // Status 1 raises ausgeschieden and status 2 raises aufgegeben, read from either status
        // field, each starter at most once per counter.
        if (r.ausgrund == 1 || r.stechen == 1)
            ++in.ausgeschieden;
        if (r.ausgrund == 2 || r.stechen == 2)
            ++in.aufgegeben;
        if (inRound(r, round) && faultsIn(r, round) == 0)
            ++in.nullrunden;
    }

    // The leader: the best ranked of the round, and whoever shares his rank. The ranking comes
    // in the order of its rank, statuses last. A round that has only begun has no leader yet; one without
    // faults and times to compare (score marks, dressage) is led by the first rank.
    for (const livepage::RankingRow &row : ranking) {
        if (in.runde.nochOhneErgebnis)
            break;
        // With a round, only starters who rode it without a status count; with no ridden round,
        // any starter with a rank counts. The first counting row sets the leading rank, and later
        // rows join only on an equal rank, so ranks 1, 1, 2 give two leaders.
        const bool counts = round >= 0 ? inRound(row.ergebnisse, round) : row.rang.has_value();
        if (!counts || !row.rang)
            continue;
        if (in.fuehrende.isEmpty() || row.rang == in.fuehrende.first().rang)
            in.fuehrende << row;
    }
    if (!in.fuehrende.isEmpty()) {
        const livepage::RankingRow &leader = in.fuehrende.first();
        // The leader's faults in the round become the mark, and his time only when it is stored.
        // Without a ridden round, his SUMME text is shown instead.
        if (round >= 0 && leader.ergebnisse.ridden(round)) {
            in.fehlerZuSchlagen = faultsIn(leader.ergebnisse, round);
            if (leader.ergebnisse.zeit[size_t(round)])
                in.zeitZuSchlagen = timeIn(leader.ergebnisse, round);
        } else {
            in.ergebnisZuSchlagen = leader.summe.trimmed();
        }
    }

    if (in.aufKurs) {
        const OnCourse &rider = *in.aufKurs;
        // The rider places one behind every starter strictly better in the round. At 0 faults /
        // 62.3 s against 0/60.1, 0/65.0 and 4/58.0, one is ahead, which gives place 2. Without a
        // round nobody is ahead and the place is 1.
        int ahead = 0;
        if (round >= 0) {
            for (const livepage::RankingRow &row : ranking)
                if (inRound(row.ergebnisse, round) &&
                    better(faultsIn(row.ergebnisse, round), timeIn(row.ergebnisse, round), rider.fehler,
                           rider.zeit))
                    ++ahead;
        }
        in.platzJetzt = ahead + 1;
        // Fewer faults than the leader win at any time, and more can no longer lead. Equal faults
        // leave the leader's time minus the running time, e.g. 60.1 − 45.0 = 15.1 s.
        if (in.fehlerZuSchlagen) {
            if (rider.fehler < *in.fehlerZuSchlagen)
                in.schlaegtMitJederZeit = true;
            else if (rider.fehler > *in.fehlerZuSchlagen)
                in.nichtMehrZuSchlagen = true;
            else if (in.zeitZuSchlagen)
                in.zeitUebrig = *in.zeitZuSchlagen - rider.zeit;
        }
    }

    in.nochZuStarten = int(toGo.size());
    in.endeEtwa = estimatedEnd(finishes, in.nochZuStarten, now);
    return in;
}

std::optional<QDateTime> estimatedEnd(const QList<QDateTime> &finishes, int toGo, const QDateTime &now) {
    // Two finishes are needed for one gap. At most the last ten gaps are used: with 11 finishes
    // the loop starts at 1, with 15 at 5.
    if (toGo <= 0 || finishes.size() < 2)
        return std::nullopt;
    std::vector<qint64> intervals;
    const qsizetype first = std::max<qsizetype>(1, finishes.size() - 10);
    for (qsizetype i = first; i < finishes.size(); ++i)
        intervals.push_back(finishes[i - 1].msecsTo(finishes[i]));
    std::sort(intervals.begin(), intervals.end());
    const size_t n = intervals.size();
    // This is the median of the sorted gaps, with the two middle values averaged for an even
    // count. Gaps of 60, 70, 80 and 90 s give 75 s, so three still to go end about 225 s from now.
    const qint64 median = n % 2 ? intervals[n / 2] : (intervals[n / 2 - 1] + intervals[n / 2]) / 2;
    return now.addMSecs(median * toGo);
}

void Pace::observe(int pruefung, int abt, const QList<livepage::RankingRow> &ranking, const QDateTime &at) {
    // A first call, or a change of competition or section, starts over. Its ranking only seeds the
    // known ids, so starters already ranked at the switch record no finish.
    const bool first = !m_started || pruefung != m_pruefung || abt != m_abt;
    if (first) {
        m_started = true;
        m_pruefung = pruefung;
        m_abt = abt;
        m_known.clear();
        m_finishes.clear();
    }
    bool someone = false;
    QSet<qint64> now;
    for (const livepage::RankingRow &row : ranking) {
        now.insert(row.id);
        // Any id missing from the previous ranking means a finish. It is recorded once at this
        // time, however many ids arrived together.
        if (!m_known.contains(row.id) && !first)
            someone = true;
    }
    // A starter taken back to the start list and finishing again counts again.
    m_known = now;
    if (someone) {
        m_finishes << at;
        // Eleven kept times give the ten gaps that estimatedEnd reads.
        while (m_finishes.size() > 11)
            m_finishes.removeFirst();
    }
}

QString faultsText(double faults) {
    // Rounds to hundredths before numtext::general formats the value, then swaps the decimal point
    // for a comma.
    QString text = numtext::general(std::round(faults * 100) / 100);
    text.replace(u'.', u',');
    return text;
}

QString timeText(double seconds) {
    return decimal(seconds, 2);
}

QStringList texts(const Info &in) {
    QStringList lines;
    QString title = QStringLiteral("Prüfung %1").arg(in.pruefung);
    if (in.abt > 0)
        title += QStringLiteral(" · Abteilung %1").arg(in.abt);
    // A jump-off title is used for index 2 or more and a second-round title for index 1. "neue
    // Runde" appears whenever the round still lacks results, and the first round adds nothing.
    if (in.runde.index >= 2 && !in.runde.nochOhneErgebnis)
        title += QStringLiteral(" · Stechen");
    else if (in.runde.index == 1 && !in.runde.nochOhneErgebnis)
        title += QStringLiteral(" · 2. Umlauf");
    else if (in.runde.nochOhneErgebnis)
        title += QStringLiteral(" · neue Runde");
    lines << title;

    if (in.fuehrende.isEmpty()) {
        lines << (in.runde.nochOhneErgebnis ? QStringLiteral("In dieser Runde noch kein Ergebnis")
                                            : QStringLiteral("Noch kein Ergebnis"));
    } else {
        QString leader = in.fuehrende.size() == 1
                             ? QStringLiteral("Führend: ") + riderName(in.fuehrende.first())
                             : QStringLiteral("Führend: %1 gleichauf").arg(in.fuehrende.size());
        QString toBeat;
        if (in.fehlerZuSchlagen) {
            toBeat = faultsText(*in.fehlerZuSchlagen) + QStringLiteral(" Fehler");
            if (in.zeitZuSchlagen)
                toBeat += QStringLiteral(" / ") + timeText(*in.zeitZuSchlagen) + QStringLiteral(" s");
        } else if (!in.ergebnisZuSchlagen.isEmpty()) {
            toBeat = in.ergebnisZuSchlagen;
        }
        if (!toBeat.isEmpty())
            leader += QStringLiteral(" · zu schlagen: ") + toBeat;
        lines << leader;
    }

    if (in.aufKurs && in.platzJetzt) {
        QString course = QStringLiteral("Im Parcours: jetzt im Ziel Platz %1").arg(*in.platzJetzt);
        if (in.schlaegtMitJederZeit)
            course += QStringLiteral(" · mit weniger Fehlern vorn, jede Zeit reicht");
        else if (in.nichtMehrZuSchlagen)
            course += QStringLiteral(" · mit %1 Fehlern nicht mehr an der Spitze")
                          .arg(faultsText(in.aufKurs->fehler));
        else if (in.zeitUebrig && *in.zeitUebrig > 0)
            course += QStringLiteral(" · noch %1 s bis zur Bestzeit")
                          .arg(decimal(std::trunc(*in.zeitUebrig * 10) / 10, 1));
        else if (in.zeitUebrig)
            course += QStringLiteral(" · die Bestzeit ist vorbei");
        lines << course;
    }

    QStringList counts;
    counts << QStringLiteral("Nullrunden: %1").arg(in.nullrunden);
    QString toGo = QStringLiteral("noch %1 zu starten").arg(in.nochZuStarten);
    if (in.endeEtwa)
        toGo += QStringLiteral(", Ende etwa %1").arg(in.endeEtwa->toString(QStringLiteral("HH:mm")));
    counts << toGo;
    counts << QStringLiteral("ausgeschieden: %1 · aufgegeben: %2").arg(in.ausgeschieden).arg(in.aufgegeben);
    lines << counts.join(QStringLiteral(" · "));
    return lines;
}

// The clock counts as standing once msSinceTime reaches standingAfterMs. A countdown that is red
// or standing reads as stopped, and a running time that stands reads as a jury stop.
QString timeReason(const State &live, qint64 msSinceTime) {
    const bool red = live.zeitFarbe == TimeColour::Red;
    const bool standing = msSinceTime >= standingAfterMs;
    switch (live.zeitArt) {
    case TimeKind::Countdown:
        return red || standing ? QStringLiteral("Countdown angehalten") : QStringLiteral("Countdown");
    case TimeKind::Laufend:
        if (standing)
            return QStringLiteral("Jurystopp – die Zeit steht");
        // A running time that still moves is labelled like a finish time: second phase and
        // overtime when red, otherwise nothing.
        [[fallthrough]];
    case TimeKind::Ziel:
        if (live.zweitePhase)
            return red ? QStringLiteral("2. Phase – Zeit überschritten") : QStringLiteral("2. Phase");
        return red ? QStringLiteral("Zeit überschritten") : QString();
    case TimeKind::Leer:
    case TimeKind::Wort:
        break;
    }
    return red ? QStringLiteral("Zeit überschritten") : QString();
}

} // namespace speaker
