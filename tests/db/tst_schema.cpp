/*
 * Checks the database schema that the rest of the program reads and writes: defaults filled into
 * new PRF rows, ID allocation, the RANG ranking procedure joined into the competition list, the
 * SUMME text kept in step with every insert and update, the team ranking in rang_mannschaft,
 * update notifications seen by a second connection, and storage of accented names. Each slot
 * builds its own TestDatabase, so no test sees another's rows. Rows go in through insertRow or
 * addStarter and are read back through rowById, rows() or readTable. readTable is used where
 * column order or duplicate names matter.
 */
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// A select read positionally: the competition list selects prf.ID and rang.* side by side, so
// a map by column name would lose one of the two IDs.
struct Table {
    // Field names in select order, upper-cased so checks need not care how the statement spelled
    // them; duplicates such as the two IDs both stay.
    QStringList columns;
    // One list per fetched row, with values at the same positions as columns.
    QList<QVariantList> rows;
    // Empty on success; otherwise the driver's message from a failed exec or from a fetch that
    // stopped with an error.
    QString error;
};

// Reads every row of sql into a Table by position. Forward-only mode suits a single pass, and the
// record is taken once after exec because the column layout does not change between rows. On a
// failed exec the Table comes back with no columns and no rows.
Table readTable(const QSqlDatabase &db, const QString &sql) {
    Table t;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        t.error = q.lastError().text();
        return t;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        t.columns << rec.fieldName(i).toUpper();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        t.rows << row;
    }
    // A fetch error ends the while loop just as the last row does, so it is checked afterwards;
    // without this a cut-off result would pass as a short one.
    if (q.lastError().isValid())
        t.error = q.lastError().text();
    return t;
}

// The console's reload statement for one competition and section, line for line.
QString competitionList(int n, int a) {
    // Both numbers are pasted in as literals, once as the RANG arguments and once in the where
    // clause, so the ranks come from the same competition and section that is listed.
    // competitionList(5, 0), for example, joins to "LEFT JOIN rang (5  ,0 ) ON" and filters
    // "prf.PRNUM = 5 and ABTEILUNG = 0".
    const QString nt = QString::number(n), at = QString::number(a);
    // Sort order: BOOL_START descending puts rows with 1 first, then 0, then negative status
    // values; within those, ERGVISUMME as text, then AUSGRUND, then STARTNUM2.
    return QStringList{
        "select prf.ID,prf.PRNUM,prf.ABTEILUNG,prf.STARTNUM2,prf.STARTNUM,prf.KOPFNR,prf.PFNAM,prf.NAME,"
        "prf.VNAME,prf.TEAM,",
        " prf.DRE_E,prf.DRE_H,prf.DRE_C,prf.DRE_M,prf.DRE_B,BOOL_START,prf.SUMME,prf.dre_summe,"
        "prf.dre_prozent,",
        " prf.DRE_E_b,prf.DRE_H_b,prf.DRE_C_b,prf.DRE_M_b,prf.DRE_B_b,prf.dre_sum_b,",
        " prf.ZEIT1UMLAUF,prf.ZEIT2UMLAUF,prf.ZEIT1STECHEN,prf.ZEIT2STECHEN,prf.ZEIT3STECHEN,"
        "prf.ZEIT4STECHEN,",
        " prf.FEHLER1UMLAUF,prf.FEHLER2UMLAUF,prf.FEHLER1STECHEN,prf.FEHLER2STECHEN,prf.FEHLER3STECHEN,"
        "prf.FEHLER4STECHEN,",
        " prf.AUSGRUND,prf.Stechen,prf.ERGVISUMME,prf.stext,prf.mannschaftnummer,prf.mannschaftsplatz,"
        "rang.* from PRF LEFT JOIN rang",
        "(" + nt,
        " ," + at,
        ") ON prf.ID=rang.ID ",
        " where prf.PRNUM = " + nt,
        " and ABTEILUNG = " + at,
        " and STARTNUM >= 1",
        " order by  BOOL_START desc,ERGVISUMME, AUSGRUND  ,STARTNUM2"}
        .join(u' ');
}

// Inserts one PRF row from column -> value; returns its ID.
qint64 insertRow(TestDatabase &tdb, const QVariantMap &columns) {
    // Column names and their :name placeholders are built in the same pass, so each value is bound
    // to its own column whatever order the map iterates in.
    QStringList names, params;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        params << u':' + it.key();
    }
    // Values are bound by name from the same map; a failed insert returns -1, which the callers
    // reject with id > 0.
    if (!tdb.exec("insert into PRF (" + names.join(u',') + ") values (" + params.join(u',') + ")", columns))
        return -1;
    // Takes the largest ID as the new row's. This only holds because IDs ascend, which
    // idsAreUniqueAndAscending checks.
    const auto r = tdb.rows("select max(ID) as ID from PRF");
    return r.isEmpty() ? -1 : r.first().value("ID").toLongLong();
}

QVariantMap rowById(TestDatabase &tdb, qint64 id) {
    // An unknown ID, such as -1 from a failed insert, gives an empty map, so value() on it returns
    // invalid variants.
    const auto r = tdb.rows("select * from PRF where ID = :id", {{"id", id}});
    return r.isEmpty() ? QVariantMap() : r.first();
}

