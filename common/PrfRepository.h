#pragma once

#include "ResultHistory.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

namespace db {
struct Rows;
}

// Table PRF and EINSTELLUNG as both programs, the prints and the dressage window use them. Every
// statement on these tables is built here: values always go in as parameters, competition and
// section as integers formatted here, and column names only from the fixed list of PRF's
// columns. Every typed number is checked against its column before it is bound, because the
// database driver wraps a number that does not fit its column into a wrong one without an error.
namespace prf {

// The list as the grid shows it: the starters' fields followed by the rank columns of their ID
// (NULL without a rank), as "PRF LEFT JOIN rang(n, a)" would give them.
struct ListRows {
    QStringList fields;
    QVector<QVector<QVariant>> rows;
};

// The result columns a judging mode writes.
struct ResultColumns {
    QString fehler, zeit, ausgrund;
    QString ergebnis = QStringLiteral("ERGVISUMME");
    // Second phase of "Zwei Phasen"; empty when the mode has none.
    QString fehler2, zeit2, ausgrund2;
};

// The values of one result write; a value left unset writes NULL.
struct ResultValues {
    std::optional<double> fehler, zeit;
    std::optional<int> ausgrund;
    std::optional<QString> ergebnis;
    // The list state BOOL_START, written only by a confirmed result.
    std::optional<int> boolStart;
    // The second phase is written only when the columns name one.
    std::optional<double> fehler2, zeit2;
    std::optional<int> ausgrund2;
};

// A starter as the entry window writes it.
struct Starter {
    int prnum = 0, abteilung = 0, kopfnr = 0;
    double startnum = 1;
    // The running start number a change of the starter writes beside it.
    int startnum2 = 1;
    QString pferd, reiter, verein, team;
    // Team data; written only when mannschaftnummer is set.
    std::optional<int> mannschaftnummer, mannschaftsplatz;
    QString stext;
};

// The dressage columns of one starter as the dressage window writes them, judges in the order
// E, H, C, M, B; a value left unset writes NULL.
struct DressageValues {
    // The freestyle's statement, which writes the B marks and the B average too; the status
    // buttons use it in both modes so that they empty the B columns as well.
    bool withB = false;
    std::array<std::optional<double>, 5> marks, marksB;
    std::optional<double> sum, sumB, percent;
    std::optional<int> boolStart, ausgrund;
    std::optional<QString> ergebnis;
};

// One starter as the printed lists read it: PRF with its rank from RANG.
struct PrintRow {
    qint64 id = 0;
    std::optional<double> startnum;
    std::optional<int> kopfnr;
    QString pfnam, name, vname, team, summe;
    int boolStart = 0; // NULL reads as 0
    std::optional<int> rang;
};
// Which starters a printed list reads: all, those with a result or a status (list state below
// 1), or those still to start (list state above 0).
enum class PrintSelection { All, WithResult, ToStart };

// The order of the competition list: still to start (higher BOOL_START first), then results by
// key, then the starters who are out; ties by running start number.
inline const QString defaultOrder =
    QStringLiteral(" order by  BOOL_START desc,ERGVISUMME, AUSGRUND  ,STARTNUM2");

// The list statement as lines; competition number and section are integers written as text.
// It reads the starters without their ranks: Firebird 3 runs a procedure that is left-joined
// once for every row of the outer table, which makes "PRF LEFT JOIN rang(n, a)" grow with the
// square of the starters. readList gives the rows and columns of that left join, the ranks
// worked out from the keys it reads (see there).
QStringList listStatementLines(int competition, int section, const QString &orderLine = defaultOrder);
// All ranks of competition and section as the procedure gives them.
QString rankStatement(int competition, int section);
// The statements the lists and the export run: the same rows, columns and order, each text
// column cast to the bytes of the database's code page (CHARACTER SET OCTETS) and named with
// the suffix "_W1252", so that the engine does not convert it to the connection's UTF-8;
// db::readRows reads them. exportStatement without asBytes is the plain statement.
QString listReadStatement(const QString &listSql);
QString exportStatement(int competition, int section, bool asBytes);

// The columns the import of a competition inserts, in the order of its statement.
const QStringList &importColumns();

// The rank of one starter as RANG gives it, counted through index PRF_IDX5 (or, without
// throughIndex, through whatever index the optimizer takes); parameters :PRNUM, :ABTEILUNG and
// :ID, one row with RANG when the starter is ranked, none otherwise.
QString oneRankStatement(bool throughIndex = true);

// True when the name is one of PRF's columns (any case).
bool isColumn(const QString &name);

// Checks a typed number against the range of its PRF column (SMALLINT, INTEGER, NUMERIC(p,s),
// BIGINT). False with a German message naming the field when it does not fit.
bool fitsColumn(const QString &column, double value, const QString &fieldName, QString *error);

} // namespace prf

