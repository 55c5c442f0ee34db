/*
 * Runs Qt Test cases against the console's start list window for each judging mode, and against
 * grid layout files and the result robot. Each test builds a fresh ConsoleFixture, adds starters
 * to its database and opens the start list with f.start(). It then picks a mode with
 * wertungWaehlen, types or keys a result and saves it with btnSpeichernClick. Checks read the
 * stored PRF row through f.row, the dialogs that the dialogs module records, the grid header, a
 * fake scoreboard line and the robot's files. The data-driven cases pair a _data function, which
 * fills the rows, with QFETCH in the test of the same name.
 */
#include "ConsoleFixture.h"
#include "common/Dialogs.h"
#include "console/aids/TfrmPunkterechner.h"
#include "console/competition/GridLayout.h"
#include "console/competition/TfrmGridausehen.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/line/FakeLine.h"
#include "console/robot/RobotQueue.h"
#include "console/scoreboards/KestradaFrames.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QtTest>

using ranking::JudgingMode;
// Lets JudgingMode be a QTest column type, so addColumn<JudgingMode> and QFETCH(JudgingMode, ...)
// compile and carry the value through QVariant.
Q_DECLARE_METATYPE(ranking::JudgingMode)

namespace {

// Builds a run of n '9' characters, for example nines(3) gives "999", to spell the expected
// ERGVISUMME strings without counting digits by hand.
QString nines(int n) {
    return QString(n, u'9');
}

// Field names of the grid's visible columns, in display order.
QStringList visibleFields(TfrmStart *s) {
    QStringList out;
    const QHeaderView *h = s->DBGrid1->horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical) && logical > 0)
            out << s->IBQueryStart->fieldAt(logical);
    }
    return out;
}

// Counts recorded entries of kind "dialog" whose text equals the given object name; each match
// adds a bool, so it adds 0 or 1.
int dialogCount(const QString &objectName) {
    int n = 0;
    for (const auto &shown : dialogs::shown())
        n += shown.kind == QLatin1String("dialog") && shown.text == objectName;
    return n;
}

} // namespace

// Qt Test runs each private slot as one test function, with init before every one of them.
class TestModes : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so every test starts with scripted dialogs and an empty
    // record; dialogCount and every dialogs::shown() size check rely on that empty start.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void modeSwitch_data();
    void modeSwitch();
    void missingLayoutStopsSwitch();
    void noStoreMode();
    void storePaths_data();
    void storePaths();
    void typedResultResortsList();
    void badInputStoresNothing_data();
    void badInputStoresNothing();
    void twoPhasesStoresBothPhases();
    void revertAfterScrollInJumpOff();
    void scoreMarkDialog();
    void layoutFileRoundTrip();
    void robotTroubleStaysInStatusBar();
    void columnsWithoutWidthFitTitleAndValues();
    void savedResultReachesTheRobot();
};

// Each row gives a mode, the fault, time and status columns it must select, the expected window
// title, the first result field of its layout, whether the jump-off setup dialog appears, and the
// four penalty texts of the clock settings.
void TestModes::modeSwitch_data() {
    QTest::addColumn<JudgingMode>("mode");
    QTest::addColumn<QStringList>("columns"); // fault, time, status
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("layoutFirstResult"); // first result field of the shipped layout
    QTest::addColumn<bool>("setupDialog");
    QTest::addColumn<QStringList>("penalties"); // per time, seconds, knock-down, refusal
    // The title puts 21 spaces between the competition and division part and the "Wertung:" part.
    const QString blanks(21, u' ');
    const QString head = QStringLiteral("Prüfung:   3    Abteilung:   2");
    QTest::newRow("Umlauf") << JudgingMode::Round << QStringList{"FEHLER1UMLAUF", "ZEIT1UMLAUF", "AUSGRUND"}
                            << head + blanks + "Wertung:  Umlauf"
                            << "FEHLER1UMLAUF" << false << QStringList{"0.25", "1", "4", "4"};
    // For style marks the fault column is DRE_H and two of the penalties are negative, -0.5 where
    // a round has 4.
    QTest::newRow("Wertnote") << JudgingMode::StyleMark << QStringList{"DRE_H", "ZEIT1UMLAUF", "AUSGRUND"}
                              << head + blanks + "Wertung:  Wertnote"
                              << "DRE_H" << false << QStringList{"-0.1", "1", "-0.5", "-0.5"};
    // The second round and both jump-off modes expect the setup dialog once. Their layouts start
    // with the first round's or first jump-off's fault field, not with the column the mode writes.
    QTest::newRow("2.Umlauf") << JudgingMode::SecondRound
                              << QStringList{"FEHLER2UMLAUF", "ZEIT2UMLAUF", "AUSGRUND"}
                              << head + blanks + "Wertung:  2. Umlauf"
                              << "FEHLER1UMLAUF" << true << QStringList{"0.25", "1", "4", "4"};
    QTest::newRow("2.Stechen") << JudgingMode::SecondJumpOff
                               << QStringList{"FEHLER2STECHEN", "ZEIT2STECHEN", "STECHEN"}
                               << head + blanks + "Wertung:  2. Stechen"
                               << "FEHLER1STECHEN" << true << QStringList{"1", "1", "4", "4"};
    // The winning round writes into the first jump-off columns with STECHEN as status, yet its
    // layout starts with FEHLER1UMLAUF.
    QTest::newRow("Siegerrunde") << JudgingMode::WinningRound
                                 << QStringList{"FEHLER1STECHEN", "ZEIT1STECHEN", "STECHEN"}
                                 << head + blanks + "Wertung:  Siegerrunde"
                                 << "FEHLER1UMLAUF" << true << QStringList{"0.25", "1", "4", "4"};
    // Points jumping shows the round's penalties with a negative sign: -0.25 per time unit, -4 for
    // a knock-down and for a refusal.
    QTest::newRow("Punktespringen") << JudgingMode::PointsJumping
                                    << QStringList{"FEHLER1UMLAUF", "ZEIT1UMLAUF", "AUSGRUND"}
                                    << head + blanks + "Wertung:  Punktespringen"
                                    << "FEHLER1UMLAUF" << false << QStringList{"-0.25", "1", "-4", "-4"};
    // Time jumping is the only row whose per-time penalty is "0".
    QTest::newRow("Zeitspringen") << JudgingMode::TimeJumping
                                  << QStringList{"FEHLER1UMLAUF", "ZEIT1UMLAUF", "AUSGRUND"}
                                  << head + blanks + "Wertung:  Zeitspringen"
                                  << "FEHLER1UMLAUF" << false << QStringList{"0", "1", "4", "4"};
}

