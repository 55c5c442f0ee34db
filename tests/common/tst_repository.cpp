/*
 * Tests the PRF repository and the schema helpers against real Firebird databases built by
 * TestDatabase. For ranks and lists the reference is the engine itself. Each single rank must
 * equal what the rang procedure gives for that ID. Each list read by PrfRepository must match,
 * value by value and type by type, the same statement run through Qt's driver with rang joined on.
 * The helpers in the anonymous namespace build keys and starters, fill competitions and render
 * rows as comparable text, while the schema tests drive db::ensureSchema while other connections
 * read, write or upgrade at the same time.
 */
#include "common/Database.h"
#include "common/PrfRepository.h"
#include "common/RowReader.h"
#include "common/Schema.h"
#include "tests/display/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <thread>

namespace {

// One starter of a field: competition, section, key (NULL when invalid), status, start number,
// time of the first round.
struct Entry {
    int prnum = 5;
    int abteilung = 0;
    // NULL marks a starter without result; insert then writes BOOL_START as 1 instead of 0.
    QVariant key;
    QVariant status;
    // A double, so start numbers such as 0.5, 0 or -3 can be stored.
    double startnum = 1;
    // Time of the first round; left NULL it is written as NULL.
    QVariant time;
};
using Field = QList<Entry>;

// A standard key: b nines, faults and time in thousandths, the rest nines (82 characters).
QString roundKey(int b, int faultsMilli, int timeMilli) {
    // Worked example: roundKey(65, 4000, 65120) is 65 nines, "00004000", "0", "00065120" and no
    // trailing nines, while roundKey(33, 0, 38440) is 33 nines, eight zeros, "0", "00038440" and
    // 32 nines. The length stays 82 only while b is within 0..65 and each number fits eight
    // digits, since rightJustified pads but does not cut. Compared as text, a key with fewer
    // leading nines is the smaller at the position where its nines stop.
    return QString(b, u'9') + QString::number(faultsMilli).rightJustified(8, u'0') + u'0' +
           QString::number(timeMilli).rightJustified(8, u'0') + QString(65 - b, u'9');
}

Entry keyed(const QVariant &key, int prnum = 5, int abteilung = 0) {
    // Status and time stay NULL and the start number is 1, so several keyed entries in one field
    // share a start number.
    return {prnum, abteilung, key, {}, 1, {}};
}

// Writes one starter with KOPFNR set to the given position number. Returns false when the insert
// fails. On success the new row's ID is read back as the largest ID in PRF, so each insert has to
// finish before the next one starts.
bool insert(TestDatabase &tdb, const Entry &e, int number, qint64 *id) {
    if (!tdb.exec(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, ERGVISUMME, AUSGRUND, "
                                 "BOOL_START, ZEIT1UMLAUF) values (:p, :a, :s, :k, :e, :st, :b, :z)"),
                  {{"p", e.prnum},
                   {"a", e.abteilung},
                   {"s", e.startnum},
                   {"k", number},
                   {"e", e.key},
                   {"st", e.status},
                   {"b", e.key.isNull() ? 1 : 0},
                   {"z", e.time}}))
        return false;
    *id = tdb.rows(QStringLiteral("select max(ID) as ID from PRF")).value(0).value("ID").toLongLong();
    return true;
}

