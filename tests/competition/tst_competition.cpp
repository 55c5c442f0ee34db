/*
 * Tests for the console's main competition window. They cover the list statement text and related
 * helpers, how a reload orders and filters starters, the impulse log file, databases that cannot
 * be opened or lack an index, how the entry panel is filled, the menu items, and how the console
 * shuts down. Each test builds its own `ConsoleFixture`, drives the window through its click
 * methods or actions, and checks the list model, the database or the dialogs the scripted service
 * recorded. `main` runs this object and two other test objects in one process. Started with
 * `--insert-starter`, it is instead the second process of the database-sharing test.
 */
#include "ConsoleFixture.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/TerminationSignals.h"
#include "common/Win1252.h"
#include "console/Console.h"
#include "console/competition/StartList.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmStart.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>

using Fixture = ConsoleFixture;

// The judging-mode and result-storage cases live in tst_modes.cpp.
QObject *createModesTest();
// Start order, jump-off setup, team ranking and search: tst_order.cpp.
QObject *createOrderTest();

// QtTest runs every private slot as a test function. `init` is the exception: it runs before each
// of the others.
class TestCompetition : public QObject {
    Q_OBJECT
private slots:
    // Scripted dialogs never block a test waiting for a person. Clearing the record means each
    // test's `dialogs::shown()` holds only the dialogs that test caused.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void statementText();
    void reloadOrderAndFilter();
    void emptyCompetitionAndLogFile();
    void unopenableDatabaseLeavesListClosed();
    void olderDatabaseGetsTheRankIndexOnConnect();
    void currentRowFillsEntryPanel();
    void commaBecomesPointOnLeavingField();
    void createdDatabaseIsSharedWithAnotherProcess();
    void menuItemsDoWhatTheySay_data();
    void menuItemsDoWhatTheySay();
    void closingMainWindowEndsConsole_data();
    void closingMainWindowEndsConsole();
    void signalEndsConsoleInOrder();
};

