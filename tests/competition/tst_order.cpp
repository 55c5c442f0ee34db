/*
 * Tests of the start-list window: renumbering waiting starters by number or by drag and drop,
 * nations cup order by team position, jump-off setup, the team ranking window, and the head-number
 * search. Each test builds a fresh ConsoleFixture, adds starters straight to the database, opens
 * the list with Start1Click, acts on the window, then reads rows back to compare. Dialogs are
 * scripted, so a test checks the messages through dialogs::shown() and answers questions by
 * queuing handlers beforehand. createOrderTest hands a new test object to the caller.
 */
#include "ConsoleFixture.h"
#include "common/Dialogs.h"
#include "console/competition/FindDialog.h"
#include "console/competition/TfrmMannschaft.h"
#include "console/competition/TfrmStecheneinstellen.h"
#include "console/exchange/TfrmUebernahme.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// Five starters still to start (start numbers 1 to 5, head numbers 101 to 105) and one with a
// result; returns their IDs in start order.
QList<qint64> fiveWaiting(ConsoleFixture &f) {
    QList<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids << f.database.addStarter(1, 0, i, 100 + i, QStringLiteral("Pferd %1").arg(i), "Reiter");
    // BOOL_START 0 with an ERGVISUMME makes this a finished row, and its STARTNUM2 of 6 lets
    // moveStarter check that renumbering leaves it after the five waiting rows.
    const qint64 done = f.database.addStarter(1, 0, 6, 106, "Fertig", "Reiter");
    f.database.exec("update PRF set BOOL_START = 0, ERGVISUMME = '100', STARTNUM2 = 6 where ID = :id",
                    {{"id", done}});
    return ids;
}

// Reads the column for each ID in the order of ids, so a result lists starters 1 to 5 whatever
// their place in the window.
QList<int> numbers(ConsoleFixture &f, const QList<qint64> &ids, const char *column) {
    QList<int> out;
    for (qint64 id : ids)
        out << f.row(id).value(QLatin1String(column)).toInt();
    return out;
}

} // namespace

class TestOrder : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so dialogs::shown() holds only what that row
    // produced.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void moveStarter_data();
    void moveStarter();
    void dragAndDrop();
    void nationsCupOrder_data();
    void nationsCupOrder();
    void jumpOffSetup_data();
    void jumpOffSetup();
    void jumpOffSetupRefusesText();
    void teamRanking();
    void teamRankingAfterCompetitionSwitch();
    void search();
};

void TestOrder::moveStarter_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("team");
    QTest::addColumn<QList<int>>("expected"); // new STARTNUM2 of the starters 1 to 5
    // Starter 5 takes place 2 and starters 2, 3 and 4 move down one place, giving them 3, 4 and 5:
    // per starter 1, 3, 4, 5, 2. In "2 to 5" starters 3 to 5 move up: 1, 5, 2, 3, 4.
    QTest::newRow("5 to 2") << 5 << 2 << false << QList<int>{1, 3, 4, 5, 2};
    QTest::newRow("2 to 5") << 2 << 5 << false << QList<int>{1, 5, 2, 3, 4};
    QTest::newRow("1 to 1") << 1 << 1 << false << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("5 to 2, team") << 5 << 2 << true << QList<int>{1, 3, 4, 5, 2};
}

void TestOrder::moveStarter() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, team);
    QFETCH(QList<int>, expected);
    ConsoleFixture f;
    const QList<qint64> ids = fiveWaiting(f);
    // A gap in the old numbers disappears.
    f.database.exec("update PRF set STARTNUM2 = 9 where ID = :id", {{"id", ids[4]}});
    f.console->frmUebernahme->chkMannschaft->setChecked(team);
    QVERIFY(f.start()->Start1Click());
    QVERIFY(f.start()->MoveStarter(from, to));
    QCOMPARE(numbers(f, ids, "STARTNUM2"), expected);
    // STARTNUM follows only in a team competition.
    QCOMPARE(numbers(f, ids, "STARTNUM"), team ? expected : QList<int>({1, 2, 3, 4, 5}));
    // After the move the cursor is on the target place (zero-based) and on the starter that was
    // moved.
    QCOMPARE(f.start()->currentRow(), to - 1);
    QCOMPARE(f.start()->currentId(), ids[from - 1]);
    // The row with a result keeps its number.
    QCOMPARE(f.listedIds().size(), 6);
    QCOMPARE(f.row(f.listedIds().last())["STARTNUM2"].toInt(), 6);
}