// Reference rank: runs the rang procedure for the competition and section and picks the row of
// this ID. The numbers go into the text because they are the procedure's arguments; the ID is
// bound. No row means the starter has no rank there, returned as nullopt.
std::optional<int> rangOf(TestDatabase &tdb, int prnum, int abteilung, qint64 id) {
    const auto rows =
        tdb.rows(QStringLiteral("select RANG from rang(%1, %2) where ID = :id").arg(prnum).arg(abteilung),
                 {{"id", id}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value("RANG").toInt();
}

bool hasIndex(TestDatabase &tdb, const QString &name) {
    // True when the engine's system table RDB$INDICES lists an index of that name; unquoted names
    // are stored in upper case, so they are passed that way.
    return !tdb.rows(QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :n"), {{"n", name}})
                .isEmpty();
}

// The schema script the programs use, as text; if the file cannot be opened the result is empty
// and the schema-objects row then finds nothing.
QString schemaText() {
    QFile file(TestDatabase::schemaFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Competitions 3/0, 3/1 and 4/0 with starters of every kind the lists show: waiting, ridden,
// out, tied, without key or with a blank one, start numbers below 1, dressage marks, teams,
// texts with umlauts, the euro sign, blanks before and after, empty and NULL texts.
bool fillVariedCompetitions(QSqlDatabase db, QString *error) {
    // All rows go in under one transaction, committed only after the last insert.
    db::Transaction tx(db);
    // k1 and k2 share 65 leading nines and differ in faults and time; k3 has 33.
    const QString k1 = roundKey(65, 0, 61200), k2 = roundKey(65, 4000, 65120), k3 = roundKey(33, 0, 38440);
    const QVariant none;
    // One PRF row; the members follow the column list of the insert below, in the same order as
    // the values in each brace.
    struct Row {
        int prnum, abt;
        double startnum;
        QVariant kopfnr, pfnam, name, vname, team, key, status, stechen, boolStart;
        QVariant f1, z1, f2, z2, fs1, zs1, dreH, dreE, prozent, team_nr, team_platz, stext;
    };
    // Competition 3, section 0 holds these starters. One is waiting without a key, and two are
    // tied on k2, the second with trailing blanks on its key and an empty PFNAM. One has k3, and
    // one has status 1 and no head number. One has a 33-nines key and STECHEN 2, and one has an
    // empty key, status 10 and dressage marks. The rest are start number 8.5 with a second round,
    // one with start flag 5 and no key, start number 0 on k1 and start number 10 on k1. Sections
    // 3/1 and 4/0 hold one starter each.
    const QList<Row> rows = {
        {3,
         0,
         1,
         101,
         "Wäldchens Glück",
         "Jürgen Müller",
         "RV Gößweinstein",
         "GER",
         none,
         none,
         none,
         1,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none},
        {3,      0,     2,    102,  "Cœur €uro", " Anna  Blank ",
         "RV  ", "FRA", k2,   none, none,        0,
         4,      65.12, none, none, none,        none,
         none,   none,  none, 7,    1,           "Team Nord"},
        {3, 0,     3,    103,  "",   "Tie One", none, none, k2 + "  ", none, none, 0,
         4, 65.12, none, none, none, none,      none, none, none,      7,    2,    "Team Nord"},
        {3, 0,    4,    104,  "Jump", "Off", "Club", "SUI", k3,   none, none, 0,
         0, 61.2, none, none, 0,      38.44, none,   none,  none, none, none, none},
        {3,    0,    5,    none, "Out", "Eliminated", "Club", "GER", none, 1,    none, -1,
         none, none, none, none, none,  none,         none,   none,  none, none, none, none},
        {3,    0,    6,    106,  "Retired", "In Jump-off", "Club", "GER", roundKey(33, 99000, 0),
         none, 2,    -2,   8,    70.01,     none,          none,   none,  none,
         none, none, none, none, none,      none},
        {3,    0,    7,    107,  "Blank key", "Dressage", "Club", "AUT", "",     10,   none, -10,
         none, none, none, none, none,        none,       7.125,  6.5,   70.056, none, none, none},
        {3,
         0,
         8.5,
         108,
         "Late entry",
         "Second round",
         "Club",
         "GER",
         roundKey(49, 4000, 105620),
         none,
         none,
         0,
         4,
         65.12,
         0,
         40.5,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none},
        {3,      0,     9,    109,  "Waiting", "High start state",
         "Club", "NED", none, none, none,      5,
         none,   none,  none, none, none,      none,
         none,   none,  none, none, none,      none},
        {3,
         0,
         0,
         110,
         "Start number 0",
         "Ranked, not listed",
         "Club",
         "GER",
         k1,
         none,
         none,
         0,
         none,
         61.2,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none,
         none},
        {3,    0,    10,   111,  "First", "Clear", "Club", "GER", k1,   none, none, 0,
         none, 61.2, none, none, none,    none,    none,   none,  none, none, none, none},
        {3, 1,     1,    201,  "Section one", "Rider", "Club", "GER", k2,   none, none, 0,
         4, 65.12, none, none, none,          none,    none,   none,  none, none, none, none},
        {4,       0,      1,     301,  "Other competition",
         "Rider", "Club", "GER", k1,   none,
         none,    0,      none,  61.2, none,
         none,    none,   none,  none, none,
         none,    none,   none,  none},
    };
    // A fresh statement per row, with its values bound by name.
    for (const Row &r : rows) {
        db::Statement insert(db);
        insert.add(QStringLiteral(
            "insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM, ERGVISUMME, "
            "AUSGRUND, "
            "STECHEN, BOOL_START, FEHLER1UMLAUF, ZEIT1UMLAUF, FEHLER2UMLAUF, ZEIT2UMLAUF, FEHLER1STECHEN, "
            "ZEIT1STECHEN, DRE_H, DRE_E, DRE_PROZENT, MANNSCHAFTNUMMER, MANNSCHAFTSPLATZ, STEXT) values (:p, "
            ":a, "
            ":s, :k, :pf, :n, :v, :t, :e, :st, :ste, :b, :f1, :z1, :f2, :z2, :fs1, :zs1, :h, :de, :pz, :m, "
            ":mp, "
            ":tx)"));
        insert.set("p", r.prnum).set("a", r.abt).set("s", r.startnum).set("k", r.kopfnr).set("pf", r.pfnam);
        insert.set("n", r.name).set("v", r.vname).set("t", r.team).set("e", r.key).set("st", r.status);
        insert.set("ste", r.stechen).set("b", r.boolStart).set("f1", r.f1).set("z1", r.z1).set("f2", r.f2);
        insert.set("z2", r.z2).set("fs1", r.fs1).set("zs1", r.zs1).set("h", r.dreH).set("de", r.dreE);
        insert.set("pz", r.prozent).set("m", r.team_nr).set("mp", r.team_platz).set("tx", r.stext);
        // The first failing row ends the fill with false, and tx is then never committed.
        if (!insert.execInTransaction(error))
            return false;
    }
    return tx.commit(error);
}

// The competition list as the console's list statement with its left join on RANG gives it
// through Qt's driver, the texts without their trailing blanks: what the lists read before they
// were read straight from the engine.
prf::ListRows listThroughTheDriver(QSqlDatabase db, int n, int a, const QString &orderLine) {
    // Precondition: the sixth statement line holds " from PRF". Everything on that line from there
    // on is replaced by the rank columns and the left join, while later lines stay as they are.
    // Example for n = 3, a = 0: ",rang.* from PRF LEFT JOIN rang(3 ,0) ON prf.ID=rang.ID ".
    QStringList lines = prf::listStatementLines(n, a, orderLine);
    const qsizetype from = lines[5].indexOf(QStringLiteral(" from PRF"));
    lines[5] = lines[5].left(from) +
               QStringLiteral(",rang.* from PRF LEFT JOIN rang(%1 ,%2) ON prf.ID=rang.ID ").arg(n).arg(a);
    prf::ListRows out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(lines.join(QString())))
        return out;
    // Field names are upper-cased so they compare with the repository's names whatever case the
    // driver reports.
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        out.fields << record.fieldName(i).toUpper();
    // The rank columns of a starter without rank hold no value at all, not typed NULLs: the
    // ranks have always been joined in memory.
    const int firstRankColumn = int(out.fields.lastIndexOf(QStringLiteral("RANG")));
    while (q.next()) {
        QVector<QVariant> row;
        // A NULL in the first rank column means the left join found no rank row.
        const bool ranked = !q.value(firstRankColumn).isNull();
        for (int i = 0; i < record.count(); ++i) {
            if (!ranked && i >= firstRankColumn) {
                row << QVariant();
                continue;
            }
            QVariant v = q.value(i);
            // Padded CHAR texts lose only their trailing blanks: " Anna  Blank " becomes " Anna
            // Blank" and "RV  " becomes "RV", while leading and inner blanks stay; null strings
            // are kept as null.
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                QString text = v.toString();
                while (text.endsWith(u' '))
                    text.chop(1);
                v = text;
            }
            row << v;
        }
        out.rows << row;
    }
    return out;
}

// Renders a value as its type name, " null" when null, and the value. An invalid QVariant has no
// type name and renders as " null ", unlike a NULL QString, which gives "QString null ". Doubles
// use 17 significant digits, so 0.35 ("0.34999999999999998") and 35 * 0.01 ("0.35000000000000003")
// differ.
QString described(const QVariant &v) {
    return QStringLiteral("%1%2 %3").arg(
        QString::fromLatin1(v.metaType().name()), v.isNull() ? QStringLiteral(" null") : QString(),
        v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
}

// Row by row, value by value: the same type, the same NULL, the same value.
void compareLists(const prf::ListRows &actual, const prf::ListRows &expected, bool sameOrder) {
    // Same columns in the same order, and the same number of rows, before any value is looked at.
    QCOMPARE(actual.fields, expected.fields);
    QCOMPARE(actual.rows.size(), expected.rows.size());
    // One line of text per row, values joined by " | ", so two rows are equal only if every value
    // has the same type, null state and text.
    const auto text = [](const QVector<QVariant> &row) {
        QStringList values;
        for (const QVariant &v : row)
            values << described(v);
        return values.join(QStringLiteral(" | "));
    };
    QStringList got, want;
    for (int r = 0; r < actual.rows.size(); ++r) {
        got << text(actual.rows[r]);
        want << text(expected.rows[r]);
    }
    // For orders that leave ties to the engine, both sides are sorted as text, so the rows must
    // match as a multiset rather than position by position.
    if (!sameOrder) {
        got.sort();
        want.sort();
    }
    for (int r = 0; r < got.size(); ++r) {
        if (got[r] == want[r])
            continue;
        // Name the first column that differs.
        const QStringList g = got[r].split(QStringLiteral(" | ")), w = want[r].split(QStringLiteral(" | "));
        // Fails at the first differing column and names its field; if every shared column agrees
        // but the counts differ, the whole-row comparison below still fails.
        for (int c = 0; c < g.size() && c < w.size(); ++c)
            QVERIFY2(g[c] == w[c], qPrintable(QStringLiteral("row %1, %2: %3 instead of %4")
                                                  .arg(r)
                                                  .arg(actual.fields.value(c), g[c], w[c])));
        QCOMPARE(got[r], want[r]);
    }
}

} // namespace

// Registers Field with Qt's meta-type system, which QTest::addColumn<Field> and QFETCH need.
Q_DECLARE_METATYPE(Field)

class TestRepository : public QObject {
    Q_OBJECT
private slots:
    // Each slot ending in _data supplies rows to the slot of the same name, which QtTest runs once
    // per row.
    void ranksEqualRang_data();
    void ranksEqualRang();
    void schemaObjectsOfAScript_data();
    void schemaObjectsOfAScript();
    void olderDatabaseGetsWhatIsMissingWhileAnotherConnectionReads();
    void twoProgramsBringTheSchemaUpAtOnce();
    void definitionThatFailsIsReportedAndLeavesTheDatabaseUsable();
    void writerInAnotherConnectionHoldsTheDefinitionBackWithoutFreezing();
    void statementsReadStraightFromTheEngine();
    void listReadsTheRowsTheDriverReads();
    void listReadsTheSameRowsThroughAServer();
};

void TestRepository::ranksEqualRang_data() {
    // Each row is one field of starters, plus whether the rank index PRF_IDX5 stays in place.
    QTest::addColumn<Field>("field");
    QTest::addColumn<bool>("withIndex");
    const QString clear = roundKey(65, 0, 61200), four = roundKey(65, 4000, 65120),
                  eight = roundKey(65, 8000, 59000), jumpOff = roundKey(33, 0, 38440),
                  jumpOffOut = roundKey(33, 98000, 0), secondRound = roundKey(49, 4000, 105620);

    QTest::newRow("ties share the rank, the next one skips")
        << Field{keyed(eight), keyed(four), keyed(clear), keyed(four), keyed(four), keyed(jumpOff)} << true;
    // Trailing blanks do not count; a key of blanks, an empty one and NULL rank nobody and are
    // not counted for the others.
    QTest::newRow("blank, empty and missing keys")
        << Field{keyed(four),       keyed(four + QStringLiteral("   ")),
                 keyed(QString()),  keyed(QStringLiteral("   ")),
                 keyed(QVariant()), keyed(clear)}
        << true;
    // Entries written in full are competition, section, key, status, start number and time. This
    // row has statuses 1, 2 and 10 with no key or an empty one, and two 33-nines keys carrying
    // statuses. It also has a four key with status 5 beside the same key without a status.
    QTest::newRow("statuses after the results") << Field{{5, 0, {}, 1, 1, {}},
                                                         {5, 0, {}, 2, 2, {}},
                                                         {5, 0, QString(), 10, 3, {}},
                                                         {5, 0, jumpOffOut, 1, 4, {}},
                                                         {5, 0, roundKey(33, 99000, 0), 2, 5, {}},
                                                         keyed(jumpOff),
                                                         keyed(four),
                                                         keyed(secondRound),
                                                         {5, 0, four, 5, 6, {}}}
                                                << true;
    // The same keys spread over competitions 5, 6 and 0 and sections 0, 1 and 2, so a rank may
    // count only starters of its own competition and section.
    QTest::newRow("competitions and sections apart")
        << Field{keyed(four, 5, 0), keyed(clear, 5, 1), keyed(eight, 5, 1),   keyed(clear, 6, 0),
                 keyed(four, 6, 0), keyed(clear, 5, 0), keyed(jumpOff, 0, 0), keyed(four, 5, 2)}
        << true;
    // The engine makes 0.35 of 35 hundredths, the client's 35 * 0.01 would be 0.35000000000000003.
    QTest::newRow("times of the first round")
        << Field{{5, 0, four, {}, 1, 0.35},  {5, 0, clear, {}, 2, 1.4},      {5, 0, eight, {}, 3, 0.0},
                 {5, 0, four, {}, 4, 65.12}, {5, 0, jumpOff, {}, 5, 200.57}, {5, 0, {}, {}, 6, 0.41}}
        << true;
    // Start numbers 0, -3 and 0.5 beside the default 1.
    QTest::newRow("start numbers below 1 are ranked too")
        << Field{{5, 0, clear, {}, 0, {}}, {5, 0, four, {}, -3, {}}, keyed(eight), {5, 0, four, {}, 0.5, {}}}
        << true;
    // Points jumping writes a negative fault value; imported keys may be anything.
    QTest::newRow("keys that are not digits")
        << Field{keyed(QStringLiteral("-0045000")), keyed(roundKey(65, 954999, 60000)),
                 keyed(QStringLiteral(" 5")), keyed(QStringLiteral("\x01") + QStringLiteral("9")),
                 keyed(QStringLiteral("ä1")), keyed(QStringLiteral("€1")), keyed(QStringLiteral("z")),
                 keyed(QStringLiteral("Z")),
                 // Trailing blanks do not count, and a key that goes on after them is the larger,
                 // whatever follows.
                 keyed(QStringLiteral("5")), keyed(QStringLiteral("5\t")), keyed(QStringLiteral("5 \x02")),
                 keyed(QStringLiteral("5 "))}
        << true;
    // 240 starters in competition 7; every i divisible by 3 is in section 1 and the rest are in
    // section 0.
    Field large;
    for (int i = 0; i < 240; ++i) {
        Entry e;
        e.prnum = 7;
        e.abteilung = i % 3 == 0 ? 1 : 0;
        e.startnum = i + 1;
        // Each i divisible by 11 gets status 1 or 2 by parity and no key; otherwise each i not
        // divisible by 7 gets a key, and the rest have neither.
        if (i % 11 == 0)
            e.status = 1 + i % 2;
        else if (i % 7 != 0)
            e.key = roundKey(i % 5 == 0 ? 33 : 65, (i % 3) * 4000, 55000 + (i * 37 % 9) * 250);
        large << e;
    }
    QTest::newRow("a large field with many ties") << large << true;
    // A database the console could not bring up to date: the same ranks without the index.
    QTest::newRow("without the index")
        << Field{keyed(eight), keyed(four), keyed(clear), keyed(four), keyed(QString()), keyed(four, 6, 0)}
        << false;
}

// The rank of one starter and the ranks of the list against the procedure, on fields of every
// kind: the list's rank columns value by value as the left join with rang(n, a) gives them.
void TestRepository::ranksEqualRang() {
    QFETCH(Field, field);
    QFETCH(bool, withIndex);
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    if (withIndex) {
        // The statement names the index of the schema script; were it missing, the rank would
        // silently take the slower way.
        QSqlQuery probe(tdb.connection());
        QVERIFY2(probe.prepare(prf::oneRankStatement(true)), qPrintable(probe.lastError().text()));
    } else {
        // Without the index the repository must still give the ranks rang gives.
        QVERIFY(tdb.exec(QStringLiteral("drop index PRF_IDX5")));
    }
    QList<qint64> ids;
    // Competition 99/0 has no starters, so every ID must come back without a rank there.
    QSet<std::pair<int, int>> competitions{{99, 0}};
    // Entries get head numbers 1, 2, … in field order; each competition used is collected once.
    for (int i = 0; i < field.size(); ++i) {
        qint64 id = 0;
        QVERIFY(insert(tdb, field[i], i + 1, &id));
        ids << id;
        competitions.insert({field[i].prnum, field[i].abteilung});
    }
    PrfRepository repository(tdb.connection());
    int ranked = 0;
    // Every ID is asked about in every competition, including those it does not belong to, where
    // the expected answer is no rank.
    for (const auto &[prnum, abteilung] : competitions) {
        for (const qint64 id : std::as_const(ids)) {
            // Seeded with a value no field here reaches, so a rank() that returns true without
            // writing its result does not match the reference.
            std::optional<int> rank = 12345;
            QString error;
            QVERIFY2(repository.rank(prnum, abteilung, id, &rank, &error), qPrintable(error));
            const std::optional<int> expected = rangOf(tdb, prnum, abteilung, id);
            QVERIFY2(rank == expected,
                     qPrintable(QStringLiteral("competition %1/%2, ID %3: %4 instead of %5")
                                    .arg(prnum)
                                    .arg(abteilung)
                                    .arg(id)
                                    .arg(rank ? QString::number(*rank) : QStringLiteral("none"),
                                         expected ? QString::number(*expected) : QStringLiteral("none"))));
            ranked += rank ? 1 : 0;
        }
        prf::ListRows list;
        QString error;
        // The list's rank columns are then checked against the driver's left join, in the same
        // order.
        QVERIFY2(repository.readList(prnum, abteilung, prf::defaultOrder, &list, &error), qPrintable(error));
        compareLists(list, listThroughTheDriver(tdb.connection(), prnum, abteilung, prf::defaultOrder), true);
    }
    // Guards against fields where nobody is ranked, which would let every comparison pass on
    // absent ranks alone.
    QVERIFY(ranked > 0);
}

void TestRepository::schemaObjectsOfAScript_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("objects");
    // Names come out upper case unless quoted, with the quotes removed; GENERATOR counts as
    // SEQUENCE and VIEW as TABLE. Index modifiers are skipped, and the procedure and trigger
    // inside the SET TERM block are found too.
    QTest::newRow("kinds and names")
        << QStringLiteral("CREATE TABLE T1 (A INTEGER);\n"
                          "create descending index t1_idx on T1 (A);\n"
                          "CREATE UNIQUE ASC INDEX T1_U ON T1 (A);\n"
                          "CREATE GENERATOR G_OLD;\n"
                          "CREATE SEQUENCE G_NEW;\n"
                          "CREATE VIEW V1 AS SELECT A FROM T1;\n"
                          "CREATE TABLE \"Mixed Case\" (A INTEGER);\n"
                          "SET TERM ^ ;\n"
                          "CREATE PROCEDURE P1 RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END^\n"
                          "CREATE TRIGGER T1_BI FOR T1 BEFORE INSERT AS BEGIN NEW.A = 1; END^\n"
                          "SET TERM ; ^\n")
        << QStringList{"TABLE T1", "INDEX T1_IDX",     "INDEX T1_U",   "SEQUENCE G_OLD", "SEQUENCE G_NEW",
                       "TABLE V1", "TABLE Mixed Case", "PROCEDURE P1", "TRIGGER T1_BI"};
    // Only what creates a named object can be told apart as done or missing.
    QTest::newRow("other statements take no part")
        << QStringLiteral("ALTER TABLE PRF ADD X INTEGER;\nCREATE OR ALTER VIEW V2 AS SELECT 1 FROM "
                          "RDB$DATABASE;\nINSERT INTO EINSTELLUNG VALUES (1, 0, 0);\nCOMMIT;\n"
                          "-- CREATE TABLE IN_COMMENT (A INTEGER);\n")
        << QStringList{};
    // The objects of the real schema script, in the order the script defines them; this list has
    // to follow the script.
    QTest::newRow("the schema of the programs") << schemaText()
                                                << QStringList{"TABLE PRF",
                                                               "INDEX PRF_IDX1",
                                                               "INDEX PRF_IDX2",
                                                               "INDEX PRF_IDX3",
                                                               "INDEX PRF_IDX4",
                                                               "INDEX PRF_IDX5",
                                                               "TABLE EINSTELLUNG",
                                                               "SEQUENCE GEN_PRF_ID",
                                                               "TRIGGER PRF_BI",
                                                               "TRIGGER PRF_SUMME",
                                                               "TRIGGER PRF_UPDATE_EVENT",
                                                               "PROCEDURE RANG",
                                                               "PROCEDURE RANG_MANNSCHAFT",
                                                               "TABLE PRF_VERLAUF",
                                                               "SEQUENCE GEN_PRF_VERLAUF_ID",
                                                               "INDEX PRF_VERLAUF_IDX1",
                                                               "INDEX PRF_VERLAUF_IDX2",
                                                               "INDEX PRF_VERLAUF_IDX3"};
}

void TestRepository::schemaObjectsOfAScript() {
    QFETCH(QString, script);
    QFETCH(QStringList, objects);
    QStringList found;
    for (const db::SchemaObject &o : db::schemaObjects(script))
        found << o.kind + u' ' + o.name;
    QCOMPARE(found, objects);
}

void TestRepository::olderDatabaseGetsWhatIsMissingWhileAnotherConnectionReads() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // A database of the version before: no rank index, no history table.
    QVERIFY(tdb.exec(QStringLiteral("drop index PRF_IDX5")));
    // The starter is in competition 5/0 and gets key '5', so it is the only one ranked there.
    const qint64 id = tdb.addStarter(5, 0, 1, 7, "Horse", "Rider");
    QVERIFY(tdb.exec(QStringLiteral("update PRF set ERGVISUMME = '5' where ID = :id"), {{"id", id}}));
    // The schema plus three objects the database lacks: a table, a sequence and an index on that
    // table.
    const QString script =
        schemaText() + QStringLiteral("\nCREATE TABLE ERGEBNIS_VERLAUF (ID BIGINT NOT NULL, PRF_ID BIGINT, "
                                      "PRIMARY KEY (ID));\nCREATE SEQUENCE GEN_ERGEBNIS_VERLAUF;\n"
                                      "CREATE INDEX ERGEBNIS_VERLAUF_PRF ON ERGEBNIS_VERLAUF (PRF_ID);\n");

    // The speaker's display holds the database and is in the middle of reading its lists.
    QSqlDatabase display = tdb.openSecond(QStringLiteral("display"));
    // An open transaction with a half-read cursor on PRF; ensureSchema must get through while it
    // is held.
    QVERIFY(display.transaction());
    QSqlQuery reading(display);
    reading.setForwardOnly(true);
    QVERIFY(reading.exec(QStringLiteral("select ID from PRF")));
    QVERIFY(reading.next());

    QSqlDatabase console = tdb.connection();
    QString error;
    // Creates the dropped index and the three new objects, each of which is then checked to exist
    // and work.
    QVERIFY2(db::ensureSchema(console, script, &error), qPrintable(error));
    QVERIFY(hasIndex(tdb, QStringLiteral("PRF_IDX5")));
    QVERIFY(hasIndex(tdb, QStringLiteral("ERGEBNIS_VERLAUF_PRF")));
    QVERIFY(
        !tdb.rows(QStringLiteral("select gen_id(GEN_ERGEBNIS_VERLAUF, 1) as N from RDB$DATABASE")).isEmpty());
    QVERIFY(
        tdb.exec(QStringLiteral("insert into ERGEBNIS_VERLAUF (ID, PRF_ID) values (1, :id)"), {{"id", id}}));

    // The reader goes on, and reads the ranks afterwards as before.
    reading.finish();
    QVERIFY(display.commit());
    QSqlQuery after(display);
    QVERIFY(after.exec(QStringLiteral("select RANG from rang(5, 0)")));
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), 1);

    // Once up to date, nothing is defined again (a second CREATE would fail).
    QVERIFY2(db::ensureSchema(console, script, &error), qPrintable(error));
    // The row inserted above is still there, so the table was not created anew.
    QCOMPARE(
        tdb.rows(QStringLiteral("select count(*) as N from ERGEBNIS_VERLAUF")).value(0).value("N").toInt(),
        1);
    std::optional<int> rank;
    QVERIFY2(PrfRepository(console).rank(5, 0, id, &rank, &error), qPrintable(error));
    QCOMPARE(rank, std::optional<int>(1));
}

