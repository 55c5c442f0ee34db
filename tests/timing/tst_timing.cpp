/*
 * Drives the console's timing window through whole rides and checks what a timekeeper would see
 * and what the competition database ends up holding. Each test builds a Rig, which is a console
 * with one competition and its starters. It then calls TfrmZeitmessung's click handlers,
 * FormKeyDown and timer slots directly, or sends real mouse and key events to shown windows. The
 * clock is a manual one that moves only through advance, so Timer1Timer and TimerCountdownTimer
 * are called by hand wherever a refresh would have fired. Questions and dialogs go through the
 * scripted `dialogs` layer: a test queues answers or dialog handlers before the step that asks,
 * then waits for the queue to drain. init empties that layer before every test.
 */
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/Win1252.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/core/TimingMath.h"
#include "console/input/ImpulseLog.h"
#include "console/timing/TfrmSerielleSchnitt.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QWindow>
#include <QtTest>

using ranking::JudgingMode;
// Registers JudgingMode with the meta-type system so that QTest::addColumn<JudgingMode> and QFETCH
// can carry it in timedRounds_data.
Q_DECLARE_METATYPE(ranking::JudgingMode)

namespace {

// Nanoseconds per millisecond, since the clock and the round's tick values are in nanoseconds; for
// example 65'000 * ms is 65 s.
constexpr qint64 ms = 1'000'000;

// A console with one competition of starters and the timing window at hand.
struct Rig : ConsoleFixture {
    // Row ids in the order they were added. The tests read back head number "7" for ids[0] and "8"
    // for ids[1].
    QList<qint64> ids;
    // The third addStarter argument counts down (2, 1 for two starters) while the head number
    // counts up from 7. With the defaults, the rig holds two starters and stores nothing.
    explicit Rig(JudgingMode mode = JudgingMode::NoStore, int starters = 2) : ConsoleFixture(1, 0) {
        for (int i = 0; i < starters; ++i)
            ids << database.addStarter(1, 0, starters - i, 7 + i, QStringLiteral("Horse %1").arg(i),
                                       QStringLiteral("Rider %1").arg(i), QStringLiteral("Club"),
                                       QStringLiteral("GER"));
        // A storing mode is chosen through wertungWaehlen; NoStore only calls Start1Click.
        if (mode != JudgingMode::NoStore)
            start()->wertungWaehlen(mode);
        else
            start()->Start1Click();
    }
    // Both windows belong to the console; the rig only hands out the pointers.
    TfrmZeitmessung *w() const { return console->frmZeitmessung; }
    TfrmUhrEinstellungen *uhr() const { return console->frmUhrEinstellungen; }
    // Allowed time, penalty per unit and divisor, taken over as OK does.
    void settings(const QString &ez, const QString &penalty = "0.25", const QString &divisor = "1") {
        // Only these three fields are set here. FormCreate then takes them over, so other settings
        // fields keep whatever the tests or the settings window left in them.
        uhr()->edtErlaubteZeit->setText(ez);
        uhr()->edtStrafPunkte->setText(penalty);
        uhr()->edtProZeit->setText(divisor);
        uhr()->FormCreate();
    }
    // Nothing runs by itself when the clock moves; each refresh the test needs must be called
    // afterwards.
    void advance(qint64 milliseconds) { clock.advanceMs(milliseconds); }
    // Start by the button, run for the given time with a refresh at its end, finish by button.
    void round(qint64 milliseconds) {
        w()->btnStartClick();
        advance(milliseconds);
        w()->Timer1Timer();
        w()->btnZielClick();
        // The result of warten is ignored here; tests that depend on the write having finished
        // check it themselves.
        warten();
    }
};

// Reads one column of the starter's database row by its Latin-1 name; NULL columns come back as
// null QVariants, which several tests check.
QVariant dbValue(Rig &r, qint64 id, const char *column) {
    return r.row(id).value(QString::fromLatin1(column));
}

} // namespace

class TestTiming : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so answers queued or dialogs recorded by one test never
    // reach the next.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    // Each *_data slot fills the QFETCH rows for the test slot of the same name.
    void timeFaultFormula_data();
    void timeFaultFormula();
    void timedRounds_data();
    void timedRounds();
    void provisionalStoreAndRevert();
    void confirmStoresAndReadiesNextStarter();
    void noStoreKeepsNoProvisionalRecord();
    void undoContinuesFromFirstStart();
    void countdownHaltContinueAndAutoStart();
    void juryStopAndDeadTime();
    void faultsAndRefusals_data();
    void faultsAndRefusals();
    void thirdRefusal_data();
    void thirdRefusal();
    void eliminatedInRound();
    void didNotStartInSecondJumpOff();
    void penaltySecondsAfterFinish();
    void secondPhase();
    void startSecondsBack();
    void logFileLines();
    void timeOfDayTexts_data();
    void timeOfDayTexts();
    void settingsOkRecomputes();
    void settingsRefuseZeroDivisor();
    void armingFromMainWindowKeys();
    void undoneFinishIsNotTheRowsEarlierResult();
    void speichernBleibtAmPlatz();
    void pickingAStarterLeavesTheKeysToTheTimingWindow();
    void statusQuestionAnsweredNoAfterFinish_data();
    void statusQuestionAnsweredNoAfterFinish();
    void finishWhileStatusQuestionWaits();
    void typedFaultsAreConfirmed();
    void winningRoundPresetGoesOnWithTheAnswer();
    void scoreMarkFinishGoesOnWithTheAnswer_data();
    void scoreMarkFinishGoesOnWithTheAnswer();
    void secondPhaseButtonOutsideItsMoment();
    void armingFromMainWindowHandsOverTheKeys();
    void secondPhasePenaltyCountsFromOk();
    void refusalLabelPaintsRed();
    void returnPressesTheFocusedButton();
    void keyLegendShown();
    void rowChangeAfterFinishClearsTheTimingWindow();
    void timeJumpingFinishShowsTheConvertedTime();
    void countdownAimsAtTheNextSecond();
    void dialogsComeUpAboveTheTimingWindow();
    void rideReachesTheNetwork();
    void implausibleFinishAskedInTheStatusLine();
};

// ---- time faults -------------------------------------------------------------------------------

void TestTiming::timeFaultFormula_data() {
    // The divisor is the length of a started time unit in seconds. The rows use 60 s allowed and
    // 0.25 per unit.
    QTest::addColumn<QString>("divisor");
    QTest::addColumn<float>("time");
    QTest::addColumn<float>("faults");
    QTest::newRow("60.00 on the limit") << "1" << 60.00f << 0.0f;
    // 0.01 s over 60 is one started second, so 1 × 0.25 = 0.25.
    QTest::newRow("60.01") << "1" << 60.01f << 0.25f;
    // 1.01 s over is two started seconds, so 2 × 0.25 = 0.5.
    QTest::newRow("61.01") << "1" << 61.01f << 0.5f;
    // With divisor 4, 5.2 s over is two started 4-second units, giving 0.5. In the next row,
    // exactly 4.0 s over is one unit, giving 0.25.
    QTest::newRow("divisor 4 at 65.2") << "4" << 65.2f << 0.5f;
    QTest::newRow("divisor 4 at 64.0") << "4" << 64.0f << 0.25f;
}

void TestTiming::timeFaultFormula() {
    QFETCH(QString, divisor);
    QFETCH(float, time);
    QFETCH(float, faults);
    Rig r;
    r.settings("60", "0.25", divisor);
    // Calls the formula directly, with the settings that FormCreate put into the console, so no
    // round is run.
    QCOMPARE(timingrules::zeitfehler(r.console->timingSettings(), 0, false, time), faults);
}

// ---- timed rounds ------------------------------------------------------------------------------

void TestTiming::timedRounds_data() {
    QTest::addColumn<JudgingMode>("mode");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<qint64>("runMs");
    QTest::addColumn<int>("penaltySeconds");
    // A nonzero juryAtMs stops the clock that many milliseconds after the start, for juryForMs.
    QTest::addColumn<qint64>("juryAtMs"); // 0: no jury stop
    QTest::addColumn<qint64>("juryForMs");
    // Running times show one decimal and net times two, both cut off rather than rounded: 63.456 s
    // shows "63.4" and then "63.45", never "63.46".
    QTest::addColumn<QString>("running"); // shown by the last refresh before the finish
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("timeFaults");
    QTest::addColumn<QString>("colour");
    const auto plain = JudgingMode::NoStore;
    QTest::newRow("63.456 truncated")
        << plain << "80" << qint64(63456) << 0 << qint64(0) << qint64(0) << "63.4"
        << "63.45"
        << "0.00"
        << "black";
    // 75 s on the clock with a 12.34 s jury stop, which counts as 12.3, plus one F2 for 2 penalty
    // seconds: 75 − 12.3 + 2 = 64.70. The running display already includes the penalty.
    QTest::newRow("penalty and jury")
        << plain << "80" << qint64(75000) << 2 << qint64(30000) << qint64(12340) << "64.7"
        << "64.70"
        << "0.00"
        << "black";
    QTest::newRow("60.00") << plain << "60" << qint64(60000) << 0 << qint64(0) << qint64(0) << "60.0"
                           << "60.00"
                           << "0.00"
                           << "black";
    QTest::newRow("60.01") << plain << "60" << qint64(60010) << 0 << qint64(0) << qint64(0) << "60.0"
                           << "60.01"
                           << "0.25"
                           << "red";
    QTest::newRow("61.01") << plain << "60" << qint64(61010) << 0 << qint64(0) << qint64(0) << "61.0"
                           << "61.01"
                           << "0.50"
                           << "red";
    // In ideal-time mode 58.5 and 61.5 give no faults while 57.9 and 62.3 give 0.25, so faults
    // count only outside a band around 60. The colour still turns red for any time above 60.
    const auto ideal = JudgingMode::IdealTime;
    QTest::newRow("ideal 58.5") << ideal << "60" << qint64(58500) << 0 << qint64(0) << qint64(0) << "58.5"
                                << "58.50"
                                << "0.00"
                                << "black";
    QTest::newRow("ideal 61.5") << ideal << "60" << qint64(61500) << 0 << qint64(0) << qint64(0) << "61.5"
                                << "61.50"
                                << "0.00"
                                << "red";
    QTest::newRow("ideal 57.9") << ideal << "60" << qint64(57900) << 0 << qint64(0) << qint64(0) << "57.9"
                                << "57.90"
                                << "0.25"
                                << "black";
    QTest::newRow("ideal 62.3") << ideal << "60" << qint64(62300) << 0 << qint64(0) << qint64(0) << "62.3"
                                << "62.30"
                                << "0.25"
                                << "red";
}