namespace {

// Runs the program's event loop as main() does, until the console ends it. A console that goes
// on would hang the test run: a safety net ends the loop with 99 after a long while.
int runEventLoop(const std::function<void()> &first) {
    // Tests expect 0, the code the console itself ends the loop with. The net's 99 tells a hang
    // apart from a normal end.
    QTimer net;
    net.setSingleShot(true);
    QObject::connect(&net, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    net.start(60000);
    // `first` is queued rather than called directly. An `exit()` called before `exec()` starts
    // does nothing, so the loop would then wait for the net.
    QTimer::singleShot(0, first);
    return QCoreApplication::exec();
}

} // namespace

// Covers pure functions that need no database: the text of the list and rank statements, the log
// file name and the glyph index.
void TestCompetition::statementText() {
    QCOMPARE(
        prf::listStatementLines(6, 2).join(QString()),
        QStringLiteral(
            "select prf.ID,prf.PRNUM,prf.ABTEILUNG,prf.STARTNUM2,prf.STARTNUM,prf.KOPFNR,prf.PFNAM,prf.NAME,"
            "prf.VNAME,prf.TEAM, prf.DRE_E,prf.DRE_H,prf.DRE_C,prf.DRE_M,prf.DRE_B,BOOL_START,prf.SUMME,"
            "prf.dre_summe,prf.dre_prozent, prf.DRE_E_b,prf.DRE_H_b,prf.DRE_C_b,prf.DRE_M_b,prf.DRE_B_b,"
            "prf.dre_sum_b, "
            "prf.ZEIT1UMLAUF,prf.ZEIT2UMLAUF,prf.ZEIT1STECHEN,prf.ZEIT2STECHEN,prf.ZEIT3STECHEN,"
            "prf.ZEIT4STECHEN, prf.FEHLER1UMLAUF,prf.FEHLER2UMLAUF,prf.FEHLER1STECHEN,prf.FEHLER2STECHEN,"
            "prf.FEHLER3STECHEN,prf.FEHLER4STECHEN, prf.AUSGRUND,prf.Stechen,prf.ERGVISUMME,prf.stext,"
            "prf.mannschaftnummer,prf.mannschaftsplatz from PRF "
            " where prf.PRNUM = 6 and ABTEILUNG = 2 and STARTNUM >= 1 order by  BOOL_START desc,ERGVISUMME, "
            "AUSGRUND  ,STARTNUM2"));
    // The procedure call is built from the same competition and section numbers, here 6 and 2.
    QCOMPARE(prf::rankStatement(6, 2), QStringLiteral("select * from rang(6 ,2)"));
    // Competition 12, section 0 and 7 March 2026 give "12Abt 0-07.03.2026.txt": the date is
    // written day.month.year with two-digit day and month.
    QCOMPARE(startlist::logFileName(12, 0, QDate(2026, 3, 7)), QStringLiteral("12Abt 0-07.03.2026.txt"));
    // The three values checked map 0 to 1, -10 to 2 and 3 to 0.
    QCOMPARE(startlist::glyphIndex(0), 1);
    QCOMPARE(startlist::glyphIndex(-10), 2);
    QCOMPARE(startlist::glyphIndex(3), 0);
}

// The starters are inserted out of start order (3 before 1), so the list order must come from the
// query, not from insertion.
void TestCompetition::reloadOrderAndFilter() {
    Fixture f;
    QVERIFY2(f.database.ok(), qPrintable(f.database.error()));
    TestDatabase &d = f.database;
    const qint64 waiting3 = d.addStarter(1, 0, 3, 103, "C", "Rider C");
    const qint64 waiting1 = d.addStarter(1, 0, 1, 101, "A", "Rider A");
    const qint64 jumpoffFirst = d.addStarter(1, 0, 9, 109, "J", "Rider J");
    const qint64 best = d.addStarter(1, 0, 4, 104, "B", "Rider B");
    const qint64 second = d.addStarter(1, 0, 5, 105, "S", "Rider S");
    const qint64 retired = d.addStarter(1, 0, 6, 106, "R", "Rider R");
    const qint64 eliminated = d.addStarter(1, 0, 7, 107, "E", "Rider E");
    // These three rows must stay out of the list. One has start number 0, which fails `STARTNUM >=
    // 1`. The others belong to competition 2 or section 1.
    d.addStarter(1, 0, 0, 110, "Z", "Not in the list (start number 0)");
    d.addStarter(2, 0, 1, 201, "X", "Other competition");
    d.addStarter(1, 1, 1, 301, "Y", "Other section");
    // The updates give the expected order under `BOOL_START desc, ERGVISUMME`. First comes 2
    // (jumpoffFirst), then the two untouched starters, then the 0 rows, with '1000' before '2000'.
    // Last come -1 (eliminated) and -2 (retired).
    QVERIFY(d.exec("update PRF set BOOL_START = 2 where ID = :id", {{"id", jumpoffFirst}}));
    QVERIFY(
        d.exec("update PRF set BOOL_START = 0, ERGVISUMME = '1000', FEHLER1UMLAUF = 0, ZEIT1UMLAUF = 61.5 "
               "where ID = :id",
               {{"id", best}}));
    QVERIFY(d.exec("update PRF set BOOL_START = 0, ERGVISUMME = '2000' where ID = :id", {{"id", second}}));
    QVERIFY(d.exec("update PRF set BOOL_START = -2, AUSGRUND = 2 where ID = :id", {{"id", retired}}));
    QVERIFY(d.exec("update PRF set BOOL_START = -1, AUSGRUND = 1 where ID = :id", {{"id", eliminated}}));

    QVERIFY(f.start()->Start1Click());
    QCOMPARE(f.listedIds(),
             QList<qint64>({jumpoffFirst, waiting1, waiting3, best, second, eliminated, retired}));
    // After a reload the first row is current.
    QCOMPARE(f.start()->currentRow(), 0);
    StartListModel *m = f.start()->IBQueryStart;
    // Rows 3 and 4 are best and second with ranks 1 and 2. The jump-off starter at row 0 has no
    // rank, so the joined column is NULL.
    QCOMPARE(m->value(3, "RANG").toInt(), 1);
    QCOMPARE(m->value(4, "RANG").toInt(), 2);
    QVERIFY(m->value(0, "RANG").isNull());
    // The rank columns follow the starter's, as the left join with the procedure gives them.
    QCOMPARE(m->fields().mid(m->fields().size() - 8),
             QStringList({"RANG", "ID", "PRUEF", "ABT", "PRF", "AB", "MIN", "ERGEBNIS"}));
    QCOMPARE(m->value(3, "PFNAM").toString(), QStringLiteral("B")); // CHAR padding trimmed
    // Time columns show the declared "0.00" format; the glyph column shows the row state.
    QCOMPARE(m->data(m->index(3, m->fieldColumn("ZEIT1UMLAUF")), Qt::DisplayRole).toString(),
             QStringLiteral("61.50"));
    // Row 0 (`BOOL_START` 2) shows no glyph in column 0. Row 3 (0) and row 5 (-1) do.
    QVERIFY(m->data(m->index(0, 0), Qt::DecorationRole).isNull());
    QVERIFY(!m->data(m->index(3, 0), Qt::DecorationRole).isNull());
    QVERIFY(!m->data(m->index(5, 0), Qt::DecorationRole).isNull());
    // A normal reload must raise no dialog at all.
    QVERIFY(dialogs::shown().isEmpty());
}

// The fixture opens competition 0 while the only starter is in competition 1, so the list is
// empty. The log is still made, named after competition 0 and today's date, in the home's log
// folder.
void TestCompetition::emptyCompetitionAndLogFile() {
    Fixture f(0, 0);
    QVERIFY(f.database.ok());
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    QVERIFY(f.start()->Start1Click());
    QCOMPARE(f.start()->rowCount(), 0);
    QVERIFY(dialogs::shown().isEmpty());

    const QString expectedLog =
        f.home.filePath(QStringLiteral("log/0Abt 0-") + QDate::currentDate().toString("dd.MM.yyyy") + ".txt");
    QCOMPARE(f.console->logFilePath(), expectedLog);
    QFile log(expectedLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray header = log.readAll();
    // The header is compared in its Windows-1252 bytes, so the "ü" must be a single byte.
    QCOMPARE(header,
             win1252::encode("Logdatei für Prf: 0 Abt: 0\nStart/Stop\tK-Nr\tZeitstempel\tWahr\tEndzeit"));
    log.close();
    // A second reload on the same day leaves the file as it is.
    QVERIFY(log.open(QIODevice::Append));
    // An extra line marks the file. If a later reload rewrote the file, the marker would be lost.
    log.write("\nImpuls");
    log.close();
    QVERIFY(f.start()->Start1Click());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), header + "\nImpuls");
    log.close();