// Switches an empty window with one starter to the row's mode, then checks the columns, title,
// menu tick, grid layout, penalty texts, dialogs and the second-phase button.
void TestModes::modeSwitch() {
    QFETCH(JudgingMode, mode);
    QFETCH(QStringList, columns);
    QFETCH(QString, caption);
    QFETCH(QString, layoutFirstResult);
    QFETCH(bool, setupDialog);
    QFETCH(QStringList, penalties);
    // Competition 3 and division 2 match the "Prüfung: 3 Abteilung: 2" head of the expected
    // titles, and the one starter added to them gives rowCount 1.
    ConsoleFixture f(3, 2);
    f.database.addStarter(3, 2, 1, 5, "A", "Rider A");
    TfrmStart *s = f.start();
    TfrmUhrEinstellungen *uhr = f.console->frmUhrEinstellungen;
    // Preset to "9", a value no row expects, so the later comparison shows that the mode itself
    // wrote the penalty.
    uhr->edtStrafPunkte->setText("9");

    // A true result means the whole switch ran; missingLayoutStopsSwitch shows the false case.
    QVERIFY(s->wertungWaehlen(mode));
    QCOMPARE(s->wertung(), mode);
    const prf::ResultColumns &spalten = f.console->competition().spalten();
    QCOMPARE(QStringList({spalten.fehler, spalten.zeit, spalten.ausgrund}), columns);
    QCOMPARE(s->windowTitle(), caption);
    // wertungItems is indexed by the enum's int value, so the menu entry of the chosen mode must
    // be the checked one.
    QVERIFY(s->wertungItems[int(mode)]->isChecked());
    QCOMPARE(s->rowCount(), 1);
    // The shipped layout of the mode: rank, start number, head number, horse, rider, then results.
    const QStringList fields = visibleFields(s);
    QCOMPARE(fields.mid(0, 6),
             QStringList({"RANG", "STARTNUM", "KOPFNR", "PFNAM", "NAME", layoutFirstResult}));
    // The arrangement stays through later reloads.
    QVERIFY(s->Start1Click());
    QCOMPARE(visibleFields(s), fields);
    QCOMPARE(QStringList({uhr->edtStrafPunkte->text(), uhr->edtProZeit->text(), uhr->edtFehler->text(),
                          uhr->edtVerweigern->text()}),
             penalties);
    // Every mode opens the clock settings dialog exactly once during the switch.
    QCOMPARE(dialogCount("frmUhrEinstellungen"), 1);
    QCOMPARE(dialogCount("frmStecheneinstellen"), setupDialog ? 1 : 0);
    const bool winningRound = mode == JudgingMode::WinningRound;
    // Only the winning round tells the user to set a jump-off instead of a winning round in the
    // other program.
    QCOMPARE(dialogs::shownTexts().contains("In Toris bitte Stechen anstatt Siegerrunde einstellen"),
             winningRound);
    // The second-phase button of the timing window is visible only in the winning round, and there
    // it reads "Vorgabe".
    QCOMPARE(f.console->frmZeitmessung->btn2tePhase->isVisibleTo(f.console->frmZeitmessung), winningRound);
    if (winningRound)
        QCOMPARE(f.console->frmZeitmessung->btn2tePhase->text(), QStringLiteral("Vorgabe"));
}