// A team rider of competition prnum/section with the two rounds (NULL where not given).
QVariantMap rider(int prnum, int section, int team, const QString &teamName, QVariant f1 = {},
                  QVariant z1 = {}, QVariant f2 = {}, QVariant z2 = {}, QVariant status = {}) {
    // STARTNUM is fixed at 1 so every rider passes the list's STARTNUM >= 1 filter. Rounds and
    // status left at their empty QVariant defaults are passed as NULL, as the comment above says.
    return {{"PRNUM", prnum},    {"ABTEILUNG", section}, {"STARTNUM", 1},     {"MANNSCHAFTNUMMER", team},
            {"STEXT", teamName}, {"FEHLER1UMLAUF", f1},  {"ZEIT1UMLAUF", z1}, {"FEHLER2UMLAUF", f2},
            {"ZEIT2UMLAUF", z2}, {"AUSGRUND", status}};
}

// Counts the queued calls an object receives.
struct QueuedCalls : QObject {
    // Number of queued calls seen so far; updateEventReachesSecondConnection polls it with
    // QTRY_VERIFY.
    int seen = 0;
    // Queued invocations reach their target as QEvent::MetaCall events. Returning false only
    // counts them and lets each one still be delivered to the driver.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MetaCall)
            ++seen;
        return false;
    }
};

} // namespace

// Each slot opens a fresh TestDatabase and stops at once through QVERIFY2 with the database's
// error text if it did not open.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void newRowDefaults_data();
    void newRowDefaults();
    void idsAreUniqueAndAscending();
    void rankingWithTiesAndUnrankedRows();
    void rankColumnsAndValues();
    void rankArgumentsFromAnotherTable();
    void emptyCompetitionGivesNoRows();
    void summe_data();
    void summe();
    void summeFollowsEveryUpdate();
    void teamRankingNationsCup();
    void teamTieForFirstPlaceNeedsJumpOff();
    void teamRankingWithoutTeamsOrSetting();
    void updateEventReachesSecondConnection();
    void umlautsSurviveRoundTrip();
};

void TestSchema::newRowDefaults_data() {
    // given holds the columns written on insert; boolStart and startnum2 are what the stored row
    // must hold afterwards, with a null startnum2 meaning STARTNUM2 must be NULL.
    QTest::addColumn<QVariantMap>("given");
    QTest::addColumn<QVariant>("boolStart");
    QTest::addColumn<QVariant>("startnum2");
    QTest::newRow("plain start number") << QVariantMap{{"STARTNUM", 12}} << QVariant(1) << QVariant(12);
    // A late entry between 12 and 13 must not be rounded onto 13.
    QTest::newRow("half number") << QVariantMap{{"STARTNUM", 12.5}} << QVariant(1) << QVariant(12);
    // 7.9 gives 7, not 8: STARTNUM2 takes the whole part of STARTNUM rather than the nearest whole
    // number.
    QTest::newRow("point nine") << QVariantMap{{"STARTNUM", 7.9}} << QVariant(1) << QVariant(7);
    // An explicit STARTNUM2 wins over the one derived from STARTNUM.
    QTest::newRow("given order kept")
        << QVariantMap{{"STARTNUM", 12}, {"STARTNUM2", 3}} << QVariant(1) << QVariant(3);
    QTest::newRow("given state kept")
        << QVariantMap{{"STARTNUM", 4}, {"BOOL_START", 0}} << QVariant(0) << QVariant(4);
    // With no STARTNUM, STARTNUM2 stays NULL while BOOL_START still gets its default of 1.
    QTest::newRow("no start number") << QVariantMap{} << QVariant(1) << QVariant();
}

void TestSchema::newRowDefaults() {
    QFETCH(QVariantMap, given);
    QFETCH(QVariant, boolStart);
    QFETCH(QVariant, startnum2);
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // Competition and section are added to every case so the rows are valid PRF rows; they play no
    // part in the defaults checked.
    given.insert("PRNUM", 1);
    given.insert("ABTEILUNG", 0);
    const qint64 id = insertRow(tdb, given);
    QVERIFY(id > 0);
    const QVariantMap row = rowById(tdb, id);
    QCOMPARE(row.value("BOOL_START").toInt(), boolStart.toInt());
    // Null-ness is compared first because toInt() turns NULL into 0 and would hide a NULL where 0
    // is expected.
    QCOMPARE(row.value("STARTNUM2").isNull(), startnum2.isNull());
    if (!startnum2.isNull())
        QCOMPARE(row.value("STARTNUM2").toInt(), startnum2.toInt());
}

void TestSchema::idsAreUniqueAndAscending() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    const qint64 a = tdb.addStarter(1, 0, 1, 10, "Horse A", "Rider A");
    const qint64 b = tdb.addStarter(1, 0, 2, 11, "Horse B", "Rider B");
    // b is deleted before c is inserted, so reusing b's ID would show up as c == b.
    QVERIFY(tdb.exec("delete from PRF where ID = :id", {{"id", b}}));
    const qint64 c = tdb.addStarter(2, 1, 1, 12, "Horse C", "Rider C");
    QVERIFY(a > 0);
    QVERIFY(b > a);
    // A deleted row's ID is never handed out again.
    QVERIFY(c > b);
}