void TestTiming::timedRounds() {
    QFETCH(JudgingMode, mode);
    QFETCH(QString, allowed);
    QFETCH(qint64, runMs);
    QFETCH(int, penaltySeconds);
    QFETCH(qint64, juryAtMs);
    QFETCH(qint64, juryForMs);
    QFETCH(QString, running);
    QFETCH(QString, net);
    QFETCH(QString, timeFaults);
    QFETCH(QString, colour);
    Rig r(mode);
    r.settings(allowed);
    TfrmZeitmessung *w = r.w();
    w->btnStartClick();
    QCOMPARE(w->round().zustand(), Laeuft);
    QVERIFY(w->Timer1->isActive());
    // Each F2 adds 2 penalty seconds, so two seconds take one press. The presses come while the
    // round runs, before any time has passed.
    for (int i = 0; i < penaltySeconds / 2; ++i)
        w->FormKeyDown(Qt::Key_F2, Qt::NoModifier);
    qint64 elapsed = 0;
    // The jury branch is only taken by the one row with a jury stop, so the hard-coded 12.3 below
    // belongs to that row's 12340 ms.
    if (juryAtMs) {
        r.advance(juryAtMs);
        w->Timer1Timer();
        const QString before = w->edtZeit->text();
        w->btnCountdownHaltClick();
        QCOMPARE(w->round().zustand(), Jurystopp);
        // Grey marks the frozen time during the jury stop.
        QCOMPARE(TfrmZeitmessung::farbe(w->edtZeit), QStringLiteral("grey"));
        r.advance(juryForMs);
        w->btnCountdownHaltClick();
        QCOMPARE(w->round().zustand(), Laeuft);
        QCOMPARE(w->round().juryPause(), 12.3);
        // The shown time goes on from where the jury stopped it.
        w->Timer1Timer();
        QCOMPARE(w->edtZeit->text(), before);
        // Clock time used up so far, so the advance below brings the total to runMs whether or not
        // the jury stopped.
        elapsed = juryAtMs + juryForMs;
    }
    r.advance(runMs - elapsed);
    w->Timer1Timer();
    QCOMPARE(w->edtZeit->text(), running);
    w->btnZielClick();
    QCOMPARE(w->round().zustand(), ImZiel);
    // The finish stops the refresh timer; a refresh after this point would otherwise overwrite the
    // net time.
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(w->edtZeit->text(), net);
    // With no knock-downs, the faults field holds just the time faults, so it must match the
    // time-fault label.
    QCOMPARE(w->labZeitfehler->text(), timeFaults);
    QCOMPARE(w->edtFehler->text(), timeFaults);
    QCOMPARE(TfrmZeitmessung::farbe(w->edtZeit), colour);
    // Blue marks Speichern as the next step; the undo button appears beside it.
    QCOMPARE(TfrmZeitmessung::farbe(w->btnSpeichern), QStringLiteral("blue"));
    QVERIFY(!w->btnRueckgangig->isHidden());
}

// ---- storing -----------------------------------------------------------------------------------

void TestTiming::provisionalStoreAndRevert() {
    // Round mode writes each finish to the row straight away as a provisional result, which is
    // what this test checks and then takes back.
    Rig r(JudgingMode::Round);
    r.settings("80");
    const qint64 first = r.ids[0], second = r.ids[1];
    // An earlier result on the first starter, which moving on without confirming must bring back.
    QVERIFY(r.database.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 70.5, ERGVISUMME = '555' "
                            "where ID = :id",
                            {{"id", first}}));
    // A second starter with a better result, so the new result's rank is not trivially 1.
    QVERIFY(
        r.database.exec("update PRF set ZEIT1UMLAUF = 50, ERGVISUMME = '0001', BOOL_START = 0 where ID = :id",
                        {{"id", second}}));
    // Reloads the competition list so that both rows show the values written above.
    r.start()->Start1Click();
    QSignalSpy starters(&r.console->hub(), &OutputHub::starterChanged);
    QSignalSpy changes(&r.console->hub(), &OutputHub::valueChanged);
    // Selecting the second starter and then the first makes sure the spies see a real starter
    // change to head number 7.
    QVERIFY(r.select(second));
    QVERIFY(r.select(first));
    QCOMPARE(r.w()->dbedtKopf_nr->text(), QStringLiteral("7"));
    QCOMPARE(r.w()->dbedtReiter->text(), QStringLiteral("Rider 0"));

    // 63.456 s with 80 allowed is a clear round at 63.45.
    r.round(63456);
    QCOMPARE(r.console->store().vorlaeufigID(), first);
    QCOMPARE(r.start()->edtZeit->text(), QStringLiteral("63.45"));
    // A clear round: NULL faults, the time, no status, the mode's key; rank behind the 50 s.
    QVERIFY(dbValue(r, first, "FEHLER1UMLAUF").isNull());
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 63.45);
    QVERIFY(dbValue(r, first, "AUSGRUND").isNull());
    const QString key = dbValue(r, first, "ERGVISUMME").toString();
    QCOMPARE(key, r.start()->edtErgsumme->text());
    // The sort key is only checked for its leading run of 65 '9' characters and for matching the
    // key shown in the competition window.
    QVERIFY(key.startsWith(QString(65, u'9')));
    // Rank 2, because the second starter's 50 s with key '0001' ranks ahead of 63.45.
    QCOMPARE(r.w()->edtRang->text(), QStringLiteral("2"));

    QVERIFY(!starters.isEmpty());
    QCOMPARE(starters.last().at(0).value<StarterInfo>().kopfNr, QStringLiteral("7"));
    QList<OutputField> fields;
    // Collects the field of every value change sent to the outputs while the round ran.
    for (const auto &c : changes)
        fields << c.at(0).value<OutputChange>().field;
    for (OutputField f : {OutputField::Time, OutputField::Faults, OutputField::TimeFaults, OutputField::Rank})
        QVERIFY2(fields.contains(f), qPrintable(QString::number(int(f))));

    // Moving on without confirming gives the row its earlier values back.
    QVERIFY(r.select(second));
    QCOMPARE(dbValue(r, first, "FEHLER1UMLAUF").toDouble(), 4.0);
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 70.5);
    QCOMPARE(dbValue(r, first, "ERGVISUMME").toString(), QStringLiteral("555"));
    // The other row is left untouched by the revert.
    QCOMPARE(dbValue(r, second, "ZEIT1UMLAUF").toDouble(), 50.0);
}

void TestTiming::confirmStoresAndReadiesNextStarter() {
    Rig r(JudgingMode::Round);
    r.settings("60");
    const qint64 first = r.ids[0];
    QVERIFY(r.select(first));
    // The knock-down is called before the start. The 4.50 after the finish shows that the start
    // keeps it: 4 for the knock-down plus 0.50 for 61.01 s against 60.
    r.w()->FormKeyDown(Qt::Key_F4, Qt::NoModifier);
    r.round(61010);
    QCOMPARE(r.w()->edtFehler->text(), QStringLiteral("4.50"));
    r.w()->btnSpeichernClick();
    QCOMPARE(dbValue(r, first, "FEHLER1UMLAUF").toDouble(), 4.5);
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 61.01);
    // After confirming, BOOL_START reads 0 on the stored row.
    QCOMPARE(dbValue(r, first, "BOOL_START").toInt(), 0);
    // Confirming clears the provisional id, so a later row change restores nothing.
    QCOMPARE(r.console->store().vorlaeufigID(), 0);
    QCOMPARE(r.w()->round().zustand(), Bereit);
    QCOMPARE(r.w()->edtZeit->text(), QStringLiteral("0.00"));
    // Both the timing window and the arming go back to their idle state for the next rider.
    QCOMPARE(r.w()->btnStartAktiv->text(), QStringLiteral("Aktivieren"));
    // The list is reloaded with the starter still to start on top.
    QCOMPARE(r.start()->currentId(), r.ids[1]);
    QCOMPARE(r.w()->dbedtKopf_nr->text(), QStringLiteral("8"));
}