// Removes the points jumping layout file pkt.txt before the window opens, so the switch to that
// mode fails partway through.
void TestModes::missingLayoutStopsSwitch() {
    ConsoleFixture f;
    QVERIFY(QFile::remove(f.home.filePath("pkt.txt")));
    TfrmStart *s = f.start();
    TfrmUhrEinstellungen *uhr = f.console->frmUhrEinstellungen;
    QVERIFY(!s->wertungWaehlen(JudgingMode::PointsJumping));
    // Mode, columns, caption and reload are done; penalties and settings are not.
    QCOMPARE(s->wertung(), JudgingMode::PointsJumping);
    QCOMPARE(f.console->competition().spalten().fehler, QStringLiteral("FEHLER1UMLAUF"));
    QVERIFY(s->windowTitle().endsWith("Wertung:  Punktespringen"));
    // Stays "4", the start value, rather than the "-4" that a completed points jumping switch
    // writes (see the Punktespringen row).
    QCOMPARE(uhr->edtFehler->text(), QStringLiteral("4"));
    // No settings dialog and one error naming pkt.txt: the switch stops at the missing file,
    // before the penalties are set.
    QCOMPARE(dialogCount("frmUhrEinstellungen"), 0);
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("error"));
    QVERIFY(dialogs::shown().first().text.contains("pkt.txt"));
}

// Switches to Round first so that NoStore has earlier columns to keep, then saves a typed result.
void TestModes::noStoreMode() {
    ConsoleFixture f(4, 0);
    const qint64 id = f.database.addStarter(4, 0, 1, 5, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(s->wertungWaehlen(JudgingMode::NoStore));
    // Competition 4 with division 0 gives a title with no division part and 22 spaces before the
    // warning text.
    QCOMPARE(s->windowTitle(), QStringLiteral("Prüfung:   4") + QString(22, u' ') + "keine Wertung!!!!");
    QVERIFY(!f.console->frmPunkterechner->Panel2->isHidden());
    // The columns stay from the last mode; saving stores nothing but shows the result line.
    QCOMPARE(f.console->competition().spalten().fehler, QStringLiteral("FEHLER1UMLAUF"));
    s->edtK_Nr->setText("5");
    s->edtFehler->setText("4");
    s->edtZeit->setText("61,5");
    // The save succeeds but writes neither the fault column nor ERGVISUMME. The status line shows
    // the typed "61,5" as 61.5.
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.row(id).value("FEHLER1UMLAUF").isNull());
    QVERIFY(f.row(id).value("ERGVISUMME").isNull());
    QVERIFY(s->statusBar()->currentMessage().contains("4 /61.5"));
}

// key holds a Qt key code for F7 to F10, or 0 when fault and time are typed in. In expected, a
// null QVariant means the column must be NULL, and other values are compared as double, int or
// string according to their type.
void TestModes::storePaths_data() {
    QTest::addColumn<JudgingMode>("mode");
    QTest::addColumn<int>("key"); // F7..F10 or 0 for typed values
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("column"); // status column to check
    QTest::addColumn<QVariantMap>("expected");
    // A default-constructed QVariant is null and marks a column that must be NULL after the save.
    const QVariant null;
    // F7 sets BOOL_START to 1 and clears the result columns that the setup filled in.
    QTest::newRow("F7 Umlauf") << JudgingMode::Round << int(Qt::Key_F7) << ""
                               << ""
                               << "AUSGRUND"
                               << QVariantMap{{"BOOL_START", 1},
                                              {"FEHLER1UMLAUF", null},
                                              {"ZEIT1UMLAUF", null},
                                              {"AUSGRUND", null},
                                              {"ERGVISUMME", null}};
    // F8 stores BOOL_START -1 with status 1 and clears faults, time and ERGVISUMME.
    QTest::newRow("F8 Umlauf") << JudgingMode::Round << int(Qt::Key_F8) << ""
                               << ""
                               << "AUSGRUND"
                               << QVariantMap{{"BOOL_START", -1},
                                              {"FEHLER1UMLAUF", null},
                                              {"ZEIT1UMLAUF", null},
                                              {"AUSGRUND", 1},
                                              {"ERGVISUMME", null}};
    // F10 in a round stores BOOL_START -10 with status 10.
    QTest::newRow("F10 Umlauf") << JudgingMode::Round << int(Qt::Key_F10) << ""
                                << ""
                                << "AUSGRUND"
                                << QVariantMap{{"BOOL_START", -10}, {"AUSGRUND", 10}, {"ERGVISUMME", null}};
    // F10 in the second jump-off writes STECHEN 2 and a time of 0, leaves AUSGRUND NULL and builds
    // an 82-character ERGVISUMME: 17 + 8 + 1 + 8 + 48.
    QTest::newRow("F10 2.Stechen")
        << JudgingMode::SecondJumpOff << int(Qt::Key_F10) << ""
        << ""
        << "STECHEN" << QVariantMap{{"BOOL_START", 0},
                                    {"STECHEN", 2},
                                    {"FEHLER2STECHEN", null},
                                    {"ZEIT2STECHEN", 0.0},
                                    {"AUSGRUND", null},
                                    {"ERGVISUMME", nines(17) + "00099000" + "0" + "00000000" + nines(48)}};
    // A typed clear round of 0 faults in 0 seconds stores BOOL_START 0 and ERGVISUMME as 65 nines
    // + "00000000" + "0" + "00000000", while the fault and time columns stay NULL.
    QTest::newRow("clear round 0 in 0 s")
        << JudgingMode::Round << 0 << "0"
        << "0"
        << "AUSGRUND"
        << QVariantMap{{"BOOL_START", 0},
                       {"FEHLER1UMLAUF", null},
                       {"ZEIT1UMLAUF", null},
                       {"ERGVISUMME", nines(65) + "00000000" + "0" + "00000000"}};
    // Time jumping adds the faults to the time: 8 faults with 62,3 s store faults 0.0 and time
    // 62.3 + 8 = 70.3, and ERGVISUMME ends in "00070300", 70.3 × 1000 in eight digits.
    QTest::newRow("Zeitspringen converts faults")
        << JudgingMode::TimeJumping << 0 << "8"
        << "62,3"
        << "AUSGRUND"
        << QVariantMap{{"BOOL_START", 0},
                       {"FEHLER1UMLAUF", 0.0},
                       {"ZEIT1UMLAUF", 70.3},
                       {"ERGVISUMME", nines(65) + "00000000" + "0" + "00070300"}};
}