void TestSchema::rankingWithTiesAndUnrankedRows() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // The keys are compared as text. After 65 nines, k1 continues "00000", k2 continues "00004"
    // and k4 continues "00008", so k1 < k2 < k4. jumpOff already has a '0' at position 33, where
    // the others still have '9', so it sorts before all three.
    const QString k1 = QString(65, u'9') + "00000000000061200";
    const QString k2 = QString(65, u'9') + "00004000000065120";
    const QString k4 = QString(65, u'9') + "00008000000059000";
    const QString jumpOff = QString(33, u'9') + "00000000000038440" + QString(32, u'9');
    // Inserts a row of competition 5, section 0 with the given key, BOOL_START and AUSGRUND; an
    // empty QVariant key or status is passed as NULL.
    const auto key = [&](int startnum, const QVariant &k, int boolStart, const QVariant &status = {}) {
        return insertRow(tdb, {{"PRNUM", 5},
                               {"ABTEILUNG", 0},
                               {"STARTNUM", startnum},
                               {"ERGVISUMME", k},
                               {"BOOL_START", boolStart},
                               {"AUSGRUND", status}});
    };
    // BOOL_START 1 with no key: still to ride, so listed first and unranked.
    const qint64 waiting = key(1, {}, 1);
    const qint64 fourth = key(2, k4, 0);
    const qint64 tieA = key(3, k2, 0);
    const qint64 second = key(4, k1, 0);
    // The same key written with trailing blanks is the same result.
    const qint64 tieB = key(5, k2 + "   ", 0);
    const qint64 first = key(6, jumpOff, 0);
    const qint64 eliminated = key(7, {}, -1, 1);
    // The dressage status buttons store an empty key: no rank, not rank 1.
    const qint64 retired = key(8, QString(""), -2, 2);
    const qint64 notListed = key(0, QString(82, u'9'), 0); // start number below 1, ranked last
    // Same competition, other section: RANG(5, 0) and the list must both leave it out, even though
    // its key of zeros would sort first.
    const qint64 otherSection =
        insertRow(tdb, {{"PRNUM", 5}, {"ABTEILUNG", 1}, {"STARTNUM", 1}, {"ERGVISUMME", QString(10, u'0')}});
    QVERIFY(otherSection > 0);

    // Read by position because the list selects prf.ID and rang.* together, which gives two ID
    // columns.
    const Table t = readTable(tdb.connection(), competitionList(5, 0));
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    // RANG must come after column 0, which is prf.ID; indexOf returns -1 if the procedure's
    // columns were missing.
    const auto rangCol = t.columns.indexOf("RANG");
    QVERIFY(rangCol > 0);
    QList<qint64> order;
    QHash<qint64, QVariant> rank;
    for (const QVariantList &row : t.rows) {
        order << row.at(0).toLongLong();
        rank.insert(row.at(0).toLongLong(), row.at(rangCol));
    }
    // Every row of the competition with a start number is listed, ranked or not.
    QCOMPARE(order.size(), 8);
    // notListed has STARTNUM 0 and is dropped by "STARTNUM >= 1".
    QVERIFY(!order.contains(notListed));
    QCOMPARE(order.first(), waiting);
    QCOMPARE(order.at(1), first);
    QCOMPARE(order.at(2), second);
    // The two tied riders may come back in either order, so only the pair is compared.
    QCOMPARE(QSet<qint64>({order.at(3), order.at(4)}), QSet<qint64>({tieA, tieB}));
    QCOMPARE(order.at(5), fourth);

    QCOMPARE(rank.value(first).toInt(), 1);
    QCOMPARE(rank.value(second).toInt(), 2);
    QCOMPARE(rank.value(tieA).toInt(), 3);
    QCOMPARE(rank.value(tieB).toInt(), 3);
    // Two riders share place 3, so the next one gets 5, not 4.
    QCOMPARE(rank.value(fourth).toInt(), 5);
    QVERIFY(rank.value(waiting).isNull());
    QVERIFY(rank.value(eliminated).isNull());
    QVERIFY(rank.value(retired).isNull());
    // Both are ordered by BOOL_START descending, so -1 (eliminated) comes before -2 (retired),
    // after every row with 0.
    QCOMPARE(order.at(6), eliminated);
    QCOMPARE(order.at(7), retired);

    // The jump-off setup's count "up to place 3" takes both riders tied on 3.
    const auto counted =
        tdb.rows("select count (*)as anzahl from PRF LEFT JOIN rang (5 ,0) ON prf.ID=rang.ID where "
                 "rang.rang between 1 and 3");
    QCOMPARE(counted.value(0).value("ANZAHL").toInt(), 4);
}