void TestTiming::noStoreKeepsNoProvisionalRecord() {
    Rig r(JudgingMode::NoStore);
    r.settings("80");
    QVERIFY(r.select(r.ids[0]));
    // 42 s with 80 allowed, in NoStore mode: the time is only shown. There is no provisional id,
    // no database write and no rank.
    r.round(42000);
    QCOMPARE(r.w()->edtZeit->text(), QStringLiteral("42.00"));
    QCOMPARE(r.console->store().vorlaeufigID(), 0);
    QVERIFY(dbValue(r, r.ids[0], "ZEIT1UMLAUF").isNull());
    QVERIFY(r.w()->edtRang->text().isEmpty());
}

void TestTiming::undoContinuesFromFirstStart() {
    Rig r;
    r.settings("80");
    TfrmZeitmessung *w = r.w();
    // The undo after a 10 s round has to continue timing from the original start, not from the
    // moment of the undo.
    r.round(10000);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("10.00"));
    w->btnRueckgangigClick();
    QCOMPARE(w->round().zustand(), Laeuft);
    QVERIFY(w->Timer1->isActive());
    QVERIFY(w->btnRueckgangig->isHidden());
    // The undo leaves the finish disarmed, which is why it is armed again below before the finish.
    QVERIFY(!w->round().zielAktiv());
    r.advance(5250);
    w->Timer1Timer();
    // 10 s before the undo plus 5.25 s after it is 15.25 s, shown as "15.2" while running and as
    // "15.25" at the finish.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("15.2"));
    w->btnZielAktivClick();
    w->btnZielClick();
    QCOMPARE(w->edtZeit->text(), QStringLiteral("15.25"));
}

// ---- countdown and jury ------------------------------------------------------------------------

void TestTiming::countdownHaltContinueAndAutoStart() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    // The time of the first press, against which the automatic start is measured below.
    const qint64 pressed = r.clock.nowNs();
    w->btnCountdownHaltClick();
    // State 1 is a counting countdown, 2 a halted one and 0 none; the count starts at 45 seconds.
    QCOMPARE(w->round().countdownZustand(), 1);
    QVERIFY(w->TimerCountdown->isActive());
    QCOMPARE(w->edtZeit->text(), QStringLiteral("45"));
    QVERIFY(!w->round().startAktiv()); // the countdown starts the time even unarmed
    for (int i = 0; i < 10; ++i) {
        r.advance(1000);
        w->TimerCountdownTimer();
    }
    // Ten ticks of 1 s take the count from 45 to 35.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("35"));
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().countdownZustand(), 2);
    QVERIFY(!w->TimerCountdown->isActive());
    // While halted, the Weiter button is shown and the count turns red.
    QVERIFY(!w->btnCountdownWeiter->isHidden());
    QCOMPARE(TfrmZeitmessung::farbe(w->edtZeit), QStringLiteral("red"));
    // The 20 s halt does not use up any of the countdown.
    r.advance(20000);
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().countdownZustand(), 1);
    QVERIFY(w->TimerCountdown->isActive());
    int ticks = 0;
    // The loop is bounded at 100 ticks, so a countdown that never starts the round fails the
    // comparison below instead of hanging the test.
    while (w->round().zustand() == Bereit && ticks < 100) {
        r.advance(1000);
        w->TimerCountdownTimer();
        ++ticks;
    }
    QCOMPARE(w->round().zustand(), Laeuft);
    // 10 s counted, 20 s halted and the remaining 35 s counted make 65 s from the first press to
    // the start, with no arming needed.
    QCOMPARE(w->round().startTicks() - pressed, 65'000 * ms);
    QCOMPARE(w->round().countdownZustand(), 0);
    QVERIFY(!w->TimerCountdown->isActive());
    // The start impulse's tick value goes into the second-to-last row of the start list.
    QCOMPARE(w->stgStart->item(w->stgStart->rowCount() - 2, 0)->text(),
             QString::number(w->round().startTicks()));
}

void TestTiming::juryStopAndDeadTime() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    // The default jury dead time is 500 ms.
    QCOMPARE(r.console->timingSettings().juryTotzeitTicks, 500 * ms);
    w->btnCountdownHaltClick();
    r.advance(300);
    // The next press, 600 ms after the first accepted one, halts the countdown. So the dead time
    // runs from the last accepted press, not from this ignored one.
    w->btnCountdownHaltClick(); // within the jury dead time: ignored
    QCOMPARE(w->round().countdownZustand(), 1);
    r.advance(300);
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().countdownZustand(), 2);

    // The reset clears the countdown, and the following 1000 ms keep the next press outside the
    // dead time.
    w->Zuruecksetzen();
    r.advance(1000);
    w->btnStartClick();
    r.advance(30000);
    w->Timer1Timer();
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().zustand(), Jurystopp);
    // A jury stop during the round is logged in the stop list with the clock's tick value at that
    // moment.
    QCOMPARE(w->stgStop->item(w->stgStop->rowCount() - 2, 0)->text(), QString::number(r.clock.nowNs()));
    r.advance(12340);
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().juryPause(), 12.3);
    r.advance(5000);
    w->Timer1Timer();
    // 30 s before the stop plus 5 s after it shows "35.0"; the 12.34 s pause is left out.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("35.0"));
    // In the finish nothing happens.
    w->btnZielClick();
    r.advance(1000);
    // The press comes 1 s after the finish, past the dead time, so only the finished state keeps
    // it from acting.
    w->btnCountdownHaltClick();
    QCOMPARE(w->round().zustand(), ImZiel);
}

// ---- faults, refusals, statuses ----------------------------------------------------------------

void TestTiming::faultsAndRefusals_data() {
    QTest::addColumn<QString>("refusalSetting");
    QTest::addColumn<QString>("afterTwoRefusals");
    // The rows give the total after two refusals for each refusal setting. Text that is not a
    // number still yields a total, as the 8 of the third row shows.
    QTest::newRow("setting 4") << "4"
                               << "12";
    QTest::newRow("setting 3") << "3"
                               << "9";
    QTest::newRow("not a number") << "x"
                                  << "8";
}

