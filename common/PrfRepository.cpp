/*
 * Reads and writes the starter table PRF and its change history. Statements are built from fixed
 * texts and numbers, and values are checked against the column ranges before anything is written.
 * Reads of lists and exports first try a form that casts the long text columns to raw bytes, read
 * through db::readRows; if that form is unsupported they read value by value through the driver.
 * The ranks of the list are computed here from the keys. Each change that must leave a trace goes
 * through mitVerlauf, which takes snapshots before and after, writes history rows and commits
 * everything together.
 */
#include "PrfRepository.h"

#include "ColumnRange.h"
#include "Database.h"
#include "Logging.h"
#include "RowReader.h"
#include "Win1252.h"

#include <QDateTime>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>

namespace prf {

// The columns an import writes, in the order of the insert's positional placeholders in
// replaceCompetition. The position and range tables built there follow this list, so its order
// must not change independently of them.
const QStringList &importColumns() {
    static const QStringList columns = {"PRNUM",          "ABTEILUNG",
                                        "KOPFNR",         "PFNAM",
                                        "NAME",           "VNAME",
                                        "TEAM",           "DRE_E",
                                        "DRE_H",          "DRE_C",
                                        "DRE_M",          "DRE_B",
                                        "ZEIT1UMLAUF",    "ZEIT2UMLAUF",
                                        "ZEIT1STECHEN",   "ZEIT2STECHEN",
                                        "ZEIT3STECHEN",   "FEHLER1UMLAUF",
                                        "FEHLER2UMLAUF",  "FEHLER1STECHEN",
                                        "FEHLER2STECHEN", "FEHLER3STECHEN",
                                        "AUSGRUND",       "MANNSCHAFTNUMMER",
                                        "STEXT",          "MANNSCHAFTSPLATZ",
                                        "STARTNUM",       "ERGVISUMME",
                                        "STARTZEIT"};
    return columns;
}

namespace {

// The columns of PRF as db/schema.sql declares them.
const char *const columns[] = {
    "ID",
    "PRNUM",
    "ABTEILUNG",
    "STARTNUM",
    "STARTNUM2",
    "KOPFNR",
    "PFNAM",
    "NAME",
    "VNAME",
    "TEAM",
    "ZEIT1UMLAUF",
    "ZEIT2UMLAUF",
    "ZEIT1STECHEN",
    "ZEIT2STECHEN",
    "ZEIT3STECHEN",
    "ZEIT4STECHEN",
    "FEHLER1UMLAUF",
    "FEHLER2UMLAUF",
    "FEHLER1STECHEN",
    "FEHLER2STECHEN",
    "FEHLER3STECHEN",
    "FEHLER4STECHEN",
    "AUSGRUND",
    "STECHEN",
    "ERGVISUMME",
    "SUMME",
    "BOOL_START",
    "MANNSCHAFTNUMMER",
    "MANNSCHAFTSPLATZ",
    "STEXT",
    "DRE_E",
    "DRE_H",
    "DRE_C",
    "DRE_M",
    "DRE_B",
    "DRE_E_B",
    "DRE_H_B",
    "DRE_C_B",
    "DRE_M_B",
    "DRE_B_B",
    "DRE_SUMME",
    "DRE_SUM_B",
    "DRE_PROZENT",
    "STARTZEIT",
};

// Trimmed and upper-cased first, so " prnum " matches PRNUM. The names are compared one by one.
bool known(const QString &name) {
    const QString upper = name.trimmed().toUpper();
    for (const char *c : columns)
        if (upper == QLatin1String(c))
            return true;
    return false;
}

// The texts of the list and of the ranks as the bytes of the database's code page: the engine
// would otherwise convert every one of them to the connection's UTF-8 (CHAR(200) to 800
// bytes), which costs more than the rest of the row. Same rows, columns and order; a cast
// column is named with this suffix, which the reader takes off again.
const QString byteTextSuffix = QStringLiteral("_W1252");

// Replaces each "column," in the statement by a cast to the given type in the octets character
// set, named as the column's last name part in upper case plus the suffix. Example: "prf.NAME,"
// becomes "cast(prf.NAME as char(50) character set octets) as NAME_W1252,". Only an occurrence
// followed directly by a comma matches, and the match is case-sensitive.
QString byteTexts(QString sql, const std::initializer_list<std::pair<const char *, const char *>> &columns) {
    for (const auto &[column, type] : columns)
        sql.replace(QLatin1String(column) + u',',
                    QStringLiteral("cast(%1 as %2 character set octets) as %3%4,")
                        .arg(QLatin1String(column), QLatin1String(type),
                             QString::fromLatin1(column).section(u'.', -1).toUpper(), byteTextSuffix));
    return sql;
}

} // namespace

// For 3 and 1 this gives "select * from rang(3 ,1)".
QString rankStatement(int prnum, int abteilung) {
    return QStringLiteral("select * from rang(") + QString::number(prnum) + QStringLiteral(" ,") +
           QString::number(abteilung) + u')';
}

// Casts the seven text columns of the list statement; the spellings must match listStatementLines
// exactly, e.g. "prf.stext".
QString listReadStatement(const QString &listSql) {
    return byteTexts(listSql, {{"prf.PFNAM", "char(50)"},
                               {"prf.NAME", "char(50)"},
                               {"prf.VNAME", "char(50)"},
                               {"prf.TEAM", "varchar(3)"},
                               {"prf.SUMME", "char(100)"},
                               {"prf.ERGVISUMME", "char(200)"},
                               {"prf.stext", "varchar(50)"}});
}

// Selects one competition's columns for export. The select list ends in "PRF.ERGVISUMME," so that
// byteTexts, which only matches a column followed by a comma, can cast that column too. The final
// replace then removes the comma before "from", in both the cast and the plain form.
QString exportStatement(int competition, int section, bool asBytes) {
    const QString numbers = QStringLiteral(
        "DRE_E,DRE_H,DRE_C,DRE_M,DRE_B, ZEIT1UMLAUF,ZEIT2UMLAUF,ZEIT1STECHEN,ZEIT2STECHEN,ZEIT3STECHEN,"
        "ZEIT4STECHEN, "
        "FEHLER1UMLAUF,FEHLER2UMLAUF,FEHLER1STECHEN,FEHLER2STECHEN,FEHLER3STECHEN,FEHLER4STECHEN,"
        " AUSGRUND,");
    const QString sql =
        QStringLiteral("select PRNUM,ABTEILUNG,STARTNUM, KOPFNR,PRF.PFNAM, PRF.NAME,PRF.VNAME,PRF.TEAM,") +
        numbers +
        QStringLiteral(" PRF.ERGVISUMME, from PRF where  PRNUM = %1 and ABTEILUNG = %2")
            .arg(competition)
            .arg(section);
    const QString text = asBytes ? byteTexts(sql, {{"PRF.PFNAM", "char(50)"},
                                                   {"PRF.NAME", "char(50)"},
                                                   {"PRF.VNAME", "char(50)"},
                                                   {"PRF.TEAM", "varchar(3)"},
                                                   {"PRF.ERGVISUMME", "char(200)"}})
                                 : sql;
    return QString(text).replace(QStringLiteral(", from PRF"), QStringLiteral(" from PRF"));
}

// The lines are joined without separators, so every line after the first starts with a blank.
// Starters with start number below 1 or none are left out. orderLine is appended as it stands.
QStringList listStatementLines(int competition, int section, const QString &orderLine) {
    const QString n = QString::number(competition);
    const QString a = QString::number(section);
    return {
        QStringLiteral(
            "select prf.ID,prf.PRNUM,prf.ABTEILUNG,prf.STARTNUM2,prf.STARTNUM,prf.KOPFNR,prf.PFNAM,"
            "prf.NAME,prf.VNAME,prf.TEAM,"),
        QStringLiteral(
            " prf.DRE_E,prf.DRE_H,prf.DRE_C,prf.DRE_M,prf.DRE_B,BOOL_START,prf.SUMME,prf.dre_summe,"
            "prf.dre_prozent,"),
        QStringLiteral(" prf.DRE_E_b,prf.DRE_H_b,prf.DRE_C_b,prf.DRE_M_b,prf.DRE_B_b,prf.dre_sum_b,"),
        QStringLiteral(" prf.ZEIT1UMLAUF,prf.ZEIT2UMLAUF,prf.ZEIT1STECHEN,prf.ZEIT2STECHEN,prf.ZEIT3STECHEN,"
                       "prf.ZEIT4STECHEN,"),
        QStringLiteral(" prf.FEHLER1UMLAUF,prf.FEHLER2UMLAUF,prf.FEHLER1STECHEN,prf.FEHLER2STECHEN,"
                       "prf.FEHLER3STECHEN,prf.FEHLER4STECHEN,"),
        QStringLiteral(" prf.AUSGRUND,prf.Stechen,prf.ERGVISUMME,prf.stext,prf.mannschaftnummer,"
                       "prf.mannschaftsplatz from PRF "),
        QStringLiteral(" where prf.PRNUM = ") + n,
        QStringLiteral(" and ABTEILUNG = ") + a,
        QStringLiteral(" and STARTNUM >= 1"),
        orderLine,
    };
}

bool isColumn(const QString &name) {
    return known(name);
}

// An empty text from columnrange::check means the value fits; otherwise that text, worded with
// fieldName, is the message.
bool fitsColumn(const QString &column, double value, const QString &fieldName, QString *error) {
    const QString why = columnrange::check(column, value, fieldName);
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace prf

namespace {

// CHAR columns come back padded (ERGVISUMME with some hundred blanks under UTF8): cut once.
QVariant trimmed(QVariant v) {
    // Only blanks at the end are cut, and only from non-null strings: NULL stays NULL and leading
    // blanks stay.
    if (v.typeId() == QMetaType::QString && !v.isNull()) {
        QString s = v.toString();
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == u' ')
            --n;
        s.truncate(n);
        v = s;
    }
    return v;
}

// An order line comes from the program's own fixed texts; anything that could end the
// statement or open another is refused all the same.
bool plainOrderLine(const QString &line) {
    return !line.contains(u';') && !line.contains(QLatin1String("--")) && !line.contains(QLatin1String("/*"));
}

// Always false, so callers can write return fail(...). Each failure is also logged as a warning of
// the database category.
bool fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    qCWarning(lcDb) << text;
    return false;
}

// Runs a statement in its own committed transaction; the engine's text on failure.
bool execute(db::Statement &st, QString *error) {
    QString failure;
    // True on success; otherwise fail() passes on the engine's text.
    return st.exec(&failure) || fail(error, failure);
}

bool selectRows(db::Statement &st, QList<QVariantMap> *rows, QString *error) {
    QString failure;
    return st.select(rows, &failure) || fail(error, failure);
}

bool checkColumn(const QString &column, QString *error) {
    if (prf::isColumn(column))
        return true;
    return fail(error, QStringLiteral("Unbekannte Spalte '%1' der Tabelle PRF.").arg(column));
}

} // namespace