void TestSchema::rankColumnsAndValues() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // The key is shared by a and b, so both must get rank 1.
    const QString k = QString(65, u'9') + "00004000000065120";
    const qint64 a = insertRow(tdb, {{"PRNUM", 3},
                                     {"ABTEILUNG", 2},
                                     {"STARTNUM", 1},
                                     {"FEHLER1UMLAUF", 4},
                                     {"ZEIT1UMLAUF", 65.12},
                                     {"FEHLER1STECHEN", 0},
                                     {"ZEIT1STECHEN", 38.44},
                                     {"ERGVISUMME", k}});
    const qint64 b = insertRow(tdb, {{"PRNUM", 3}, {"ABTEILUNG", 2}, {"STARTNUM", 2}, {"ERGVISUMME", k}});
    // No ERGVISUMME: this row is expected to be missing from RANG's output, which is why two rows
    // come back for three starters.
    insertRow(tdb, {{"PRNUM", 3}, {"ABTEILUNG", 2}, {"STARTNUM", 3}});

    // Ordering by rang then id makes the order of the two rank-1 rows fixed: a, inserted first,
    // has the lower ID.
    const Table t = readTable(tdb.connection(), "select * from rang(3, 2) order by rang, id");
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    // The exact column list and order of the procedure; the competition list relies on RANG and ID
    // among them.
    QCOMPARE(t.columns, (QStringList{"RANG", "ID", "PRUEF", "ABT", "PRF", "AB", "MIN", "ERGEBNIS"}));
    QCOMPARE(t.rows.size(), 2);
    const QVariantList &ra = t.rows.at(0);
    QCOMPARE(ra.at(0).toInt(), 1);
    QCOMPARE(ra.at(1).toLongLong(), a);
    QCOMPARE(ra.at(2).toInt(), 3);
    QCOMPARE(ra.at(3).toInt(), 2);
    QCOMPARE(ra.at(4).toInt(), 3); // the competition and section asked for
    QCOMPARE(ra.at(5).toInt(), 2);
    QCOMPARE(ra.at(6).toDouble(), 38.44); // time of the latest round ridden
    QCOMPARE(ra.at(7).toString(), k);
    QCOMPARE(t.rows.at(1).at(1).toLongLong(), b);
    // b has the same key as a and shares rank 1.
    QCOMPARE(t.rows.at(1).at(0).toInt(), 1);
    // b rode no round, so MIN is NULL.
    QVERIFY(t.rows.at(1).at(6).isNull());
}

void TestSchema::rankArgumentsFromAnotherTable() {
    // The display takes the competition from EINSTELLUNG and hands its columns to RANG.
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // Keys "91" and "92" compare as text, so best gets rank 1 and next gets rank 2 within section
    // 1.
    const qint64 best = insertRow(
        tdb, {{"PRNUM", 4}, {"ABTEILUNG", 1}, {"STARTNUM", 1}, {"ERGVISUMME", "91"}, {"BOOL_START", 0}});
    const qint64 next = insertRow(
        tdb, {{"PRNUM", 4}, {"ABTEILUNG", 1}, {"STARTNUM", 2}, {"ERGVISUMME", "92"}, {"BOOL_START", 0}});
    // Its key "90" would beat both, but it is in section 0, so the where clause drops it and
    // RANG(4, 1) does not rank it.
    insertRow(tdb,
              {{"PRNUM", 4}, {"ABTEILUNG", 0}, {"STARTNUM", 1}, {"ERGVISUMME", "90"}, {"BOOL_START", 0}});
    QVERIFY(tdb.exec("insert into Einstellung(Pruefung,Abt,Mannschaft) values (:pr, :ab, :ma)",
                     {{"pr", 4}, {"ab", 1}, {"ma", 0}}));
    // The procedure arguments are columns of EINSTELLUNG, which comes earlier in the join, so the
    // competition shown follows the stored setting instead of literals.
    const auto r =
        tdb.rows("select prf.ID as PID, rang.rang as R from Einstellung cross join PRF left join "
                 "rang(EINSTELLUNG.PRUEFUNG, EINSTELLUNG.ABT) ON prf.ID=rang.ID where BOOL_START < 1 "
                 "and PRNUM = PRUEFUNG and ABTEILUNG = EINSTELLUNG.ABT order by AUSGRUND,ERGVISUMME");
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).value("PID").toLongLong(), best);
    QCOMPARE(r.at(0).value("R").toInt(), 1);
    QCOMPARE(r.at(1).value("PID").toLongLong(), next);
    QCOMPARE(r.at(1).value("R").toInt(), 2);
}

void TestSchema::emptyCompetitionGivesNoRows() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // A real starter exists in competition 1, so an empty result shows the filter works and not
    // merely that the table is empty.
    tdb.addStarter(1, 0, 1, 7, "Horse", "Rider");
    const Table list = readTable(tdb.connection(), competitionList(0, 0));
    QVERIFY2(list.error.isEmpty(), qPrintable(list.error));
    QVERIFY(list.rows.isEmpty());
    // RANG for a competition with no rows must return an empty set, not an error.
    const Table ranks = readTable(tdb.connection(), "select * from rang(9, 9)");
    QVERIFY2(ranks.error.isEmpty(), qPrintable(ranks.error));
    QVERIFY(ranks.rows.isEmpty());
}