    // A log folder that cannot be made does not stop the reload, and the timekeeper is told
    // once, not at every reload.
    QVERIFY(QFile::remove(expectedLog));
    // A plain file named "log" takes the folder's place, so the folder cannot be created.
    QVERIFY(QDir(f.home.filePath("log")).removeRecursively());
    QFile blocker(f.home.filePath("log"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStatusBar *status = f.start()->statusBar();
    status->clearMessage();
    QVERIFY(f.start()->Start1Click());
    QVERIFY(!QFile::exists(expectedLog));
    QVERIFY2(status->currentMessage().startsWith(QStringLiteral("Das Impulsprotokoll ") + expectedLog +
                                                 QStringLiteral(" kann nicht angelegt werden")),
             qPrintable(status->currentMessage()));
    QVERIFY(status->currentMessage().endsWith(QStringLiteral("es wird ohne Protokoll gemessen.")));
    // After a cleared status bar, a second failing reload must leave it empty. That proves the
    // message is given once and not at every reload.
    status->clearMessage();
    QVERIFY(f.start()->Start1Click());
    QCOMPARE(status->currentMessage(), QString());
    QVERIFY(dialogs::shown().isEmpty());
    // Once the folder can be made, the log is there again.
    QVERIFY(blocker.remove());
    // With the blocking file gone, the next reload creates the folder and the log again.
    QVERIFY(f.start()->Start1Click());
    QVERIFY(QFile::exists(expectedLog));
}

// `Start1Click` reports failure through its return value. The list is then emptied, not left
// showing the old rows, and exactly one error dialog names the missing file.
void TestCompetition::unopenableDatabaseLeavesListClosed() {
    Fixture f;
    QVERIFY(f.database.ok());
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    QVERIFY(f.start()->Start1Click());
    QCOMPARE(f.start()->rowCount(), 1);

    // Only the competition's database name changes. The fixture's database stays as it was, so the
    // switch back can restore it.
    f.console->competition().setDatabaseName(f.home.filePath(QStringLiteral("gibt-es-nicht.fdb")));
    QVERIFY(!f.start()->Start1Click());
    QCOMPARE(f.start()->rowCount(), 0);
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("error"));
    QVERIFY(dialogs::shown().first().text.contains(QStringLiteral("gibt-es-nicht.fdb")));

    // Back on the right database the list loads again.
    f.console->competition().setDatabaseName(f.database.path());
    QVERIFY(f.start()->Start1Click());
    QCOMPARE(f.start()->rowCount(), 1);
}

// Drops the rank index, then checks that the reload's connection created it again. The check reads
// Firebird's index table `RDB$INDICES`.
void TestCompetition::olderDatabaseGetsTheRankIndexOnConnect() {
    Fixture f;
    QVERIFY(f.database.ok());
    // A show's database made before the rank had its index.
    QVERIFY(f.database.exec(QStringLiteral("drop index PRF_IDX5")));
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    QVERIFY(f.start()->Start1Click());
    QCOMPARE(f.start()->rowCount(), 1);
    QVERIFY(dialogs::shown().isEmpty());
    // Exactly one row means the index exists under that name again.
    QCOMPARE(
        f.database.rows(QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = 'PRF_IDX5'")).size(),
        1);
}

// The first starter gets `BOOL_START` 3, so it sorts first and becomes the current row. It also
// gets jump-off results in the first jump-off columns.
void TestCompetition::currentRowFillsEntryPanel() {
    Fixture f;
    TestDatabase &d = f.database;
    const qint64 a = d.addStarter(1, 0, 1, 7, QStringLiteral("Königstraum"), QStringLiteral("Sören Kühn"),
                                  QStringLiteral("RV Kleve"), QStringLiteral("GER"));
    d.addStarter(1, 0, 2, 8, "B", "Rider B");
    QVERIFY(d.exec(
        "update PRF set BOOL_START = 3, FEHLER1STECHEN = 4, ZEIT1STECHEN = 40.5, STECHEN = 1 where ID = :id",
        {{"id", a}}));
    TfrmStart *s = f.start();
    // Without a judging mode the panel is not filled from the list.
    QVERIFY(s->Start1Click());
    QVERIFY(s->edtPferd->text().isEmpty());

    // In the jump-off mode, the time and fault fields show `ZEIT1STECHEN` and `FEHLER1STECHEN`
    // rather than the round's columns.
    f.console->competition().setWertung(ranking::JudgingMode::JumpOff);
    QVERIFY(s->Start1Click());
    QCOMPARE(s->edtK_Nr->text(), QStringLiteral("7"));
    QCOMPARE(s->edtPferd->text(), QStringLiteral("Königstraum"));
    QCOMPARE(s->edtReiter->text(), QStringLiteral("Sören Kühn"));
    QCOMPARE(s->edtVerein->text(), QStringLiteral("RV Kleve"));
    QCOMPARE(s->edtNation->text(), QStringLiteral("GER"));
    QCOMPARE(s->edtFehler->text(), QStringLiteral("4"));
    QCOMPARE(s->edtZeit->text(), QStringLiteral("40.5"));
    QCOMPARE(s->edtAusgrund->text(), QStringLiteral("1"));

    // Moving to the next row: NULL results give empty fields and status "0".
    QTest::keyClick(s->DBGrid1, Qt::Key_Down);
    QCOMPARE(s->currentRow(), 1);
    QCOMPARE(s->edtK_Nr->text(), QStringLiteral("8"));
    QCOMPARE(s->edtFehler->text(), QString());
    QCOMPARE(s->edtZeit->text(), QString());
    QCOMPARE(s->edtAusgrund->text(), QStringLiteral("0"));
}

// Only the first comma becomes a point: "63,45,1" turns into "63.45,1". Emitting `editingFinished`
// stands in for the user leaving the field.
void TestCompetition::commaBecomesPointOnLeavingField() {
    Fixture f;
    TfrmStart *s = f.start();
    s->edtZeit->setText(QStringLiteral("63,45,1"));
    emit s->edtZeit->editingFinished();
    QCOMPARE(s->edtZeit->text(), QStringLiteral("63.45,1"));
}

// Creates a database with the console program, then checks that a second create on the same path
// fails. Next it opens the file here, subscribes to the "update" event and lets another process
// insert a starter.
void TestCompetition::createdDatabaseIsSharedWithAnotherProcess() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.fdb"));
    QProcess create;
    create.start(QStringLiteral(PARCOURA_EXE), {"--home", dir.path(), "--create-database", path});
    QVERIFY(create.waitForFinished(60000));
    QCOMPARE(create.exitCode(), 0);
    // Creating over an existing file is refused with a message and a non-zero exit.
    QProcess again;
    again.start(QStringLiteral(PARCOURA_EXE), {"--home", dir.path(), "--create-database", path});
    QVERIFY(again.waitForFinished(60000));
    QVERIFY(again.exitCode() != 0);
    QVERIFY(QString::fromLocal8Bit(again.readAllStandardError()).contains(QStringLiteral("gibt es schon")));

    // This process holds the file and listens for the change event while another one writes.
    QString error;
    QSqlDatabase held = db::open(path, db::Login{}, &error, QStringLiteral("held"));
    QVERIFY2(held.isOpen(), qPrintable(error));
    // The subscription is made before the writer starts, so an event posted by the writer's insert
    // cannot be missed.
    QVERIFY(held.driver()->subscribeToNotification(QStringLiteral("update")));
    QSignalSpy events(held.driver(), &QSqlDriver::notification);
    QProcess writer;
    // The test binary starts itself as the writer, through the `--insert-starter` branch of
    // `main`.
    writer.start(QCoreApplication::applicationFilePath(), {"--insert-starter", path});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitCode(), 0);
    // `QTRY_VERIFY_WITH_TIMEOUT` keeps processing events, which the driver needs in order to
    // deliver the notification signal.
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 20000);
    db::Statement count(held);
    count.add(QStringLiteral("select count(*) as N from PRF"));
    QList<QVariantMap> rows;
    QVERIFY(count.select(&rows, &error));
    // A count of 1 shows this connection sees the other process's committed row.
    QCOMPARE(rows.first().value("N").toInt(), 1);
    held.driver()->unsubscribeFromNotification(QStringLiteral("update"));
    db::close(held);
}