// Sets up one starter with an earlier result, switches mode, selects the row and stores the row's
// key or typed values. It then compares each listed column with expected.
void TestModes::storePaths() {
    QFETCH(JudgingMode, mode);
    QFETCH(int, key);
    QFETCH(QString, fault);
    QFETCH(QString, time);
    QFETCH(QVariantMap, expected);
    ConsoleFixture f;
    const qint64 id = f.database.addStarter(1, 0, 1, 7, "A", "Rider A");
    // A row with an earlier result, so that a status really clears it.
    QVERIFY(f.database.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 65.12, ERGVISUMME = '123', "
                            "BOOL_START = 0, FEHLER2STECHEN = 8 where ID = :id",
                            {{"id", id}}));
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(mode));
    QVERIFY(f.select(id));
    // The row's result is in the list already: the change is asked once, at the key or the save.
    dialogs::clear();
    // Answers the single overwrite question with Yes so the save goes ahead; without the queued
    // answer the question would not be confirmed.
    dialogs::queueAnswer(QMessageBox::Yes);
    if (key) {
        // The key goes to the grid, where the F-keys set a status on the current row before the
        // save.
        QTest::keyClick(s->DBGrid1, Qt::Key(key));
    } else {
        s->edtFehler->setText(fault);
        s->edtZeit->setText(time);
    }
    QVERIFY(s->btnSpeichernClick());
    // The question names the 7 and "A" given to addStarter, and it is the only text shown after
    // the clear.
    QCOMPARE(dialogs::shownTexts(), QStringList{QStringLiteral("Ergebnis von 7 A ändern?")});
    const QVariantMap row = f.row(id);
    // Null entries are checked with QVERIFY2 so a failure prints the column and the value found;
    // doubles go through QCOMPARE's fuzzy double comparison.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (it.value().isNull())
            QVERIFY2(row.value(it.key()).isNull(),
                     qPrintable(it.key() + " " + row.value(it.key()).toString()));
        else if (it.value().typeId() == QMetaType::Double)
            QCOMPARE(row.value(it.key()).toDouble(), it.value().toDouble());
        else if (it.value().typeId() == QMetaType::Int)
            QCOMPARE(row.value(it.key()).toInt(), it.value().toInt());
        else
            QCOMPARE(row.value(it.key()).toString(), it.value().toString());
    }
    QVERIFY(dialogs::shown().size() <= 2); // the settings and, for jump-offs, the setup dialog
}

// Adds three starters in order a, b, c, stores results for the first two and checks the re-sorted
// list, the ranks and the stored row of A.
void TestModes::typedResultResortsList() {
    ConsoleFixture f;
    const qint64 a = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    const qint64 b = f.database.addStarter(1, 0, 2, 2, "B", "Rider B");
    const qint64 c = f.database.addStarter(1, 0, 3, 3, "C", "Rider C");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QCOMPARE(f.listedIds(), QList<qint64>({a, b, c}));
    // A rides 4 faults, B a clear round: B ranks first, C is the next to start.
    s->edtFehler->setText("4");
    s->edtZeit->setText("65,12");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.warten());
    // The status line starts with the rider's entry and "4 /65.12"; the typed comma in "65,12" is
    // shown as a point.
    QVERIFY(s->statusBar()->currentMessage().startsWith("1 ARider A 4 /65.12"));
    // After a save the current row moves to the next starter in the list, here B.
    QCOMPARE(s->currentId(), b);
    s->edtFehler->setText("0");
    s->edtZeit->setText("70.01");
    QVERIFY(s->btnSpeichernClick());
    // With B clear and A on 4 faults the order is c, b, a; the rows at index 1 and 2 carry ranks 1
    // and 2, so B is first and A second.
    QCOMPARE(f.listedIds(), QList<qint64>({c, b, a}));
    QCOMPARE(s->currentId(), c);
    QCOMPARE(s->IBQueryStart->value(1, "RANG").toInt(), 1);
    QCOMPARE(s->IBQueryStart->value(2, "RANG").toInt(), 2);
    const QVariantMap rowA = f.row(a);
    QCOMPARE(rowA.value("ZEIT1UMLAUF").toDouble(), 65.12);
    // 4 faults give "00004000" and 65.12 s give "00065120", each value × 1000 in eight digits,
    // after 65 nines and a "0".
    QCOMPARE(rowA.value("ERGVISUMME").toString().trimmed(), nines(65) + "00004000" + "0" + "00065120");
    QCOMPARE(rowA.value("BOOL_START").toInt(), 0);
}