void TestTiming::faultsAndRefusals() {
    QFETCH(QString, refusalSetting);
    QFETCH(QString, afterTwoRefusals);
    Rig r;
    TfrmZeitmessung *w = r.w();
    // The setting is typed without FormCreate, yet the totals differ by row, so the refusal value
    // is read when the refusal is counted.
    r.uhr()->edtVerweigern->setText(refusalSetting);
    w->btnStartClick();
    // Keypad minus counts a refusal just as F3 does.
    w->FormKeyDown(Qt::Key_Minus, Qt::KeypadModifier);
    QCOMPARE(w->labelVerweigerung->text(), QStringLiteral("1. Verweigerung"));
    w->FormKeyDown(Qt::Key_F3, Qt::NoModifier);
    QCOMPARE(w->labelVerweigerung->text(), QStringLiteral("2. Verweigerung"));
    QCOMPARE(w->edtFehler->text(), afterTwoRefusals);

    // Two knock-downs and one refusal at 4 and 4 make 12; removing the refusal leaves 8.
    w->Zuruecksetzen();
    // The second part uses a fixed setting of 4 so that the totals below do not depend on the data
    // row.
    r.uhr()->edtVerweigern->setText("4");
    w->btnStartClick();
    w->FormKeyDown(Qt::Key_F4, Qt::NoModifier);
    // Keypad plus counts a knock-down, as F4 does: F4, keypad plus and F3 together make 12.
    w->FormKeyDown(Qt::Key_Plus, Qt::KeypadModifier);
    w->FormKeyDown(Qt::Key_F3, Qt::NoModifier);
    QCOMPARE(w->round().fehlerpunkte(), 12.0f);
    // A rank on show must be cleared by any change to the faults.
    w->edtRang->setText("3");
    w->FormKeyDown(Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(w->round().fehlerpunkte(), 8.0f);
    QCOMPARE(w->edtFehler->text(), QStringLiteral("8"));
    // Removing the last refusal leaves the label holding a single space.
    QCOMPARE(w->labelVerweigerung->text(), QStringLiteral(" "));
    QVERIFY(w->edtRang->text().isEmpty());
    w->FormKeyDown(Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(w->round().fehlerpunkte(), 4.0f);
    w->FormKeyDown(Qt::Key_F3, Qt::ControlModifier); // nothing left to remove: stays at 0
    // Removing a refusal that is not there keeps the count at 0 instead of going negative.
    QCOMPARE(w->round().verweigerungen(), 0);

    // Typed on a button, a key the button leaves alone reaches its parents too; it still
    // counts once.
    w->Zuruecksetzen();
    w->btnStartClick();
    // The key is typed into child widgets instead of going through FormKeyDown, so the checks show
    // that each press counts exactly once.
    QTest::keyClick(w->btnZielAktiv, Qt::Key_F4);
    QCOMPARE(w->round().fehlerpunkte(), 4.0f);
    QTest::keyClick(w->edtRang, Qt::Key_F3);
    QCOMPARE(w->round().fehlerpunkte(), 8.0f);
    QCOMPARE(w->round().verweigerungen(), 1);
}

void TestTiming::thirdRefusal_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestTiming::thirdRefusal() {
    QFETCH(bool, yes);
    Rig r(JudgingMode::Round);
    r.settings("80");
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->btnStartClick();
    // Two refusals first, so that only the third one asks the question.
    w->verweigerung();
    w->verweigerung();
    // The record is cleared so that the comparison below sees just the one question.
    dialogs::clear();
    dialogs::queueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    w->verweigerung();
    // The question does not hold the path: the time shows the status word until the answer.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("ele."));
    // While the question waits, the refresh timer is stopped so that it does not overwrite "ele.".
    QVERIFY(!w->Timer1->isActive());
    // QTRY_COMPARE spins the event loop until the scripted answer has been used.
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QCOMPARE(dialogs::shownTexts(), QStringList{"Wirklich Ausgeschieden?"});
    QCOMPARE(dialogs::shown().first().title, QStringLiteral("Ausscheiden"));
    QVERIFY(r.warten());
    if (yes) {
        QCOMPARE(w->round().zustand(), Bereit);
        QCOMPARE(dbValue(r, id, "AUSGRUND").toInt(), 1);
        // Yes stores status 1 with BOOL_START -1, leaves the time NULL and resets the window.
        QCOMPARE(dbValue(r, id, "BOOL_START").toInt(), -1);
        QVERIFY(dbValue(r, id, "ZEIT1UMLAUF").isNull());
    } else {
        // No takes the third refusal back to two and restarts the refresh. 12 is the total for two
        // refusals at the default setting.
        QCOMPARE(w->round().verweigerungen(), 2);
        QCOMPARE(w->round().fehlerpunkte(), 12.0f);
        QVERIFY(w->Timer1->isActive());
        QCOMPARE(w->round().zustand(), Laeuft);
        QVERIFY(dbValue(r, id, "AUSGRUND").isNull());
    }
}

void TestTiming::eliminatedInRound() {
    Rig r(JudgingMode::Round);
    const qint64 id = r.ids[0];
    // An earlier result, which must survive a No and be wiped by a Yes.
    QVERIFY(r.database.exec(
        "update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 65, ERGVISUMME = '77', BOOL_START = 0 "
        "where ID = :id",
        {{"id", id}}));
    r.start()->Start1Click();
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->btnStartClick();
    // F8 asks before eliminating; the first answer is No.
    dialogs::queueAnswer(QMessageBox::No);
    w->FormKeyDown(Qt::Key_F8, Qt::NoModifier);
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QVERIFY(w->Timer1->isActive());
    QCOMPARE(w->round().zustand(), Laeuft);
    // After No, the earlier faults are still in the row.
    QCOMPARE(dbValue(r, id, "FEHLER1UMLAUF").toDouble(), 4.0);

    dialogs::queueAnswer(QMessageBox::Yes);
    w->FormKeyDown(Qt::Key_F8, Qt::NoModifier);
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QCOMPARE(dialogs::shownTexts().last(), QStringLiteral("Wirklich Ausgeschieden?"));
    QCOMPARE(dbValue(r, id, "AUSGRUND").toInt(), 1);
    QCOMPARE(dbValue(r, id, "BOOL_START").toInt(), -1);
    // After Yes, the earlier faults, time and sort key are all NULL, and the round is reset.
    QVERIFY(dbValue(r, id, "FEHLER1UMLAUF").isNull());
    QVERIFY(dbValue(r, id, "ZEIT1UMLAUF").isNull());
    QVERIFY(dbValue(r, id, "ERGVISUMME").isNull());
    QCOMPARE(w->round().zustand(), Bereit);
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(w->edtZeit->text(), QStringLiteral("0.00"));
}

void TestTiming::didNotStartInSecondJumpOff() {
    Rig r(JudgingMode::SecondJumpOff);
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->btnStartClick();
    r.advance(2000);
    dialogs::clear();
    // In the second jump-off, F10 writes its status without asking anything.
    w->FormKeyDown(Qt::Key_F10, Qt::NoModifier);
    QVERIFY(dialogs::shownTexts().isEmpty());
    // The status goes to STECHEN as 10, with time 0 and NULL faults; a sort key is still written.
    QCOMPARE(dbValue(r, id, "STECHEN").toInt(), 10);
    QCOMPARE(dbValue(r, id, "ZEIT2STECHEN").toDouble(), 0.0);
    QVERIFY(dbValue(r, id, "FEHLER2STECHEN").isNull());
    QVERIFY(!dbValue(r, id, "ERGVISUMME").toString().isEmpty());
    // No reset: the round still stands as it was.
    QCOMPARE(w->round().zustand(), Laeuft);
    QVERIFY(w->Timer1->isActive());
}

void TestTiming::penaltySecondsAfterFinish() {
    Rig r;
    r.settings("64");
    TfrmZeitmessung *w = r.w();
    // 63.45 s against 64 allowed gives no time faults.
    r.round(63450);
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("0.00"));
    w->edtRang->setText("1");
    // A penalty after the finish adds 2 s to the net time: 65.45 is 1.45 s over 64, which is two
    // started seconds, 0.50. The rank on show is cleared.
    w->FormKeyDown(Qt::Key_F2, Qt::NoModifier);
    QCOMPARE(w->labStrafsec->text(), QStringLiteral("2"));
    QCOMPARE(w->edtZeit->text(), QStringLiteral("65.45"));
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("0.50"));
    QVERIFY(w->edtRang->text().isEmpty());
    // Ctrl+F2 takes the 2 s back off, and the time faults go with them.
    w->FormKeyDown(Qt::Key_F2, Qt::ControlModifier);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("63.45"));
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("0.00"));
}

// ---- second phase ------------------------------------------------------------------------------

void TestTiming::secondPhase() {
    Rig r(JudgingMode::TwoPhases);
    r.settings("50");
    // The second phase gets its own allowed time, taken over by FormCreate and shown in the
    // settings label with penalty and divisor.
    r.uhr()->edt2PhaseEZ->setText("15");
    r.uhr()->FormCreate();
    QVERIFY(r.w()->labEinstellungen->text().contains(QStringLiteral("2.Ph.: 15  (0.25/1)")));
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    // 40 s in the first phase, stored provisionally as the first-round time.
    r.round(40000);
    QCOMPARE(w->round().phase(), 1);
    QVERIFY(!w->btn2tePhase->isHidden());
    QCOMPARE(TfrmZeitmessung::farbe(w->btn2tePhase), QStringLiteral("blue"));
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 40.0);

    w->btn2tePhaseClick();
    QCOMPARE(w->round().phase(), 2);
    QCOMPARE(w->round().zustand(), Laeuft);
    // Without the pause box, the second phase starts at the first phase's finish tick, so no time
    // is lost between them.
    QCOMPARE(w->round().startTicks(), w->round().zielTicks());
    QCOMPARE(r.start()->edtZeit->text(), QStringLiteral("40.00"));
    r.advance(20000);
    w->Timer1Timer();
    QCOMPARE(w->edtZeit->text(), QStringLiteral("20.0"));
    w->btnZielAktivClick();
    // The second phase's finish needs its own arming.
    w->btnZielClick();
    // 20 s against 15 s allowed in the second phase: 5 started seconds at 0.25.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("20.00"));
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("1.25"));
    // The competition window shows the second phase's time as "20" and its time faults as "1.25".
    QCOMPARE(r.start()->edtZeit2Pase->text(), QStringLiteral("20"));
    QCOMPARE(r.start()->edtFehler2Phase->text(), QStringLiteral("1.25"));
    w->btnSpeichernClick();
    // Confirming stores phase one in ZEIT1UMLAUF and phase two in the STECHEN columns, then sets
    // the phase back to 0.
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 40.0);
    QCOMPARE(dbValue(r, id, "ZEIT1STECHEN").toDouble(), 20.0);
    QCOMPARE(dbValue(r, id, "FEHLER1STECHEN").toDouble(), 1.25);
    QCOMPARE(w->round().phase(), 0);

    // "Amerikanisch": the second phase waits for its own start.
    QVERIFY(r.select(r.ids[1]));
    // With the pause box checked, the second phase waits in Bereit for a separate start, which is
    // offered by the blue start-arm button.
    w->cb2PhasePause->setChecked(true);
    r.round(30000);
    w->btn2tePhaseClick();
    QCOMPARE(w->round().phase(), 2);
    QCOMPARE(w->round().zustand(), Bereit);
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(TfrmZeitmessung::farbe(w->btnStartAktiv), QStringLiteral("blue"));
}

void TestTiming::startSecondsBack() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    // The typed time is taken as seconds already run when Ctrl+F1 starts the round.
    w->edtZeit->setText("12.5");
    const qint64 now = r.clock.nowNs();
    w->FormKeyDown(Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(w->round().zustand(), Laeuft);
    // The start is set 12.5 s back from now.
    QCOMPARE(w->round().startTicks(), now - 12'500 * ms);
    // The start list logs the moment of the keypress, not the backdated start.
    QCOMPARE(w->stgStart->item(w->stgStart->rowCount() - 2, 0)->text(), QString::number(now));
    w->Timer1Timer();
    QCOMPARE(w->edtZeit->text(), QStringLiteral("12.5"));

    w->Zuruecksetzen();
    // Text that does not parse as a time starts nothing and raises an error dialog.
    w->edtZeit->setText("abc");
    w->FormKeyDown(Qt::Key_F1, Qt::ControlModifier);
    QCOMPARE(w->round().zustand(), Bereit);
    QCOMPARE(w->round().startTicks(), 0);
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("error"));
}

// ---- impulse log -------------------------------------------------------------------------------