void TestRepository::twoProgramsBringTheSchemaUpAtOnce() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QVERIFY(tdb.exec(QStringLiteral("drop index PRF_IDX5")));
    const QString script = schemaText();
    QString errors[2];
    bool ok[2] = {false, false};
    {
        // Each program has its own connection; both find the index missing.
        std::thread programs[2];
        for (int i = 0; i < 2; ++i) {
            // Each thread opens, uses and closes its own named connection, since a Qt database
            // connection belongs to the thread that opened it.
            programs[i] = std::thread([&, i] {
                const QString name = QStringLiteral("program-%1").arg(i);
                QSqlDatabase own = db::open(tdb.path(), db::Login{}, &errors[i], name);
                ok[i] = own.isOpen() && db::ensureSchema(own, script, &errors[i]);
                db::close(own);
            });
        }
        // Both threads are joined inside the block, before ok and errors are read.
        for (std::thread &t : programs)
            t.join();
    }
    QVERIFY2(ok[0], qPrintable(errors[0]));
    QVERIFY2(ok[1], qPrintable(errors[1]));
    // Both must report success, and the index must exist with its three segments: created once and
    // complete.
    QVERIFY(hasIndex(tdb, QStringLiteral("PRF_IDX5")));
    // Made once, whole.
    QCOMPARE(tdb.rows(QStringLiteral(
                          "select count(*) as N from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = 'PRF_IDX5'"))
                 .value(0)
                 .value("N")
                 .toInt(),
             3);
}