// Each row holds one field that cannot be read as a number, plus a text that the error message
// must contain.
void TestModes::badInputStoresNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("fault text") << "vier"
                                << "61.2"
                                << ""
                                << "Feld Fehler";
    QTest::newRow("time text") << "4"
                               << "61.2s"
                               << ""
                               << "Feld Zeit";
    QTest::newRow("status text") << "4"
                                 << "61.2"
                                 << "x"
                                 << "Feld Ausgrund";
    // The database driver would wrap such a value silently into a wrong number.
    QTest::newRow("too large") << "12345678901"
                               << "61.2"
                               << ""
                               << "zu groß für das Feld Fehler";
}

// Each bad field makes the save return false with exactly one error dialog, and the row keeps its
// NULL results and the BOOL_START of 1 it was created with.
void TestModes::badInputStoresNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, time);
    QFETCH(QString, status);
    QFETCH(QString, message);
    ConsoleFixture f;
    const qint64 id = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    dialogs::clear();
    s->edtFehler->setText(fault);
    s->edtZeit->setText(time);
    s->edtAusgrund->setText(status);
    QVERIFY(!s->btnSpeichernClick());
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("error"));
    QVERIFY(dialogs::shown().first().text.contains(message));
    const QVariantMap row = f.row(id);
    QVERIFY(row.value("FEHLER1UMLAUF").isNull());
    QVERIFY(row.value("ERGVISUMME").isNull());
    QCOMPARE(row.value("BOOL_START").toInt(), 1);
}

// Switches to two phases, stores both phases and then tries two time values that are too large for
// the second phase's time.
void TestModes::twoPhasesStoresBothPhases() {
    ConsoleFixture f;
    const qint64 id = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::TwoPhases));
    // Two phases shows the second-phase panel and sets the timing window's phase box to 2.
    QVERIFY(!s->Panel_2Phase->isHidden());
    QCOMPARE(f.console->frmZeitmessung->cb2Phase->currentText(), QStringLiteral("2"));
    s->edtFehler->setText("0");
    s->edtZeit->setText("45.3");
    s->edtFehler2Phase->setText("4");
    s->edtZeit2Pase->setText("30,1");
    QVERIFY(s->btnSpeichernClick());
    const QVariantMap row = f.row(id);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 45.3);
    QCOMPARE(row.value("FEHLER1STECHEN").toDouble(), 4.0);
    QCOMPARE(row.value("ZEIT1STECHEN").toDouble(), 30.1);
    QVERIFY(row.value("STECHEN").isNull());
    // The second phase goes into the first jump-off columns, 4 faults and 30.1 s, and fills the
    // middle of ERGVISUMME: 33 nines + "00004000" + "0" + "00030100" + 32 nines, 82 characters in
    // all.
    QCOMPARE(row.value("ERGVISUMME").toString().trimmed(),
             nines(33) + "00004000" + "0" + "00030100" + nines(32));

    // The second phase's fields are checked as the first phase's: a value the column cannot
    // hold is refused, never stored wrapped.
    // The row has its result now: the change is asked once (at the first try), then the value
    // is refused each time.
    bool gefragt = false;
    // The first try shows the overwrite question and then the error (two dialogs). The second try
    // shows only the error, because gefragt is then true and no answer is queued.
    for (const char *tooLarge : {"21474836.48", "1e9"}) {
        dialogs::clear();
        s->edtZeit2Pase->setText(QString::fromLatin1(tooLarge));
        if (!gefragt)
            dialogs::queueAnswer(QMessageBox::Yes);
        QVERIFY(!s->btnSpeichernClick());
        QCOMPARE(dialogs::shown().size(), gefragt ? 1 : 2);
        QCOMPARE(dialogs::shown().first().kind, QString::fromLatin1(gefragt ? "error" : "question"));
        QVERIFY(dialogs::shown().last().text.contains(QStringLiteral("Zeit 2. Phase")));
        gefragt = true;
        // The refused value leaves the stored second-phase time at 30.1 each time.
        QCOMPARE(f.row(id).value("ZEIT1STECHEN").toDouble(), 30.1);
    }
}

