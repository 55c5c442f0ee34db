#pragma once

#include "LivePage.h"
#include "RoundResults.h"
#include "SpeakerState.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// What the speaker needs to say next, beyond the lists: who leads and what is to beat, where a
// rider on course would stand if finishing now and how much time is left to beat the leader,
// how many clear rounds, who is still to go and when the competition will end, how many are
// out. Computed from the lists of the last read and the live values; the window only shows it.
namespace speaker {

// The round the competition is in now.
struct Round {
    // 0 and 1 the rounds, 2 to 5 the jump-offs (as RoundResults); -1 before anybody rode.
    int index = -1;
    // A further round has begun in which nobody has finished yet (starters who have ridden the
    // round so far are to go again, as a jump-off's are).
    bool nochOhneErgebnis = false;
};

// From the ranking and the rounds of the starters still to go. The starter on course (head
// number kopfnrAufKurs) is left out of the start list's part: a result stored before it is
// confirmed is his round, not a round behind him.
Round currentRound(const QList<livepage::RankingRow> &ranking, const QList<RoundResults> &toGo,
                   const QList<std::optional<int>> &toGoKopfnr, const QString &kopfnrAufKurs);

// The live values of the rider on course, when one is: a running or finished time with a
// decimal part, for a starter who is not in the ranking yet.
struct OnCourse {
    QString kopfnr;
    double fehler = 0;
    double zeit = 0;
};
std::optional<OnCourse> onCourse(const State &live, const QList<livepage::RankingRow> &ranking);

struct Info {
    int pruefung = 0;
    int abt = 0;
    Round runde;
    // The leaders (several when they share rank 1) of the round, and their result.
    QList<livepage::RankingRow> fuehrende;
    std::optional<double> fehlerZuSchlagen;
    std::optional<double> zeitZuSchlagen;
    // The leader's printed result when the round has no faults and time to beat with (score
    // marks, dressage).
    QString ergebnisZuSchlagen;
    // While a rider is on course: the place with the faults and time shown if finishing now
    // (equal faults and time share the place), and the time still left to beat the leader with
    // those faults (negative: too late; none: fewer faults beat the leader at any time, more
    // never do).
    std::optional<OnCourse> aufKurs;
    std::optional<int> platzJetzt;
    std::optional<double> zeitUebrig;
    bool schlaegtMitJederZeit = false;
    bool nichtMehrZuSchlagen = false;
    int nullrunden = 0;
    int nochZuStarten = 0;
    std::optional<QDateTime> endeEtwa;
    int ausgeschieden = 0;
    int aufgegeben = 0;
};

// finishes: when the last starters finished, oldest first (see Pace).
Info info(int pruefung, int abt, const QList<livepage::RankingRow> &ranking, const QList<RoundResults> &toGo,
          const QList<std::optional<int>> &toGoKopfnr, const State &live, const QList<QDateTime> &finishes,
          const QDateTime &now);

// The moment the competition should end: now plus the median interval between the last ten
// finishes for every starter still to go. None without two finishes or anybody to go.
std::optional<QDateTime> estimatedEnd(const QList<QDateTime> &finishes, int toGo, const QDateTime &now);

// When the starters of the competition shown finished, as far as the display has seen it: a
// starter that appears in the ranking between two reads finished at the second read. A change
// of competition or section starts afresh; the starters found at the first read of a
// competition have no moment.
class Pace {
public:
    void observe(int pruefung, int abt, const QList<livepage::RankingRow> &ranking, const QDateTime &at);
    // The last eleven moments (ten intervals), oldest first.
    const QList<QDateTime> &finishes() const { return m_finishes; }

private:
    bool m_started = false;
    int m_pruefung = 0;
    int m_abt = 0;
    QSet<qint64> m_known;
    QList<QDateTime> m_finishes;
};

// The lines of the strip, in German: "Prüfung 7 · Abteilung 1", "Führend: 12 Cörmac – Jürgen
// Schäfer · zu schlagen: 0 Fehler / 62,31 s", ...
QStringList texts(const Info &info);

// Numbers as the speaker reads them: a decimal comma, no trailing zeros for faults ("4",
// "4,5"), two decimals for a time ("62,31").
QString faultsText(double faults);
QString timeText(double seconds);

// Why the time is shown as it is, in words beside it, so that no state is told by its colour
// alone: "Countdown", "Countdown angehalten", "Zeit überschritten", "2. Phase", "2. Phase –
// Zeit überschritten", "Jurystopp – die Zeit steht". msSinceTime: how long ago the last time
// arrived (a running time or countdown that stops coming stands still).
QString timeReason(const State &live, qint64 msSinceTime);
// A running time or countdown that has not changed for this long is taken as standing.
inline constexpr qint64 standingAfterMs = 1500;

} // namespace speaker