void TestRepository::definitionThatFailsIsReportedAndLeavesTheDatabaseUsable() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QSqlDatabase console = tdb.connection();
    QString error;
    // A type the engine does not know makes one definition fail; a valid definition follows it.
    const QString broken = schemaText() + QStringLiteral("\nCREATE TABLE KAPUTT (A NOSUCHTYPE);\n"
                                                         "CREATE TABLE DANACH (A INTEGER);\n");
    QVERIFY(!db::ensureSchema(console, broken, &error));
    // The report is in German with the missing table's name, and the engine's own message is kept
    // in it.
    QVERIFY2(error.contains(QStringLiteral("die Tabelle KAPUTT fehlt und kann nicht angelegt werden")),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("NOSUCHTYPE")), qPrintable(error)); // the engine's reason
    // The connection works on as before.
    QVERIFY(tdb.addStarter(1, 0, 1, 1, "Horse", "Rider") > 0);
}

void TestRepository::writerInAnotherConnectionHoldsTheDefinitionBackWithoutFreezing() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QVERIFY(tdb.exec(QStringLiteral("drop index PRF_IDX5")));
    const qint64 id = tdb.addStarter(5, 0, 1, 7, "Horse", "Rider");
    // Another console's write that is not committed yet: the index cannot be built under it.
    QSqlDatabase other = tdb.openSecond(QStringLiteral("other console"));
    QVERIFY(other.transaction());
    QSqlQuery write(other);
    // An uncommitted update on PRF in another connection, which keeps an index on PRF from being
    // built.
    QVERIFY(write.exec(QStringLiteral("update PRF set ERGVISUMME = '7' where ID = %1").arg(id)));

    QSqlDatabase console = tdb.connection();
    QString error;
    // ensureSchema must return false instead of waiting for the other transaction; the message
    // names the missing index and says the table is in use.
    QVERIFY(!db::ensureSchema(console, schemaText(), &error));
    QVERIFY2(error.contains(QStringLiteral("der Index PRF_IDX5 fehlt")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("PRF")) && error.contains(QStringLiteral("in use")),
             qPrintable(error));
    std::optional<int> rank;
    // Reading a rank still works on this connection after the failed definition.
    QVERIFY2(PrfRepository(console).rank(5, 0, id, &rank, &error), qPrintable(error));
    QVERIFY(!rank); // the other console's key is not committed

    write.finish();
    QVERIFY(other.commit());
    // Once the writer has committed, the same call builds the index.
    QVERIFY2(db::ensureSchema(console, schemaText(), &error), qPrintable(error));
    QVERIFY(hasIndex(tdb, QStringLiteral("PRF_IDX5")));
}