// "--insert-starter PATH" makes this program the second process of the sharing test.
int main(int argc, char *argv[]) {
    // Checked before any `QApplication` exists, so the helper run needs no display. It exits with
    // 3 when the open fails, 4 when the insert fails and 0 on success.
    if (argc == 3 && QByteArray(argv[1]) == "--insert-starter") {
        QCoreApplication app(argc, argv);
        QString error;
        QSqlDatabase con = db::open(QString::fromLocal8Bit(argv[2]), db::Login{}, &error);
        if (!con.isOpen())
            return 3;
        db::Statement st(con);
        st.add(QStringLiteral(
            "insert into PRF (PRNUM, ABTEILUNG, STARTNUM, NAME) values (1, 0, 1, 'Zweiter Prozess')"));
        const bool ok = st.exec(&error);
        db::close(con);
        return ok ? 0 : 4;
    }
    // Each `qExec` returns 0 when its object passed. The sum is therefore non-zero if any of the
    // three objects had a failure, and that becomes the exit code.
    QApplication app(argc, argv);
    int failed = 0;
    TestCompetition competition;
    failed += QTest::qExec(&competition, argc, argv);
    // The factories hand over new objects; the `unique_ptr`s delete them when `main` returns.
    std::unique_ptr<QObject> modes(createModesTest());
    failed += QTest::qExec(modes.get(), argc, argv);
    std::unique_ptr<QObject> order(createOrderTest());
    failed += QTest::qExec(order.get(), argc, argv);
    return failed;
}