void TestTiming::logFileLines() {
    Rig r(JudgingMode::NoStore);
    r.settings("80");
    TfrmZeitmessung *w = r.w();
    // The creation's entries: the first with a colon before the milliseconds, the second with
    // the comma the first write leaves behind.
    const QRegularExpression colon(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"));
    const QRegularExpression comma(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d$"));
    // At creation, each list holds its first entry plus one more row, two in all; the patterns
    // tell the two time formats apart.
    QVERIFY(colon.match(w->stgStart->item(0, 2)->text()).hasMatch());
    QVERIFY(comma.match(w->stgStop->item(0, 2)->text()).hasMatch());
    QCOMPARE(w->stgStart->rowCount(), 2);

    const QString path = r.console->logFilePath();
    QVERIFY(QFile::exists(path));
    QFile before(path);
    QVERIFY(before.open(QIODevice::ReadOnly));
    // Everything the log file held before the ride, so that only the ride's lines are compared
    // below.
    const QByteArray header = before.readAll();
    before.close();

    QVERIFY(r.select(r.ids[0]));
    ImpulseLog &log = w->impulsLog();
    // Puts the current clock reading at 10:00:00.000 of the day, which makes the times in the
    // expected lines exact.
    log.tagesbasis = 10.0 / 24.0;
    log.zaehlerbasis = double(r.clock.nowNs()) / 1e9;
    const qint64 t0 = r.clock.nowNs();
    r.advance(500);
    w->btnStartClick();                                                             // 10:00:00,500
    // A stop impulse that arrives unarmed is logged with five decimals and without the mark that
    // taken impulses get.
    log.eintragen(true, QStringLiteral("Stopline"), QString(), t0 + 1'234'567'891); // not armed
    r.advance(30000);
    w->btnCountdownHaltClick(); // jury stop 10:00:30,500
    r.advance(2000);
    w->btnCountdownHaltClick();                                           // restart 10:00:32,500
    // A finish from the line at 64.25678 s: 64.25678 − 0.5 start − 2 s jury stop = 61.75678, shown
    // as "61.75".
    w->btnZielClick(TfrmZeitmessung::quelleLeitung, t0 + 64'256'780'000); // 10:01:04,25678

    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray all = after.readAll();
    // The ride only appends to the log; the earlier content stays in front.
    QVERIFY(all.startsWith(header));
    const QByteArray expected = win1252::encode(QStringLiteral("\nStartline\t7\t'10:00:00,500\t*."
                                                               "\nStopline\t7\t'10:00:01,23456\t"
                                                               "\nJuryStop\t7\t'10:00:30,500\tJ*"
                                                               "\nJuryStart\t7\t'10:00:32,500\tJ*"
                                                               "\nStopline\t7\t'10:01:04,25678\t*\t'61.75"));
    // Each line ends with a marker column, and the taken finish also carries its net time.
    QCOMPARE(all.mid(header.size()), expected);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("61.75"));
    // The on-screen list keeps three digits after the comma, while the file keeps five.
    QCOMPARE(w->stgStop->item(w->stgStop->rowCount() - 2, 2)->text(), QStringLiteral("10:01:04,256"));

    // Shown stop list: each entry with the time it would give as finish now, that is with
    // the 2 s of jury stop taken off (0.7 s after the start - 2.0 s).
    w->sbtnStopClick();
    QVERIFY(!w->stgStop->isHidden());
    // Row 1 is the unarmed impulse and row 3 the finish. For the finish, 63.75678 s after the
    // start shows as 63.7 − 2.0 = "61.70", although the log holds 61.75.
    QCOMPARE(w->stgStop->item(1, 1)->text(), QStringLiteral("-1.30"));
    QCOMPARE(w->stgStop->item(3, 1)->text(), QStringLiteral("61.70"));
    QVERIFY(w->stgStop->item(3, 0)->isSelected());
}

void TestTiming::timeOfDayTexts_data() {
    QTest::addColumn<qint64>("offsetNs");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("extra");
    // Each offset counts from a clock reading that maps to 10:00:00 of the day.
    QTest::newRow("whole ms") << qint64(500'000'000) << "HH:NN:SS,ZZZ"
                              << "10:00:00,500"
                              << "";
    // 1.2344 s shows ",234", and the digit past the milliseconds comes back separately as "4",
    // trailing zeros dropped.
    QTest::newRow("one extra digit") << qint64(1'234'400'000) << "HH:NN:SS,ZZZ"
                                     << "10:00:01,234"
                                     << "4";
    // 3723.45678 s is 1 h 2 min 3.45678 s, so 11:02:03 with ",456" and extra "78"; this row uses a
    // colon before the milliseconds.
    QTest::newRow("two extra digits") << qint64(3'723'456'780'000) << "HH:NN:SS:ZZZ"
                                      << "11:02:03:456"
                                      << "78";
    // 14 h after 10:00 plus 5 ms wraps past midnight to 00:00:00,005.
    QTest::newRow("across midnight") << qint64(14 * 3600 * 1'000'000'000LL + 5'000'000) << "HH:NN:SS,ZZZ"
                                     << "00:00:00,005"
                                     << "";
}

void TestTiming::timeOfDayTexts() {
    QFETCH(qint64, offsetNs);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QString, extra);
    // The counter base is 7000 s in nanoseconds, handed over as seconds, with one billion counts
    // per second.
    const qint64 base = 7'000'000'000'000;
    const timing::TimeOfDay t =
        timing::timeOfDay(10.0 / 24.0, double(base) / 1e9, base + offsetNs, 1'000'000'000, format);
    QCOMPARE(t.text, text);
    QCOMPARE(t.extraDigits, extra);
}

// ---- settings ----------------------------------------------------------------------------------

void TestTiming::settingsOkRecomputes() {
    Rig r;
    TfrmUhrEinstellungen *uhr = r.uhr();
    r.settings("0");
    // An allowed time of 0 shows the settings label on a red background.
    QCOMPARE(r.w()->labEinstellungen->text(), QStringLiteral("EZ: 0  (0.25/1)"));
    QCOMPARE(r.w()->labEinstellungen->palette().color(QPalette::Window), QColor(Qt::red));
    r.settings("60");
    QCOMPARE(r.w()->labEinstellungen->text(), QStringLiteral("EZ: 60  (0.25/1)"));
    QVERIFY(r.w()->labEinstellungen->palette().color(QPalette::Window) != QColor(Qt::red));

    TfrmZeitmessung *w = r.w();
    // 65.2 s against 60 is 5.2 s over, six started seconds, so 1.50 and a red time.
    r.round(65200);
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("1.50"));
    QCOMPARE(TfrmZeitmessung::farbe(w->edtZeit), QStringLiteral("red"));
    // A rank on show, which OK must clear when it changes the result.
    w->edtRang->setText("4");
    w->btnStartAktivClick(); // armed for the next starter: OK must not touch it
    uhr->edtErlaubteZeit->setText("70");
    uhr->edtTotJury->setText("1.5");
    // OK recomputes the finished result against the new 70 s: 65.2 is under, so there are no time
    // faults and the time turns black. The round stays finished and the arming made before stays
    // on.
    uhr->Button1Click();
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("0.00"));
    QCOMPARE(w->edtFehler->text(), QStringLiteral("0.00"));
    QCOMPARE(w->edtZeit->text(), QStringLiteral("65.20"));
    QCOMPARE(TfrmZeitmessung::farbe(w->edtZeit), QStringLiteral("black"));
    QCOMPARE(w->round().zustand(), ImZiel);
    QVERIFY(w->round().startAktiv());
    QCOMPARE(TfrmZeitmessung::farbe(w->PanelStart), QStringLiteral("green"));
    QVERIFY(w->edtRang->text().isEmpty());
    // A dead time of "1.5" seconds becomes 1500 ms in ticks.
    QCOMPARE(r.console->timingSettings().juryTotzeitTicks, 1500 * ms);
    QCOMPARE(r.console->timingSettings().erlaubteZeit, 70);

    // The strict check reports a text that is no whole number.
    uhr->edtErlaubteZeit->setText("7x");
    uhr->Button1Click();
    QCOMPARE(dialogs::shown().last().kind, QStringLiteral("error"));
}

void TestTiming::settingsRefuseZeroDivisor() {
    Rig r;
    r.settings("60", "0.25", "4");
    // OK is used below with a divisor of 0.
    QCOMPARE(r.console->timingSettings().proZeit, 4);
    dialogs::clear();
    r.uhr()->edtProZeit->setText("0");
    r.uhr()->Button1Click();
    QCOMPARE(r.console->timingSettings().proZeit, 4);
    // The zero divisor is refused with exactly one warning. The field is put back to "4" and the
    // formula still uses 4: 5.2 s over at 4 s units gives 0.5.
    QCOMPARE(r.uhr()->edtProZeit->text(), QStringLiteral("4"));
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("warning"));
    QCOMPARE(timingrules::zeitfehler(r.console->timingSettings(), 0, false, 65.2f), 0.5f);
}

void TestTiming::armingFromMainWindowKeys() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    // F11 and F12 typed in the competition window arm start and finish; FormKeyDown returns true
    // when the key is handled.
    QVERIFY(r.start()->FormKeyDown(Qt::Key_F11, Qt::NoModifier));
    QVERIFY(w->round().startAktiv());
    // The button text names the other state: "Passiv" while armed.
    QCOMPARE(w->btnStartAktiv->text(), QStringLiteral("Passiv"));
    QCOMPARE(TfrmZeitmessung::farbe(w->btnStart), QStringLiteral("blue"));
    QCOMPARE(TfrmZeitmessung::farbe(w->PanelStart), QStringLiteral("green"));
    QVERIFY(r.start()->FormKeyDown(Qt::Key_F12, Qt::NoModifier));
    QVERIFY(w->round().zielAktiv());
    // In the timing window F11 toggles, so a second press disarms the start.
    w->FormKeyDown(Qt::Key_F11, Qt::NoModifier);
    QVERIFY(!w->round().startAktiv());
    QCOMPARE(w->btnStartAktiv->text(), QStringLiteral("Active"));
    // Escape resets everything, arming included.
    w->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!w->round().zielAktiv());
    QCOMPARE(w->btnZielAktiv->text(), QStringLiteral("Aktivieren"));
}