// Column names are cached per statement text, so the record of a statement that runs again is
// examined only once. They are upper-cased, the form readList looks up.
QStringList PrfRepository::fieldNames(const QSqlQuery &query, const QString &sql) {
    const auto cached = m_namesOf.constFind(sql);
    if (cached != m_namesOf.cend())
        return *cached;
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toUpper();
    m_namesOf.insert(sql, names);
    return names;
}

// Starts from an empty result. When a byte-text statement is given, it is read through
// db::readRows first: Read ends the call, Failed returns its message, and Unsupported falls
// through to the plain statement. spareColumns only reserves room in each row for values the
// caller appends later.
bool PrfRepository::selectAll(const QString &sql, const QString &byteTextSql, db::Rows *out, QString *error,
                              int spareColumns) {
    out->names.clear();
    out->rows.clear();
    if (!byteTextSql.isEmpty()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.exec(byteTextSql)) {
            *error = db::engineText(query.lastError());
            return false;
        }
        switch (db::readRows(query, out, error, spareColumns)) {
        case db::ReadResult::Read:
            // Cast columns come back as, e.g., NAME_W1252 and are renamed to NAME, so callers see
            // the same names on both paths.
            for (QString &name : out->names)
                if (name.endsWith(prf::byteTextSuffix))
                    name.chop(prf::byteTextSuffix.size());
            return true;
        case db::ReadResult::Failed:
            return false;
        case db::ReadResult::Unsupported:
            break;
        }
    }
    // Through the driver, value by value.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        *error = db::engineText(query.lastError());
        return false;
    }
    out->names = fieldNames(query, sql);
    const int count = int(out->names.size());
    while (query.next()) {
        QVector<QVariant> row;
        row.reserve(count + spareColumns);
        for (int i = 0; i < count; ++i)
            row.append(trimmed(query.value(i)));
        out->rows.append(std::move(row));
    }
    // An error while fetching discards the rows read so far, so a caller never gets part of the
    // result.
    if (query.lastError().isValid()) {
        *error = db::engineText(query.lastError());
        out->rows.clear();
        return false;
    }
    return true;
}

namespace {

// The columns the list adds to each row, those of rang(n, a), in its order.
const QStringList &rankColumns() {
    // Appended to the list's field names in readList; each ranked row gets one value per name in
    // this order.
    static const QStringList names = {
        QStringLiteral("RANG"), QStringLiteral("ID"), QStringLiteral("PRUEF"), QStringLiteral("ABT"),
        QStringLiteral("PRF"),  QStringLiteral("AB"), QStringLiteral("MIN"),   QStringLiteral("ERGEBNIS")};
    return names;
}

// The key of a row in the database's code page without its trailing blanks; empty when the
// row has none to rank by (NULL, empty or blanks). Such keys, compared as byte arrays (byte by
// byte, a key before every longer one it begins), are in the engine's order of the CHAR keys.
QByteArray rankKey(const QVariant &value) {
    // Example: "0012  " gives the bytes "0012", and blanks only give an empty key, which counts as
    // no rank. A single character beyond U+00FF sends the whole key through the Windows-1252
    // encoder instead.
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // Keys are digits as a rule: every character up to U+00FF is its own byte.
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    QByteArray key = latin1 ? text.toLatin1() : win1252::encode(text);
    while (key.endsWith(' '))
        key.chop(1);
    return key;
}

// The time RANG gives a starter: that of the latest round ridden (jump-off 4 back to round 1,
// a time of 0 is a round not ridden). The engine turns the NUMERIC(9,2) into a double by
// dividing its hundredths by 100, so the same is done here with the hundredths the value
// was read from.
QVariant latestTime(const QVector<QVariant> &row, const std::array<int, 6> &columns) {
    // The columns run from jump-off 4 down to round 1, so the first non-zero time met belongs to
    // the latest round ridden. Example: 67.456 gives 6746 hundredths and then 67.46; 0.004 rounds
    // to 0 hundredths and counts as not ridden.
    for (const int c : columns) {
        const QVariant &v = row[c];
        if (v.isNull())
            continue;
        const qint64 hundredths = qRound64(v.toDouble() * 100);
        if (hundredths != 0)
            return QVariant(double(hundredths) / 100.0);
    }
    // A null value is returned when no round has a non-zero time.
    QVariant none;
    none.convert(QMetaType(QMetaType::Double));
    return none;
}

} // namespace

// Reads the list rows and the keys of the unlisted starters, then appends the rank columns to each
// list row in memory. An order line that plainOrderLine refuses stops the call before any
// statement runs.
bool PrfRepository::readList(int prnum, int abteilung, const QString &orderLine, prf::ListRows *out,
                             QString *error) {
    out->fields.clear();
    out->rows.clear();
    if (!plainOrderLine(orderLine))
        return fail(error, QStringLiteral("Ungültige Sortierung der Teilnehmerliste."));
    const QString listSql = prf::listStatementLines(prnum, abteilung, orderLine).join(QString());
    // RANG counts the starters below start number 1 too, which the list leaves out.
    const QString unlisted =
        QStringLiteral(" from PRF where PRNUM = %1 and ABTEILUNG = %2 and ERGVISUMME <> ''"
                       " and (STARTNUM < 1 or STARTNUM is null)")
            .arg(prnum)
            .arg(abteilung);
    QString failure;
    db::Rows list, others;
    // One snapshot for both statements, so that ranks and rows belong together.
    const bool ownTransaction = m_db.transaction();
    // The second read runs only when the first succeeded. Both write into the same failure text,
    // so the message is that of the one that failed. The list rows get room for the eight rank
    // values.
    const bool read =
        selectAll(listSql, prf::listReadStatement(listSql), &list, &failure, int(rankColumns().size())) &&
        selectAll(QStringLiteral("select ERGVISUMME") + unlisted,
                  QStringLiteral("select cast(ERGVISUMME as char(200) character set octets) as ERGVISUMME") +
                      prf::byteTextSuffix + unlisted,
                  &others, &failure);
    // Only a transaction this call opened is committed here.
    if (ownTransaction)
        m_db.commit();
    if (!read)
        return fail(error, failure);

    // -1 for a name the result lacks; the check below turns any such gap into an error.
    const auto column = [&list](const char *name) { return int(list.names.indexOf(QLatin1String(name))); };
    const int id = column("ID"), pruef = column("PRNUM"), abt = column("ABTEILUNG"),
              key = column("ERGVISUMME");
    // Latest round first, the order latestTime relies on.
    const std::array<int, 6> times = {column("ZEIT4STECHEN"), column("ZEIT3STECHEN"), column("ZEIT2STECHEN"),
                                      column("ZEIT1STECHEN"), column("ZEIT2UMLAUF"),  column("ZEIT1UMLAUF")};
    // One missing column (index -1) is enough to refuse the list.
    if (std::min({id, pruef, abt, key, *std::min_element(times.begin(), times.end())}) < 0)
        return fail(error, QStringLiteral("Der Teilnehmerliste fehlen Spalten für den Rang."));

    // The ranks of rang(n, a), without running it: 1 for the smallest key, equal keys share
    // the rank and the next one skips (1, 2, 2, 4), a row without key has none. The procedure
    // sorts the whole field with its 200-character keys row by row in the engine; here it is
    // one sort of the keys already read.
    std::vector<QByteArray> rowKeys;
    // rowKeys keeps each list row's key by row index. sorted collects every non-empty key, listed
    // or not, for counting.
    rowKeys.reserve(size_t(list.rows.size()));
    std::vector<QByteArray> sorted;
    sorted.reserve(size_t(list.rows.size() + others.rows.size()));
    for (const QVector<QVariant> &row : std::as_const(list.rows)) {
        rowKeys.push_back(rankKey(row[key]));
        if (!rowKeys.back().isEmpty())
            sorted.push_back(rowKeys.back());
    }
    for (const QVector<QVariant> &row : std::as_const(others.rows))
        if (QByteArray k = rankKey(row.value(0)); !k.isEmpty())
            sorted.push_back(std::move(k));
    // QByteArray compares byte by byte, and a key sorts before every longer key it begins.
    std::sort(sorted.begin(), sorted.end());

    const int rankCount = int(rankColumns().size());
    // A row without a key gets eight null values, so every row is as wide as the field names.
    const QVector<QVariant> noRank(rankCount);
    out->fields = list.names + rankColumns();
    out->rows = std::move(list.rows);
    for (qsizetype r = 0; r < out->rows.size(); ++r) {
        QVector<QVariant> &row = out->rows[r];
        const QByteArray &own = rowKeys[size_t(r)];
        if (own.isEmpty()) {
            row.append(noRank);
            continue;
        }
        // lower_bound counts the keys strictly smaller than the own one. Example: sorted keys
        // "0100", "0200", "0200", "0300" give ranks 1, 2, 2 and 4.
        const int rank = int(std::lower_bound(sorted.begin(), sorted.end(), own) - sorted.begin()) + 1;
        // In rankColumns order: the rank, the row's ID, PRNUM and ABTEILUNG, the two numbers asked
        // for, the latest time and the key as read.
        row << QVariant(rank) << row[id] << row[pruef] << row[abt] << QVariant(prnum) << QVariant(abteilung)
            << latestTime(row, times) << row[key];
    }
    qCDebug(lcDb) << "list" << prnum << abteilung << out->rows.size() << "rows";
    return true;
}

