/*
 * Checks the points calculator at two levels: the pure functions points::calculate,
 * points::obstacles and points::visibleFences through data tables, and the TfrmPunkterechner
 * window through mouse clicks and key presses. The window tests hand the window a RecordingRound,
 * which supplies refusals, time faults and the per-refusal setting, and logs every faults write
 * the window makes. Each window test then compares the points field, the visible fence boxes, the
 * emitted signals and that log. init runs before every test and empties the dialog record, so
 * dialogs::shown() holds only the current test's dialogs.
 */
#include "common/Dialogs.h"
#include "console/aids/Punkterechnung.h"
#include "console/aids/TfrmPunkterechner.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The round as the calculator sees it: what the timing window would hand over, and every
// faults write it receives.
struct RecordingRound : PointsRound {
    // Tests change these fields between clicks, and the next recalculation reads the new values.
    int refusalCount = 0;
    float timeFaultsValue = 0;
    QString perRefusal = QStringLiteral("4");
    // Kept parallel with texts: one entry per setFaults call, so a count of texts is a count of
    // writes.
    QList<float> faults;
    QStringList texts;

    int refusals() const override { return refusalCount; }
    float timeFaults() const override { return timeFaultsValue; }
    QString pointsPerRefusal() const override { return perRefusal; }
    void setFaults(float value, const QString &text) override {
        faults.append(value);
        texts.append(text);
    }
};

} // namespace

class TestPunkterechner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void calculation_data();
    void calculation();
    void obstaclesAndVisibleFences_data();
    void obstaclesAndVisibleFences();
    void windowTicksFencesAndWritesFaults();
    void windowUntickingAndSave();
    void windowForwardsCommandsAndKeypadZero();
    void windowRefusesBadObstacleCount();
};

void TestPunkterechner::init() {
    dialogs::setScripted(true);
    dialogs::clear();
}

void TestPunkterechner::calculation_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QList<int>>("fences");
    // The column's numbers say which fences are ticked; in the table each fence k is worth k
    // points, so fences 1, 2 and 7 give 10.
    QTest::addColumn<QString>("extras"); // a: alternative, j: joker, g: joker knocked down
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QString>("perRefusal");
    QTest::addColumn<float>("timeFaults");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("field");

    const QList<int> f127{1, 2, 7};
    QTest::newRow("N 8, fences 1 2 7") << 8 << f127 << "" << 0 << "4" << 0.f << 10 << "10";
    // The alternative adds N: 10 + 8 = 18.
    QTest::newRow("with the alternative") << 8 << f127 << "a" << 0 << "4" << 0.f << 18 << "18";
    // The joker adds 2N: 10 + 16 = 26.
    QTest::newRow("with the joker instead") << 8 << f127 << "j" << 0 << "4" << 0.f << 26 << "26";
    // A knocked-down joker subtracts 2N: 0 - 16 = -16.
    QTest::newRow("joker knocked down alone") << 8 << QList<int>{} << "g" << 0 << "4" << 0.f << -16 << "-16";
    QTest::newRow("N 12 alternative") << 12 << QList<int>{} << "a" << 0 << "4" << 0.f << 12 << "12";
    QTest::newRow("N 12 joker") << 12 << QList<int>{} << "j" << 0 << "4" << 0.f << 24 << "24";
    // 1 + 2 + … + 10 = 55. N is 12 here because N 8 shows only seven fences.
    QTest::newRow("all ten fences") << 12 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << "" << 0 << "4"
                                    << 0.f << 55 << "55";
    // Refusals go only into the field, through refusalPenalty; points stays 10.
    QTest::newRow("one refusal adds 4") << 8 << f127 << "" << 1 << "4" << 0.f << 10 << "14";
    QTest::newRow("two refusals add 12") << 8 << f127 << "" << 2 << "4" << 0.f << 10 << "22";
    // The penalty stops growing after two refusals: 12 for both two and three.
    QTest::newRow("three refusals add 12") << 8 << f127 << "" << 3 << "4" << 0.f << 10 << "22";
    // With 3 per refusal, two refusals cost 3 + 6 = 9, the same doubling as 4 + 8 = 12.
    QTest::newRow("two refusals of 3") << 8 << QList<int>{} << "" << 2 << "3" << 0.f << 0 << "9";
    // A setting that is no number gives these two refusals a penalty of 4 (field 14), against 12
    // with "4".
    QTest::newRow("setting no number counts 4") << 8 << f127 << "" << 2 << "x" << 0.f << 10 << "14";
    QTest::newRow("no refusal costs nothing") << 8 << f127 << "" << 0 << "x" << 0.f << 10 << "10";
    QTest::newRow("time faults 1") << 8 << f127 << "" << 0 << "4" << 1.f << 10 << "11";
    // The field shows no trailing zeros: 10 + 0.25 gives "10.25".
    QTest::newRow("only needed decimals") << 8 << f127 << "" << 0 << "4" << 0.25f << 10 << "10.25";
    QTest::newRow("cleared: refusal and time faults")
        << 8 << QList<int>{} << "" << 1 << "4" << 1.f << 0 << "5";
}