void TestOrder::dragAndDrop() {
    ConsoleFixture f;
    const QList<qint64> ids = fiveWaiting(f);
    TfrmStart *s = f.start();
    QVERIFY(s->Start1Click());
    // A drag is accepted only when it comes from the grid itself, not from the fault edit.
    QVERIFY(s->DBGrid1DragOver(s->DBGrid1));
    QVERIFY(!s->DBGrid1DragOver(s->edtFehler));
    // Dropped on itself: nothing.
    s->DBGrid1StartDrag(3);
    s->DBGrid1DragDrop(3);
    QCOMPARE(numbers(f, ids, "STARTNUM2"), (QList<int>{1, 2, 3, 4, 5}));
    // Row 5 dropped on row 2.
    s->DBGrid1StartDrag(4);
    s->DBGrid1DragDrop(1);
    QCOMPARE(numbers(f, ids, "STARTNUM2"), (QList<int>{1, 3, 4, 5, 2}));
    QCOMPARE(f.listedIds().mid(0, 5), (QList<qint64>{ids[0], ids[4], ids[1], ids[2], ids[3]}));
    // Below the last row there is no target.
    s->DBGrid1StartDrag(2);
    // A target of -1 stands for no row, so the drag of row 2 changes nothing.
    s->DBGrid1DragDrop(-1);
    QCOMPARE(numbers(f, ids, "STARTNUM2"), (QList<int>{1, 3, 4, 5, 2}));
    // None of these drags and drops shows a dialog.
    QVERIFY(dialogs::shown().isEmpty());
}

void TestOrder::nationsCupOrder_data() {
    QTest::addColumn<bool>("team");
    QTest::newRow("plain") << false;
    QTest::newRow("Mannschaftspringen") << true;
}

void TestOrder::nationsCupOrder() {
    QFETCH(bool, team);
    ConsoleFixture f;
    TestDatabase &d = f.database;
    // Start number and position within the team; the first two positions are each held twice.
    struct Rider {
        int startnum, platz;
    };
    const QList<Rider> riders = {{1, 2}, {2, 1}, {3, 2}, {4, 1}, {5, 3}};
    QList<qint64> ids;
    for (const Rider &r : riders) {
        ids << d.addStarter(1, 0, r.startnum, 10 + r.startnum, "P", "R");
        d.exec("update PRF set MANNSCHAFTSPLATZ = :p, MANNSCHAFTNUMMER = 1 where ID = :id",
               {{"p", r.platz}, {"id", ids.last()}});
    }
    f.console->frmUebernahme->chkMannschaft->setChecked(team);
    QVERIFY(f.start()->Start1Click());
    f.start()->Nationenpreis1->trigger();
    // Exactly one warning appears, with or without a team competition.
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().title, QStringLiteral("Achtung"));
    QCOMPARE(dialogs::shown().first().text, QStringLiteral("Achtung, bitte die Startfolge kontrollieren!"));
    // Team position 1 (start numbers 2, 4), then position 2 (1, 3), then 3 (5).
    const QList<int> expected = {3, 1, 4, 2, 5};
    QCOMPARE(numbers(f, ids, "STARTNUM2"), expected);
    QCOMPARE(numbers(f, ids, "STARTNUM"), team ? expected : QList<int>({1, 2, 3, 4, 5}));
    // The reloaded list is in the new order.
    QCOMPARE(f.listedIds(), (QList<qint64>{ids[1], ids[3], ids[0], ids[2], ids[4]}));
}

