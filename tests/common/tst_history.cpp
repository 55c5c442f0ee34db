/*
 * Tests that every repository writer of competition results (timing store, manual save, revert,
 * dressage, start states, import and the deletions) leaves history rows in PRF_VERLAUF that match
 * the PRF rows it changed. A failed history insert must also leave PRF untouched. Each test builds
 * its own Feld, a database holding three starters, and the data-driven tests pass Writer lambdas
 * so that one check runs against every writer. Further tests cover a retry after a lost commit,
 * restoring versions, creating the history table when a connection opens, storing who and why as
 * given, finding the account name, and comparing plain value rows with column maps.
 */
#include "common/Database.h"
#include "common/DatabaseConnection.h"
#include "common/PrfRepository.h"
#include "common/ResultHistory.h"
#include "tests/support/TestDatabase.h"

#include <QSqlDatabase>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

// The result history: every writer of a result leaves exactly one history row per changed row,
// in the same transaction as the change.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void everyWriterLeavesItsRows_data();
    void everyWriterLeavesItsRows();
    void failingHistoryStoresNothing_data();
    void failingHistoryStoresNothing();
    void lostCommitIsWrittenOnce_data();
    void lostCommitIsWrittenOnce();
    void restoreIsANewVersion();
    void tableIsCreatedAtConnect();
    void whoAndReasonAreStoredAsGiven();
    void accountWithoutItsVariables();
    void rowValuesCompareAsColumnMaps_data();
    void rowValuesCompareAsColumnMaps();
};

namespace {

// Names the first-round fault column, the time column and AUSGRUND, which every writeResult call
// in these tests receives.
prf::ResultColumns umlauf() {
    prf::ResultColumns c;
    c.fehler = QStringLiteral("FEHLER1UMLAUF");
    c.zeit = QStringLiteral("ZEIT1UMLAUF");
    c.ausgrund = QStringLiteral("AUSGRUND");
    return c;
}

// The result text pads the faults to width 6 and the time to width 7, both zero-filled with two
// decimals. For example, ritt(4, 61.5) gives "004.00 0061.50".
prf::ResultValues ritt(double fehler, double zeit, int boolStart = 0) {
    prf::ResultValues v;
    v.fehler = fehler;
    v.zeit = zeit;
    v.ausgrund = 0;
    v.ergebnis = QStringLiteral("%1 %2").arg(fehler, 6, 'f', 2, u'0').arg(zeit, 7, 'f', 2, u'0');
    v.boolStart = boolStart;
    return v;
}

// Ordered by ID, so the tests can compare the head numbers against the expected list position by
// position.
QList<QVariantMap> historyRows(TestDatabase &d) {
    return d.rows(QStringLiteral("select PRF_ID, KOPFNR, QUELLE, VORHER, NACHHER, GRUND, WER, SCHRITT "
                                 "from PRF_VERLAUF order by ID"));
}

// A small competition: two starters of 7/0, one of them with a ride, and one of 8/0.
struct Feld {
    TestDatabase d;
    // Row IDs of the three starters, filled in by the constructor.
    qint64 a = 0, b = 0, c = 0;
    // Members are initialised in declaration order, so d already exists when own takes its
    // connection.
    PrfRepository own{d.connection()};
    // The repository the writers use.
    PrfRepository *r = &own;
    // Two starters go into competition 7/0 and one into 8/0. Only a gets a stored ride.
    Feld() {
        a = d.addStarter(7, 0, 1, 101, QStringLiteral("Alpha"), QStringLiteral("Anna"));
        b = d.addStarter(7, 0, 2, 102, QStringLiteral("Beta"), QStringLiteral("Bernd"));
        c = d.addStarter(8, 0, 1, 201, QStringLiteral("Gamma"), QStringLiteral("Carla"));
        // These exact values (4 faults, 61.5 s, BOOL_START 0, ERGVISUMME 'x') are what the
        // "unchanged save" case writes back to prove that an identical save leaves no history.
        d.exec(QStringLiteral("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 61.5, BOOL_START = 0, "
                              "ERGVISUMME = 'x' where ID = :id"),
               {{QStringLiteral("id"), a}});
    }
    // An empty map means the row no longer exists. The tests use this to check deletions.
    QVariantMap prf(qint64 id) {
        const auto rows =
            d.rows(QStringLiteral("select * from PRF where ID = :id"), {{QStringLiteral("id"), id}});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
};

using Writer = std::function<bool(Feld &, QString *)>;

// Import rows for replaceCompetition(7, 0, ...). 101's stored ride of 4/61.5 becomes 0/59.25, 102
// matches what is stored, and 103 does not exist yet.
QList<QVariantMap> importRows() {
    // Head number 101 comes back with a new time, 102 unchanged without a result, 103 is new
    // with a result.
    QVariantMap r101{{"KOPFNR", 101}, {"PFNAM", "Alpha"},   {"NAME", "Anna"},
                     {"STARTNUM", 1}, {"FEHLER1UMLAUF", 0}, {"ZEIT1UMLAUF", 59.25}};
    QVariantMap r102{{"KOPFNR", 102}, {"PFNAM", "Beta"}, {"NAME", "Bernd"}, {"STARTNUM", 2}};
    QVariantMap r103{{"KOPFNR", 103}, {"PFNAM", "Delta"},   {"NAME", "Dora"},
                     {"STARTNUM", 3}, {"FEHLER1UMLAUF", 8}, {"ZEIT1UMLAUF", 70}};
    // Every row gets PRNUM 7 and ABTEILUNG 0 so that it belongs to the competition being replaced.
    QList<QVariantMap> rows{r101, r102, r103};
    for (QVariantMap &r : rows) {
        r.insert(QStringLiteral("PRNUM"), 7);
        r.insert(QStringLiteral("ABTEILUNG"), 0);
    }
    return rows;
}

} // namespace

// "quelle" is the source text every history row must carry. "kopfnr" lists the expected rows, and
// an empty list means no history at all.
void TestHistory::everyWriterLeavesItsRows_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("quelle");
    // Head numbers of the history rows, in order.
    QTest::addColumn<QList<int>>("kopfnr");