// Remembers a provisional row, changes it directly in the database, and checks that scrolling away
// puts the remembered values back. A manual save must end that state.
void TestModes::revertAfterScrollInJumpOff() {
    ConsoleFixture f;
    const qint64 a = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    const qint64 b = f.database.addStarter(1, 0, 2, 2, "B", "Rider B");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::JumpOff));
    QVERIFY(f.select(a));
    // What the round does at a finish: keep the row's texts as the entry shows them, then write
    // the provisional result.
    ResultStore &store = f.console->store();
    // The seven texts of the entry are remembered for row a; the ones that are set here are
    // restored as FEHLER1STECHEN, ZEIT1STECHEN, STECHEN and ERGVISUMME.
    f.console->entry().setTexts({"8", "41.5", "2", "555", {}, {}, {}});
    store.vorlaeufigMerken(a);
    // Stands in for the provisional result the round writes, so the scroll's restore can be seen
    // against different values.
    QVERIFY(f.database.exec("update PRF set FEHLER1STECHEN = 0, ZEIT1STECHEN = 38.2, STECHEN = NULL, "
                            "AUSGRUND = 7, ERGVISUMME = '111' where ID = :id",
                            {{"id", a}}));
    // Moving to B triggers the restore of A from the remembered texts: 8, 41.5, 2 and "555".
    QTest::keyClick(s->DBGrid1, Qt::Key_Down);
    QCOMPARE(s->currentId(), b);
    QVariantMap row = f.row(a);
    QCOMPARE(row.value("FEHLER1STECHEN").toDouble(), 8.0);
    QCOMPARE(row.value("ZEIT1STECHEN").toDouble(), 41.5);
    QCOMPARE(row.value("STECHEN").toInt(), 2);
    QCOMPARE(row.value("AUSGRUND").toInt(), 7); // the round's status is not the jump-off's
    QCOMPARE(row.value("ERGVISUMME").toString().trimmed(), QStringLiteral("555"));
    // Without old texts the columns go back to NULL; a status "0" is no status.
    store.vorlaeufigVergessen();
    f.console->entry().setTexts({"", "", "0", "", {}, {}, {}});
    store.vorlaeufigMerken(a);
    QTest::keyClick(s->DBGrid1, Qt::Key_Up);
    row = f.row(a);
    QVERIFY(row.value("FEHLER1STECHEN").isNull());
    QVERIFY(row.value("STECHEN").isNull());
    QVERIFY(row.value("ERGVISUMME").isNull());

    // Saving the row by hand confirms it: the next scroll leaves it alone.
    QVERIFY(f.select(a));
    s->edtFehler->setText("4");
    s->edtZeit->setText("39");
    s->edtAusgrund->setText("0");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.warten());
    // A manual save clears the remembered row id to 0, so the next scroll has nothing to restore
    // and the typed 39 s stays.
    QCOMPARE(store.vorlaeufigID(), 0);
    QTest::keyClick(s->DBGrid1, Qt::Key_Down);
    QCOMPARE(f.row(a).value("ZEIT1STECHEN").toDouble(), 39.0);
}

// Covers the score mark dialog in style mark mode and in the winning round, then checks what it
// sends to a Kestrada board over a fake line.
void TestModes::scoreMarkDialog() {
    ConsoleFixture f;
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    TfrmStart *s = f.start();
    TfrmZeitmessung *timing = f.console->frmZeitmessung;
    TfrmWertnote_eingeben *dlg = f.console->frmWertnote_eingeben;
    QVERIFY(s->wertungWaehlen(JudgingMode::StyleMark));
    // Cancelled once: no rank is shown until a mark is taken over.
    QTest::mouseClick(dlg->btnAbbrechen, Qt::LeftButton);
    QVERIFY(!timing->round().rangAnzeigen());
    dlg->edtWN->setText("7,5");
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    // The typed "7,5" reaches both the start list and the timing window as "7.5", and the dialog
    // field is emptied for the next mark.
    QCOMPARE(s->edtFehler->text(), QStringLiteral("7.5"));
    QCOMPARE(timing->edtFehler->text(), QStringLiteral("7.5"));
    QVERIFY(timing->round().rangAnzeigen());
    QVERIFY(dlg->edtWN->text().isEmpty());

    // In the winning round the mark reaches only the timing window as 4 fault points; the start
    // list's fault field stays empty.
    QVERIFY(s->wertungWaehlen(JudgingMode::WinningRound));
    s->edtFehler->clear();
    dlg->edtWN->setText("4");
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    QCOMPARE(timing->round().fehlerpunkte(), 4.0f);
    QCOMPARE(timing->edtFehler->text(), QStringLiteral("4"));
    QVERIFY(s->edtFehler->text().isEmpty());

    QTest::mouseClick(dlg->btnAbbrechen, Qt::LeftButton);
    QVERIFY(!timing->round().rangAnzeigen());

    // "an Zeittafel senden": the mark, with "Wn:" before it, on the Kestrada board's time line.
    FakeLine board;
    QVERIFY(board.open({}));
    f.console->frmScoreboardKestrada->setLine(&board);
    // The time line chosen here, 5, is the line number that textFrame is built with below.
    f.console->frmScoreboardKestrada->cboxTime->setCurrentText(QStringLiteral("5"));
    dlg->cbZeittafel->setChecked(true);
    dlg->edtWN->setText("8,25");
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    // With the extra text box left as it is, the board receives "Wn:" before the mark; after
    // cbZusatz is cleared only "6" is sent.
    QCOMPARE(board.written(), kestrada::textFrame(5, QStringLiteral("Wn:8.25")));
    board.clearWrites();
    dlg->cbZusatz->setChecked(false);
    dlg->edtWN->setText("6");
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    QCOMPARE(board.written(), kestrada::textFrame(5, QStringLiteral("6")));
    // Detaches the board line before the local FakeLine goes out of scope.
    f.console->frmScoreboardKestrada->setLine(nullptr);
}