void TestOrder::jumpOffSetup_data() {
    QTest::addColumn<int>("choice");
    // The i-th head number gets 4 - i, so the four qualified riders get 4, 3, 2, 1.
    QTest::addColumn<QList<int>>("order"); // head numbers given BOOL_START 4, 3, 2, 1
    // Head number: start number, rank. 201: 4, 1. 202: 3, 2. 203: 2, 3. 204: 5, 3 (tied).
    // 205: 1, 5 (not qualified).
    QTest::newRow("start list") << 0 << QList<int>{203, 202, 201, 204};
    // By start number 2, 3, 4, 5 the list is 203, 202, 201, 204; reversed it is 204, 201, 202,
    // 203.
    QTest::newRow("start list reversed") << 1 << QList<int>{204, 201, 202, 203};
    QTest::newRow("result") << 2 << QList<int>{201, 202, 203, 204};
    // Reversed by result, 203 stays before 204: the tie keeps start-number order in both
    // directions.
    QTest::newRow("result reversed") << 3 << QList<int>{203, 204, 202, 201};
}

void TestOrder::jumpOffSetup() {
    QFETCH(int, choice);
    QFETCH(QList<int>, order);
    ConsoleFixture f;
    TestDatabase &d = f.database;
    const QList<std::tuple<int, int, const char *>> starters = {
        {201, 4, "100"}, {202, 3, "200"}, {203, 2, "300"}, {204, 5, "300"}, {205, 1, "400"}};
    QHash<int, qint64> idOf;
    for (const auto &[kopf, start, key] : starters) {
        idOf[kopf] = d.addStarter(1, 0, start, kopf, "P", "R");
        d.exec("update PRF set BOOL_START = 0, ERGVISUMME = :k where ID = :id",
               {{"k", key}, {"id", idOf[kopf]}});
    }
    QVERIFY(f.start()->Start1Click());
    TfrmStecheneinstellen *dlg = f.console->frmStecheneinstellen;
    // With place 3, 201 to 204 qualify, since the tie at 3 is included, and 205 at 5 is left out.
    dlg->edtPlatz->setText("3");
    // The radio index is the order choice of the data row, 0 to 3.
    dlg->rbFolge[choice]->setChecked(true);
    dlg->btnAusfuehrenClick();
    QVERIFY(dialogs::shown().isEmpty());
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(f.row(idOf[order[i]])["BOOL_START"].toInt(), 4 - i);
    // A rider that does not qualify keeps BOOL_START 0.
    QCOMPARE(f.row(idOf[205])["BOOL_START"].toInt(), 0);
    // The qualified riders lead the reloaded list in their order.
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(f.start()->IBQueryStart->value(i, "KOPFNR").toInt(), order[i]);

    // A second setup replaces only the values of the riders it selects.
    dlg->edtPlatz->setText("1");
    // Place 1 selects only 201, which, as the sole one, gets 1; the other three keep the values of
    // the first setup.
    dlg->btnAusfuehrenClick();
    QCOMPARE(f.row(idOf[201])["BOOL_START"].toInt(), 1);
    for (int i = 0; i < order.size(); ++i) {
        if (order[i] != 201)
            QCOMPARE(f.row(idOf[order[i]])["BOOL_START"].toInt(), 4 - i);
    }
}

void TestOrder::jumpOffSetupRefusesText() {
    ConsoleFixture f;
    TestDatabase &d = f.database;
    const qint64 a = d.addStarter(1, 0, 1, 1, "P", "R");
    d.exec("update PRF set BOOL_START = 0, ERGVISUMME = '100' where ID = :id", {{"id", a}});
    QVERIFY(f.start()->Start1Click());
    TfrmStecheneinstellen *dlg = f.console->frmStecheneinstellen;
    // Text that is not a plain number gives an error dialog and writes nothing.
    dlg->edtPlatz->setText("3 or 1=1");
    dlg->btnAusfuehrenClick();
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("error"));
    QCOMPARE(f.row(a)["BOOL_START"].toInt(), 0);
    // "0": nobody is selected.
    dialogs::clear();
    // "0" is accepted without a dialog and still selects nobody.
    dlg->edtPlatz->setText("0");
    dlg->btnAusfuehrenClick();
    QVERIFY(dialogs::shown().isEmpty());
    QCOMPARE(f.row(a)["BOOL_START"].toInt(), 0);
}