    // Changes b, which has no result yet, with the timing source given explicitly.
    QTest::newRow("timing store") << Writer([](Feld &f, QString *e) {
        return f.r->writeResult(f.b, umlauf(), ritt(0, 58.12, 1), e, {verlauf::Quelle::Zeitmessung, {}});
    }) << "Zeitmessung" << QList<int>{102};
    // No source is passed, and the expected text shows that writeResult then records "Manuell".
    QTest::newRow("manual save") << Writer([](Feld &f, QString *e) {
        return f.r->writeResult(f.a, umlauf(), ritt(8, 61.5), e);
    }) << "Manuell" << QList<int>{101};
    // Empty values take back a's stored ride under the revert source.
    QTest::newRow("revert") << Writer([](Feld &f, QString *e) {
        prf::ResultValues leer;
        return f.r->writeResult(f.a, umlauf(), leer, e, {verlauf::Quelle::Ruecknahme, {}});
    }) << "Rücknahme" << QList<int>{101};
    QTest::newRow("dressage") << Writer([](Feld &f, QString *e) {
        prf::DressageValues v;
        v.marks = {7.5, 7, 6.5, 7, 7};
        v.sum = 35;
        v.percent = 70;
        v.boolStart = 0;
        v.ergebnis = QStringLiteral("k");
        return f.r->writeDressage(f.b, v, e);
    }) << "Dressur" << QList<int>{102};
    QTest::newRow("jump-off list states") << Writer([](Feld &f, QString *e) {
        // 102 keeps its state: only 101 changes.
        return f.r->setStartStates({{f.a, 2}, {f.b, 1}}, e);
    }) << "Startliste" << QList<int>{101};
    // Only the changed 101 and the new 103 are expected. The unchanged 102 and starter c in 8/0
    // leave nothing.
    QTest::newRow("import over results")
        << Writer([](Feld &f, QString *e) { return f.r->replaceCompetition(7, 0, importRows(), {}, e); })
        << "Import" << QList<int>{101, 103};
    // 102 disappears as well, yet only 101, the starter holding a ride, is expected to get a
    // history row.
    QTest::newRow("competition deleted")
        << Writer([](Feld &f, QString *e) { return f.r->deleteCompetition(7, 0, e); }) << "Import"
        << QList<int>{101};
    // Also removes c in 8/0, but again only 101 is expected.
    QTest::newRow("all deleted") << Writer([](Feld &f, QString *e) { return f.r->deleteAll(e); }) << "Import"
                                 << QList<int>{101};
    QTest::newRow("starter removed") << Writer([](Feld &f, QString *e) {
        return f.r->deleteStarter(7, 0, 101, e);
    }) << "Manuell" << QList<int>{101};
    // Writes back exactly what a already holds, with ausgrund left unset. No rows are expected, so
    // the empty source text is never compared.
    QTest::newRow("unchanged save") << Writer([](Feld &f, QString *e) {
        prf::ResultValues v = ritt(4, 61.5, 0);
        v.ergebnis = QStringLiteral("x");
        v.ausgrund.reset();
        return f.r->writeResult(f.a, umlauf(), v, e);
    }) << "" << QList<int>{};
}

