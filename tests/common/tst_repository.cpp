#include "common/Database.h"
#include "common/PrfRepository.h"
#include "common/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

namespace {

// One starter of a field: competition, section, key (NULL when invalid), status, start number.
struct Entry {
    int prnum = 5;
    int abteilung = 0;
    QVariant key;
    QVariant status;
    double startnum = 1;
};
using Field = QList<Entry>;

// A standard key: b nines, faults and time in thousandths, the rest nines (82 characters).
QString roundKey(int b, int faultsMilli, int timeMilli) {
    return QString(b, u'9') + QString::number(faultsMilli).rightJustified(8, u'0') + u'0' +
           QString::number(timeMilli).rightJustified(8, u'0') + QString(65 - b, u'9');
}

Entry keyed(const QVariant &key, int prnum = 5, int abteilung = 0) {
    return {prnum, abteilung, key, {}, 1};
}

bool insert(TestDatabase &tdb, const Entry &e, int number, qint64 *id) {
    if (!tdb.exec(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, ERGVISUMME, AUSGRUND, "
                                 "BOOL_START) values (:p, :a, :s, :k, :e, :st, :b)"),
                  {{"p", e.prnum},
                   {"a", e.abteilung},
                   {"s", e.startnum},
                   {"k", number},
                   {"e", e.key},
                   {"st", e.status},
                   {"b", e.key.isNull() ? 1 : 0}}))
        return false;
    *id = tdb.rows(QStringLiteral("select max(ID) as ID from PRF")).value(0).value("ID").toLongLong();
    return true;
}

std::optional<int> rangOf(TestDatabase &tdb, int prnum, int abteilung, qint64 id) {
    const auto rows =
        tdb.rows(QStringLiteral("select RANG from rang(%1, %2) where ID = :id").arg(prnum).arg(abteilung),
                 {{"id", id}});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value("RANG").toInt();
}