// Every item of the main window's menu, clicked as a person would, and what it must bring up:
// a window shown (its object name), or a modal dialog passed to the dialog service. "Datei ›
// Beenden" has no action.
void TestCompetition::menuItemsDoWhatTheySay_data() {
    // An empty "shownWindow" or "modalDialog" skips that check. Each row fills exactly one of the
    // two.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("shownWindow");
    QTest::addColumn<QString>("modalDialog");
    QTest::newRow("Zeitnahme") << "Zeitnahme"
                               << "frmZeitmessung"
                               << "";
    QTest::newRow("Import") << "Import"
                            << ""
                            << "frmUebernahme";
    QTest::newRow("Einfügen/Bearbeiten") << "Einfügen/Bearbeiten"
                                         << "frmTeilnehmer_einfugen"
                                         << "";
    QTest::newRow("Entfernen") << "Entfernen"
                               << "frmTeilnehmer_entfernen"
                               << "";
    QTest::newRow("Mannschaftsrangierung") << "Mannschaftsrangierung anzeigen"
                                           << "frmMannschaft"
                                           << "";
    QTest::newRow("Suche") << "Suche"
                           << ""
                           << "FindDialog";
    QTest::newRow("Einstellung Schnittstelle") << "Einstellung Schnittstelle"
                                               << ""
                                               << "frmSerielleSchnitt";
    QTest::newRow("Einstellung Grid") << "Einstellung Grid"
                                      << ""
                                      << "GridSetupDialog";
    QTest::newRow("Startliste") << "Startliste"
                                << ""
                                << "DruckVorschau";
    QTest::newRow("Ergebnis") << "Ergebnis"
                              << ""
                              << "DruckVorschau";
    QTest::newRow("Stechliste") << "Stechliste"
                                << ""
                                << "DruckVorschau";
    QTest::newRow("Startertafel") << "Startertafel"
                                  << ""
                                  << "DruckVorschau";
    QTest::newRow("LED-Steuerung") << "LED-Steuerung"
                                   << "frmLedTafelSteuerung"
                                   << "";
    QTest::newRow("Hilfe") << "Hilfe"
                           << "frmHistory"
                           << "";
    QTest::newRow("Info") << "Info"
                          << ""
                          << "frmInfo";
}