// For each expected row, checks the order, the source, that NACHHER equals the current PRF row,
// and that VORHER differs from NACHHER. All rows of one call must share at most one SCHRITT value.
void TestHistory::everyWriterLeavesItsRows() {
    QFETCH(Writer, writer);
    QFETCH(QString, quelle);
    QFETCH(QList<int>, kopfnr);
    Feld f;
    QVERIFY(f.d.ok());
    QString error;
    QVERIFY2(writer(f, &error), qPrintable(error));

    const QList<QVariantMap> rows = historyRows(f.d);
    QCOMPARE(rows.size(), kopfnr.size());
    QSet<QString> schritte;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap &h = rows.at(i);
        QCOMPARE(h.value("KOPFNR").toInt(), kopfnr.at(i));
        QCOMPARE(h.value("QUELLE").toString(), quelle);
        schritte.insert(h.value("SCHRITT").toString());
        // What the history says after the change is what the row holds now.
        const qint64 id = h.value("PRF_ID").toLongLong();
        const QVariantMap jetzt = f.prf(id);
        // A null NACHHER marks a deleted row, so the PRF row must be gone.
        if (h.value("NACHHER").isNull()) {
            QVERIFY(jetzt.isEmpty());
        } else {
            QVERIFY(verlauf::gleich(verlauf::werteAus(h.value("NACHHER").toString()), jetzt));
        }
        // A history row whose before and after agree would record no change at all.
        QVERIFY(!verlauf::gleich(verlauf::werteAus(h.value("VORHER").toString()),
                                 verlauf::werteAus(h.value("NACHHER").toString())));
    }
    // One change, one mark.
    QVERIFY(schritte.size() <= 1);

    if (QTest::currentDataTag() == QLatin1String("import over results")) {
        // The re-imported 101 is one row with the ride before and the imported one after.
        const QVariantMap vorher = verlauf::werteAus(rows.at(0).value("VORHER").toString());
        const QVariantMap nachher = verlauf::werteAus(rows.at(0).value("NACHHER").toString());
        QCOMPARE(vorher.value("ZEIT1UMLAUF").toDouble(), 61.5);
        QCOMPARE(nachher.value("ZEIT1UMLAUF").toDouble(), 59.25);
        // 103 is new, so it has no before state.
        QVERIFY(rows.at(1).value("VORHER").isNull());
    }
}

// Each case changes at least one row, so every one needs a history insert and therefore hits the
// blocking trigger.
void TestHistory::failingHistoryStoresNothing_data() {
    QTest::addColumn<Writer>("writer");
    QTest::newRow("result") << Writer(
        [](Feld &f, QString *e) { return f.r->writeResult(f.a, umlauf(), ritt(0, 50), e); });
    QTest::newRow("dressage") << Writer([](Feld &f, QString *e) {
        prf::DressageValues v;
        v.sum = 30;
        return f.r->writeDressage(f.a, v, e);
    });
    QTest::newRow("import") << Writer(
        [](Feld &f, QString *e) { return f.r->replaceCompetition(7, 0, importRows(), {}, e); });
    QTest::newRow("list states") << Writer([](Feld &f, QString *e) {
        return f.r->setStartStates({{f.a, 5}}, e);
    });
}

// The trigger raises an exception on every insert into PRF_VERLAUF. The writer must then fail with
// an error naming the history, leave PRF exactly as the snapshot shows, and store no history rows.
void TestHistory::failingHistoryStoresNothing() {
    QFETCH(Writer, writer);
    Feld f;
    QVERIFY(f.d.ok());
    f.d.exec(QStringLiteral("create exception E_KEIN_VERLAUF 'kein Verlauf'"));
    f.d.exec(QStringLiteral("create trigger PRF_VERLAUF_SPERRE for PRF_VERLAUF before insert as "
                            "begin exception E_KEIN_VERLAUF; end"));
    // Snapshot of all PRF rows, compared after the failing write to prove the change was not kept.
    const QList<QVariantMap> vorher = f.d.rows(QStringLiteral("select * from PRF order by ID"));
    QString error;
    QVERIFY(!writer(f, &error));
    QVERIFY2(error.contains(QStringLiteral("Verlauf")), qPrintable(error));
    QCOMPARE(f.d.rows(QStringLiteral("select * from PRF order by ID")), vorher);
    QVERIFY(historyRows(f.d).isEmpty());
}