// Its parameters :PRNUM, :ABTEILUNG and :ID are bound by rank().
QString prf::oneRankStatement(bool throughIndex) {
    // The rank RANG gives a starter: ranked are the rows of competition and section whose key
    // is neither NULL nor blank, and equal keys share the rank of the first of them (1, 2, 2,
    // 4), so the rank is one more than the number of ranked rows with a smaller key. Both
    // compare the CHAR keys alike (trailing blanks do not count). A starter of another
    // competition, or without a key, gets no row.
    return QStringLiteral("select (select count(*) from PRF Q"
                          " where Q.PRNUM = :PRNUM and Q.ABTEILUNG = :ABTEILUNG"
                          " and Q.ERGVISUMME < P.ERGVISUMME and Q.ERGVISUMME <> ''") +
           // The optimizer would as well take the key's own index, which crosses every
           // competition of the show.
           (throughIndex ? QStringLiteral(" PLAN (Q INDEX (PRF_IDX5))") : QString()) +
           QStringLiteral(
               ") + 1 as RANG from PRF P"
               " where P.ID = :ID and P.PRNUM = :PRNUM and P.ABTEILUNG = :ABTEILUNG and P.ERGVISUMME <> ''");
}

// Tries the statement with the index plan first while m_rankIndex holds. A failure there clears
// m_rankIndex and retries without the plan; a failure without the plan is reported. No row found
// (another competition, or no key) leaves rank empty and still returns true.
bool PrfRepository::rank(int prnum, int abteilung, qint64 id, std::optional<int> *rank, QString *error) {
    rank->reset();
    // A database the schema could not be brought up to has no index to name; the count then
    // takes what the optimizer finds.
    for (const bool throughIndex : {m_rankIndex, false}) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // Each attempt reads inside its own transaction when it could open one, and commits it
        // after the result is released.
        const bool own = m_db.transaction();
        bool ok = query.prepare(prf::oneRankStatement(throughIndex));
        if (ok) {
            query.bindValue(QStringLiteral(":PRNUM"), prnum);
            query.bindValue(QStringLiteral(":ABTEILUNG"), abteilung);
            query.bindValue(QStringLiteral(":ID"), id);
            ok = query.exec();
        }
        if (ok && query.next())
            *rank = query.value(0).toInt();
        const QSqlError failure = query.lastError();
        // The result is released before the commit.
        query.finish();
        if (own)
            m_db.commit();
        if (ok && !failure.isValid())
            return true;
        rank->reset();
        if (!throughIndex)
            return fail(error, db::engineText(failure));
        // Later calls go straight to the plain statement.
        m_rankIndex = false;
    }
    return true;
}

// Each distinct PRNUM/ABTEILUNG pair, sorted; values stay QVariants, so a NULL number is kept as
// NULL.
bool PrfRepository::competitions(QList<std::pair<QVariant, QVariant>> *out, QString *error) {
    out->clear();
    db::Statement st(m_db);
    st.add(QStringLiteral("select DISTINCT PRNUM, ABTEILUNG from PRF order by PRNUM, ABTEILUNG"));
    QList<QVariantMap> rows;
    if (!selectRows(st, &rows, error))
        return false;
    for (const QVariantMap &row : std::as_const(rows))
        out->append({row.value(QStringLiteral("PRNUM")), row.value(QStringLiteral("ABTEILUNG"))});
    return true;
}

// The column names come from the caller and are pasted into the statement, so each is first
// checked against the PRF columns. A non-empty fehler2 switches on the three columns of the second
// phase.
bool PrfRepository::writeResult(qint64 id, const prf::ResultColumns &c, const prf::ResultValues &v,
                                QString *error, const verlauf::Anlass &anlass) {
    const bool secondPhase = !c.fehler2.isEmpty();
    for (const QString &column : {c.fehler, c.zeit, c.ausgrund, c.ergebnis})
        if (!checkColumn(column, error))
            return false;
    if (secondPhase)
        for (const QString &column : {c.fehler2, c.zeit2, c.ausgrund2})
            if (!checkColumn(column, error))
                return false;
    // Every number is checked before anything is written.
    const QList<std::pair<QString, std::optional<double>>> numbers = {
        {c.fehler, v.fehler},
        {c.zeit, v.zeit},
        {c.ausgrund, v.ausgrund ? std::optional<double>(*v.ausgrund) : std::nullopt},
        {QStringLiteral("BOOL_START"), v.boolStart ? std::optional<double>(*v.boolStart) : std::nullopt},
    };
    for (const auto &[column, value] : numbers)
        if (value && !prf::fitsColumn(column, *value, {}, error))
            return false;
    if (secondPhase) {
        const QList<std::pair<QString, std::optional<double>>> second = {
            {c.fehler2, v.fehler2},
            {c.zeit2, v.zeit2},
            {c.ausgrund2, v.ausgrund2 ? std::optional<double>(*v.ausgrund2) : std::nullopt},
        };
        for (const auto &[column, value] : second)
            if (value && !prf::fitsColumn(column, *value, {}, error))
                return false;
    }

    db::Statement st(m_db);
    // bool_start is named in the statement only when a value for it is given; otherwise the column
    // keeps its value.
    st.add(v.boolStart ? QStringLiteral("update PRF set bool_start = :boolStart,")
                       : QStringLiteral("update PRF set "))
        .add(c.fehler + QStringLiteral(" = :Fehler,"))
        .add(c.zeit + QStringLiteral(" = :Zeit,"))
        .add(c.ausgrund + QStringLiteral(" = :AUSGRUND,"));
    if (secondPhase)
        st.add(c.fehler2 + QStringLiteral(" = :Fehler2Phase,"))
            .add(c.zeit2 + QStringLiteral(" = :Zeit2Phase,"))
            .add(c.ausgrund2 + QStringLiteral(" = :AUSGRUNDStechen,"));
    st.add(c.ergebnis + QStringLiteral(" = :ERGVISUMME")).add(QStringLiteral(" where   ID = :ID"));
    if (v.boolStart)
        st.set(QStringLiteral("boolStart"), *v.boolStart);
    if (v.fehler)
        st.set(QStringLiteral("Fehler"), *v.fehler);
    if (v.zeit)
        st.set(QStringLiteral("Zeit"), *v.zeit);
    if (v.ausgrund)
        st.set(QStringLiteral("AUSGRUND"), *v.ausgrund);
    if (secondPhase) {
        if (v.fehler2)
            st.set(QStringLiteral("Fehler2Phase"), *v.fehler2);
        if (v.zeit2)
            st.set(QStringLiteral("Zeit2Phase"), *v.zeit2);
        if (v.ausgrund2)
            st.set(QStringLiteral("AUSGRUNDStechen"), *v.ausgrund2);
    }
    if (v.ergebnis)
        st.set(QStringLiteral("ERGVISUMME"), *v.ergebnis);
    st.set(QStringLiteral("ID"), id);
    // The history snapshot covers just this row, before and after the update.
    if (!mitVerlauf(
            QStringLiteral("ID = :ID"), {{QStringLiteral("ID"), id}}, anlass,
            [&](QString *e) { return st.execInTransaction(e); }, error))
        return false;
    qCDebug(lcDb) << "result written" << id << c.fehler << v.fehler.value_or(0) << c.zeit
                  << v.zeit.value_or(0) << v.ergebnis.value_or(QString());
    return true;
}