// Searches all of the window's actions by their visible text. Actions that open a submenu are
// skipped, so a submenu title cannot match. If two leaves share a text, the last one found is
// used.
void TestCompetition::menuItemsDoWhatTheySay() {
    QFETCH(QString, item);
    QFETCH(QString, shownWindow);
    QFETCH(QString, modalDialog);
    ConsoleFixture f;
    f.database.addStarter(1, 0, 1, 7, "A", "Rider A");
    // A loaded list with one starter gives items that work on the current row something to act on.
    QVERIFY(f.start()->Start1Click());
    QAction *action = nullptr;
    for (QAction *a : f.start()->findChildren<QAction *>())
        if (a->text() == item && !a->menu())
            action = a;
    QVERIFY2(action, qPrintable(item));
    // Every dialog the item asks for is answered with Cancel, and recorded.
    for (int i = 0; i < 4; ++i)
        dialogs::queueDialog([](QDialog *) { return int(QDialog::Rejected); });
    action->trigger();
    // The window must be a visible top-level widget with the given object name. A hidden or merely
    // created window does not count.
    if (!shownWindow.isEmpty()) {
        QWidget *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == shownWindow && w->isVisible())
                shown = w;
        QVERIFY2(shown, qPrintable(shownWindow));
    }
    if (!modalDialog.isEmpty()) {
        // Only records of kind "dialog" are collected. Their text is the dialog's object name, and
        // the joined list becomes the failure message.
        QStringList dialogsShown;
        for (const dialogs::Shown &d : dialogs::shown())
            if (d.kind == QLatin1String("dialog"))
                dialogsShown << d.text;
        QVERIFY2(dialogsShown.contains(modalDialog), qPrintable(dialogsShown.join(u',')));
    }
}