class PrfRepository {
public:
    explicit PrfRepository(QSqlDatabase database = QSqlDatabase()) : m_db(std::move(database)) {}
    void setDatabase(QSqlDatabase database) {
        m_db = std::move(database);
        m_rankIndex = true;
    }
    QSqlDatabase database() const { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }

    // ---- lists and ranks ------------------------------------------------------------------
    // The competition list: the starters of competition and section (start number 1 and up) in
    // the given order, then the columns of rang(n, a) for each ranked starter, read in one
    // snapshot. The ranks follow the procedure's rule (the keys of the starters below start
    // number 1 count too) without running it: it sorts the field row by row in the engine, which
    // took a third of the list's time.
    bool readList(int prnum, int abteilung, const QString &orderLine, prf::ListRows *out,
                  QString *error = nullptr);
    // The rank RANG gives one starter, without ranking the field; *rank stays empty when the
    // procedure would not list the starter.
    bool rank(int prnum, int abteilung, qint64 id, std::optional<int> *rank, QString *error = nullptr);
    // Competition numbers and sections present, in order.
    bool competitions(QList<std::pair<QVariant, QVariant>> *out, QString *error = nullptr);

    // ---- results --------------------------------------------------------------------------
    // The one result write: provisional store, confirmation and revert all come here.
    bool writeResult(qint64 id, const prf::ResultColumns &columns, const prf::ResultValues &values,
                     QString *error = nullptr, const verlauf::Anlass &anlass = {});

    // The starters of a printed list by list state descending and start number (ID among equal
    // numbers), with their ranks read in the same snapshot.
    bool printRows(int prnum, int abteilung, prf::PrintSelection selection, QList<prf::PrintRow> *rows,
                   QString *error = nullptr);

    // ---- start order ----------------------------------------------------------------------
    // New running start numbers (ID, number), all in one transaction; in a team competition the
    // start number itself changes too.
    bool renumber(const QList<std::pair<qint64, int>> &numbers, bool team, QString *error = nullptr);
    // The IDs ranked 1 to lastRank in competition and section, in the order of the line.
    bool rankedUpTo(int prnum, int abteilung, int lastRank, const QString &orderLine, QList<qint64> *ids,
                    QString *error = nullptr);
    // New list states (ID, BOOL_START), all in one transaction.
    bool setStartStates(const QList<std::pair<qint64, int>> &states, QString *error = nullptr);

    // ---- starters -------------------------------------------------------------------------
    bool insertStarter(const prf::Starter &starter, QString *error = nullptr);
    // Changes the data of a starter; start number given as whole and decimal number.
    bool updateStarter(qint64 id, const prf::Starter &starter, QString *error = nullptr);
    bool deleteStarter(int prnum, int abteilung, int kopfnr, QString *error = nullptr);

    // ---- competitions ---------------------------------------------------------------------
    // Replaces all starters of competition and section by the given rows (column name ->
    // value), in one transaction: a refused row leaves the competition as it was. label names
    // each row in a message (e.g. its head number).
    bool replaceCompetition(int prnum, int abteilung, const QList<QVariantMap> &rows,
                            const std::function<QString(const QVariantMap &)> &label,
                            QString *error = nullptr);
    // The rows of competition and section as the tournament software's export reads them.
    bool exportRows(int prnum, int abteilung, QList<QVariantMap> *rows, QString *error = nullptr);
    // The same rows as they are read, values in the order of the columns.
    bool exportRows(int prnum, int abteilung, db::Rows *rows, QString *error = nullptr);
    bool deleteCompetition(int prnum, int abteilung, QString *error = nullptr);
    bool deleteAll(QString *error = nullptr);
    // The competition the speaker's display shows: EINSTELLUNG is emptied and given this one
    // row in one transaction, so a reader never finds it empty or with two rows. The same
    // transaction posts the event "update", so that the displays follow at once.
    bool setDisplayedCompetition(int prnum, int abteilung, bool mannschaft, QString *error = nullptr);
    // The competition the speaker's display shows; 0 and 0 while none is chosen. Runs in the
    // caller's transaction when one is open.
    bool displayedCompetition(int *prnum, int *abteilung, QString *error = nullptr);