void TestSchema::summe_data() {
    QTest::addColumn<QVariantMap>("result");
    QTest::addColumn<QString>("summe"); // empty: NULL

    QTest::newRow("no result") << QVariantMap{} << QString();
    // Faults are shown with no trailing zeros and the time with two decimals, joined by '/'.
    QTest::newRow("round") << QVariantMap{{"FEHLER1UMLAUF", 4}, {"ZEIT1UMLAUF", 65.12}} << "4/65.12";
    QTest::newRow("clear round") << QVariantMap{{"FEHLER1UMLAUF", 0}, {"ZEIT1UMLAUF", 61.2}} << "0/61.20";
    // Faults left NULL count as 0 when a time is present.
    QTest::newRow("faults NULL, time set") << QVariantMap{{"ZEIT1UMLAUF", 70}} << "0/70.00";
    QTest::newRow("quarter faults") << QVariantMap{{"FEHLER1UMLAUF", 0.25}, {"ZEIT1UMLAUF", 70.3}}
                                    << "0.25/70.30";
    QTest::newRow("ten faults") << QVariantMap{{"FEHLER1UMLAUF", 10}, {"ZEIT1UMLAUF", 80}} << "10/80.00";
    // A round stored as 0 faults and time 0 counts as not ridden, so SUMME stays NULL.
    QTest::newRow("imported round not ridden")
        << QVariantMap{{"FEHLER1UMLAUF", 0}, {"ZEIT1UMLAUF", 0}} << QString();
    QTest::newRow("points jumping") << QVariantMap{{"FEHLER1UMLAUF", -4.5}, {"ZEIT1UMLAUF", 60}}
                                    << "-4.5/60.00";
    // Rounds are joined with " | " in round order.
    QTest::newRow("two rounds") << QVariantMap{{"FEHLER1UMLAUF", 0},
                                               {"ZEIT1UMLAUF", 61.2},
                                               {"FEHLER2UMLAUF", 4},
                                               {"ZEIT2UMLAUF", 40.5}}
                                << "0/61.20 | 4/40.50";
    QTest::newRow("eliminated") << QVariantMap{{"AUSGRUND", 1}} << "ele.";
    QTest::newRow("retired in round 2")
        << QVariantMap{{"FEHLER1UMLAUF", 4}, {"ZEIT1UMLAUF", 65.12}, {"AUSGRUND", 2}} << "4/65.12 | ret.";
    // AUSGRUND 1, 2 and 10 map to "ele.", "ret." and "n.angetr." in these rows; 0 adds no text.
    QTest::newRow("did not start") << QVariantMap{{"AUSGRUND", 10}} << "n.angetr.";
    QTest::newRow("status 0") << QVariantMap{{"AUSGRUND", 0}, {"FEHLER1UMLAUF", 4}, {"ZEIT1UMLAUF", 65.12}}
                              << "4/65.12";
    // Jump-off rounds are marked with a leading "St " and follow the normal rounds.
    QTest::newRow("jump-off") << QVariantMap{{"FEHLER1UMLAUF", 0},
                                             {"ZEIT1UMLAUF", 61.2},
                                             {"FEHLER1STECHEN", 0},
                                             {"ZEIT1STECHEN", 38.44}}
                              << "0/61.20 | St 0/38.44";
    QTest::newRow("third jump-off") << QVariantMap{{"FEHLER1STECHEN", 0}, {"ZEIT1STECHEN", 38.44},
                                                   {"FEHLER2STECHEN", 0}, {"ZEIT2STECHEN", 35.1},
                                                   {"FEHLER3STECHEN", 4}, {"ZEIT3STECHEN", 33}}
                                    << "St 0/38.44 | St 0/35.10 | St 4/33.00";
    // The jump-off status keys store time 0 and no faults.
    QTest::newRow("eliminated in jump-off")
        << QVariantMap{{"FEHLER1UMLAUF", 0}, {"ZEIT1UMLAUF", 61.2}, {"ZEIT2STECHEN", 0}, {"STECHEN", 1}}
        << "0/61.20 | St ele.";
    QTest::newRow("did not start jump-off") << QVariantMap{{"ZEIT1STECHEN", 0}, {"STECHEN", 2}} << "St ret.";
    // When a percentage is given, dressage shows only DRE_PROZENT with three decimals and " %",
    // whatever the single marks are.
    QTest::newRow("dressage") << QVariantMap{{"DRE_E", 210},       {"DRE_H", 215.5},        {"DRE_C", 205},
                                             {"DRE_SUMME", 630.5}, {"DRE_PROZENT", 70.056}, {"AUSGRUND", 0}}
                              << "70.056 %";
    QTest::newRow("freestyle") << QVariantMap{{"DRE_SUMME", 71}, {"DRE_SUM_B", 75}, {"DRE_PROZENT", 73}}
                               << "73.000 %";
    // A style mark alone is shown as "WN" and the mark; with a time it comes after the round.
    QTest::newRow("style mark") << QVariantMap{{"DRE_H", 7.5}} << "WN 7.5";
    QTest::newRow("style mark and time")
        << QVariantMap{{"DRE_H", 8}, {"ZEIT1UMLAUF", 65}} << "0/65.00 | WN 8";
    // Every round at its largest value, plus both status texts, produces a text far longer than
    // 100 characters. The expected order is the normal rounds, the AUSGRUND status, the jump-offs,
    // then the STECHEN status.
    const QString huge = "9999999.99/9999999.99";
    const QString full = huge + " | " + huge + " | ele. | St " + huge + " | St " + huge + " | St " + huge +
                         " | St " + huge + " | St ret.";
    QVariantMap all{{"AUSGRUND", 1}, {"STECHEN", 2}};
    // The FEHLER and ZEIT column names are built from the same suffix, so every round gets both
    // faults and time.
    for (const char *round : {"1UMLAUF", "2UMLAUF", "1STECHEN", "2STECHEN", "3STECHEN", "4STECHEN"}) {
        all.insert(QStringLiteral("FEHLER") + round, 9999999.99);
        all.insert(QStringLiteral("ZEIT") + round, 9999999.99);
    }
    // SUMME holds only the first 100 characters of the full text.
    QTest::newRow("too long is cut") << all << full.left(100);
}