void TestOrder::teamRanking() {
    ConsoleFixture f;
    TestDatabase &d = f.database;
    QList<qint64> ids;
    d.exec("insert into EINSTELLUNG (PRUEFUNG, ABT, MANNSCHAFT) values (1, 0, 1)");
    auto rider = [&](int kopf, int team, const char *name, double faults, double time) {
        const qint64 id = d.addStarter(1, 0, kopf, kopf, QStringLiteral("Pferd %1").arg(kopf), "R");
        ids << id;
        d.exec("update PRF set MANNSCHAFTNUMMER = :t, STEXT = :n, FEHLER1UMLAUF = :f, ZEIT1UMLAUF = :z where "
               "ID = :id",
               {{"t", team}, {"n", name}, {"f", faults}, {"z", time}, {"id", id}});
    };
    // Team sums: Nord 4 faults in 141 s, Süd 0 faults in 137 s, so Süd ranks first and Nord's
    // FEHLER cell reads 4.
    rider(1, 1, "Nord", 4, 70);
    rider(2, 1, "Nord", 0, 71);
    rider(3, 2, "Süd", 0, 68);
    rider(4, 2, "Süd", 0, 69);
    QVERIFY(f.start()->Start1Click());
    TfrmMannschaft *m = f.console->frmMannschaft;
    f.start()->Mannschaftsrangierung1->trigger();
    QVERIFY(m->isVisible());
    // warten waits until the window's reads have finished, before the grids are checked.
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryMannschaft->rowCount(), 2);
    QCOMPARE(m->IBQueryMannschaft->headerData(2, Qt::Horizontal).toString(), QStringLiteral("FEHLER"));
    QCOMPARE(m->IBQueryMannschaft->item(0, 1)->text(), QStringLiteral("Süd"));
    QCOMPARE(m->IBQueryMannschaft->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(m->IBQueryMannschaft->item(1, 2)->text(), QStringLiteral("4"));
    // The rider grid follows the current team row, which starts on Süd with horses 3 and 4.
    QCOMPARE(m->IBQueryReiter->rowCount(), 2);
    QStringList horses;
    for (int r = 0; r < 2; ++r)
        horses << m->IBQueryReiter->item(r, 1)->text();
    horses.sort();
    QCOMPARE(horses, (QStringList{"Pferd 3", "Pferd 4"}));
    // Choosing Nord's row reloads the rider grid for that team.
    m->DBGrid1->setCurrentIndex(m->IBQueryMannschaft->index(1, 0));
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryReiter->rowCount(), 2);
    QVERIFY(m->IBQueryReiter->item(0, 0)->text() == "1" || m->IBQueryReiter->item(0, 0)->text() == "2");

    // A finish of rider 3 with 8 faults, as the round stores it and then asks for the team
    // ranking: the ranking shows the finish.
    QVERIFY(f.start()->wertungWaehlen(ranking::JudgingMode::Round));
    QVERIFY(f.select(ids[2]));
    ResultStore &store = f.console->store();
    store.vorlaeufigMerken(ids[2]);
    // Rider 3's 8 faults put Süd at 8 against Nord's 4, so Nord moves to the top.
    f.console->entry().setTexts({"8", "68", "0", {}, {}, {}, {}});
    QVERIFY(store.vorlaeufigSpeichern().ok());
    f.console->mannschaftAktualisieren();
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryMannschaft->item(0, 1)->text(), QStringLiteral("Nord"));
    m->close();
    // The window reads on the console's database thread; it opens no connection of its own.
    QStringList verbindungen = QSqlDatabase::connectionNames().filter(QStringLiteral("parcoura"));
    verbindungen.sort();
    // Exactly two connections carry the name: the main one and one worker.
    QCOMPARE(verbindungen.size(), 2);
    QCOMPARE(verbindungen[0], QStringLiteral("parcoura-main"));
    QVERIFY2(verbindungen[1].startsWith(QStringLiteral("parcoura-worker-")), qPrintable(verbindungen[1]));
}