void TestCompetition::closingMainWindowEndsConsole_data() {
    QTest::addColumn<QString>("alsoOpen");
    QTest::newRow("timing window") << "frmZeitmessung";
    QTest::newRow("Praeniteo board window") << "frmTafelPraeniteo";
}

// The console ends when its main window is closed, whatever other window is still open.
void TestCompetition::closingMainWindowEndsConsole() {
    QFETCH(QString, alsoOpen);
    Fixture f;
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    QVERIFY(f.start()->Start1Click());
    f.start()->show();
    // The two members have different window types, so the cast gives the conditional a common
    // type.
    QWidget *other = alsoOpen == "frmZeitmessung" ? static_cast<QWidget *>(f.console->frmZeitmessung)
                                                  : f.console->frmTafelPraeniteo;
    other->show();
    // Counts the console's last step before the end. It must fire exactly once, with no second run
    // from another path.
    QSignalSpy ending(f.console.get(), &Console::endeVorbereiten);
    // The close runs inside the loop. A result of 0 means the console ended the loop itself, even
    // with the second window still open.
    QCOMPARE(runEventLoop([&] { f.start()->close(); }), 0);
    QCOMPARE(ending.size(), 1);
    // Ending the console must close the list's connection.
    QVERIFY(!f.console->connection().isOpen());
}

// A shutdown of the system ends the console as closing its main window does, main() wires it
// so: the last step before the end still finds the list's connection working, and the end
// closes it.
void TestCompetition::signalEndsConsoleInOrder() {
    Fixture f;
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    QVERIFY(f.start()->Start1Click());
    f.start()->show();
    f.console->frmZeitmessung->show();
    // `installed()` must hold before the raise. Otherwise SIGTERM would take its default action
    // and kill the test process.
    TerminationSignals signale(std::chrono::milliseconds(0));
    QVERIFY(signale.installed());
    // The signal is wired to `beenden` as the header comment says `main` wires it.
    connect(&signale, &TerminationSignals::received, f.console.get(), &Console::beenden);
    bool answeredAtLastStep = false;
    // The query runs on the console's own connection at the last step. It counts the one starter
    // added above, which proves the connection still answers at that point.
    connect(f.console.get(), &Console::endeVorbereiten, this, [&] {
        QSqlQuery query(f.console->connection().database());
        answeredAtLastStep =
            query.exec("select count(*) from PRF") && query.next() && query.value(0).toInt() == 1;
    });
    // SIGTERM is raised from inside the running loop, so its handling goes through the event loop
    // like a real shutdown.
    QCOMPARE(runEventLoop([] { ::raise(SIGTERM); }), 0);
    QVERIFY(answeredAtLastStep);
    QVERIFY(!f.console->connection().isOpen());
    // After the end, the connection is closed and the main window is no longer visible.
    QVERIFY(!f.start()->isVisible());
}

#include "tst_competition.moc"