// All numbers are checked before the transaction opens. With team set, STARTNUM gets the number as
// well as STARTNUM2. Renumbering writes no history rows.
bool PrfRepository::renumber(const QList<std::pair<qint64, int>> &numbers, bool team, QString *error) {
    for (const auto &[id, number] : numbers) {
        Q_UNUSED(id);
        if (!prf::fitsColumn(QStringLiteral("STARTNUM2"), number, QStringLiteral("Startnummer"), error))
            return false;
    }
    QString failure;
    // Every number of one move commits together: a failure leaves the old order whole.
    db::Transaction tx(m_db);
    if (!tx.ok())
        return fail(error, tx.error());
    for (const auto &[id, number] : numbers) {
        db::Statement st(m_db);
        if (team) {
            st.add(QStringLiteral(
                "update PRF set STARTNUM2 = :STARTNUM, STARTNUM = :STARTNUM where ID = :OLD_ID"));
            st.set(QStringLiteral("STARTNUM"), number).set(QStringLiteral("OLD_ID"), id);
        } else {
            st.add(QStringLiteral("update prf set STARTNUM2  = :Startnum_neu where ID = :Query2_ID"));
            st.set(QStringLiteral("Startnum_neu"), number).set(QStringLiteral("Query2_ID"), id);
        }
        if (!st.execInTransaction(&failure))
            return fail(error, failure);
    }
    if (!tx.commit(&failure))
        return fail(error, failure);
    return true;
}

// Joins each starter of the competition to rang(n, a) by ID and keeps those ranked 1 up to
// lastRank, in the order of orderLine. A starter without a rank drops out, since between is never
// true for NULL.
bool PrfRepository::rankedUpTo(int prnum, int abteilung, int lastRank, const QString &orderLine,
                               QList<qint64> *ids, QString *error) {
    ids->clear();
    if (!plainOrderLine(orderLine))
        return fail(error, QStringLiteral("Ungültige Sortierung der Startliste."));
    const QString n = QString::number(prnum);
    const QString a = QString::number(abteilung);
    db::Statement select(m_db);
    select
        .add(QStringLiteral(
            "select prf.id,prf.bool_start,prf.prnum,prf.abteilung,rang.rang,rang.id from PRF LEFT "
            "JOIN rang"))
        .add(QStringLiteral("(") + n)
        .add(QStringLiteral(" ,") + a)
        .add(QStringLiteral(") ON prf.ID=rang.ID "))
        .add(QStringLiteral(" where prf.PRNUM = ") + n)
        .add(QStringLiteral(" and ABTEILUNG = ") + a)
        .add(QStringLiteral(" and rang.rang between 1 and :bisPlatz"))
        .add(orderLine);
    select.set(QStringLiteral("bisPlatz"), lastRank);
    QList<QVariantMap> rows;
    QString failure;
    if (!select.select(&rows, &failure))
        return fail(error, failure);
    for (const QVariantMap &row : std::as_const(rows))
        ids->append(row.value(QStringLiteral("ID")).toLongLong());
    return true;
}

// Values are checked before anything else. An empty list returns true before any transaction or
// history step, and the history snapshot covers exactly the listed IDs, e.g. "ID in (5,9)".
bool PrfRepository::setStartStates(const QList<std::pair<qint64, int>> &states, QString *error) {
    for (const auto &[id, state] : states) {
        Q_UNUSED(id);
        if (!prf::fitsColumn(QStringLiteral("BOOL_START"), state, QStringLiteral("Startfolge"), error))
            return false;
    }
    if (states.isEmpty())
        return true;
    // All new start values are written together: a failure leaves the old order whole.
    QStringList ids;
    for (const auto &[id, state] : states) {
        Q_UNUSED(state);
        ids << QString::number(id);
    }
    return mitVerlauf(
        QStringLiteral("ID in (") + ids.join(u',') + u')', {}, {verlauf::Quelle::Startliste, {}},
        [&](QString *e) {
            for (const auto &[id, state] : states) {
                db::Statement update(m_db);
                update.add(QStringLiteral("update PRF set bool_start = :boolStart"))
                    .add(QStringLiteral(" where   ID = :ID"));
                update.set(QStringLiteral("boolStart"), state).set(QStringLiteral("ID"), id);
                if (!update.execInTransaction(e))
                    return false;
            }
            return true;
        },
        error);
}

namespace {

// Stops at the first value that does not fit; team number and team place are only checked when
// given.
bool starterFits(const prf::Starter &s, QString *error) {
    return prf::fitsColumn(QStringLiteral("PRNUM"), s.prnum, QStringLiteral("PRF-Nr"), error) &&
           prf::fitsColumn(QStringLiteral("ABTEILUNG"), s.abteilung, QStringLiteral("Abt."), error) &&
           prf::fitsColumn(QStringLiteral("KOPFNR"), s.kopfnr, QStringLiteral("Kopf-Nr"), error) &&
           prf::fitsColumn(QStringLiteral("STARTNUM"), s.startnum, QStringLiteral("Start-Nr"), error) &&
           (!s.mannschaftnummer || prf::fitsColumn(QStringLiteral("MANNSCHAFTNUMMER"), *s.mannschaftnummer,
                                                   QStringLiteral("Mannschafts-Nr"), error)) &&
           (!s.mannschaftsplatz || prf::fitsColumn(QStringLiteral("MANNSCHAFTSPLATZ"), *s.mannschaftsplatz,
                                                   QStringLiteral("Startplatz innerhalb d. Manns."), error));
}

} // namespace

// Inserts without history. STEXT and the team numbers are bound only when a team number is given,
// and the team place only with it.
bool PrfRepository::insertStarter(const prf::Starter &s, QString *error) {
    if (!starterFits(s, error))
        return false;
    db::Statement st(m_db);
    st.add(QStringLiteral(
        "insert into PRF(PRNUM, ABTEILUNG, KOPFNR, PFNAM, NAME,VNAME, TEAM, "
        "STARTNUM,STEXT,MANNSCHAFTNUMMER,MANNSCHAFTSPLATZ)values (:PRNUM, :ABTEILUNG, :KOPFNR, "
        ":PFNAM, :NAME,:VNAME, :TEAM, :STARTNUM,:STEXT,:MANNSCHAFTNUMMER,:MANNSCHAFTSPLATZ)"));
    st.set(QStringLiteral("PRNUM"), s.prnum)
        .set(QStringLiteral("ABTEILUNG"), s.abteilung)
        .set(QStringLiteral("KOPFNR"), s.kopfnr)
        .set(QStringLiteral("PFNAM"), s.pferd)
        .set(QStringLiteral("NAME"), s.reiter)
        .set(QStringLiteral("VNAME"), s.verein)
        .set(QStringLiteral("TEAM"), s.team)
        .set(QStringLiteral("STARTNUM"), s.startnum);
    if (s.mannschaftnummer) {
        st.set(QStringLiteral("STEXT"), s.stext).set(QStringLiteral("MANNSCHAFTNUMMER"), *s.mannschaftnummer);
        if (s.mannschaftsplatz)
            st.set(QStringLiteral("MANNSCHAFTSPLATZ"), *s.mannschaftsplatz);
    }
    return execute(st, error);
}

// Also checks STARTNUM2. Updates without history.
bool PrfRepository::updateStarter(qint64 id, const prf::Starter &s, QString *error) {
    if (!starterFits(s, error))
        return false;
    if (!prf::fitsColumn(QStringLiteral("STARTNUM2"), s.startnum2, QStringLiteral("Start-Nr"), error))
        return false;
    db::Statement st(m_db);
    // STARTNUM2 and STARTNUM take the start number each in its own type, so they need two
    // names.
    st.add(QStringLiteral(
        "update PRF set STARTNUM2 = :STARTNUM2, STARTNUM = :STARTNUM, KOPFNR = :KOPFNR, "
        "PFNAM = :PFNAM, NAME = :NAME, VNAME = :VNAME, TEAM = :TEAM, PRNUM = :PRNUM,Abteilung = "
        ":Abteilung where ID = :OLD_ID"));
    st.set(QStringLiteral("STARTNUM2"), s.startnum2)
        .set(QStringLiteral("STARTNUM"), s.startnum)
        .set(QStringLiteral("KOPFNR"), s.kopfnr)
        .set(QStringLiteral("PFNAM"), s.pferd)
        .set(QStringLiteral("NAME"), s.reiter)
        .set(QStringLiteral("VNAME"), s.verein)
        .set(QStringLiteral("TEAM"), s.team)
        .set(QStringLiteral("PRNUM"), s.prnum)
        .set(QStringLiteral("Abteilung"), s.abteilung)
        .set(QStringLiteral("OLD_ID"), id);
    return execute(st, error);
}

// Deletes by head number, so every row of the competition with that KOPFNR goes. The same
// condition and parameters select the history snapshot, so each deleted row that differs from a
// new starter gets an entry with NACHHER left NULL.
bool PrfRepository::deleteStarter(int prnum, int abteilung, int kopfnr, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("delete from prf where prf.prnum = :PRNUM and prf.abteilung = :ABTEILUNG and "
                          "prf.kopfnr = :KOPFNUM"));
    const QVariantMap params = {{QStringLiteral("PRNUM"), prnum},
                                {QStringLiteral("ABTEILUNG"), abteilung},
                                {QStringLiteral("KOPFNUM"), kopfnr}};
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    return mitVerlauf(
        QStringLiteral("PRNUM = :PRNUM and ABTEILUNG = :ABTEILUNG and KOPFNR = :KOPFNUM"), params,
        {verlauf::Quelle::Manuell, {}}, [&](QString *e) { return st.execInTransaction(e); }, error);
}

// Sorted by the fifth column of rang_mannschaft descending, then by the third and fourth.
bool PrfRepository::teamRanking(QList<QVariantMap> *rows, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("select * from rang_mannschaft")).add(QStringLiteral("order by 5 desc,3,4"));
    return selectRows(st, rows, error);
}

