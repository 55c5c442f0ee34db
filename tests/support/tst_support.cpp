#include "tests/support/TestDatabase.h"

#include <QtTest>

// The database fixture itself: every case must start from a database of its own, and a statement
// the engine refuses must fail the case that ran it instead of passing unnoticed.
class TestSupport : public QObject {
    Q_OBJECT
private slots:
    void copiesAreIndependent();
    void refusedStatementFailsTheCase_data();
    void refusedStatementFailsTheCase();
};

void TestSupport::copiesAreIndependent() {
    TestDatabase first;
    QVERIFY2(first.ok(), qPrintable(first.error()));
    const qint64 id = first.addStarter(1, 0, 12, 7, QStringLiteral("Cassini"), QStringLiteral("Luca Moneta"));
    QVERIFY(id > 0);
    const auto stored = first.rows("select KOPFNR, PFNAM from PRF where ID = :id", {{"id", id}});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("KOPFNR").toInt(), 7);
    QCOMPARE(stored.first().value("PFNAM").toString(), QStringLiteral("Cassini"));

    TestDatabase second;
    QVERIFY2(second.ok(), qPrintable(second.error()));
    QVERIFY(second.path() != first.path());
    QCOMPARE(second.rows("select count(*) as N from PRF").first().value("N").toInt(), 0);
    // The ID generator lives in the file: a second copy starts it where the schema left it.
    QCOMPARE(second.addStarter(1, 0, 1, 8, QStringLiteral("Big Star"), QStringLiteral("Nick Skelton")), id);
    QCOMPARE(first.rows("select count(*) as N from PRF").first().value("N").toInt(), 1);
}

void TestSupport::refusedStatementFailsTheCase_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("exec") << "exec";
    QTest::newRow("rows") << "rows";
    QTest::newRow("addStarter") << "addStarter";
}

void TestSupport::refusedStatementFailsTheCase() {
    QFETCH(QString, call);
    TestDatabase d;
    QVERIFY2(d.ok(), qPrintable(d.error()));
    // The fixture's failure is the one expected here; without it the check below passes
    // unexpectedly, which fails the case.
    QEXPECT_FAIL("", "the engine refuses the statement", Continue);
    bool refused = false;
    if (call == "exec")
        refused = !d.exec("update PRF set KEINE_SPALTE = 1");
    else if (call == "rows")
        refused = d.rows("select KEINE_SPALTE from PRF").isEmpty();
    else // a horse's name longer than its column
        refused = d.addStarter(1, 0, 1, 7, QString(200, u'x'), QStringLiteral("Reiter")) == -1;
    QVERIFY(refused);
}

QTEST_GUILESS_MAIN(TestSupport)
#include "tst_support.moc"