void TestSchema::summe() {
    QFETCH(QVariantMap, result);
    QFETCH(QString, summe);
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // Starter columns are added to a copy so result stays as given for the update below.
    QVariantMap columns = result;
    columns.insert("PRNUM", 1);
    columns.insert("ABTEILUNG", 0);
    columns.insert("STARTNUM", 1);
    const qint64 id = insertRow(tdb, columns);
    QVERIFY(id > 0);
    const QVariant stored = rowById(tdb, id).value("SUMME");
    // An empty expected text stands for NULL, which is checked separately because toString() of
    // NULL is also empty.
    if (summe.isEmpty())
        QVERIFY2(stored.isNull(), qPrintable(stored.toString()));
    else
        QCOMPARE(stored.toString(), summe);

    // The same result written by an update of a bare row gives the same text.
    const qint64 bare = insertRow(tdb, {{"PRNUM", 1}, {"ABTEILUNG", 0}, {"STARTNUM", 2}});
    // The bare row is updated with exactly the columns the case inserted; a case with no result
    // leaves it alone, and its SUMME must then be NULL as well.
    if (!result.isEmpty()) {
        QStringList sets;
        for (auto it = result.begin(); it != result.end(); ++it)
            sets << it.key() + " = :" + it.key();
        QVariantMap params = result;
        params.insert("ID", bare);
        QVERIFY(tdb.exec("update PRF set " + sets.join(u',') + " where ID = :ID", params));
    }
    // Comparing with the value stored on insert shows that insert and update give the same text.
    QCOMPARE(rowById(tdb, bare).value("SUMME"), stored);
}

void TestSchema::summeFollowsEveryUpdate() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    const qint64 id = tdb.addStarter(1, 0, 1, 7, "Horse", "Rider");
    // A new starter with no result has no SUMME.
    QVERIFY(rowById(tdb, id).value("SUMME").isNull());
    // One statement used for every save: any parameter missing from a call's map is written as
    // NULL, as the third call relies on.
    const QString store = "update PRF set bool_start = :boolStart, FEHLER1UMLAUF = :Fehler, ZEIT1UMLAUF = "
                          ":Zeit, AUSGRUND = :AUSGRUND, ERGVISUMME = :ERGVISUMME where   ID = :ID";
    QVERIFY(
        tdb.exec(store, {{"boolStart", 0}, {"Fehler", 4}, {"Zeit", 65.12}, {"ERGVISUMME", "1"}, {"ID", id}}));
    QCOMPARE(rowById(tdb, id).value("SUMME").toString(), "4/65.12");
    // A program that writes SUMME itself cannot make it disagree with the result.
    QVERIFY(tdb.exec("update PRF set SUMME = 'x', KOPFNR = 8 where ID = :ID", {{"ID", id}}));
    QCOMPARE(rowById(tdb, id).value("SUMME").toString(), "4/65.12");
    // F8 then save: status, no figures.
    QVERIFY(tdb.exec(store, {{"boolStart", -1}, {"AUSGRUND", 1}, {"ID", id}}));
    QCOMPARE(rowById(tdb, id).value("SUMME").toString(), "ele.");
    // F7 then save: every unset parameter writes NULL.
    QVERIFY(tdb.exec(store, {{"boolStart", 1}, {"ID", id}}));
    // BOOL_START 1 with every figure NULL: nothing to show, so SUMME becomes NULL again.
    QVERIFY(rowById(tdb, id).value("SUMME").isNull());
}