bool PrfRepository::teamRiders(const QVariant &teamNumber, QList<QVariantMap> *rows, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("select KOPFNR, PFNAM, NAME, SUMME from PRF where MANNSCHAFTNUMMER = :nr"))
        .add(QStringLiteral(" order by MANNSCHAFTNUMMER"));
    st.set(QStringLiteral("nr"), teamNumber);
    return selectRows(st, rows, error);
}

// Replaces all rows of one competition by the given rows, with source Import in the history. All
// values are checked and laid out in column order before the transaction; then the old rows are
// deleted and the new ones inserted inside mitVerlauf. label names a row in messages and may be
// empty.
bool PrfRepository::replaceCompetition(int prnum, int abteilung, const QList<QVariantMap> &rows,
                                       const std::function<QString(const QVariantMap &)> &label,
                                       QString *error) {
    const QStringList &insertColumns = prf::importColumns();
    // Built once per process. importColumns() returns a static list, so the captured reference
    // stays valid.
    static const QHash<QString, int> positionOf = [&insertColumns] {
        QHash<QString, int> h;
        for (int i = 0; i < insertColumns.size(); ++i)
            h.insert(insertColumns[i], i);
        return h;
    }();
    static const QVector<std::optional<columnrange::Range>> ranges = [&insertColumns] {
        QVector<std::optional<columnrange::Range>> r;
        for (const QString &c : insertColumns)
            r.append(columnrange::rangeOf(c));
        return r;
    }();
    // Every number of every row is checked before the transaction starts; one that clearly fits
    // its column costs two comparisons, the others are worded by the column's check. The rows
    // become the values of the insert in the order of its columns.
    QVector<QVector<QVariant>> values;
    values.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        QVector<QVariant> bound(insertColumns.size());
        for (auto it = row.begin(); it != row.end(); ++it) {
            auto position = positionOf.constFind(it.key());
            // A key is tried as given and then in upper case, so "prnum" finds PRNUM; any other
            // key stops the whole import.
            if (position == positionOf.cend())
                position = positionOf.constFind(it.key().toUpper());
            if (position == positionOf.cend())
                return fail(error, QStringLiteral("Unbekannte Spalte '%1' der Tabelle PRF.").arg(it.key()));
            const QVariant &value = it.value();
            bound[*position] = value;
            // NULLs and strings are not range-checked. Other values are converted to double, and
            // one that does not convert is passed on unchecked.
            if (value.isNull() || value.typeId() == QMetaType::QString)
                continue;
            bool numeric = false;
            const double number = value.toDouble(&numeric);
            const auto &range = ranges[*position];
            // A column without a range, or a value that clearly fits it, skips the worded check.
            if (!numeric || (range && columnrange::clearlyFits(*range, number)))
                continue;
            QString why;
            const QString column = insertColumns[*position];
            // A value out of range ends the import before anything is written, with the row's
            // label in front of the message when one is given.
            if (!prf::fitsColumn(column, number, column, &why))
                return fail(error, (label ? label(row) + QStringLiteral(": ") : QString()) + why);
        }
        values.append(std::move(bound));
    }
    // The same competition condition selects the history snapshot, so imported starters pair with
    // deleted ones by head number in verlaufSchreiben.
    const QString competition = QStringLiteral("PRNUM = ") + QString::number(prnum) +
                                QStringLiteral(" and ABTEILUNG = ") + QString::number(abteilung);
    return mitVerlauf(
        competition, {}, {verlauf::Quelle::Import, {}},
        [&](QString *e) {
            db::Statement remove(m_db);
            remove.add(QStringLiteral("delete from PRF where "))
                .add(QStringLiteral(" PRNUM = ") + QString::number(prnum))
                .add(QStringLiteral(" and ABTEILUNG = ") + QString::number(abteilung));
            if (!remove.execInTransaction(e))
                return false;
            // One statement, prepared once, for every row; a value left out is written as NULL.
            QSqlQuery insert(m_db);
            // One positional placeholder per import column, 29 in all, in the order of
            // importColumns.
            if (!insert.prepare(QStringLiteral("insert into PRF(") + insertColumns.join(u',') +
                                QStringLiteral(")values (") +
                                QStringList(insertColumns.size(), QStringLiteral("?")).join(u',') + u')')) {
                *e = db::engineText(insert.lastError());
                return false;
            }
            // values and rows share their index, so a failing insert is labelled with the row it
            // came from.
            for (int r = 0; r < values.size(); ++r) {
                for (int c = 0; c < values[r].size(); ++c)
                    insert.bindValue(c, values[r][c]);
                if (!insert.exec()) {
                    *e = (label ? label(rows[r]) + QStringLiteral(": ") : QString()) +
                         db::engineText(insert.lastError());
                    return false;
                }
            }
            return true;
        },
        error);
}

// Reads the byte form or the plain form of the export statement, in one transaction if none is
// open yet.
bool PrfRepository::exportRows(int prnum, int abteilung, db::Rows *rows, QString *error) {
    const QString sql = prf::exportStatement(prnum, abteilung, false);
    const QString byteTextSql = prf::exportStatement(prnum, abteilung, true);
    QString failure;
    const bool ownTransaction = m_db.transaction();
    const bool ok = selectAll(sql, byteTextSql, rows, &failure);
    if (ownTransaction)
        m_db.commit();
    if (!ok)
        return fail(error, failure);
    return true;
}

// Turns each row into a map from column name to value.
bool PrfRepository::exportRows(int prnum, int abteilung, QList<QVariantMap> *rows, QString *error) {
    rows->clear();
    db::Rows read;
    if (!exportRows(prnum, abteilung, &read, error))
        return false;
    rows->reserve(read.rows.size());
    for (const QVector<QVariant> &values : std::as_const(read.rows)) {
        QVariantMap row;
        for (int i = 0; i < read.names.size(); ++i)
            row.insert(read.names[i], values[i]);
        rows->append(row);
    }
    return true;
}

// The delete and its history snapshot use the same competition condition, with source Import.
bool PrfRepository::deleteCompetition(int prnum, int abteilung, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("delete from PRF where "))
        .add(QStringLiteral(" PRNUM = ") + QString::number(prnum))
        .add(QStringLiteral(" and ABTEILUNG = ") + QString::number(abteilung));
    return mitVerlauf(
        QStringLiteral("PRNUM = ") + QString::number(prnum) + QStringLiteral(" and ABTEILUNG = ") +
            QString::number(abteilung),
        {}, {verlauf::Quelle::Import, {}}, [&](QString *e) { return st.execInTransaction(e); }, error);
}

// An empty condition makes the snapshots cover the whole table, so every starter removed gets a
// history entry.
bool PrfRepository::deleteAll(QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("delete  from PRF "));
    return mitVerlauf(
        {}, {}, {verlauf::Quelle::Import, {}}, [&](QString *e) { return st.execInTransaction(e); }, error);
}

// Clears EINSTELLUNG, inserts the one row and posts the event 'update', all in one transaction.
// mannschaft is stored as 1 or 0.
bool PrfRepository::setDisplayedCompetition(int prnum, int abteilung, bool mannschaft, QString *error) {
    QString failure;
    db::Transaction tx(m_db);
    if (!tx.ok())
        return fail(error, tx.error());
    db::Statement remove(m_db);
    remove.add(QStringLiteral("delete from Einstellung"));
    db::Statement insert(m_db);
    insert.add(QStringLiteral("insert into Einstellung(Pruefung,Abt,Mannschaft) values (:pr, :ab, :ma)"));
    insert.set(QStringLiteral("pr"), prnum)
        .set(QStringLiteral("ab"), abteilung)
        .set(QStringLiteral("ma"), mannschaft ? 1 : 0);
    // EINSTELLUNG has no trigger of its own: the event goes with the commit of this change.
    db::Statement notify(m_db);
    notify.add(QStringLiteral("execute block as begin post_event 'update'; end"));
    // Stops at the first failure; nothing is committed then.
    if (!remove.execInTransaction(&failure) || !insert.execInTransaction(&failure) ||
        !notify.execInTransaction(&failure) || !tx.commit(&failure))
        return fail(error, failure);
    return true;
}

// Only the first row is read.
bool PrfRepository::displayedCompetition(int *prnum, int *abteilung, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("select PRUEFUNG, ABT from EINSTELLUNG"));
    QList<QVariantMap> rows;
    if (!selectRows(st, &rows, error))
        return false;
    // The console keeps exactly one row; none means no competition chosen yet.
    *prnum = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("PRUEFUNG")).toInt();
    *abteilung = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("ABT")).toInt();
    return true;
}