// A finish taken back and taken again is still provisional: moving on restores what the row
// held before the round, not the result of the finish that was undone.
void TestTiming::undoneFinishIsNotTheRowsEarlierResult() {
    Rig r(JudgingMode::Round);
    r.settings("80");
    const qint64 first = r.ids[0];
    QVERIFY(r.database.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 70.5, ERGVISUMME = '555' "
                            "where ID = :id",
                            {{"id", first}}));
    r.start()->Start1Click();
    QVERIFY(r.select(first));
    TfrmZeitmessung *w = r.w();
    w->show();
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    r.advance(30000);
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    // The finish is written provisionally straight away, as 30.0.
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 30.0);
    QTest::mouseClick(w->btnRueckgangig, Qt::LeftButton);
    r.advance(33456);
    // Undo and finish again: 30 + 33.456 s from the same start is 63.45.
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("63.45"));
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 63.45);

    QVERIFY(r.select(r.ids[1]));
    // Moving on restores the values from before the round, not the 30.0 of the undone finish.
    QCOMPARE(dbValue(r, first, "FEHLER1UMLAUF").toDouble(), 4.0);
    QCOMPARE(dbValue(r, first, "ZEIT1UMLAUF").toDouble(), 70.5);
    QCOMPARE(dbValue(r, first, "ERGVISUMME").toString(), QStringLiteral("555"));
}

// "Speichern" stays where it is when the finish shows "Rückgänig" beside it: a click aimed at it
// after the finish confirms, never undoes.
void TestTiming::speichernBleibtAmPlatz() {
    Rig r(JudgingMode::Round);
    r.settings("80");
    r.start()->Start1Click();
    TfrmZeitmessung *w = r.w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Pending layout requests are handled before reading geometry, so the rectangle is the one
    // actually laid out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect vorher = w->btnSpeichern->geometry();
    QVERIFY(w->btnRueckgangig->isHidden());
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    r.advance(30000);
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    QVERIFY(!w->btnRueckgangig->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The undo button's appearance must not shift Speichern, and the two must not overlap.
    QCOMPARE(w->btnSpeichern->geometry(), vorher);
    QVERIFY(!w->btnRueckgangig->geometry().intersects(vorher));
}

// A starter picked with the mouse in the competition list: the next F4 is the judges' call and
// must reach the timing window, as the keys of the main window have no knock-down.
void TestTiming::pickingAStarterLeavesTheKeysToTheTimingWindow() {
    Rig r(JudgingMode::Round);
    r.settings("80");
    TfrmZeitmessung *w = r.w();
    r.start()->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    r.start()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(r.start()));
    QTableView *grid = r.start()->DBGrid1;
    // Row 1 of the grid holds ids[1], as the comparison after the click shows.
    const QRect cell = grid->visualRect(r.start()->IBQueryStart->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(r.start()->currentId(), r.ids[1]);
    // Picking a row hands activation to the timing window, and the key is sent to whatever widget
    // then has focus.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(w->round().fehlerpunkte(), 4.0f);
}

// A late judges' call after the finish, answered No: the finished time stays as it was and
// the confirmation stores it, not a time that ran on or a status word.
void TestTiming::statusQuestionAnsweredNoAfterFinish_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    QTest::newRow("F8") << int(Qt::Key_F8) << 1;
    QTest::newRow("F9") << int(Qt::Key_F9) << 1;
    QTest::newRow("third refusal") << int(Qt::Key_F3) << 3;
}

void TestTiming::statusQuestionAnsweredNoAfterFinish() {
    QFETCH(int, key);
    QFETCH(int, presses);
    Rig r(JudgingMode::Round);
    r.settings("80");
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->show();
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    r.advance(63456);
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("63.45"));
    dialogs::queueAnswer(QMessageBox::No);
    // The key is typed into Speichern so that it reaches the window's key handler as a real key
    // event. For the third-refusal row, only the third F3 asks.
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(w->btnSpeichern, Qt::Key(key));
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    // Exactly one question is asked, whatever key triggered it.
    QCOMPARE(dialogs::shownTexts().filter(QStringLiteral("Wirklich")).size(), 1);
    // Time passes after the No, so a refresh that wrongly ran on would change the display.
    r.advance(5000);
    // What the running-time refresh would do if it ran now.
    if (w->Timer1->isActive())
        w->Timer1Timer();
    QCOMPARE(w->round().zustand(), ImZiel);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("63.45"));
    QTest::mouseClick(w->btnSpeichern, Qt::LeftButton);
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 63.45);
}

// The status question does not hold the round: a finish that comes in while it waits is taken
// at once, and a late No leaves the finished round as it is (no refresh starting up again).
void TestTiming::finishWhileStatusQuestionWaits() {
    Rig r(JudgingMode::Round);
    r.settings("80");
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->btnStartClick();
    r.advance(40000);
    w->Timer1Timer();
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::No);
    w->FormKeyDown(Qt::Key_F8, Qt::NoModifier);
    // The question shows the status word in the time field while it waits.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("ele."));
    // The light barrier, while the question is still open.
    r.advance(1500);
    // A line impulse with its own time stamp: 40 + 1.5 s is 41.50.
    w->btnZielClick(TfrmZeitmessung::quelleLeitung, r.clock.nowNs());
    QCOMPARE(w->round().zustand(), ImZiel);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("41.50"));
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QCOMPARE(dialogs::shownTexts(), QStringList{"Wirklich Ausgeschieden?"});
    QCOMPARE(w->round().zustand(), ImZiel);
    QVERIFY(!w->Timer1->isActive());
    QCOMPARE(w->edtZeit->text(), QStringLiteral("41.50"));
    // The finish taken during the question is stored as a provisional result, with no status.
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 41.5);
    QVERIFY(dbValue(r, id, "AUSGRUND").isNull());
}

// Faults typed into the timing window after the finish are what the confirmation stores, with
// the comma the timekeeper typed turned into a point when the field is left.
void TestTiming::typedFaultsAreConfirmed() {
    Rig r{JudgingMode::Round};
    r.settings("80");
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    r.round(61000);
    QCOMPARE(w->edtFehler->text(), QStringLiteral("0.00"));
    // Real keystrokes into a shown, focused field, so the comma is handled the way it would be
    // when typed.
    w->edtFehler->setFocus();
    w->edtFehler->selectAll();
    QTest::keyClicks(w->edtFehler, QStringLiteral("4,5"));
    // Leaving the field turns the comma into a point.
    w->btnSpeichern->setFocus();
    QCOMPARE(w->edtFehler->text(), QStringLiteral("4.5"));
    // The round holds what the field shows.
    QCOMPARE(w->round().fehlerText(), QStringLiteral("4.5"));
    w->btnSpeichernClick();
    QCOMPARE(dbValue(r, id, "FEHLER1UMLAUF").toDouble(), 4.5);
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 61.0);
}

// "Vorgabe" of the winning round: the dialog comes up with the first round's faults and the
// button stays the next one until the answer; the answer carries the faults into the round.
void TestTiming::winningRoundPresetGoesOnWithTheAnswer() {
    Rig r{JudgingMode::WinningRound};
    r.settings("80");
    const qint64 id = r.ids[0];
    // The first round's faults, which the winning round's dialog must offer as its preset.
    QVERIFY(r.database.exec("update PRF set FEHLER1UMLAUF = 4 where ID = :id", {{"id", id}}));
    r.start()->Start1Click();
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    // The reset before the click puts the window in the state where 2.Phase is the next step,
    // shown in blue.
    w->btnResetClick();
    QCOMPARE(TfrmZeitmessung::farbe(w->btn2tePhase), QStringLiteral("blue"));
    TfrmWertnote_eingeben *dlg = r.console->frmWertnote_eingeben;
    QString preset;
    dialogs::clear();
    // The handler records the dialog's preset, presses OK and returns the dialog's result as the
    // answer.
    dialogs::queueDialog([dlg, &preset](QDialog *) {
        preset = dlg->edtWN->text();
        dlg->btnOK->click();
        return dlg->result();
    });
    w->btn2tePhaseClick();
    // The click returns before the answer, with the round marked as waiting for it.
    QVERIFY(w->round().wartetAufWertnote());
    QCOMPARE(TfrmZeitmessung::farbe(w->btn2tePhase), QStringLiteral("blue"));
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QCOMPARE(preset, QStringLiteral("4"));
    QVERIFY(!w->round().wartetAufWertnote());
    QCOMPARE(w->round().fehlerpunkte(), 4.0f);
    QCOMPARE(w->edtFehler->text(), QStringLiteral("4"));
    // After the answer, 2.Phase goes back to the default face colour and start arming becomes the
    // blue step.
    QCOMPARE(TfrmZeitmessung::farbe(w->btn2tePhase), QStringLiteral("face"));
    QCOMPARE(TfrmZeitmessung::farbe(w->btnStartAktiv), QStringLiteral("blue"));
    // The round goes on from the carried faults.
    w->btnStartClick();
    w->abwurf(false);
    // A knock-down adds 4 to the carried 4, giving "8".
    QCOMPARE(w->edtFehler->text(), QStringLiteral("8"));
}