// Round-trips two columns through the text form, checks that a file with a wrong first line is
// refused with a message, then saves the live grid through the layout dialog.
void TestModes::layoutFileRoundTrip() {
    const QList<GridColumn> columns = {{"RANG", "Rang", 37, true}, {"NAME", "Reiter\tmit Tab", 150, false}};
    const auto back = gridlayout::fromText(gridlayout::toText(columns));
    QVERIFY(back);
    QCOMPARE(back->size(), 2);
    // A tab inside a title becomes a space, since tabs separate the fields of a layout line, as
    // the text "RANG\t\t1\t1" shows.
    QCOMPARE(back->at(1).title, QStringLiteral("Reiter mit Tab"));
    QVERIFY(!back->at(1).visible);
    QString error;
    QVERIFY(!gridlayout::fromText("irgendwas\nRANG\t\t1\t1", &error));
    QVERIFY(!error.isEmpty());

    // The layout name dialog writes what the grid shows; a path in the name is refused.
    ConsoleFixture f;
    f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->Start1Click());
    s->DBGrid1->horizontalHeader()->resizeSection(s->IBQueryStart->fieldColumn("NAME"), 222);
    TfrmGridausehen *dlg = f.console->frmGridausehen;
    // A name that leads out of the home folder writes no file and ends in a warning dialog.
    dlg->cbName->setCurrentText("../weg.txt");
    dlg->btnSpeichernClick();
    QVERIFY(!QFile::exists(QDir(f.home.path()).absoluteFilePath("../weg.txt")));
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("warning"));
    dlg->cbName->setCurrentText("4st.txt");
    dlg->btnSpeichernClick();
    // The saved file keeps the 222-pixel width set on the NAME section, and layoutLaden can load
    // it back by name.
    const auto saved = gridlayout::load(f.home.filePath("4st.txt"));
    QVERIFY(saved);
    const auto name =
        std::find_if(saved->begin(), saved->end(), [](const GridColumn &c) { return c.field == "NAME"; });
    QVERIFY(name != saved->end());
    QCOMPARE(name->width, 222);
    QVERIFY(s->layoutLaden("4st.txt"));
}

// Fills twelve rows and sizes the window before the reload, so that values and titles have
// something to be measured against.
void TestModes::columnsWithoutWidthFitTitleAndValues() {
    ConsoleFixture f;
    for (int n = 1; n <= 12; ++n)
        f.database.addStarter(1, 0, n, 1000 + n, "Pferd", "Reiter");
    TfrmStart *s = f.start();
    s->resize(1024, 700);
    QVERIFY(s->Start1Click());
    QTableView *grid = s->DBGrid1;
    QHeaderView *header = grid->horizontalHeader();
    // Before any layout file: every shown column holds its title and its values whole, as the
    // grid's own measure of them says, and is never narrower than its given width.
    for (const GridColumn &c : gridlayout::defaults()) {
        const int column = s->IBQueryStart->fieldColumn(c.field);
        QVERIFY2(column > 0, qPrintable(c.field));
        const int width = header->sectionSize(column);
        const QString what = QStringLiteral("%1: %2 px").arg(c.field).arg(width);
        QVERIFY2(width >= header->sectionSizeHint(column), qPrintable(what));
        // The cast reaches sizeHintForColumn through QAbstractItemView, where it is public;
        // QTableView declares its override protected.
        QVERIFY2(width >= static_cast<const QAbstractItemView *>(grid)->sizeHintForColumn(column),
                 qPrintable(what));
        QVERIFY2(width >= c.width, qPrintable(what));
    }
    // A width that a layout file gives is the timekeeper's choice and stays as it is.
    QVERIFY(s->layoutLaden(QStringLiteral("umlauf.txt")));
    QCOMPARE(header->sectionSize(s->IBQueryStart->fieldColumn("STARTNUM")), 30);
    QCOMPARE(header->sectionSize(s->IBQueryStart->fieldColumn("PFNAM")), 150);
    // A width of 0 in a file asks for the fitted width.
    const auto zero = gridlayout::fromText("parcoura-grid 1\r\nSTARTNUM\tlfd Nr\t0\t1\r\n");
    QVERIFY(zero && zero->first().fitted);
}

// Returns a new TestModes with no parent; the caller owns it and deletes it.
QObject *createModesTest() {
    return new TestModes;
}