// The import expects two rows, one for the changed 101 and one for the new 103.
void TestHistory::lostCommitIsWrittenOnce_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("expectedRows");
    QTest::newRow("result") << Writer([](Feld &f, QString *e) {
        return f.r->writeResult(f.b, umlauf(), ritt(0, 50), e);
    }) << 1;
    // Without the change's mark the second run would delete the imported rows again and
    // insert them anew, with a history of its own.
    QTest::newRow("import") << Writer([](Feld &f, QString *e) {
        return f.r->replaceCompetition(7, 0, importRows(), {}, e);
    }) << 2;
}

// The second connection's run calls the lambda again after the first call reports a lost
// connection, so runs ends at 2. The history must still show the change only once.
void TestHistory::lostCommitIsWrittenOnce() {
    QFETCH(Writer, writer);
    QFETCH(int, expectedRows);
    Feld f;
    QVERIFY(f.d.ok());
    DatabaseConnection connection(QStringLiteral("tst_history_lost"));
    QString error;
    QVERIFY2(connection.open(f.d.path(), db::Login{}, &error), qPrintable(error));
    int runs = 0;
    const bool ok = connection.run(
        [&](PrfRepository &repository, QString *e) {
            ++runs;
            // The writer goes through the repository that run hands over, and f.r is set back to
            // own straight afterwards so it no longer points at run's repository.
            f.r = &repository;
            const bool written = writer(f, e);
            f.r = &f.own;
            // On the first call the write's result is ignored. Closing the database and returning
            // false looks to run like a connection lost after the write.
            if (runs == 1) {
                // Committed, but the answer never arrives: the connection is gone.
                QSqlDatabase db = repository.database();
                db.close();
                *e = QStringLiteral("connection lost");
                return false;
            }
            return written;
        },
        &error);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(runs, 2);
    const QList<QVariantMap> rows = historyRows(f.d);
    QCOMPARE(int(rows.size()), expectedRows);
    // The history names the rows that are there: the import was not made a second time over
    // rows with new IDs.
    for (const QVariantMap &h : rows)
        QVERIFY(!f.prf(h.value("PRF_ID").toLongLong()).isEmpty());
    // Competition 7 must hold 101, 102 and 103 after the import and only a and b otherwise, so the
    // retry added no rows.
    QCOMPARE(
        f.d.rows(QStringLiteral("select count(*) as N from PRF where PRNUM = 7")).first().value("N").toInt(),
        QTest::currentDataTag() == QLatin1String("import") ? 3 : 2);
}

// Two saves on b produce two versions. Restoring the older one must write its values and a third
// version marked "Wiederherstellung" with the given reason.
void TestHistory::restoreIsANewVersion() {
    Feld f;
    QVERIFY(f.d.ok());
    QString error;
    QVERIFY2(f.r->writeResult(f.b, umlauf(), ritt(4, 70.1), &error), qPrintable(error));
    QVERIFY2(f.r->writeResult(f.b, umlauf(), ritt(0, 65.3), &error), qPrintable(error));
    QList<verlauf::Version> versionen;
    QVERIFY(f.r->versionen(f.b, &versionen, &error));
    QCOMPARE(versionen.size(), 2);
    // Newest first.
    QCOMPARE(versionen.at(0).nachher.value("ZEIT1UMLAUF").toDouble(), 65.3);
    QCOMPARE(versionen.at(1).nachher.value("ZEIT1UMLAUF").toDouble(), 70.1);

    // false restores the version's after state, 4 faults and 70.1 s.
    QVERIFY2(f.r->wiederherstellen(versionen.at(1).id, false, QStringLiteral("Richter: Zeit falsch"), &error),
             qPrintable(error));
    QVariantMap row = f.prf(f.b);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 70.1);
    QCOMPARE(row.value("FEHLER1UMLAUF").toDouble(), 4.0);
    // SUMME is rebuilt from the restored faults and time, 4 and 70.1, as "4/70.10".
    QCOMPARE(row.value("SUMME").toString().trimmed(), QStringLiteral("4/70.10"));
    QVERIFY(f.r->versionen(f.b, &versionen, &error));
    QCOMPARE(versionen.size(), 3);
    QCOMPARE(versionen.at(0).quelle, QStringLiteral("Wiederherstellung"));
    QCOMPARE(versionen.at(0).grund, QStringLiteral("Richter: Zeit falsch"));
    QCOMPARE(versionen.at(0).vorher.value("ZEIT1UMLAUF").toDouble(), 65.3);

    // The state before the first change: the starter still to start, no result.
    QVERIFY2(f.r->wiederherstellen(versionen.at(2).id, true, {}, &error), qPrintable(error));
    row = f.prf(f.b);
    QVERIFY(row.value("ZEIT1UMLAUF").isNull());
    QCOMPARE(row.value("BOOL_START").toInt(), 1);
    QVERIFY(row.value("SUMME").isNull());

    // A version of a starter that is gone cannot be restored, and nothing is written.
    QVERIFY(f.r->deleteStarter(7, 0, 102, &error));
    QVERIFY(f.r->versionen(f.b, &versionen, &error));
    const int before = int(historyRows(f.d).size());
    QVERIFY(!f.r->wiederherstellen(versionen.at(1).id, false, {}, &error));
    QVERIFY2(error.contains(QStringLiteral("nicht mehr")), qPrintable(error));
    QCOMPARE(int(historyRows(f.d).size()), before);
}