// "Wertnote" and "Zeitspringen" ask for the mark at the finish without waiting for it: the
// finish ends with the dialog open and nothing written; the answer writes the result and shows
// the rank. A reset before the answer drops it: the mark was asked for another round.
void TestTiming::scoreMarkFinishGoesOnWithTheAnswer_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("resetFirst");
    QTest::addColumn<QString>("faults");
    // Style mark: the typed "7,5" becomes faults "7.5". Time jumping: the 7.5 go onto the time, so
    // 61 s becomes 68.5 and the faults read "0".
    QTest::newRow("Wertnote") << int(JudgingMode::StyleMark) << false << "7.5";
    QTest::newRow("Zeitspringen") << int(JudgingMode::TimeJumping) << false << "0";
    QTest::newRow("Wertnote, reset before the answer") << int(JudgingMode::StyleMark) << true << "";
}

void TestTiming::scoreMarkFinishGoesOnWithTheAnswer() {
    QFETCH(int, mode);
    QFETCH(bool, resetFirst);
    QFETCH(QString, faults);
    Rig r{JudgingMode(mode)};
    r.settings("80");
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    TfrmWertnote_eingeben *dlg = r.console->frmWertnote_eingeben;
    dialogs::clear();
    // The handler types "7,5" with a comma and presses OK.
    dialogs::queueDialog([dlg](QDialog *) {
        dlg->edtWN->setText(QStringLiteral("7,5"));
        dlg->btnOK->click();
        return dlg->result();
    });
    w->btnStartClick();
    r.advance(61000);
    w->btnZielClick();
    QCOMPARE(dialogs::shown().size(), 1);
    // The recorded text of a custom dialog is its name.
    QCOMPARE(dialogs::shown().first().text, QStringLiteral("frmWertnote_eingeben"));
    QVERIFY(w->round().wartetAufWertnote());
    // Nothing is written, and no rank is shown, while the mark is awaited.
    QVERIFY(dbValue(r, id, "ZEIT1UMLAUF").isNull());
    QVERIFY(w->edtRang->text().isEmpty());
    if (resetFirst)
        w->btnResetClick();
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    QVERIFY(!w->round().wartetAufWertnote());
    if (resetFirst) {
        QVERIFY(dbValue(r, id, "ZEIT1UMLAUF").isNull());
        QVERIFY(dbValue(r, id, "ERGVISUMME").isNull());
        QCOMPARE(w->round().zustand(), Bereit);
        return;
    }
    QCOMPARE(dbValue(r, id, "ERGVISUMME").toString(), r.start()->edtErgsumme->text());
    QVERIFY(!dbValue(r, id, "ERGVISUMME").toString().isEmpty());
    QCOMPARE(w->edtFehler->text(), faults);
    // Rank 1, since no other starter has a result.
    QCOMPARE(w->edtRang->text(), QStringLiteral("1"));
    // Zeitspringen: the 7.5 are seconds of the time now.
    const double zeit = mode == int(JudgingMode::TimeJumping) ? 68.5 : 61.0;
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), zeit);
}

// "2.Phase" stays on the window for the whole competition; pressed before a round or a second
// time during the second phase it must not move the second phase's start.
void TestTiming::secondPhaseButtonOutsideItsMoment() {
    Rig r(JudgingMode::TwoPhases);
    r.settings("50");
    r.uhr()->edt2PhaseEZ->setText("40");
    r.uhr()->FormCreate();
    const qint64 id = r.ids[0];
    QVERIFY(r.select(id));
    TfrmZeitmessung *w = r.w();
    w->show();
    // Pressed before any round, 2.Phase does nothing.
    QTest::mouseClick(w->btn2tePhase, Qt::LeftButton);
    QCOMPARE(w->round().zustand(), Bereit);
    QCOMPARE(w->round().phase(), 0);
    QVERIFY(!w->Timer1->isActive());

    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    r.advance(30000);
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    QTest::mouseClick(w->btn2tePhase, Qt::LeftButton);
    QCOMPARE(w->round().phase(), 2);
    r.advance(10000);
    w->Timer1Timer();
    // A second press during the second phase must not restart it: 10 + 5 s after the first press
    // gives "15.00".
    QTest::mouseClick(w->btn2tePhase, Qt::LeftButton);
    r.advance(5000);
    QTest::mouseClick(w->btnZiel, Qt::LeftButton);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("15.00"));
    QTest::mouseClick(w->btnSpeichern, Qt::LeftButton);
    QCOMPARE(dbValue(r, id, "ZEIT1UMLAUF").toDouble(), 30.0);
    QCOMPARE(dbValue(r, id, "ZEIT1STECHEN").toDouble(), 15.0);
}

// F12 typed in the competition window arms the finish; the knock-down called next must count.
void TestTiming::armingFromMainWindowHandsOverTheKeys() {
    Rig r(JudgingMode::Round);
    r.settings("80");
    TfrmZeitmessung *w = r.w();
    r.start()->show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    r.start()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(r.start()));
    // Focus is set in the competition window so that F12 below is typed there.
    r.start()->DBGrid1->setFocus();
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    r.start()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(r.start()));
    // F12 in the competition window arms the finish, and the timing window then becomes active so
    // that F4 counts there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    QVERIFY(w->round().zielAktiv());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(w->round().fehlerpunkte(), 4.0f);
}

// ---- what a timekeeper found -------------------------------------------------------------------

void TestTiming::secondPhasePenaltyCountsFromOk() {
    Rig r(JudgingMode::TwoPhases);
    r.settings("50");
    r.uhr()->edt2PhaseEZ->setText("30");
    r.uhr()->FormCreate();
    // Typed but not taken over with OK: the second phase still counts 0.25 a second.
    r.uhr()->edt2tePhaseStrafPunkte->setText("1");
    QVERIFY(r.select(r.ids[0]));
    TfrmZeitmessung *w = r.w();
    r.round(40000);
    w->btn2tePhaseClick();
    r.advance(31000);
    w->btnZielAktivClick();
    w->btnZielClick();
    // 31 s against 30 is one started second at the 0.25 still in force, not 1.
    QCOMPARE(w->labZeitfehler->text(), QStringLiteral("0.25"));
}

void TestTiming::refusalLabelPaintsRed() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    // A fixed size so that the label is laid out large enough for the pixel read below.
    w->resize(900, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->btnStartClick();
    w->FormKeyDown(Qt::Key_F3, Qt::NoModifier);
    // What the screen shows, not what the palette says.
    const QImage face = w->labelVerweigerung->grab().toImage();
    // The pixel at (1,1) of the grabbed label is what is compared, so only a painted background
    // passes.
    const QColor corner = face.pixelColor(1, 1);
    QCOMPARE(corner, QColor(Qt::red));
    w->FormKeyDown(Qt::Key_F3, Qt::ControlModifier);
    QVERIFY(w->labelVerweigerung->grab().toImage().pixelColor(1, 1) != QColor(Qt::red));
}

void TestTiming::returnPressesTheFocusedButton() {
    Rig r(JudgingMode::Round);
    QVERIFY(r.select(r.ids[0]));
    TfrmZeitmessung *w = r.w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // Arming the start moves focus to the start button.
    w->btnStartAktivClick();
    QCOMPARE(QApplication::focusWidget(), w->btnStart);
    QTest::keyClick(w->btnStart, Qt::Key_Return);
    QCOMPARE(w->round().zustand(), Laeuft);
    r.advance(61230);
    w->btnZielAktivClick();
    // Keypad Enter works like Return; after the finish, focus moves on to Speichern.
    QTest::keyClick(w->btnZiel, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w->round().zustand(), ImZiel);
    QCOMPARE(QApplication::focusWidget(), w->btnSpeichern);
    QTest::keyClick(w->btnSpeichern, Qt::Key_Return);
    QVERIFY(r.warten());
    QCOMPARE(w->round().zustand(), Bereit);
    // 61.23 s is stored, and the save returns the window to Bereit.
    QCOMPARE(dbValue(r, r.ids[0], "ZEIT1UMLAUF").toDouble(), 61.23);
    // In a typed field Return is the field's own.
    w->edtZeit->setFocus();
    // FormKeyDown returns false here, leaving Return to the field.
    QVERIFY(!w->FormKeyDown(Qt::Key_Return, Qt::NoModifier));
}

void TestTiming::keyLegendShown() {
    Rig r;
    QStringList texts;
    // Collects every label text on the key panel.
    for (QLabel *l : r.w()->PanelTasten->findChildren<QLabel *>())
        texts << l->text();
    for (const char *t :
         {"F4", "Abwurf", "F3", "Verweigerung", "F2", "+ 2 Strafsec.", "ESC", "Reset", "F8", " ausgeschieden",
          "F11", "Start aktiv/passiv", "F12", "Ziel aktiv/passiv", "F10", "Teilnehmer n. angetreten"})
        QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
}