bool hasIndex(TestDatabase &tdb, const QString &name) {
    return !tdb.rows(QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :n"), {{"n", name}})
                .isEmpty();
}

QString schemaText() {
    QFile file(TestDatabase::schemaFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(Field)

class TestRepository : public QObject {
    Q_OBJECT
private slots:
    void rankOfOneStarterEqualsRang_data();
    void rankOfOneStarterEqualsRang();
    void schemaObjectsOfAScript_data();
    void schemaObjectsOfAScript();
    void olderDatabaseGetsWhatIsMissingWhileAnotherConnectionReads();
    void twoProgramsBringTheSchemaUpAtOnce();
    void definitionThatFailsIsReportedAndLeavesTheDatabaseUsable();
    void writerInAnotherConnectionHoldsTheDefinitionBackWithoutFreezing();
};

void TestRepository::rankOfOneStarterEqualsRang_data() {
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
    QTest::newRow("statuses after the results") << Field{{5, 0, {}, 1, 1},
                                                         {5, 0, {}, 2, 2},
                                                         {5, 0, QString(), 10, 3},
                                                         {5, 0, jumpOffOut, 1, 4},
                                                         {5, 0, roundKey(33, 99000, 0), 2, 5},
                                                         keyed(jumpOff),
                                                         keyed(four),
                                                         keyed(secondRound),
                                                         {5, 0, four, 5, 6}}
                                                << true;
    QTest::newRow("competitions and sections apart")
        << Field{keyed(four, 5, 0), keyed(clear, 5, 1), keyed(eight, 5, 1),   keyed(clear, 6, 0),
                 keyed(four, 6, 0), keyed(clear, 5, 0), keyed(jumpOff, 0, 0), keyed(four, 5, 2)}
        << true;
    QTest::newRow("start numbers below 1 are ranked too")
        << Field{{5, 0, clear, {}, 0}, {5, 0, four, {}, -3}, keyed(eight), {5, 0, four, {}, 0.5}} << true;
    // Points jumping writes a negative fault value; imported keys may be anything.
    QTest::newRow("keys that are not digits")
        << Field{keyed(QStringLiteral("-0045000")), keyed(roundKey(65, 954999, 60000)),
                 keyed(QStringLiteral(" 5")),       keyed(QStringLiteral("\x01") + QStringLiteral("9")),
                 keyed(QStringLiteral("ä1")),       keyed(QStringLiteral("€1")),
                 keyed(QStringLiteral("z")),        keyed(QStringLiteral("Z"))}
        << true;
    Field large;
    for (int i = 0; i < 240; ++i) {
        Entry e;
        e.prnum = 7;
        e.abteilung = i % 3 == 0 ? 1 : 0;
        e.startnum = i + 1;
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

void TestRepository::rankOfOneStarterEqualsRang() {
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
        QVERIFY(tdb.exec(QStringLiteral("drop index PRF_IDX5")));
    }
    QList<qint64> ids;
    QSet<std::pair<int, int>> competitions{{99, 0}};
    for (int i = 0; i < field.size(); ++i) {
        qint64 id = 0;
        QVERIFY(insert(tdb, field[i], i + 1, &id));
        ids << id;
        competitions.insert({field[i].prnum, field[i].abteilung});
    }
    PrfRepository repository(tdb.connection());
    int ranked = 0;
    for (const auto &[prnum, abteilung] : competitions) {
        for (const qint64 id : std::as_const(ids)) {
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
    }
    QVERIFY(ranked > 0);
}

void TestRepository::schemaObjectsOfAScript_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("objects");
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
                                                               "PROCEDURE RANG_MANNSCHAFT"};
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
    const qint64 id = tdb.addStarter(5, 0, 1, 7, "Horse", "Rider");
    QVERIFY(tdb.exec(QStringLiteral("update PRF set ERGVISUMME = '5' where ID = :id"), {{"id", id}}));
    const QString script =
        schemaText() + QStringLiteral("\nCREATE TABLE ERGEBNIS_VERLAUF (ID BIGINT NOT NULL, PRF_ID BIGINT, "
                                      "PRIMARY KEY (ID));\nCREATE SEQUENCE GEN_ERGEBNIS_VERLAUF;\n"
                                      "CREATE INDEX ERGEBNIS_VERLAUF_PRF ON ERGEBNIS_VERLAUF (PRF_ID);\n");

    // The speaker's display holds the database and is in the middle of reading its lists.
    QSqlDatabase display = tdb.openSecond(QStringLiteral("display"));
    QVERIFY(display.transaction());
    QSqlQuery reading(display);
    reading.setForwardOnly(true);
    QVERIFY(reading.exec(QStringLiteral("select ID from PRF")));
    QVERIFY(reading.next());

    QSqlDatabase console = tdb.connection();
    QString error;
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
            programs[i] = std::thread([&, i] {
                const QString name = QStringLiteral("program-%1").arg(i);
                QSqlDatabase own = db::open(tdb.path(), db::Login{}, &errors[i], name);
                ok[i] = own.isOpen() && db::ensureSchema(own, script, &errors[i]);
                db::close(own);
            });
        }
        for (std::thread &t : programs)
            t.join();
    }
    QVERIFY2(ok[0], qPrintable(errors[0]));
    QVERIFY2(ok[1], qPrintable(errors[1]));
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
    const QString broken = schemaText() + QStringLiteral("\nCREATE TABLE KAPUTT (A NOSUCHTYPE);\n"
                                                         "CREATE TABLE DANACH (A INTEGER);\n");
    QVERIFY(!db::ensureSchema(console, broken, &error));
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
    QVERIFY(write.exec(QStringLiteral("update PRF set ERGVISUMME = '7' where ID = %1").arg(id)));

    QSqlDatabase console = tdb.connection();
    QString error;
    QVERIFY(!db::ensureSchema(console, schemaText(), &error));
    QVERIFY2(error.contains(QStringLiteral("der Index PRF_IDX5 fehlt")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("PRF")) && error.contains(QStringLiteral("in use")),
             qPrintable(error));
    std::optional<int> rank;
    QVERIFY2(PrfRepository(console).rank(5, 0, id, &rank, &error), qPrintable(error));
    QVERIFY(!rank); // the other console's key is not committed

    write.finish();
    QVERIFY(other.commit());
    QVERIFY2(db::ensureSchema(console, schemaText(), &error), qPrintable(error));
    QVERIFY(hasIndex(tdb, QStringLiteral("PRF_IDX5")));
}

QTEST_GUILESS_MAIN(TestRepository)
#include "tst_repository.moc"