void TestSchema::teamRankingNationsCup() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // The team ranking covers only the competition and section stored in EINSTELLUNG, here 7/1
    // with the team setting 1.
    QVERIFY(tdb.exec("insert into Einstellung(Pruefung,Abt,Mannschaft) values (7, 1, 1)"));
    // Germany: round 1 0/70, 4/72, 0/71, 8/69 -> best three 4 faults in 213 s;
    // round 2 0/68, eliminated, 4/70, 0/69 -> 4 faults in 207 s (the eliminated ride is
    // scored 4 + 20 faults and does not count).
    insertRow(tdb, rider(7, 1, 1, "Germany", 0, 70, 0, 68));
    // Germany's second rider is eliminated with no round 2 figures; with the worst finished round
    // 2 ride at 4 faults, that ride is scored 24 and falls outside the best three.
    insertRow(tdb, rider(7, 1, 1, "Germany", 4, 72, {}, {}, 1));
    insertRow(tdb, rider(7, 1, 1, "Germany", 0, 71, 4, 70));
    insertRow(tdb, rider(7, 1, 1, "Germany", 8, 69, 0, 69));
    // France: three riders, round 1 only, all clear.
    insertRow(tdb, rider(7, 1, 2, "France", 0, 75));
    // France totals 0 faults in 75 + 74 + 73 = 222 s over three rides.
    insertRow(tdb, rider(7, 1, 2, "France", 0, 74));
    insertRow(tdb, rider(7, 1, 2, "France", 0, 73));
    // Ireland: three riders in round 1, one eliminated; the worst finished ride of round 1 is 8
    // faults, so the eliminated one counts 28 faults with the slowest time, 75 s.
    insertRow(tdb, rider(7, 1, 4, "Ireland", 0, 65));
    // Ireland counts 0 + 4 + 28 = 32 faults in 65 + 66 + 75 = 206 s.
    insertRow(tdb, rider(7, 1, 4, "Ireland", 4, 66));
    insertRow(tdb, rider(7, 1, 4, "Ireland", {}, {}, {}, {}, 1));
    // Italy has not ridden; a rider who did not start is no ride.
    insertRow(tdb, rider(7, 1, 3, "Italy"));
    // Italy's two rows hold no ride, so the team gets 0 rides and no rank.
    insertRow(tdb, rider(7, 1, 3, "Italy", {}, {}, {}, {}, 10));
    // Not a team, and a team of another competition.
    insertRow(tdb, rider(7, 1, 0, "", 0, 50));
    // Section 2, not the 7/1 stored in EINSTELLUNG, so Spain must not appear.
    insertRow(tdb, rider(7, 2, 5, "Spain", 0, 50));

    // Ordered by ANZAHL_RITTE descending, then FEHLER1, then ZEIT1, so a team with more rides
    // ranks above one with fewer faults but fewer rides.
    const Table t = readTable(tdb.connection(), "select * from rang_mannschaft order by 5 desc,3,4");
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QCOMPARE(t.columns,
             (QStringList{"MANNSCHAFTSNAME", "RANG", "FEHLER1", "ZEIT1", "ANZAHL_RITTE", "BOOL_STECHEN",
                          "MANNSCHAFTSNUMMER", "R2_FEHLER", "R2_ZEIT", "R2_MANNSCHAFT_NR"}));
    // Four teams: the rider with team 0 and the team from another section are left out.
    QCOMPARE(t.rows.size(), 4);
    struct Expected {
        QString name;
        QVariant rank;
        QVariant faults, time;
        int rides;
        int number;
        QVariant f2, z2;
    };
    // Germany's total is 4 + 4 = 8 faults in 213 + 207 = 420 s over 6 rides, with round 2 alone in
    // R2_FEHLER and R2_ZEIT. It ranks first on rides even though France has 0 faults.
    const QList<Expected> expected{{"Germany", 1, 8.0, 420.0, 6, 1, 4.0, 207.0},
                                   {"France", 2, 0.0, 222.0, 3, 2, {}, {}},
                                   {"Ireland", 3, 32.0, 206.0, 3, 4, {}, {}},
                                   {"Italy", {}, {}, {}, 0, 3, {}, {}}};
    for (int i = 0; i < expected.size(); ++i) {
        const QVariantList &row = t.rows.at(i);
        const Expected &e = expected.at(i);
        QCOMPARE(row.at(0).toString().trimmed(), e.name);
        QCOMPARE(row.at(1).isNull(), e.rank.isNull());
        // Null-ness is checked before the number because toInt() makes a NULL rank 0.
        QCOMPARE(row.at(1).toInt(), e.rank.toInt());
        QCOMPARE(row.at(2).isNull(), e.faults.isNull());
        QCOMPARE(row.at(2).toDouble(), e.faults.toDouble());
        QCOMPARE(row.at(3).toDouble(), e.time.toDouble());
        QCOMPARE(row.at(4).toInt(), e.rides);
        // No team here is level with another on rides and faults, so no jump-off mark is set.
        QVERIFY(row.at(5).isNull());
        QCOMPARE(row.at(6).toInt(), e.number);
        QCOMPARE(row.at(7).isNull(), e.f2.isNull());
        QCOMPARE(row.at(7).toDouble(), e.f2.toDouble());
        QCOMPARE(row.at(8).toDouble(), e.z2.toDouble());
        // R2_MANNSCHAFT_NR repeats the team number.
        QCOMPARE(row.at(9).toInt(), e.number);
    }
}

void TestSchema::teamTieForFirstPlaceNeedsJumpOff() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    QVERIFY(tdb.exec("insert into Einstellung(Pruefung,Abt,Mannschaft) values (2, 0, 1)"));
    // Slow and Fast both total 0 faults over three rides; only the times differ, 213 s against 183
    // s.
    for (double z : {70.0, 71.0, 72.0})
        insertRow(tdb, rider(2, 0, 1, "Slow", 0, z));
    for (double z : {60.0, 61.0, 62.0})
        insertRow(tdb, rider(2, 0, 2, "Fast", 0, z));
    for (double z : {50.0, 51.0, 52.0})
        insertRow(tdb, rider(2, 0, 3, "Faulty", 4, z));
    // Same order as the full ranking: rides, then faults, then time.
    const auto r = tdb.rows("select * from rang_mannschaft order by 5 desc,3,4");
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.at(0).value("MANNSCHAFTSNAME").toString(), "Fast");
    QCOMPARE(r.at(0).value("RANG").toInt(), 1);
    // Both clear teams are marked "St" despite different times: a tie on faults for first place
    // calls for a jump-off, and Fast ranks ahead only on time.
    QCOMPARE(r.at(0).value("BOOL_STECHEN").toString(), "St");
    QCOMPARE(r.at(1).value("MANNSCHAFTSNAME").toString(), "Slow");
    QCOMPARE(r.at(1).value("RANG").toInt(), 2);
    QCOMPARE(r.at(1).value("BOOL_STECHEN").toString(), "St");
    QCOMPARE(r.at(2).value("MANNSCHAFTSNAME").toString(), "Faulty");
    QCOMPARE(r.at(2).value("RANG").toInt(), 3);
    // Faulty has 12 faults, is not level with the leaders, and gets no mark.
    QVERIFY(r.at(2).value("BOOL_STECHEN").isNull());
}