void TestPunkterechner::calculation() {
    QFETCH(int, n);
    QFETCH(QList<int>, fences);
    QFETCH(QString, extras);
    QFETCH(int, refusals);
    QFETCH(QString, perRefusal);
    QFETCH(float, timeFaults);
    QFETCH(int, points);
    QFETCH(QString, field);

    points::Input in;
    in.obstacles = n;
    // Fence numbers in the table start at 1 and the array starts at 0.
    for (int k : fences)
        in.fences[k - 1] = true;
    in.alternative = extras.contains(u'a');
    in.joker = extras.contains(u'j');
    in.jokerDown = extras.contains(u'g');
    in.refusals = refusals;
    in.perRefusal = perRefusal;
    in.timeFaults = timeFaults;
    const points::Result r = points::calculate(in);
    QCOMPARE(r.points, points);
    // faults holds the refusal penalty plus points only; time faults appear only in faultsText
    // (row "time faults 1": faults 10, field "11").
    QCOMPARE(r.faults, float(r.refusalPenalty + points));
    QCOMPARE(r.faultsText, field);
}

void TestPunkterechner::obstaclesAndVisibleFences_data() {
    QTest::addColumn<QString>("text");
    // For a valid count the expected value is min(n - 1, 10): 8 gives 7, 11 and 12 give 10, 1
    // gives 0.
    QTest::addColumn<int>("visible"); // -1: refused
    QTest::newRow("8") << "8" << 7;
    QTest::newRow("11") << "11" << 10;
    // Surrounding spaces are accepted.
    QTest::newRow("12") << " 12 " << 10;
    QTest::newRow("1") << "1" << 0;
    // Zero, negative, decimal, non-numeric and empty text all give no value.
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("negative") << "-3" << -1;
    QTest::newRow("decimal") << "8.5" << -1;
    QTest::newRow("text") << "acht" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestPunkterechner::obstaclesAndVisibleFences() {
    QFETCH(QString, text);
    QFETCH(int, visible);
    const std::optional<int> n = points::obstacles(text);
    QCOMPARE(n.has_value(), visible >= 0);
    if (n)
        QCOMPARE(points::visibleFences(*n), visible);
}

void TestPunkterechner::windowTicksFencesAndWritesFaults() {
    RecordingRound round;
    TfrmPunkterechner w(nullptr);
    w.setRound(&round);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.Panel2->isVisible());
    // Before set, the obstacle panel is shown and the fence boxes are hidden.
    QVERIFY(!w.cb1->isVisible());

    // Without an edit of Edit1, set uses a count that shows seven fences.
    QTest::mouseClick(w.set, Qt::LeftButton);
    QVERIFY(!w.Panel2->isVisible());
    for (int k = 1; k <= 10; ++k)
        QCOMPARE(w.fenceBox(k)->isVisible(), k <= 7);
    QVERIFY(round.texts.isEmpty()); // nothing was ticked, nothing recalculated

    round.timeFaultsValue = 1;
    // With one time fault, the writes are 1+1, 1+2+1 and 1+2+7+1: "2", "4", "11".
    for (QCheckBox *cb : {w.cb1, w.cb2, w.cb7})
        QTest::mouseClick(cb, Qt::LeftButton);
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("10"));
    QCOMPARE(round.texts, (QStringList{"2", "4", "11"}));
    // The float written excludes the time fault, while the text includes it.
    QCOMPARE(round.faults.last(), 10.f);

    QTest::mouseClick(w.cbJoker, Qt::LeftButton);
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("26"));
    round.refusalCount = 2;
    QTest::mouseClick(w.cbJokerFault, Qt::LeftButton);
    // The knocked-down joker cancels the joker: 26 - 16 = 10.
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("10"));
    QCOMPARE(round.faults.last(), 22.f);
    // Two refusals add 12, so faults are 22 and the text adds the time fault: "23".
    QCOMPARE(round.texts.last(), QStringLiteral("23"));
}