// Drops the table and its sequence to stand for a database that has no history yet. A repository
// built on the old connection cannot write a result.
void TestHistory::tableIsCreatedAtConnect() {
    TestDatabase d;
    QVERIFY(d.ok());
    const qint64 id = d.addStarter(3, 0, 1, 31, QStringLiteral("Alt"), QStringLiteral("Bestand"));
    // A database from before the history.
    d.exec(QStringLiteral("drop table PRF_VERLAUF"));
    d.exec(QStringLiteral("drop sequence GEN_PRF_VERLAUF_ID"));
    PrfRepository old(d.connection());
    QString error;
    QVERIFY(!old.writeResult(id, umlauf(), ritt(0, 40), &error));

    // Opening twice shows that a connection creates the table when it is missing and does not
    // stumble when the table already exists. Each round writes a different fault count, so each
    // round leaves one row.
    for (int round = 0; round < 2; ++round) {
        DatabaseConnection connection(QStringLiteral("tst_history_connect"));
        QVERIFY2(connection.open(d.path(), db::Login{}, &error), qPrintable(error));
        QVERIFY2(connection.repository().writeResult(id, umlauf(), ritt(round, 40), &error),
                 qPrintable(error));
    }
    QCOMPARE(historyRows(d).size(), 2);
    // Three indexes named PRF_VERLAUF_IDX... must exist after both opens, not six.
    QCOMPARE(d.rows(QStringLiteral(
                        "select 1 from rdb$indices where rdb$index_name starting with 'PRF_VERLAUF_IDX'"))
                 .size(),
             3);
}

// WER comes from setWer and GRUND from the second part of the source argument. With setWer cleared
// and no reason, WER falls back to verlauf::konto() and GRUND stays null.
void TestHistory::whoAndReasonAreStoredAsGiven() {
    Feld f;
    QVERIFY(f.d.ok());
    QString error;
    // Text that would end a statement in SQL text goes in as a value.
    const QString name = QStringLiteral("O'Neill; delete from PRF --");
    f.r->setWer(name);
    QVERIFY2(f.r->writeResult(f.b, umlauf(), ritt(0, 50), &error, {verlauf::Quelle::Manuell, name}),
             qPrintable(error));
    f.r->setWer({});
    QVERIFY2(f.r->writeResult(f.b, umlauf(), ritt(4, 50), &error), qPrintable(error));
    const QList<QVariantMap> rows = historyRows(f.d);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).value("WER").toString(), name);
    QCOMPARE(rows.at(0).value("GRUND").toString(), name);
    QCOMPARE(rows.at(1).value("WER").toString(), verlauf::konto());
    QVERIFY(rows.at(1).value("GRUND").isNull());
    // PRF still has its three rows, so the name's "delete from PRF" was never run.
    QCOMPARE(f.d.rows(QStringLiteral("select ID from PRF")).size(), 3);
}

void TestHistory::accountWithoutItsVariables() {
    // A console started by a service has none of the session's variables: the history still
    // names the account, not "unbekannt".
    const QByteArray saved[] = {qgetenv("USERNAME"), qgetenv("USER"), qgetenv("LOGNAME")};
    for (const char *name : {"USERNAME", "USER", "LOGNAME"})
        qunsetenv(name);
    // Read while all three variables are unset. The environment is restored before QCOMPARE,
    // because a failing QCOMPARE returns from the test and would leave the variables cleared.
    const QString wer = verlauf::konto();
    // saved[i++] tests the value for the current name, and i - 1 then points at that same entry.
    // Variables that were empty stay unset.
    int i = 0;
    for (const char *name : {"USERNAME", "USER", "LOGNAME"})
        if (!saved[i++].isEmpty())
            qputenv(name, saved[i - 1]);
    // The expected name comes from the password entry of the process's real user ID.
    QCOMPARE(wer, QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name));
}