void TestOrder::teamRankingAfterCompetitionSwitch() {
    ConsoleFixture f;
    TestDatabase &d = f.database;
    d.exec("insert into EINSTELLUNG (PRUEFUNG, ABT, MANNSCHAFT) values (1, 0, 1)");
    for (int kopf : {1, 2}) {
        const qint64 id = d.addStarter(1, 0, kopf, kopf, QStringLiteral("Pferd %1").arg(kopf), "R");
        d.exec("update PRF set MANNSCHAFTNUMMER = 1, STEXT = 'Nord', FEHLER1UMLAUF = 0, ZEIT1UMLAUF = 70 "
               "where ID = :id",
               {{"id", id}});
    }
    // A starter in competition 2 with no team, the competition the import below switches to.
    d.addStarter(2, 0, 1, 21, "Ohne Team", "R");
    QVERIFY(f.start()->Start1Click());
    TfrmMannschaft *m = f.console->frmMannschaft;
    f.start()->Mannschaftsrangierung1->trigger();
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryReiter->rowCount(), 2);
    m->close();

    // The timekeeper goes on to competition 2, which has no teams.
    dialogs::queueDialog([](QDialog *dialog) {
        auto *w = qobject_cast<TfrmUebernahme *>(dialog);
        if (!w)
            return int(QDialog::Rejected);
        w->FormActivate();
        w->DBGrid1CellClick(1);
        w->btnAuswahlClick();
        return w->result();
    });
    f.start()->Import1->trigger();
    QCOMPARE(f.console->frmUebernahme->prfNr(), 2);
    f.start()->Mannschaftsrangierung1->trigger();
    QVERIFY(f.warten());
    // Competition 2 has no teams, so both grids are empty.
    QCOMPARE(m->IBQueryMannschaft->rowCount(), 0);
    QCOMPARE(m->IBQueryReiter->rowCount(), 0);
    m->close();

    // A ranking that cannot be read shows nothing of an earlier one.
    d.exec("update EINSTELLUNG set PRUEFUNG = 1");
    f.start()->Mannschaftsrangierung1->trigger();
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryReiter->rowCount(), 2);
    m->close();
    // The read of a database file that does not exist fails; both grids must then be empty rather
    // than keep the two riders shown before.
    f.console->competition().setDatabaseName(f.home.filePath("fehlt.fdb"));
    f.start()->Mannschaftsrangierung1->trigger();
    QVERIFY(f.warten());
    QCOMPARE(m->IBQueryMannschaft->rowCount(), 0);
    QCOMPARE(m->IBQueryReiter->rowCount(), 0);
    m->close();
}

void TestOrder::search() {
    ConsoleFixture f;
    f.database.addStarter(1, 0, 1, 7, "A", "R");
    f.database.addStarter(1, 0, 2, 123, "B", "R");
    f.database.addStarter(1, 0, 3, 12, "C", "R");
    TfrmStart *s = f.start();
    QVERIFY(s->Start1Click());
    // "12" lands on head number 123, listed before 12, so the search does not need an exact match.
    QVERIFY(s->KopfnummerSuchen("12"));
    QCOMPARE(s->currentValue("KOPFNR").toInt(), 123);
    // A search without a match returns false and leaves the cursor where it was.
    QVERIFY(!s->KopfnummerSuchen("9"));
    QCOMPARE(s->currentValue("KOPFNR").toInt(), 123);
    // The handler answers only the "Suche nach ..." find dialog, typing 7 and accepting.
    dialogs::queueDialog([](QDialog *dialog) {
        auto *find = qobject_cast<FindDialog *>(dialog);
        if (!find || find->windowTitle() != QStringLiteral("Suche nach ..."))
            return int(QDialog::Rejected);
        find->edtSuche->setText("7");
        return int(QDialog::Accepted);
    });
    s->Suche1->trigger();
    QCOMPARE(s->currentValue("KOPFNR").toInt(), 7);
}

QObject *createOrderTest() {
    return new TestOrder;
}

#include "tst_order.moc"
