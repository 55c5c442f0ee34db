#pragma once

#include "RoundResults.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The live result page: the ranking of the competition shown, written as a static HTML page
// into a folder that a web server publishes or an upload program sends on.
namespace livepage {

// One row of the ranking as the display reads it: the competition's finished starters (list
// state below 1) with their rank, ordered by status and result key.
struct RankingRow {
    qint64 id = 0;
    std::optional<int> rang; // none: the starter has no result key
    std::optional<int> kopfnr;
    QString pfnam;
    QString name;
    QString team;
    QString summe;
    QString ergvisumme;
    int boolStart = 0;
    std::optional<int> ausgrund;
    int pruefung = 0; // competition and section of EINSTELLUNG
    int abt = 0;
    // Faults, times and statuses of every round, for what the speaker is told beside the lists.
    speaker::RoundResults ergebnisse;
};

// Replaces every tag written "<#Name param=value ...>" by what the handler returns for it; the
// handler gets the tag's name and its parameters (names in lower case). Text outside tags is
// copied as it stands; a "<#" without a closing ">" is copied as well.
using TagHandler = std::function<QString(const QString &name, const QHash<QString, QString> &params)>;
QString expandTags(const QString &text, const TagHandler &handler);

// &, <, >, " and ' as character references: names come from outside files and the page is public.
QString htmlEscaped(const QString &value);

// "070l.htm" for competition 7 section 0, "122l.htm" for competition 12 section 2.
QString fileName(int pruefung, int abt);

// The page's lines before expansion, as the display keeps them.
const QStringList &headTemplate();
const QStringList &footTemplate();
// The row template: a single tag, expanded once per ranked starter.
QString rowTemplate();

// The expanded row line of the row'th starter (counting from 1), without the line end.
QString rowLine(int row, const RankingRow &values);

// The whole page as it goes into the file: Windows-1252, CR LF after every line. The competition
// and section come from the first row; without rows they read as 0 and the page still carries
// one (empty) row line.
QByteArray pageBytes(const QList<RankingRow> &rows);

struct WriteResult {
    bool written = false;
    QString path;  // the page file, also when it could not be written
    QString error; // German text when nothing was written
};

// Writes the page into the folder: first to a temporary file beside it, then renamed over the
// page, so a browser or an upload never reads half a page. An empty folder setting writes
// nothing.
WriteResult write(const QString &directory, const QList<RankingRow> &rows);

} // namespace livepage