// Each case changes only one column between two otherwise identical rows and gives whether the
// history comparison should call them equal.
void TestHistory::rowValuesCompareAsColumnMaps_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("equal");
    const QVariant nothing;
    QTest::newRow("both NULL") << "ZEIT1UMLAUF" << nothing << QVariant(QMetaType(QMetaType::Double)) << true;
    QTest::newRow("NULL and 0") << "ZEIT1UMLAUF" << nothing << QVariant(0.0) << false;
    QTest::newRow("int and double") << "FEHLER1UMLAUF" << QVariant(4) << QVariant(4.0) << true;
    QTest::newRow("other time") << "ZEIT1UMLAUF" << QVariant(61.5) << QVariant(61.25) << false;
    QTest::newRow("minus zero") << "DRE_E" << QVariant(-0.0) << QVariant(0) << true;
    // 1 << 53 is 9007199254740992, the same whole number given as a double.
    QTest::newRow("big whole number")
        << "DRE_E" << QVariant(qlonglong(1) << 53) << QVariant(9007199254740992.0) << true;
    // Trailing blanks in ERGVISUMME are ignored, while the next case shows a leading blank still
    // counts.
    QTest::newRow("padded key") << "ERGVISUMME" << QVariant(QStringLiteral("0004 061.50   "))
                                << QVariant(QStringLiteral("0004 061.50")) << true;
    QTest::newRow("leading blank") << "ERGVISUMME" << QVariant(QStringLiteral(" x"))
                                   << QVariant(QStringLiteral("x")) << false;
    // An empty string and a null value are different.
    QTest::newRow("empty key and none") << "ERGVISUMME" << QVariant(QString()) << nothing << false;
    QTest::newRow("text and number") << "AUSGRUND" << QVariant(QStringLiteral("2")) << QVariant(2) << false;
    QTest::newRow("list state") << "BOOL_START" << QVariant(1) << QVariant(short(1)) << true;
    // SUMME is kept, not compared.
    QTest::newRow("printable result") << "SUMME" << QVariant(QStringLiteral("4/61.50")) << nothing << true;
}

// The repository compares and writes hundreds of rows as plain rows of values; they must give
// the answers and the texts of the column maps the history is read back as.
void TestHistory::rowValuesCompareAsColumnMaps() {
    QFETCH(QString, column);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, equal);
    // The tested column must be one of the history's columns.
    const qsizetype at = verlauf::spalten().indexOf(column);
    QVERIFY(at >= 0);
    // Every other column holds the same value in both rows.
    QVector<QVariant> rowA(verlauf::spalten().size()), rowB(verlauf::spalten().size());
    QVariantMap mapA, mapB;
    for (qsizetype i = 0; i < rowA.size(); ++i) {
        // The filler repeats a double, a null and a text with a trailing blank. For example, i = 0
        // gives 0.0, i = 1 null, i = 2 "k " and i = 3 4.5.
        const QVariant same = i % 3 == 0   ? QVariant(i * 1.5)
                              : i % 3 == 1 ? QVariant()
                                           : QVariant(QStringLiteral("k "));
        rowA[i] = rowB[i] = same;
    }
    rowA[at] = a;
    rowB[at] = b;
    for (qsizetype i = 0; i < rowA.size(); ++i) {
        mapA.insert(verlauf::spalten()[i], rowA[i]);
        mapB.insert(verlauf::spalten()[i], rowB[i]);
    }
    // The vector form is checked in both orders, so the comparison must not depend on which side
    // holds which value.
    QCOMPARE(verlauf::gleich(mapA, mapB), equal);
    QCOMPARE(verlauf::gleich(rowA, rowB), equal);
    QCOMPARE(verlauf::gleich(rowB, rowA), equal);
    // The stored text of a value row must match that of the column map built from it.
    QCOMPARE(verlauf::werteText(rowA), verlauf::werteText(mapA));
    QCOMPARE(verlauf::werteText(rowB), verlauf::werteText(mapB));
}

// Generates a main that runs every private slot without a GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
