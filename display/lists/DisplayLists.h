#pragma once

#include "common/PrfRepository.h"
#include "display/core/LivePage.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The two lists of the speaker's display and its team ranking, as one read of the database
// leaves them: the competition of EINSTELLUNG, its starters still to go and its ranking.
namespace speaker {

// A starter still to go, as the start list shows it.
struct StartRow {
    qint64 id = 0;
    QVariant startnum;
    std::optional<int> kopfnr;
    QString pfnam;
    QString name;
    QString summe;
    int boolStart = 0;
    std::optional<int> startnum2;
    // What the starter has ridden so far: a jump-off's starters have their round behind them.
    RoundResults ergebnisse;
};

// The team ranking (RANG_MANNSCHAFT in its order) and the riders of each team by team number.
struct Teams {
    QList<QVariantMap> ranking;
    QHash<int, QList<QVariantMap>> riders;
};

struct Lists {
    // The competition of EINSTELLUNG; 0 and 0 when the console has chosen none.
    int pruefung = 0;
    int abt = 0;
    // Finished starters with their rank: without a status first, then by status code; within a
    // status by result key.
    QList<livepage::RankingRow> ranking;
    // Starters still to go without a status, in start order.
    QList<StartRow> startList;
    // Read only when the team ranking is wanted.
    std::optional<Teams> teams;
    // When the lists were read: the status bar says how old they are once the database is gone.
    QDateTime readAt;
    // The grids' texts, made on the reader's thread: the start list's "lfd. Nr", "K-Nr.", horse,
    // rider and result, the ranking's rank, "K-Nr.", horse, rider and result.
    QVector<QStringList> startTexts;
    QVector<QStringList> rankingTexts;
};

// The order in which the competition's starters are read; the lists are cut and ordered from
// them in memory (splitLists).
inline const QString readOrder = QStringLiteral(" order by ERGVISUMME");

// Splits the competition's starters, read with their ranks, into the ranking (list state below
// 1) and the start list (above 0, no status). A status code of 0 counts as no status, as it
// does everywhere else: the tournament software's import writes 0 where the console writes
// NULL, and such a starter still to go must not drop out of the start list.
Lists splitLists(const prf::ListRows &rows, int pruefung, int abt);

// Fills the grids' texts of the lists from their rows.
void fillGridTexts(Lists *lists);

} // namespace speaker