// Writes a dressage result. Judges E, H, C, M and B match marks[0] to marks[4]. B marks and the B
// sum are only checked, named and bound when withB is set. bool_start, AUSGRUND and ERGVISUMME are
// always named in the statement.
bool PrfRepository::writeDressage(qint64 id, const prf::DressageValues &v, QString *error,
                                  const verlauf::Anlass &anlass) {
    static const char *const judges[] = {"E", "H", "C", "M", "B"};
    // Every number is checked before anything is written, under the name the scorer knows.
    QList<std::tuple<QString, std::optional<double>, QString>> numbers;
    for (int j = 0; j < 5; ++j) {
        const QString judge = QLatin1String(judges[j]);
        numbers.append({QStringLiteral("DRE_") + judge, v.marks[j], QStringLiteral("Note ") + judge});
        if (v.withB)
            numbers.append(
                {QStringLiteral("DRE_%1_B").arg(judge), v.marksB[j], QStringLiteral("B-Note ") + judge});
    }
    numbers.append({QStringLiteral("DRE_SUMME"), v.sum, QStringLiteral("Summe")});
    if (v.withB)
        numbers.append({QStringLiteral("DRE_SUM_B"), v.sumB, QStringLiteral("Summe B-Note")});
    numbers.append({QStringLiteral("DRE_PROZENT"), v.percent, QStringLiteral("Prozente")});
    numbers.append({QStringLiteral("BOOL_START"),
                    v.boolStart ? std::optional<double>(*v.boolStart) : std::nullopt,
                    QStringLiteral("BOOL_START")});
    numbers.append({QStringLiteral("AUSGRUND"),
                    v.ausgrund ? std::optional<double>(*v.ausgrund) : std::nullopt,
                    QStringLiteral("AUSGRUND")});
    for (const auto &[column, value, field] : numbers)
        if (value && !prf::fitsColumn(column, *value, field, error))
            return false;

    db::Statement st(m_db);
    st.add(QStringLiteral("update PRF set bool_start = :boolStart,"))
        .add(QStringLiteral("dre_e  = :dre_e,"))
        .add(QStringLiteral("dre_h  = :dre_h,"))
        .add(QStringLiteral("dre_c  = :dre_c,"))
        .add(QStringLiteral("dre_m  = :dre_m,"))
        .add(QStringLiteral("dre_b  = :dre_b,"))
        .add(QStringLiteral("dre_summe  = :dre_summe,"));
    if (v.withB)
        st.add(QStringLiteral("dre_e_b  = :dre_e_b,"))
            .add(QStringLiteral("dre_h_b  = :dre_h_b,"))
            .add(QStringLiteral("dre_c_b  = :dre_c_b,"))
            .add(QStringLiteral("dre_m_b  = :dre_m_b,"))
            .add(QStringLiteral("dre_b_b  = :dre_b_b,"))
            .add(QStringLiteral("dre_sum_b  = :dre_summe_b,"));
    st.add(QStringLiteral("dre_prozent  = :dre_prozent,"))
        .add(QStringLiteral("Ausgrund = :AUSGRUND,"))
        .add(QStringLiteral("ERGVISUMME = :ERGVISUMME"))
        .add(QStringLiteral(" where   ID = :ID"));
    if (v.boolStart)
        st.set(QStringLiteral("boolStart"), *v.boolStart);
    for (int j = 0; j < 5; ++j) {
        // Placeholders use lower-case judge letters: mark E is bound as dre_e and its B mark as
        // dre_e_b. The B sum's placeholder dre_summe_b sets column dre_sum_b.
        const QString judge = QString::fromLatin1(judges[j]).toLower();
        if (v.marks[j])
            st.set(QStringLiteral("dre_") + judge, *v.marks[j]);
        if (v.withB && v.marksB[j])
            st.set(QStringLiteral("dre_%1_b").arg(judge), *v.marksB[j]);
    }
    if (v.sum)
        st.set(QStringLiteral("dre_summe"), *v.sum);
    if (v.withB && v.sumB)
        st.set(QStringLiteral("dre_summe_b"), *v.sumB);
    if (v.percent)
        st.set(QStringLiteral("dre_prozent"), *v.percent);
    if (v.ausgrund)
        st.set(QStringLiteral("AUSGRUND"), *v.ausgrund);
    if (v.ergebnis)
        st.set(QStringLiteral("ERGVISUMME"), *v.ergebnis);
    st.set(QStringLiteral("ID"), id);
    if (!mitVerlauf(
            QStringLiteral("ID = :ID"), {{QStringLiteral("ID"), id}}, anlass,
            [&](QString *e) { return st.execInTransaction(e); }, error))
        return false;
    qCDebug(lcDb) << "dressage written" << id << v.sum.value_or(0) << v.percent.value_or(0)
                  << v.ergebnis.value_or(QString());
    return true;
}

bool PrfRepository::printRows(int prnum, int abteilung, prf::PrintSelection selection,
                              QList<prf::PrintRow> *rows, QString *error) {
    rows->clear();
    const QString n = QString::number(prnum);
    const QString a = QString::number(abteilung);
    // WithResult keeps rows with bool_start below 1, ToStart those above 0, and any other
    // selection keeps all.
    const QString filter =
        selection == prf::PrintSelection::WithResult ? QStringLiteral(" and prf.bool_start < 1")
        : selection == prf::PrintSelection::ToStart  ? QStringLiteral(" and prf.bool_start > 0")
                                                     : QString();
    const QString rankSql =
        QStringLiteral("select RANG, ID from rang(") + n + QStringLiteral(" ,") + a + u')';
    const QString rowSql =
        QStringLiteral("select prf.ID, prf.STARTNUM, prf.KOPFNR, prf.PFNAM, prf.NAME, prf.VNAME, prf.TEAM, "
                       "prf.SUMME, prf.BOOL_START from prf where prf.prnum = ") +
        n + QStringLiteral(" and prf.abteilung = ") + a + filter +
        // The ID makes equal start numbers come out the same way on every print.
        QStringLiteral(" order by prf.bool_start desc, prf.startnum, prf.id");

    // A closed connection is reported before any transaction is tried.
    if (!m_db.isOpen())
        return fail(error, QStringLiteral("Die Datenbank ist nicht verbunden."));
    QString failure;
    // One snapshot for both statements, so that ranks and rows belong together.
    const bool ownTransaction = m_db.transaction();
    {
        QHash<qint64, int> rankOf;
        QSqlQuery ranks(m_db);
        ranks.setForwardOnly(true);
        if (!ranks.exec(rankSql)) {
            failure = db::engineText(ranks.lastError());
        } else {
            // Rows that rang() gives no rank add nothing to the table, so their print rows keep no
            // rank.
            while (ranks.next())
                if (!ranks.value(0).isNull())
                    rankOf.insert(ranks.value(1).toLongLong(), ranks.value(0).toInt());
            if (ranks.lastError().isValid())
                failure = db::engineText(ranks.lastError());
        }
        ranks.finish();

        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // The row query runs only when the ranks were read without error.
        if (failure.isEmpty() && !query.exec(rowSql))
            failure = db::engineText(query.lastError());
        if (failure.isEmpty()) {
            auto optionalInt = [](const QVariant &v) {
                return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
            };
            auto text = [](const QVariant &v) { return trimmed(v).toString(); };
            while (query.next()) {
                prf::PrintRow row;
                row.id = query.value(0).toLongLong();
                // A NULL start number leaves the row's start number as it was.
                if (!query.value(1).isNull())
                    row.startnum = query.value(1).toDouble();
                row.kopfnr = optionalInt(query.value(2));
                row.pfnam = text(query.value(3));
                row.name = text(query.value(4));
                row.vname = text(query.value(5));
                row.team = text(query.value(6));
                row.summe = text(query.value(7));
                row.boolStart = query.value(8).toInt();
                if (const auto found = rankOf.constFind(row.id); found != rankOf.cend())
                    row.rang = *found;
                rows->append(row);
            }
            if (query.lastError().isValid())
                failure = db::engineText(query.lastError());
        }
        query.finish();
    }
    if (ownTransaction)
        m_db.commit();
    // On any failure the rows read so far are dropped, so the caller gets all or nothing.
    if (!failure.isEmpty()) {
        rows->clear();
        return fail(error, failure);
    }
    return true;
}

// ---- history ------------------------------------------------------------------------------

QString PrfRepository::wer() const {
    // Without a name set, the account name from verlauf::konto() is recorded.
    return m_wer.isEmpty() ? verlauf::konto() : m_wer;
}

// Starts a unit of work under the given name or a fresh UUID, with step numbers restarting at 0.
// Starting the same name again repeats the same step names, which mitVerlauf recognises as already
// written.
void PrfRepository::arbeitBeginnen(const QString &arbeit) {
    m_arbeit = arbeit.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : arbeit;
    m_schrittNr = 0;
}

void PrfRepository::arbeitBeenden() {
    m_arbeit.clear();
    m_schrittNr = 0;
}

// Inside a work this gives "<work>/1", "<work>/2" and so on. Outside a work each change gets a
// fresh random UUID.
QString PrfRepository::naechsterSchritt() {
    if (m_arbeit.isEmpty())
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    return m_arbeit + u'/' + QString::number(++m_schrittNr);
}

// True in *geschrieben when some history row already carries this step.
bool PrfRepository::schonGeschrieben(const QString &schritt, bool *geschrieben, QString *error) {
    db::Statement st(m_db);
    st.add(QStringLiteral("select first 1 ID from PRF_VERLAUF where SCHRITT = :SCHRITT"));
    st.set(QStringLiteral("SCHRITT"), schritt);
    QList<QVariantMap> rows;
    if (!st.select(&rows, error))
        return false;
    *geschrieben = !rows.isEmpty();
    return true;
}

namespace {

// The places in a row of an Abzug.
enum AbzugPlatz { platzId, platzPrnum, platzAbteilung, platzKopfnr, platzWerte };

// ID, PRNUM, ABTEILUNG and KOPFNR first, at the positions AbzugPlatz names; the history columns
// follow.
const QStringList &abzugSpalten() {
    static const QStringList spalten = QStringList{QStringLiteral("ID"), QStringLiteral("PRNUM"),
                                                   QStringLiteral("ABTEILUNG"), QStringLiteral("KOPFNR")} +
                                       verlauf::spalten();
    return spalten;
}

// The history values of a row, without the four leading columns.
std::span<const QVariant> werteIn(const QVector<QVariant> &row) {
    return std::span<const QVariant>(row.constData(), size_t(row.size())).subspan(platzWerte);
}

} // namespace