void TestRepository::statementsReadStraightFromTheEngine() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QString error;
    QVERIFY2(fillVariedCompetitions(tdb.connection(), &error), qPrintable(error));
    const QString list = prf::listStatementLines(3, 0).join(QString());
    // Each pair is a plain statement and the variant read straight from the engine: the list
    // statement, and the export statement built with false and with true.
    const QList<std::pair<QString, QString>> statements = {
        {list, prf::listReadStatement(list)},
        {prf::exportStatement(3, 0, false), prf::exportStatement(3, 0, true)},
    };
    for (const auto &[plain, bytes] : statements) {
        // The driver's reading of the plain statement, texts without trailing blanks.
        QSqlQuery driver(tdb.connection());
        driver.setForwardOnly(true);
        // Reference rows: the plain statement through the driver, trailing blanks cut as in
        // listThroughTheDriver.
        QVERIFY2(driver.exec(plain), qPrintable(driver.lastError().text()));
        QStringList names;
        for (int i = 0; i < driver.record().count(); ++i)
            names << driver.record().fieldName(i).toUpper();
        QList<QVector<QVariant>> expected;
        while (driver.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < names.size(); ++i) {
                QVariant v = driver.value(i);
                if (v.typeId() == QMetaType::QString && !v.isNull()) {
                    QString text = v.toString();
                    while (text.endsWith(u' '))
                        text.chop(1);
                    v = text;
                }
                row << v;
            }
            expected << row;
        }
        // The fill always provides rows here, so an empty reference means the statement matched
        // nothing.
        QVERIFY(!expected.isEmpty());

        QSqlQuery query(tdb.connection());
        query.setForwardOnly(true);
        QVERIFY2(query.exec(bytes), qPrintable(query.lastError().text() + u' ' + bytes));
        db::Rows read;
        // readRows must handle every column type of these statements and report Read.
        QCOMPARE(db::readRows(query, &read, &error), db::ReadResult::Read);
        // The direct read's column names may carry a _W1252 suffix the driver's do not; it is
        // removed before the names are compared.
        for (QString &name : read.names)
            name.remove(QStringLiteral("_W1252"));
        QCOMPARE(read.names, names);
        QCOMPARE(read.rows.size(), expected.size());
        // Values are compared through described, so type, NULL state and full double precision
        // must all match.
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < names.size(); ++c)
                QVERIFY2(described(read.rows[r][c]) == described(expected[r][c]),
                         qPrintable(QStringLiteral("%1, row %2: %3 instead of %4")
                                        .arg(names[c])
                                        .arg(r)
                                        .arg(described(read.rows[r][c]), described(expected[r][c]))));
    }
    // A type the reader does not convert is left to the driver.
    QSqlQuery date(tdb.connection());
    date.setForwardOnly(true);
    QVERIFY(date.exec(QStringLiteral("select current_date from RDB$DATABASE")));
    db::Rows read;
    // After Unsupported the row has not been consumed: the driver can still fetch it.
    QCOMPARE(db::readRows(date, &read, &error), db::ReadResult::Unsupported);
    QVERIFY(date.next());
}