    // ---- teams ----------------------------------------------------------------------------
    bool teamRanking(QList<QVariantMap> *rows, QString *error = nullptr);
    bool teamRiders(const QVariant &teamNumber, QList<QVariantMap> *rows, QString *error = nullptr);

    // ---- dressage -------------------------------------------------------------------------
    // The marks, totals, list state, status and key of one starter, in one statement.
    bool writeDressage(qint64 id, const prf::DressageValues &values, QString *error = nullptr,
                       const verlauf::Anlass &anlass = {verlauf::Quelle::Dressur, {}});

    // ---- history --------------------------------------------------------------------------
    // Every write above that changes a row's result columns (writeResult, writeDressage,
    // setStartStates, replaceCompetition, deleteCompetition, deleteAll, deleteStarter) writes
    // one PRF_VERLAUF row per changed row in its own transaction, or stores nothing. A write that
    // changes no value leaves no history row.
    //
    // Who is written into the history: the timekeeper's name, or the account when it is empty.
    void setWer(const QString &name) { m_wer = name.trimmed(); }
    QString wer() const;
    // A piece of work that may run twice (DatabaseConnection::run): the writes of the second
    // run carry the marks of the first, in order, so that a write whose commit went through
    // unheard is found in the history and not made again.
    // A mark given (a queued write's own id) is used as it is, so that the same write given
    // again after a restart finds its first run's history row.
    void arbeitBeginnen(const QString &arbeit = {});
    void arbeitWiederholen() { m_schrittNr = 0; }
    void arbeitBeenden();
    // The history of one PRF row, newest first.
    bool versionen(qint64 prfId, QList<verlauf::Version> *out, QString *error = nullptr);
    // The history of a competition and section, oldest first.
    bool verlaufDerPruefung(int prnum, int abteilung, QList<verlauf::Version> *out, QString *error = nullptr);
    // The same for the corrected-time markers (zeitmarke::gemesseneZeiten), read after every save:
    // of each version its row, its source and whether it had values before and after; of a
    // finish's values only the list state and the time column. What the markers do not look at
    // is neither read nor parsed.
    bool verlaufFuerZeitmarken(int prnum, int abteilung, const QString &zeitSpalte,
                               QList<verlauf::Version> *out, QString *error = nullptr);
    // Writes the values of a history row back into its PRF row (those after the change, or
    // with davor those before it), as a change of its own from "Wiederherstellung".
    bool wiederherstellen(qint64 versionId, bool davor, const QString &grund, QString *error = nullptr);

private:
    QStringList fieldNames(const class QSqlQuery &query, const QString &sql);
    // Every row of a select, in this connection's transaction when one is open: byteTextSql
    // read straight from the engine, or sql through the driver where that cannot be.
    bool selectAll(const QString &sql, const QString &byteTextSql, db::Rows *out, QString *error,
                   int spareColumns = 0);

    // The result columns (and PRNUM, ABTEILUNG, KOPFNR) of the rows a condition selects, by ID,
    // read in the caller's transaction. The condition is the program's own text with integers.
    // Each row holds ID, PRNUM, ABTEILUNG, KOPFNR and then verlauf::spalten(), in this order.
    using Abzug = QHash<qint64, QVector<QVariant>>;
    bool abzug(const QString &bedingung, const QVariantMap &params, Abzug *out, QString *error);
    // The mark of the next write; true in *geschrieben when the history holds it already.
    QString naechsterSchritt();
    bool schonGeschrieben(const QString &schritt, bool *geschrieben, QString *error);
    bool verlaufSchreiben(const Abzug &vorher, const Abzug &nachher, const verlauf::Anlass &anlass,
                          const QString &schritt, QString *error);
    // Runs a change in one transaction between the two reads of the rows it touches, and writes
    // their history rows before the commit.
    bool mitVerlauf(const QString &bedingung, const QVariantMap &params, const verlauf::Anlass &anlass,
                    const std::function<bool(QString *)> &aenderung, QString *error);

    QSqlDatabase m_db;
    // The driver builds a record with one catalogue query per column; the names of a statement
    // never change, so they are asked for once.
    QHash<QString, QStringList> m_namesOf;
    // False once the rank's index turned out missing from this database.
    bool m_rankIndex = true;
    QString m_wer;
    QString m_arbeit;
    int m_schrittNr = 0;
};