void TestSchema::teamRankingWithoutTeamsOrSetting() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // Germany is a team of competition 1/0; the other row is in 2/0 with team 0.
    insertRow(tdb, rider(1, 0, 1, "Germany", 0, 70));
    insertRow(tdb, rider(2, 0, 0, "", 0, 70));
    const QString query = "select * from rang_mannschaft order by 5 desc,3,4";
    // With no EINSTELLUNG row there is no competition to rank, so the result is empty and not an
    // error.
    Table t = readTable(tdb.connection(), query);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QVERIFY(t.rows.isEmpty());
    // 2/0 is selected, but its only rider has team 0, so there is still no team.
    QVERIFY(tdb.exec("insert into Einstellung(Pruefung,Abt,Mannschaft) values (2, 0, 1)"));
    t = readTable(tdb.connection(), query);
    QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
    QVERIFY(t.rows.isEmpty());
    QVERIFY(tdb.exec("delete from Einstellung"));
    // Only after switching the setting to 1/0 does Germany's single team appear.
    QVERIFY(tdb.exec("insert into Einstellung(Pruefung,Abt,Mannschaft) values (1, 0, 1)"));
    QCOMPARE(readTable(tdb.connection(), query).rows.size(), 1);
}

void TestSchema::updateEventReachesSecondConnection() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // A second connection to the same database, so the notification must cross connections and not
    // just come back to the writer.
    QSqlDatabase listener = tdb.openSecond("tst_schema_listener");
    QVERIFY(listener.isOpen());
    // The engine answers a new subscription with an opening callback from its own thread, and
    // the driver takes that callback, handed to it as a queued call, as the start of the
    // subscription without reporting it. A change committed before it arrives is swallowed with
    // it, so the first change waits until the driver has handled that call.
    QueuedCalls calls;
    // Installed before subscribing so the opening callback, which arrives as a queued call, is
    // counted.
    listener.driver()->installEventFilter(&calls);
    QVERIFY(listener.driver()->subscribeToNotification("update"));
    // The spy is created after subscribing, so its first recorded signal comes from a data change.
    QSignalSpy spy(listener.driver(), &QSqlDriver::notification);
    QVERIFY(spy.isValid());
    // Waits until the driver has received the opening callback; a change committed before that
    // would be swallowed with it.
    QTRY_VERIFY(calls.seen > 0);

    // Waits for an "update" notification and then clears the spy, so each later wait needs a fresh
    // notification.
    const auto expectEvent = [&spy]() {
        QTRY_VERIFY(spy.count() > 0);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("update"));
        spy.clear();
    };
    // An insert, an update and a delete on PRF must each raise the "update" notification.
    const qint64 id = tdb.addStarter(1, 0, 1, 7, "Horse", "Rider");
    expectEvent();
    QVERIFY(tdb.exec("update PRF set FEHLER1UMLAUF = 4 where ID = :id", {{"id", id}}));
    expectEvent();
    QVERIFY(tdb.exec("delete from PRF where ID = :id", {{"id", id}}));
    expectEvent();
    // Ends the subscription before the listener connection goes out of scope.
    listener.driver()->unsubscribeFromNotification("update");
}

void TestSchema::umlautsSurviveRoundTrip() {
    TestDatabase tdb;
    QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
    // Š and € sit in 0x80-0x9F, where Windows-1252 and Latin-1 differ.
    const QString horse = QString::fromUtf8("Šarûk €uro");
    const QString rider = QString::fromUtf8("Jürgen Müßig");
    const QString club = QString::fromUtf8("RV Düsseldorf-Öhringen");
    const QString nation = QString::fromUtf8("ÖST");
    // The accented text goes into horse, rider, club and nation, and the update below covers
    // STEXT, so both insert and update are checked.
    const qint64 id = tdb.addStarter(1, 0, 1, 7, horse, rider, club, nation);
    QVERIFY(tdb.exec("update PRF set STEXT = :t where ID = :id",
                     {{"t", QString::fromUtf8("Österreich")}, {"id", id}}));
    // octet_length of the trimmed name counts the bytes stored for the rider's name without
    // surrounding blanks.
    const auto r =
        tdb.rows("select PFNAM, NAME, VNAME, TEAM, STEXT, octet_length(trim(NAME)) as BYTES from PRF "
                 "where ID = :id",
                 {{"id", id}});
    // Each column must come back exactly as written.
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.first().value("PFNAM").toString(), horse);
    QCOMPARE(r.first().value("NAME").toString(), rider);
    QCOMPARE(r.first().value("VNAME").toString(), club);
    QCOMPARE(r.first().value("TEAM").toString(), nation);
    QCOMPARE(r.first().value("STEXT").toString(), QString::fromUtf8("Österreich"));
    // Stored one byte a character, as Windows-1252.
    QCOMPARE(r.first().value("BYTES").toInt(), rider.size());
    // A name is found by a parameter holding umlauts.
    QCOMPARE(tdb.rows("select ID from PRF where NAME = :n", {{"n", rider}}).size(), 1);
}

// Runs TestSchema without a GUI application object.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