// With "RoboToris" ticked (the default) a save hands the result to the tournament software's
// robot as a file in its folder.
void TestModes::savedResultReachesTheRobot() {
    // Points the robot's result folder at FN20 under the fixture's home through the ini, saves one
    // result and reads the robot file.
    ConsoleFixture f;
    const QString robotFolder = f.home.filePath(QStringLiteral("FN20"));
    QVERIFY(QDir().mkpath(robotFolder));
    f.console->ini().writeString(QStringLiteral("RoboToris"), QStringLiteral("Ergebnisverzeichnis"),
                                 robotFolder);
    const qint64 id = f.database.addStarter(1, 0, 1, 7, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(f.select(id));
    s->edtFehler->setText("4");
    s->edtZeit->setText("65.2");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.warten());
    // The file 01.tor must hold the 7 and the 65.2 of this save and end with "\r\n", and after the
    // save nothing is left waiting in the queue.
    QFile robot(QDir(robotFolder).filePath(QStringLiteral("01.tor")));
    QVERIFY2(robot.open(QIODevice::ReadOnly), qPrintable(robot.fileName()));
    const QByteArray line = robot.readAll();
    QVERIFY2(line.contains("7") && line.contains("65.2") && line.endsWith("\r\n"), line.constData());
    QVERIFY(f.console->robot().pending().isEmpty());
}

// Robot trouble is not a message of the moment: it stays in the main window's status bar until
// it is resolved, whatever is said in between.
void TestModes::robotTroubleStaysInStatusBar() {
    {
        // The queue of the last run could not be read: said from the start, and it stays, as
        // results may be in the file set aside.
        ConsoleFixture damaged(1, 0, [](const QDir &home) {
            // Runs before the window opens and writes a JSON text that breaks off, so the stored
            // queue of the last run cannot be read at startup.
            QFile queue(home.filePath(QStringLiteral("robotoris-warteschlange.json")));
            QVERIFY(queue.open(QIODevice::WriteOnly));
            queue.write("[{\"datei\": ");
        });
        // The damaged fixture lives only inside this block and is gone before the second fixture
        // starts.
        auto *label = damaged.start()->statusBar()->findChild<QLabel *>(QStringLiteral("labRoboToris"));
        QVERIFY(label);
        QVERIFY2(label->isVisibleTo(damaged.start()) &&
                     label->text().contains(QStringLiteral("nicht lesbar")),
                 qPrintable(label->text()));
    }
    ConsoleFixture f;
    TfrmStart *s = f.start();
    auto *label = s->statusBar()->findChild<QLabel *>(QStringLiteral("labRoboToris"));
    QVERIFY(label);
    // With a readable, empty queue the robot label starts hidden.
    QVERIFY(!label->isVisibleTo(s));

    // A robot folder that cannot be there: a file of the same name is in the way.
    const QString blocked = f.home.filePath(QStringLiteral("FN20"));
    // A plain file named FN20 makes FN20/robot impossible to create, so the result cannot be
    // handed over and stays waiting.
    QFile plain(blocked);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    f.console->ini().writeString(QStringLiteral("RoboToris"), QStringLiteral("Ergebnisverzeichnis"),
                                 blocked + QStringLiteral("/robot"));
    const qint64 id = f.database.addStarter(1, 0, 1, 7, "A", "Rider A");
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(f.select(id));
    s->edtFehler->setText("4");
    s->edtZeit->setText("65.2");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.warten());
    // A passing status message must not hide the label. The label must name the missing folder and
    // the one waiting result, and its tooltip must repeat its text.
    s->statusBar()->showMessage(QStringLiteral("Eine Meldung des Augenblicks"));
    QVERIFY2(label->isVisibleTo(s) && label->text().contains(QStringLiteral("fehlt")) &&
                 label->text().contains(QStringLiteral("1 Ergebnis wartet")),
             qPrintable(label->text()));
    QCOMPARE(label->toolTip(), label->text());

    // The folder is made; the next tick hands the result over and the warning goes.
    QVERIFY(plain.remove());
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/robot")));
    // Calls the timer slot directly instead of waiting for the timer, so the hand-over happens
    // now; the queue empties and the label hides.
    f.console->robot().TimerRobotorisTimer();
    QVERIFY(f.console->robot().pending().isEmpty());
    QVERIFY2(!label->isVisibleTo(s), qPrintable(label->text()));

    // The robot took the file; a folder in its place is set aside, and that is said.
    QVERIFY(QFile::remove(blocked + QStringLiteral("/robot/01.tor")));
    // A folder now stands where the robot file goes, so the next hand-over finds a folder of that
    // name.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral("/robot/01.tor")));
    f.console->robot().enqueue(blocked + QStringLiteral("/robot/01.tor"),
                               {QStringLiteral("SP,0007,1,0,0,65.20,")});
    // The enqueue leads to a status bar message saying that a folder was there.
    QVERIFY2(s->statusBar()->currentMessage().contains(QStringLiteral("war ein Ordner")),
             qPrintable(s->statusBar()->currentMessage()));
}

#include "tst_modes.moc"