void TestRepository::listReadsTheRowsTheDriverReads() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QString error;
    QVERIFY2(fillVariedCompetitions(tdb.connection(), &error), qPrintable(error));
    PrfRepository repository(tdb.connection());
    // Competition 9/0 has no starters, so only its list may be empty.
    for (const auto &[n, a] : {std::pair{3, 0}, {3, 1}, {4, 0}, {9, 0}}) {
        prf::ListRows list;
        QVERIFY2(repository.readList(n, a, prf::defaultOrder, &list, &error), qPrintable(error));
        compareLists(list, listThroughTheDriver(tdb.connection(), n, a, prf::defaultOrder), true);
        QCOMPARE(list.rows.isEmpty(), n == 9);
    }
    // The display's order leaves ties to the engine: the same rows, keys in the same order.
    prf::ListRows list;
    // " order by ERGVISUMME" replaces the default order line; rows with equal keys may come back
    // in either order, hence the sorted comparison.
    const QString byKey = QStringLiteral(" order by ERGVISUMME");
    QVERIFY2(repository.readList(3, 0, byKey, &list, &error), qPrintable(error));
    compareLists(list, listThroughTheDriver(tdb.connection(), 3, 0, byKey), false);
    // Inside a transaction the caller holds, as the display reads its lists in one snapshot.
    QSqlDatabase db = tdb.connection();
    QVERIFY(db.transaction());
    QVERIFY2(repository.readList(3, 0, prf::defaultOrder, &list, &error), qPrintable(error));
    // The rows read inside the caller's transaction must still match the driver's reading after
    // the commit.
    QVERIFY(db.commit());
    compareLists(list, listThroughTheDriver(tdb.connection(), 3, 0, prf::defaultOrder), true);
}