void TestPunkterechner::windowUntickingAndSave() {
    RecordingRound round;
    TfrmPunkterechner w(nullptr);
    w.setRound(&round);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Edit1->setText(QStringLiteral("12"));
    QTest::mouseClick(w.set, Qt::LeftButton);
    for (int k = 1; k <= 10; ++k)
        QVERIFY(w.fenceBox(k)->isVisible());

    QTest::mouseClick(w.cb10, Qt::LeftButton);
    QTest::mouseClick(w.cbAltern, Qt::LeftButton);
    // Fence 10 plus the alternative of N 12: 10 + 12 = 22.
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("22"));

    // "Clear": back to the refusal penalty plus time faults, in one write.
    round.refusalCount = 1;
    round.timeFaultsValue = 0.5f;
    const qsizetype before = round.texts.size();
    QTest::mouseClick(w.btnClear, Qt::LeftButton);
    QVERIFY(!w.cb10->isChecked() && !w.cbAltern->isChecked());
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("0"));
    // Clear writes once: refusal penalty 4 plus time faults 0.5.
    QCOMPARE(round.texts.mid(before), QStringList{"4.5"});
    QTest::mouseClick(w.btnClear, Qt::LeftButton);
    // A second Clear with nothing ticked writes nothing.
    QCOMPARE(round.texts.size(), before + 1);

    // "Speichern" runs the save first and unticks afterwards, so the save takes the ticks.
    QTest::mouseClick(w.cb3, Qt::LeftButton);
    QStringList seenAtSave;
    connect(&w, &TfrmPunkterechner::speichern, &w, [&] {
        // Recorded inside the handler, so it shows the state at the moment speichern is emitted.
        seenAtSave << w.edtPunkte->text() << QString::number(w.cb3->isChecked());
        // Changing the round here shows that the untick after the save recalculates with these
        // values: the last write is "0".
        round.refusalCount = 0;
        round.timeFaultsValue = 0;
    });
    QTest::mouseClick(w.btnSpeichern, Qt::LeftButton);
    QCOMPARE(seenAtSave, (QStringList{"3", "1"}));
    QVERIFY(!w.cb3->isChecked());
    QCOMPARE(round.texts.last(), QStringLiteral("0"));

    // Closing brings back the obstacle panel and keeps the boxes.
    QTest::mouseClick(w.cb5, Qt::LeftButton);
    w.close();
    QVERIFY(!w.isVisible());
    // Checked with isHidden, since nothing is visible once the window is closed.
    QVERIFY(!w.Panel2->isHidden());
    QVERIFY(w.cb5->isChecked());
    QVERIFY(!w.cb10->isHidden());
}

void TestPunkterechner::windowForwardsCommandsAndKeypadZero() {
    TfrmPunkterechner w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy start(&w, &TfrmPunkterechner::startAktivieren);
    QSignalSpy stop(&w, &TfrmPunkterechner::stopAktivieren);
    QSignalSpy keys(&w, &TfrmPunkterechner::tasteWeitergeben);

    QTest::mouseClick(w.btnStart, Qt::LeftButton);
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    QCOMPARE(start.count(), 1);
    QCOMPARE(stop.count(), 1);

    QTest::mouseClick(w.btnVerweigerung, Qt::LeftButton);
    QCOMPARE(keys.count(), 1);
    // The refusal button forwards F3 with no modifiers.
    QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_F3));
    QCOMPARE(keys.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::NoModifier));

    // The keypad 0 reaches the timing window from any control, with its modifiers, and is used
    // up; the 0 of the main keys stays in the obstacle field.
    w.Edit1->setFocus();
    w.Edit1->clear();
    QTest::keyClick(w.Edit1, Qt::Key_0, Qt::KeypadModifier | Qt::ShiftModifier);
    QCOMPARE(keys.count(), 2);
    QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_0));
    QCOMPARE(keys.at(1).at(1).value<Qt::KeyboardModifiers>(), Qt::KeypadModifier | Qt::ShiftModifier);
    // The forwarded keypad 0 leaves the field empty: the key was consumed.
    QCOMPARE(w.Edit1->text(), QString());
    QTest::keyClick(w.Edit1, Qt::Key_0);
    QCOMPARE(keys.count(), 2);
    QCOMPARE(w.Edit1->text(), QStringLiteral("0"));
    // An F3 key press on a control is not forwarded; only the refusal button sends it.
    QTest::keyClick(w.btnClear, Qt::Key_F3);
    QCOMPARE(keys.count(), 2);
}

void TestPunkterechner::windowRefusesBadObstacleCount() {
    RecordingRound round;
    TfrmPunkterechner w(nullptr);
    w.setRound(&round);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.set, Qt::LeftButton);
    // Ticks fence 2 under a valid count, giving the one write "2" that must survive the bad count
    // below.
    QTest::mouseClick(w.cb2, Qt::LeftButton);
    w.close();
    // Reopened after close, so the obstacle panel is back and set can be pressed again.
    w.show();

    // A decimal comma is refused like the decimal point in the table.
    w.Edit1->setText(QStringLiteral("8,5"));
    QTest::mouseClick(w.set, Qt::LeftButton);
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().kind, QStringLiteral("error"));
    // The error quotes the refused text.
    QVERIFY(dialogs::shown().first().text.contains(QStringLiteral("'8,5'")));
    // Nothing else changed: the panel stays, the tick and the faults stay.
    QVERIFY(w.Panel2->isVisible());
    QVERIFY(w.cb2->isChecked());
    QCOMPARE(round.texts, QStringList{"2"});

    // A tick with the bad count is refused the same way, and writes nothing.
    QTest::mouseClick(w.cb3, Qt::LeftButton);
    QCOMPARE(dialogs::shown().size(), 2);
    // The second dialog comes from the tick, which recalculates nothing.
    QCOMPARE(round.texts, QStringList{"2"});
}

QTEST_MAIN(TestPunkterechner)
#include "tst_punkterechner.moc"