// Reads every PRF row matching bedingung, keyed by ID. An empty condition covers the whole table.
// Parameters are bound by name with ":" put in front.
bool PrfRepository::abzug(const QString &bedingung, const QVariantMap &params, Abzug *out, QString *error) {
    out->clear();
    QString sql = QStringLiteral("select ") + abzugSpalten().join(u',') + QStringLiteral(" from PRF");
    if (!bedingung.isEmpty())
        sql += QStringLiteral(" where ") + bedingung;
    // Read straight from the engine: through the driver every NUMERIC column of the record
    // costs a catalogue query, twice for every result stored.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    bool ok = query.prepare(sql);
    // Binding stops once the prepare has failed.
    for (auto it = params.begin(); ok && it != params.end(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!ok || !query.exec())
        return fail(error, db::engineText(query.lastError()));
    db::Rows rows;
    // When db::readRows cannot handle the result, the statement is run again through
    // db::Statement.
    switch (db::readRows(query, &rows, error)) {
    case db::ReadResult::Failed:
        return false;
    case db::ReadResult::Read:
        out->reserve(rows.rows.size());
        for (QVector<QVariant> &values : rows.rows) {
            const qint64 id = values.at(platzId).toLongLong();
            out->insert(id, std::move(values));
        }
        return true;
    case db::ReadResult::Unsupported:
        break;
    }
    db::Statement st(m_db);
    st.add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    QList<QVariantMap> list;
    if (!st.select(&list, error))
        return false;
    for (const QVariantMap &row : std::as_const(list)) {
        QVector<QVariant> values;
        values.reserve(abzugSpalten().size());
        // Values are laid out in abzugSpalten order, the same as the fast path.
        for (const QString &c : abzugSpalten())
            values.append(row.value(c));
        out->insert(row.value(QStringLiteral("ID")).toLongLong(), values);
    }
    return true;
}

namespace {

// A row that is not there compares as a new starter: list state 1, nothing else. So neither
// an empty starter inserted nor one removed before his ride is a change of a result.
const QVector<QVariant> &neuerStarter() {
    static const QVector<QVariant> werte = [] {
        QVector<QVariant> w(verlauf::spalten().size());
        w[verlauf::spalten().indexOf(QStringLiteral("BOOL_START"))] = 1;
        return w;
    }();
    return werte;
}

QVariant optionalInt(const QVariant &v) {
    return v.isNull() ? QVariant() : QVariant(v.toInt());
}

} // namespace

// Pairs the rows before and after a change by ID, or by head number for a row deleted and one
// inserted. It writes one PRF_VERLAUF row for each pair whose values differ, in ID order. A
// missing side compares as a new starter. Any failed insert ends the call with an error.
bool PrfRepository::verlaufSchreiben(const Abzug &vorher, const Abzug &nachher, const verlauf::Anlass &anlass,
                                     const QString &schritt, QString *error) {
    // A row deleted and one inserted for the same head number of the same competition (an
    // import) are one starter whose values changed.
    struct Paar {
        qint64 id;
        const QVector<QVariant> *alt, *neu;
    };
    QList<Paar> paare;
    paare.reserve(std::max(vorher.size(), nachher.size()));
    QHash<QString, qint64> geloeschtNach;
    // "3/1/17" for PRNUM 3, ABTEILUNG 1, KOPFNR 17; a row without a head number gets an empty key
    // and never pairs.
    auto schluessel = [](const QVector<QVariant> &row) {
        if (row.at(platzKopfnr).isNull())
            return QString();
        return row.at(platzPrnum).toString() + u'/' + row.at(platzAbteilung).toString() + u'/' +
               row.at(platzKopfnr).toString();
    };
    QHash<QString, int> geloeschteJeSchluessel;
    // Deleted rows are counted per key.
    for (auto it = vorher.begin(); it != vorher.end(); ++it)
        if (!nachher.contains(it.key()))
            ++geloeschteJeSchluessel[schluessel(it.value())];
    // Only a key deleted exactly once can pair; two deleted rows with the same head number stay
    // separate deletions.
    for (auto it = vorher.begin(); it != vorher.end(); ++it) {
        if (nachher.contains(it.key()))
            continue;
        const QString k = schluessel(it.value());
        if (!k.isEmpty() && geloeschteJeSchluessel.value(k) == 1)
            geloeschtNach.insert(k, it.key());
    }
    QSet<qint64> gepaart;
    // A row kept under its ID pairs with itself. An inserted row takes the deleted row of its key
    // unless that one is already paired, so only the first inserted row met with that key pairs.
    for (auto it = nachher.begin(); it != nachher.end(); ++it) {
        const auto alt = vorher.constFind(it.key());
        if (alt != vorher.cend()) {
            paare.append({it.key(), &*alt, &it.value()});
            continue;
        }
        const QString k = schluessel(it.value());
        const qint64 altId = k.isEmpty() ? 0 : geloeschtNach.value(k, 0);
        // gepaart keeps a deleted row from being paired twice or listed again as a deletion below.
        if (altId != 0 && !gepaart.contains(altId)) {
            gepaart.insert(altId);
            paare.append({it.key(), &vorher.find(altId).value(), &it.value()});
        } else {
            paare.append({it.key(), nullptr, &it.value()});
        }
    }
    // Deleted rows that found no partner are recorded as removals.
    for (auto it = vorher.begin(); it != vorher.end(); ++it)
        if (!nachher.contains(it.key()) && !gepaart.contains(it.key()))
            paare.append({it.key(), &it.value(), nullptr});

    // Sorted by the row's ID, so history rows of one change are written in ID order.
    std::sort(paare.begin(), paare.end(), [](const Paar &x, const Paar &y) { return x.id < y.id; });
    // The same moment for every row of one change.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const QDateTime lokal = utc.toLocalTime();
    // The driver writes a timestamp's date and time as they read; both go in as plain values.
    const QDateTime utcWert(utc.date(), utc.time());
    const QDateTime lokalWert(lokal.date(), lokal.time());
    // Name and reason are cut to 60 and 200 characters; an empty reason is stored as NULL.
    const QString werName = wer().left(60);
    const QString grund = anlass.grund.trimmed().left(200);
    const QString quelle = verlauf::quelleText(anlass.quelle);

    // One statement, prepared at the first changed row, for all of them.
    std::optional<QSqlQuery> insert;
    // Stands in for the side that is missing.
    const std::span<const QVariant> neu0(neuerStarter().constData(), size_t(neuerStarter().size()));
    for (const Paar &p : std::as_const(paare)) {
        const std::span<const QVariant> alt = p.alt ? werteIn(*p.alt) : neu0;
        const std::span<const QVariant> neu = p.neu ? werteIn(*p.neu) : neu0;
        // Unchanged pairs write nothing, neither do a new empty starter nor a removed starter who
        // had not ridden.
        if (verlauf::gleich(alt, neu))
            continue;
        QString failure;
        // Prepared at the first difference, so a change without differences prepares nothing.
        if (!insert) {
            insert.emplace(m_db);
            if (!insert->prepare(QStringLiteral(
                    "insert into PRF_VERLAUF (ID, PRF_ID, PRNUM, ABTEILUNG, KOPFNR, ZEIT_UTC, ZEIT_LOKAL, "
                    "WER, "
                    "QUELLE, VORHER, NACHHER, GRUND, SCHRITT) values (next value for GEN_PRF_VERLAUF_ID, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
                failure = db::engineText(insert->lastError());
        }
        if (failure.isEmpty()) {
            // Head numbers come from the new row, or from the old one for a deletion.
            const QVector<QVariant> &kopf = p.neu ? *p.neu : *p.alt;
            insert->bindValue(0, p.id);
            insert->bindValue(1, optionalInt(kopf.at(platzPrnum)));
            insert->bindValue(2, optionalInt(kopf.at(platzAbteilung)));
            insert->bindValue(3, optionalInt(kopf.at(platzKopfnr)));
            insert->bindValue(4, utcWert);
            insert->bindValue(5, lokalWert);
            insert->bindValue(6, werName);
            insert->bindValue(7, quelle);
            // VORHER is NULL for an inserted starter and NACHHER NULL for a removed one;
            // wiederherstellen refuses those sides.
            insert->bindValue(8, p.alt ? QVariant(verlauf::werteText(alt)) : QVariant());
            insert->bindValue(9, p.neu ? QVariant(verlauf::werteText(neu)) : QVariant());
            insert->bindValue(10, grund.isEmpty() ? QVariant() : QVariant(grund));
            insert->bindValue(11, schritt);
            if (!insert->exec())
                failure = db::engineText(insert->lastError());
        }
        // The history row and the change share one transaction, and mitVerlauf commits neither
        // after this failure.
        if (!failure.isEmpty()) {
            if (error)
                *error = QStringLiteral("Der Verlauf kann nicht geschrieben werden, die Änderung ist nicht "
                                        "gespeichert: ") +
                         failure;
            return false;
        }
    }
    return true;
}

bool PrfRepository::mitVerlauf(const QString &bedingung, const QVariantMap &params,
                               const verlauf::Anlass &anlass, const std::function<bool(QString *)> &aenderung,
                               QString *error) {
    // The step name is drawn before the transaction; every call uses up a step number, whether or
    // not it commits.
    const QString schritt = naechsterSchritt();
    QString failure;
    db::Transaction tx(m_db);
    if (!tx.ok())
        return fail(error, tx.error());
    bool geschrieben = false;
    // Inside the transaction, so the check and the later commit see the same data.
    if (!schonGeschrieben(schritt, &geschrieben, &failure))
        return fail(error, failure);
    // Returns true without running the change again.
    if (geschrieben) {
        // The first run of this work committed; only its answer was lost.
        qCInfo(lcDb) << "change" << schritt << "was committed before, not written again";
        return true;
    }
    // Snapshot, change, snapshot, history and commit, in this order; the first failure returns
    // before the commit.
    Abzug vorher, nachher;
    if (!abzug(bedingung, params, &vorher, &failure) || !aenderung(&failure) ||
        !abzug(bedingung, params, &nachher, &failure) ||
        !verlaufSchreiben(vorher, nachher, anlass, schritt, &failure) || !tx.commit(&failure))
        return fail(error, failure);
    return true;
}

namespace {

verlauf::Version versionAus(const QVariantMap &row) {
    verlauf::Version v;
    auto opt = [&row](const char *name) {
        const QVariant x = row.value(QLatin1String(name));
        return x.isNull() ? std::nullopt : std::optional<int>(x.toInt());
    };
    v.id = row.value(QStringLiteral("ID")).toLongLong();
    v.prfId = row.value(QStringLiteral("PRF_ID")).toLongLong();
    v.prnum = opt("PRNUM");
    v.abteilung = opt("ABTEILUNG");
    v.kopfnr = opt("KOPFNR");
    const QDateTime utc = row.value(QStringLiteral("ZEIT_UTC")).toDateTime();
    // Stored without a zone, the UTC time is marked as UTC again; the local time stays as read.
    v.zeitUtc = QDateTime(utc.date(), utc.time(), Qt::UTC);
    v.zeitLokal = row.value(QStringLiteral("ZEIT_LOKAL")).toDateTime();
    v.wer = row.value(QStringLiteral("WER")).toString();
    v.quelle = row.value(QStringLiteral("QUELLE")).toString();
    v.grund = row.value(QStringLiteral("GRUND")).toString();
    v.pferd = row.value(QStringLiteral("PFNAM")).toString();
    v.reiter = row.value(QStringLiteral("NAME")).toString();
    v.vorher = verlauf::werteAus(row.value(QStringLiteral("VORHER")).toString());
    v.nachher = verlauf::werteAus(row.value(QStringLiteral("NACHHER")).toString());
    // The null flags tell a missing side from a side whose values are empty.
    v.vorherDa = !row.value(QStringLiteral("VORHER")).isNull();
    v.nachherDa = !row.value(QStringLiteral("NACHHER")).isNull();
    return v;
}

// The starter's names come from the row as it is now; a row that is gone has none.
const QString versionSpalten = QStringLiteral(
    "select v.ID, v.PRF_ID, v.PRNUM, v.ABTEILUNG, v.KOPFNR, v.ZEIT_UTC, v.ZEIT_LOKAL, v.WER, v.QUELLE, "
    "v.VORHER, v.NACHHER, v.GRUND, p.PFNAM, p.NAME from PRF_VERLAUF v left join PRF p on p.ID = v.PRF_ID");

// The versions a statement over versionSpalten selects, in its order.
bool versionenLesen(db::Statement &st, QList<verlauf::Version> *out, QString *error) {
    out->clear();
    QList<QVariantMap> rows;
    if (!selectRows(st, &rows, error))
        return false;
    for (const QVariantMap &row : std::as_const(rows))
        out->append(versionAus(row));
    return true;
}

} // namespace

// The history of one starter, newest first.
bool PrfRepository::versionen(qint64 prfId, QList<verlauf::Version> *out, QString *error) {
    db::Statement st(m_db);
    st.add(versionSpalten).add(QStringLiteral("where v.PRF_ID = :PRF_ID order by v.ID desc"));
    st.set(QStringLiteral("PRF_ID"), prfId);
    return versionenLesen(st, out, error);
}

// The history of one competition, oldest first.
bool PrfRepository::verlaufDerPruefung(int prnum, int abteilung, QList<verlauf::Version> *out,
                                       QString *error) {
    db::Statement st(m_db);
    st.add(versionSpalten)
        .add(QStringLiteral("where v.PRNUM = :PRNUM and v.ABTEILUNG = :ABTEILUNG order by v.ID"));
    st.set(QStringLiteral("PRNUM"), prnum).set(QStringLiteral("ABTEILUNG"), abteilung);
    return versionenLesen(st, out, error);
}

// Reads only four columns. Values are parsed only for rows from the timing source, and only
// BOOL_START and the given time column; other rows keep empty value maps.
bool PrfRepository::verlaufFuerZeitmarken(int prnum, int abteilung, const QString &zeitSpalte,
                                          QList<verlauf::Version> *out, QString *error) {
    out->clear();
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    bool ok = query.prepare(QStringLiteral("select PRF_ID, QUELLE, VORHER, NACHHER from PRF_VERLAUF"
                                           " where PRNUM = :PRNUM and ABTEILUNG = :ABTEILUNG order by ID"));
    if (ok) {
        query.bindValue(QStringLiteral(":PRNUM"), prnum);
        query.bindValue(QStringLiteral(":ABTEILUNG"), abteilung);
        ok = query.exec();
    }
    if (!ok)
        return fail(error, db::engineText(query.lastError()));
    const QString zeitmessung = verlauf::quelleText(verlauf::Quelle::Zeitmessung);
    // Upper-cased so that it matches the names in the stored values.
    const QStringList spalten = {QStringLiteral("BOOL_START"), zeitSpalte.toUpper()};
    while (query.next()) {
        verlauf::Version v;
        v.prfId = query.value(0).toLongLong();
        v.quelle = query.value(1).toString();
        const QVariant vorher = query.value(2), nachher = query.value(3);
        v.vorherDa = !vorher.isNull();
        v.nachherDa = !nachher.isNull();
        if (v.quelle == zeitmessung) {
            v.vorher = verlauf::werteAus(vorher.toString(), spalten);
            v.nachher = verlauf::werteAus(nachher.toString(), spalten);
        }
        out->append(std::move(v));
    }
    if (query.lastError().isValid()) {
        out->clear();
        return fail(error, db::engineText(query.lastError()));
    }
    return true;
}

// Restores the result columns of one history row's starter from its VORHER (davor) or NACHHER
// values. The update runs through mitVerlauf, so the restoring is recorded as well, with source
// Wiederherstellung and the given reason.
bool PrfRepository::wiederherstellen(qint64 versionId, bool davor, const QString &grund, QString *error) {
    db::Statement lesen(m_db);
    lesen.add(versionSpalten).add(QStringLiteral("where v.ID = :ID"));
    lesen.set(QStringLiteral("ID"), versionId);
    QList<QVariantMap> rows;
    if (!selectRows(lesen, &rows, error))
        return false;
    if (rows.isEmpty())
        return fail(error, QStringLiteral("Diese Fassung ist nicht im Verlauf."));
    // A NULL side means the starter did not exist then, and there is nothing to restore.
    const QVariant text = rows.first().value(davor ? QStringLiteral("VORHER") : QStringLiteral("NACHHER"));
    if (text.isNull())
        return fail(error, davor ? QStringLiteral("Vor dieser Änderung gab es den Teilnehmer nicht; es gibt "
                                                  "nichts wiederherzustellen.")
                                 : QStringLiteral("Nach dieser Änderung gab es den Teilnehmer nicht mehr; es "
                                                  "gibt nichts wiederherzustellen."));
    const QVariantMap werte = verlauf::werteAus(text.toString());
    const qint64 prfId = rows.first().value(QStringLiteral("PRF_ID")).toLongLong();

    db::Statement st(m_db);
    QStringList zuweisungen;
    // Every result column is named in the update.
    for (const QString &c : verlauf::ergebnisSpalten())
        zuweisungen << c + QStringLiteral(" = :") + c;
    st.add(QStringLiteral("update PRF set ") + zuweisungen.join(u',')).add(QStringLiteral("where ID = :ID"));
    // Only columns present in the stored values are bound.
    for (const QString &c : verlauf::ergebnisSpalten())
        if (werte.contains(c))
            st.set(c, werte.value(c));
    st.set(QStringLiteral("ID"), prfId);
    bool gefunden = false;
    const bool ok = mitVerlauf(
        QStringLiteral("ID = :ID"), {{QStringLiteral("ID"), prfId}},
        {verlauf::Quelle::Wiederherstellung, grund},
        [&](QString *e) {
            // Checked inside the transaction, so a starter deleted or imported anew gives a clear
            // message instead of an update that touches no row.
            QSqlQuery probe(m_db);
            probe.prepare(QStringLiteral("select 1 from PRF where ID = ?"));
            probe.addBindValue(prfId);
            if (!probe.exec()) {
                *e = db::engineText(probe.lastError());
                return false;
            }
            gefunden = probe.next();
            probe.finish();
            if (!gefunden) {
                *e = QStringLiteral("Den Teilnehmer dieser Fassung gibt es nicht mehr (neu importiert oder "
                                    "gelöscht).");
                return false;
            }
            return st.execInTransaction(e);
        },
        error);
    return ok;
}