void TestRepository::listReadsTheSameRowsThroughAServer() {
    // Fails rather than skips when no server can be run, giving the reason.
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    FirebirdServer server;
    const db::Login login;
    QString error;
    // The server is prepared with the default login's password, so the connection below can log in
    // with the same login.
    QVERIFY2(server.prepare(login.password, &error), qPrintable(error));
    QVERIFY2(server.start(&error), qPrintable(error));
    QTemporaryDir dir;
    // The database path as the server addresses it, for a file in a temporary directory that goes
    // away with dir.
    const QString path = server.databaseName(dir.filePath(QStringLiteral("show.fdb")));
    // Created from the same schema script, then filled with the same competitions as the local
    // tests.
    QVERIFY2(db::createDatabase(path, TestDatabase::schemaFile(), login, &error), qPrintable(error));
    QSqlDatabase db = db::open(path, login, &error, QStringLiteral("through-server"));
    QVERIFY2(db.isOpen(), qPrintable(error));
    QVERIFY2(fillVariedCompetitions(db, &error), qPrintable(error));
    prf::ListRows list;
    QVERIFY2(PrfRepository(db).readList(3, 0, prf::defaultOrder, &list, &error), qPrintable(error));
    // The same list comparison as on a local database, now over the server connection.
    compareLists(list, listThroughTheDriver(db, 3, 0, prf::defaultOrder), true);
    db::close(db);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRepository)
#include "tst_repository.moc"