void TestTiming::rowChangeAfterFinishClearsTheTimingWindow() {
    Rig r(JudgingMode::Round);
    QVERIFY(r.select(r.ids[0]));
    TfrmZeitmessung *w = r.w();
    // No settings call is made, so the allowed time is whatever the console starts with.
    r.round(63450);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("63.45"));
    QVERIFY(!w->edtRang->text().isEmpty());
    // The timekeeper moves on without "Speichern": the row gets its earlier values back, and the
    // finish must not stay on show, ready to be confirmed for the next rider.
    QVERIFY(r.select(r.ids[1]));
    // The first starter had no earlier time, so its restored time is NULL.
    QVERIFY(dbValue(r, r.ids[0], "ZEIT1UMLAUF").isNull());
    QCOMPARE(w->round().zustand(), Bereit);
    QCOMPARE(w->edtZeit->text(), QStringLiteral("0.00"));
    QVERIFY(w->edtRang->text().isEmpty());
    QCOMPARE(TfrmZeitmessung::farbe(w->btnSpeichern), QStringLiteral("face"));
    // After the clear, Speichern writes nothing for the newly selected starter.
    w->btnSpeichernClick();
    QVERIFY(dbValue(r, r.ids[1], "ZEIT1UMLAUF").isNull());
}

void TestTiming::timeJumpingFinishShowsTheConvertedTime() {
    Rig r(JudgingMode::TimeJumping);
    r.settings("80");
    QVERIFY(r.select(r.ids[0]));
    TfrmZeitmessung *w = r.w();
    // The score-mark dialog confirms the faults it is given.
    dialogs::queueDialog([](QDialog *d) { return d->result(); });
    w->btnStartClick();
    w->abwurf(false);
    // Two knock-downs, 8 faults.
    w->abwurf(false);
    r.advance(62300);
    w->Timer1Timer();
    w->btnZielClick();
    QTRY_COMPARE(dialogs::pendingAnswers(), 0);
    // 8 faults are 8 seconds: the window shows what the list stores.
    QCOMPARE(r.start()->edtZeit->text(), QStringLiteral("70.3"));
    QCOMPARE(w->edtZeit->text(), r.start()->edtZeit->text());
    QCOMPARE(w->edtFehler->text(), QStringLiteral("0"));
    QCOMPARE(w->round().fehlerpunkte(), 0.0f);
}

void TestTiming::countdownAimsAtTheNextSecond() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    w->btnCountdownHaltClick();
    QVERIFY(w->TimerCountdown->isActive());
    // The countdown ticks once per second.
    QCOMPARE(w->TimerCountdown->interval(), 1000);
    // The timer fired 245 ms late: the next shot aims at the next whole second of the count,
    // so the lateness does not add up.
    r.advance(1245);
    w->TimerCountdownTimer();
    QCOMPARE(w->edtZeit->text(), QStringLiteral("44"));
    // 1245 ms in, the display shows 44, and 2000 − 1245 = 755 ms to the next second.
    QCOMPARE(w->TimerCountdown->interval(), 755);
    // And early: a shot 10 ms before the second shows the same second again and waits 10 ms.
    r.advance(745);
    w->TimerCountdownTimer();
    QCOMPARE(w->edtZeit->text(), QStringLiteral("44"));
    // At 1990 ms the display stays 44, and it waits the 10 ms left to 2000.
    QCOMPARE(w->TimerCountdown->interval(), 10);
}

void TestTiming::dialogsComeUpAboveTheTimingWindow() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    bool onTop = false;
    QRect frame, screen;
    bool belongsToTimingWindow = false;
    dialogs::queueDialog([&](QDialog *d) {
        // The handler only records flags, parent and position, then rejects the dialog.
        onTop = d->windowFlags() & Qt::WindowStaysOnTopHint;
        // A window manager keeps a dialog with the group of the window it belongs to.
        belongsToTimingWindow =
            d->windowHandle() && d->windowHandle()->transientParent() == w->windowHandle();
        frame = d->frameGeometry();
        screen = d->screen()->availableGeometry();
        return int(QDialog::Rejected);
    });
    // A dialog placed half off the screen, as a parent near the edge would put it.
    QDialog *serial = r.console->frmSerielleSchnitt;
    // The serial-port dialog is moved largely off screen before it opens.
    serial->move(-300, 5000);
    // Opens the serial-port settings through the scripted dialog layer.
    r.console->schnittstelleEinstellen();
    // Above the window that stays on top, and whole on the screen.
    QVERIFY(onTop);
    QVERIFY(belongsToTimingWindow);
    // On failure, the message prints the dialog's frame and the screen size.
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
}

// A whole ride with "Netz senden(UDP)" on: the console's datagrams arrive on 127.0.0.1 in the order
// of the outputs.
void TestTiming::rideReachesTheNetwork() {
    QUdpSocket receiver;
    // Port 0 lets the system pick a free port, which is then written into the ini as the target.
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    TestDatabase database;
    QTemporaryDir home;
    {
        IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"), database.path());
        ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), 1);
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), receiver.localPort());
    }
    const QDir shipped(QStringLiteral(PARCOURA_SOURCE_DIR "/home"));
    for (const QString &name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), home.filePath(name));
    const qint64 id =
        database.addStarter(1, 0, 1, 12, QStringLiteral("Königstraum"), QStringLiteral("Sören Kühn"),
                            QStringLiteral("RV Kleve"), QStringLiteral("GER"));
    // Its own clock and console rather than a Rig, so that the network settings are in place when
    // the console starts.
    ManualClock clock;
    Console console(home.path(), clock);
    console.createWindows();
    TfrmZeitmessung *w = console.frmZeitmessung;
    // On before the starter comes: a value shown when the switch goes on waits for its change.
    w->insNetzsenden1->trigger();
    QVERIFY(console.frmStart->wertungWaehlen(JudgingMode::Round));
    console.frmUhrEinstellungen->edtErlaubteZeit->setText(QStringLiteral("80"));
    console.frmUhrEinstellungen->FormCreate();
    QCOMPARE(console.starter().id(), id);
    w->btnStartClick();
    // A knock-down for 4 faults, then 72.35 s with a refresh for the running "72.3" before the
    // finish.
    w->abwurf(false);
    clock.advanceMs(72350);
    w->Timer1Timer();
    w->btnZielClick();
    // The rank follows once the finish is stored.
    QVERIFY(console.datenbank().abwarten(30'000));

    QList<QByteArray> got;
    QDeadlineTimer deadline(5000);
    // Reads for at most 5 s. The loop stops once 50 ms pass without a datagram after the rank
    // "8:1" has arrived.
    while (!deadline.hasExpired()) {
        if (receiver.hasPendingDatagrams() || receiver.waitForReadyRead(50))
            got.append(receiver.receiveDatagram().data());
        else if (got.contains(QByteArray("8:1")))
            break;
    }
    QStringList texts;
    for (const QByteArray &d : got)
        texts << win1252::decode(d);
    // The starter block starts with head number 12; on failure, every decoded datagram is printed.
    const int starter = int(texts.indexOf(QStringLiteral("1:12")));
    QVERIFY2(starter >= 0, qPrintable(texts.join(u'|')));
    QCOMPARE(texts.mid(starter, 6), QStringList({QStringLiteral("1:12"), QStringLiteral("2:Königstraum"),
                                                 QStringLiteral("3:Sören Kühn"), QStringLiteral("4:RV Kleve"),
                                                 QStringLiteral("5:GER"), QStringLiteral("99:Überschrift")}));
    // Faults go out as "6:4" and "6:4.00", times as the running "7:72.3" and the finished
    // "7:72.35".
    QVERIFY(texts.contains(QStringLiteral("6:4")));
    QVERIFY(texts.contains(QStringLiteral("6:4.00")));
    QVERIFY(texts.contains(QStringLiteral("7:72.3")));
    QVERIFY(texts.contains(QStringLiteral("7:72.35")));
    // The finished time goes out before the last rank datagram.
    QVERIFY(texts.indexOf(QStringLiteral("7:72.35")) < texts.lastIndexOf(QStringLiteral("8:1")));
    QCOMPARE(texts.first(), QStringLiteral("50:S"));
}

// QTEST_MAIN only defines main, so a test defined after it still runs.
QTEST_MAIN(TestTiming)
// A finish under the minimum net time is asked in the status line and answered by key, never in
// a box; the time runs on until the answer.
void TestTiming::implausibleFinishAskedInTheStatusLine() {
    Rig r;
    TfrmZeitmessung *w = r.w();
    w->show();
    // 219 ms is under the minimum net time: the finish is not taken, and the round keeps running.
    r.round(219);
    QCOMPARE(w->round().zustand(), Laeuft);
    QVERIFY(w->labPlausibel->isVisible());
    // The question shows the time cut to two decimals, 0.21, with a comma.
    QCOMPARE(w->labPlausibel->text(), QStringLiteral("Zeit 0,21 s unplausibel – übernehmen? (J/N)"));
    QVERIFY(dialogs::shown().isEmpty());
    // N: the impulse is dropped, the time runs on.
    QVERIFY(w->FormKeyDown(Qt::Key_N, Qt::NoModifier));
    QCOMPARE(w->round().zustand(), Laeuft);
    QVERIFY(!w->labPlausibel->isVisible());
    // The next one taken with J, on its own stamp.
    r.advance(100);
    // 219 + 100 ms puts the next impulse at 0.319 s.
    w->btnZielClick();
    QVERIFY(w->labPlausibel->isVisible());
    r.advance(5000);
    QVERIFY(w->FormKeyDown(Qt::Key_J, Qt::NoModifier));
    QCOMPARE(w->round().zustand(), ImZiel);
    // J, 5 s later, takes the impulse's own stamp: "0.31", not 5.31.
    QCOMPARE(w->edtZeit->text(), QStringLiteral("0.31"));
    QVERIFY(!w->labPlausibel->isVisible());
    QVERIFY(dialogs::shown().isEmpty());
}

#include "tst_timing.moc"
