/*
 * Table tests for the ranking keys that buildKey builds for each JudgingMode from the text fields
 * of one entry. A key is a fixed text of digits, and its plain string order is the ranking order.
 * Faults and time, in thousandths and eight digits each, sit behind a run of nines. The second
 * round and each jump-off shorten that run by 16, which puts a smaller digit further left, so
 * later rounds sort first. Besides the keys, a builder may write cleaned values back into the
 * entry fields, or refuse a status text with an error.
 */
#include "common/NumberText.h"
#include "console/ranking/JudgingMode.h"
#include "console/ranking/ResultKey.h"

#include <QtTest>

using namespace ranking;

namespace {

// What a builder must change; a null text means the field (or the key) stays as it is, a null
// error means no error.
struct Expected {
    QString key{};
    QString fault{};
    QString time{};
    QString fault2{};
    QString time2{};
    QString error{};
};

// Builds the run of nines that pads a key. For example, n9(65) before a first round's 17-character
// block of faults, 0 and time gives 82 characters, and each round layout below also totals 82.
QString n9(int count) {
    return QString(count, u'9');
}

// Both overloads turn "no change" into the same text. An empty optional result and a null expected
// text therefore compare equal, and a failure prints <unchanged> instead of an empty value.
QString shown(const std::optional<QString> &actual) {
    return actual ? *actual : QStringLiteral("<unchanged>");
}
QString shown(const QString &expected) {
    return expected.isNull() ? QStringLiteral("<unchanged>") : expected;
}

// The error text expected when a status field is not a whole number.
QString notWhole(const QString &text, const QString &field) {
    return QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld %2.").arg(text, field);
}

} // namespace

// Lets the data table columns hold these types.
Q_DECLARE_METATYPE(ranking::JudgingMode)
Q_DECLARE_METATYPE(ranking::EntryFields)
Q_DECLARE_METATYPE(Expected)

class TestRanking : public QObject {
    Q_OBJECT
private slots:
    void builders_data();
    void builders();
    void keysSortByRoundThenResult();
    void markKey_data();
    void markKey();
    void modeTexts();
};

// Each row gives a mode, the entry fields and what the builder must return. Faults and times enter
// the key as thousandths padded to eight digits, joined by a single 0. For example, 4 faults give
// 00004000 and 65.12 s give 00065120.
void TestRanking::builders_data() {
    QTest::addColumn<JudgingMode>("mode");
    QTest::addColumn<EntryFields>("in");
    QTest::addColumn<Expected>("expected");
    using M = JudgingMode;
    const QString z8 = QStringLiteral("00000000");

    // "Umlauf"
    QTest::newRow("Umlauf example 4 / 65.12") << M::Round << EntryFields{.fault = "4", .time = "65.12"}
                                              << Expected{.key = n9(65) + "00004000" + "0" + "00065120"};
    // An empty fault field counts 0 and is written back as 0. Non-numeric text further down also
    // counts 0, but it stays as typed.
    QTest::newRow("Umlauf empty faults become 0")
        << M::Round << EntryFields{.time = "65.12"}
        << Expected{.key = n9(65) + z8 + "0" + "00065120", .fault = "0"};
    QTest::newRow("Umlauf empty time becomes 0")
        << M::Round << EntryFields{.fault = "4"}
        << Expected{.key = n9(65) + "00004000" + "0" + z8, .time = "0"};
    // When faults and time are both empty, nothing is built or written, even if a status is set.
    QTest::newRow("Umlauf guard") << M::Round << EntryFields{} << Expected{};
    QTest::newRow("Umlauf guard ignores status") << M::Round << EntryFields{.status = "1"} << Expected{};
    QTest::newRow("Umlauf 0.1 s") << M::Round << EntryFields{.fault = "0", .time = "0.1"}
                                  << Expected{.key = n9(65) + z8 + "0" + "00000100"};
    QTest::newRow("Umlauf 1-character value") << M::Round << EntryFields{.fault = "0", .time = "0.001"}
                                              << Expected{.key = n9(65) + z8 + "0" + "00000001"};
    QTest::newRow("Umlauf 7-character value filled")
        << M::Round << EntryFields{.fault = "0", .time = "1234.5"}
        << Expected{.key = n9(65) + z8 + "0" + "01234500"};
    QTest::newRow("Umlauf 8-character value kept")
        << M::Round << EntryFields{.fault = "0", .time = "12345.678"}
        << Expected{.key = n9(65) + z8 + "0" + "12345678"};
    QTest::newRow("Umlauf three decimals") << M::Round << EntryFields{.fault = "1.005", .time = "61.005"}
                                           << Expected{.key = n9(65) + "00001005" + "0" + "00061005"};
    // Four decimals leave a fraction in single precision; the field keeps its decimal point.
    QTest::newRow("Umlauf four decimals") << M::Round << EntryFields{.fault = "0", .time = "0.0001"}
                                          << Expected{.key = n9(65) + z8 + "0" + "0.100000001490116"};
    QTest::newRow("Umlauf text not a number counts 0")
        << M::Round << EntryFields{.fault = "vier", .time = "65.12"}
        << Expected{.key = n9(65) + z8 + "0" + "00065120"};
    // A status that is not a whole number yields only the error. No key and no field change.
    QTest::newRow("Umlauf status not whole")
        << M::Round << EntryFields{.fault = "", .time = "65.12", .status = "1.5"}
        << Expected{.error = notWhole("1.5", "Ausgrund")};

    // "0 Fehler ohne Zeit": the time never enters the key.
    QTest::newRow("0 Fehler clear round") << M::FaultsOnly << EntryFields{.fault = "0", .time = "65.12"}
                                          << Expected{.key = n9(65) + z8 + "0" + z8};
    QTest::newRow("0 Fehler faults") << M::FaultsOnly << EntryFields{.fault = "4", .time = "71.3"}
                                     << Expected{.key = n9(65) + "00004000" + "0" + z8};
    QTest::newRow("0 Fehler empty time becomes 0")
        << M::FaultsOnly << EntryFields{.fault = "4"}
        << Expected{.key = n9(65) + "00004000" + "0" + z8, .time = "0"};
    QTest::newRow("0 Fehler guard") << M::FaultsOnly << EntryFields{} << Expected{};

    // "Idealzeit"
    QTest::newRow("Idealzeit example 70 / 68.3")
        << M::IdealTime << EntryFields{.fault = "0", .time = "68.3", .allowedTime = "70"}
        << Expected{.key = n9(65) + z8 + "0" + "00001700"};
    QTest::newRow("Idealzeit over the allowed time")
        << M::IdealTime << EntryFields{.fault = "4", .time = "72.25", .allowedTime = "70"}
        << Expected{.key = n9(65) + "00004000" + "0" + "00002250"};
    // An allowed time of 75.5 counts as 0, so the block holds the time itself, 68.3.
    QTest::newRow("Idealzeit allowed 75.5 counts 0")
        << M::IdealTime << EntryFields{.fault = "0", .time = "68.3", .allowedTime = "75.5"}
        << Expected{.key = n9(65) + z8 + "0" + "00068300"};
    // An allowed time alone is no entry, so nothing is built.
    QTest::newRow("Idealzeit guard") << M::IdealTime << EntryFields{.allowedTime = "70"} << Expected{};

    // "2.Umlauf"
    QTest::newRow("2.Umlauf example")
        << M::SecondRound
        << EntryFields{.fault = "0", .time = "40.5", .firstRoundFaults = 4, .firstRoundTime = 65.12}
        << Expected{.key = n9(49) + "00004000" + "0" + "00105620" + n9(16)};
    QTest::newRow("2.Umlauf without first round")
        << M::SecondRound << EntryFields{.fault = "0", .time = "40.5"}
        << Expected{.key = n9(49) + z8 + "0" + "00040500" + n9(16)};
    QTest::newRow("2.Umlauf guard") << M::SecondRound
                                    << EntryFields{.firstRoundFaults = 4, .firstRoundTime = 65.12}
                                    << Expected{};

    // Jump-offs and the winning round
    QTest::newRow("Stechen example status 1")
        << M::JumpOff << EntryFields{.fault = "", .time = "0", .status = "1"}
        << Expected{.key = n9(33) + "00098000" + "0" + z8 + n9(32), .fault = "0"};
    QTest::newRow("Stechen status 1 replaces faults")
        << M::JumpOff << EntryFields{.fault = "8", .time = "41.3", .status = "1"}
        << Expected{.key = n9(33) + "00098000" + "0" + "00041300" + n9(32)};
    // Status 5 leaves the typed faults in the key.
    QTest::newRow("Stechen status 5 keeps faults")
        << M::JumpOff << EntryFields{.fault = "4", .time = "38.2", .status = "5"}
        << Expected{.key = n9(33) + "00004000" + "0" + "00038200" + n9(32)};
    // Unlike the first round, a jump-off with only a positive status still builds a key and writes
    // 0 into both empty fields. Status 0, a missing status and a negative status build nothing.
    QTest::newRow("Stechen guard passes on status")
        << M::JumpOff << EntryFields{.status = "1"}
        << Expected{.key = n9(33) + "00098000" + "0" + z8 + n9(32), .fault = "0", .time = "0"};
    QTest::newRow("Stechen guard status 0") << M::JumpOff << EntryFields{.status = "0"} << Expected{};
    QTest::newRow("Stechen guard no status") << M::JumpOff << EntryFields{} << Expected{};
    QTest::newRow("Stechen guard negative status") << M::JumpOff << EntryFields{.status = "-1"} << Expected{};
    QTest::newRow("Siegerrunde") << M::WinningRound << EntryFields{.fault = "4", .time = "38.61"}
                                 << Expected{.key = n9(33) + "00004000" + "0" + "00038610" + n9(32)};
    // The winning round uses the jump-off layout and the same status rule.
    QTest::newRow("Siegerrunde status rule")
        << M::WinningRound << EntryFields{.fault = "4", .time = "38.61", .status = "1"}
        << Expected{.key = n9(33) + "00098000" + "0" + "00038610" + n9(32)};
    // Status 2 and status 10 both give 99 faults. The third jump-off leaves a single nine in
    // front.
    QTest::newRow("2.Stechen status 2")
        << M::SecondJumpOff << EntryFields{.fault = "", .time = "0", .status = "2"}
        << Expected{.key = n9(17) + "00099000" + "0" + z8 + n9(48), .fault = "0"};
    QTest::newRow("3.Stechen status 10")
        << M::ThirdJumpOff << EntryFields{.fault = "", .time = "0", .status = "10"}
        << Expected{.key = n9(1) + "00099000" + "0" + z8 + n9(64), .fault = "0"};
    QTest::newRow("3.Stechen result") << M::ThirdJumpOff << EntryFields{.fault = "0", .time = "35.07"}
                                      << Expected{.key = n9(1) + z8 + "0" + "00035070" + n9(64)};
    QTest::newRow("2.Stechen status not whole, nothing written")
        << M::SecondJumpOff << EntryFields{.fault = "", .time = "", .status = "x"}
        << Expected{.error = notWhole("x", "Ausgrund")};
    // 1.0 is refused even though its value is whole: the status text itself must be an integer.
    QTest::newRow("Stechen status with decimals")
        << M::JumpOff << EntryFields{.fault = "4", .time = "40", .status = "1.0"}
        << Expected{.error = notWhole("1.0", "Ausgrund")};

    // "Zwei Phasen"
    QTest::newRow("Zwei Phasen first phase only")
        << M::TwoPhases << EntryFields{.fault = "4", .time = "65.12"}
        << Expected{.key = n9(65) + "00004000" + "0" + "00065120"};
    // Any second-phase input switches to the jump-off layout with only the second phase's faults
    // and time. The first phase's 0 / 60 do not enter.
    QTest::newRow("Zwei Phasen second phase replaces")
        << M::TwoPhases << EntryFields{.fault = "0", .time = "60", .fault2 = "4", .time2 = "30.5"}
        << Expected{.key = n9(33) + "00004000" + "0" + "00030500" + n9(32)};
    QTest::newRow("Zwei Phasen second empty fault becomes 0")
        << M::TwoPhases << EntryFields{.fault = "0", .time = "60", .time2 = "30.5"}
        << Expected{.key = n9(33) + z8 + "0" + "00030500" + n9(32), .fault2 = "0"};
    // A second-phase status of 1 gives 98 faults and writes 0 into both empty second-phase fields.
    QTest::newRow("Zwei Phasen second status only")
        << M::TwoPhases << EntryFields{.fault = "0", .time = "60", .status2 = "1"}
        << Expected{.key = n9(33) + "00098000" + "0" + z8 + n9(32), .fault2 = "0", .time2 = "0"};
    QTest::newRow("Zwei Phasen empty first phase")
        << M::TwoPhases << EntryFields{.fault2 = "0", .time2 = "30"}
        << Expected{.key = n9(33) + z8 + "0" + "00030000" + n9(32)};
    QTest::newRow("Zwei Phasen guard") << M::TwoPhases << EntryFields{.status2 = "0"} << Expected{};
    QTest::newRow("Zwei Phasen second status not whole, nothing written")
        << M::TwoPhases
        << EntryFields{.fault = "", .time = "60", .fault2 = "", .time2 = "30", .status2 = "eins"}
        << Expected{.error = notWhole("eins", "Ausgrund 2. Phase")};

    // "Zeitspringen": faults go into the time.
    QTest::newRow("Zeitspringen example 8 / 62.3")
        << M::TimeJumping << EntryFields{.fault = "8", .time = "62.3"}
        << Expected{.key = n9(65) + z8 + "0" + "00070300", .fault = "0", .time = "70.3"};
    QTest::newRow("Zeitspringen empty faults")
        << M::TimeJumping << EntryFields{.time = "60"}
        << Expected{.key = n9(65) + z8 + "0" + "00060000", .fault = "0", .time = "60"};
    QTest::newRow("Zeitspringen empty time")
        << M::TimeJumping << EntryFields{.fault = "4"}
        << Expected{.key = n9(65) + z8 + "0" + "00004000", .fault = "0", .time = "4"};
    QTest::newRow("Zeitspringen guard") << M::TimeJumping << EntryFields{} << Expected{};

    // "Punktespringen": the fault field holds points.
    QTest::newRow("Punktespringen example 45 / 60")
        << M::PointsJumping << EntryFields{.fault = "45", .time = "60"}
        << Expected{.key = n9(65) + "00954999" + "0" + "00060000"};
    QTest::newRow("Punktespringen no points")
        << M::PointsJumping << EntryFields{.time = "60"}
        << Expected{.key = n9(65) + "00999999" + "0" + "00060000", .fault = "0"};
    QTest::newRow("Punktespringen negative points")
        << M::PointsJumping << EntryFields{.fault = "-4", .time = "60"}
        << Expected{.key = n9(65) + "01003999" + "0" + "00060000"};
    // From 1000 points upward the block starts with a minus sign, which sorts before any digit.
    QTest::newRow("Punktespringen 1000 points")
        << M::PointsJumping << EntryFields{.fault = "1000", .time = "60"}
        << Expected{.key = n9(65) + "-9999998" + "0" + "00060000"};
    QTest::newRow("Punktespringen 1500 points")
        << M::PointsJumping << EntryFields{.fault = "1500", .time = "60"}
        << Expected{.key = n9(65) + "-9499998" + "0" + "00060000"};

    // "Wertnote"
    QTest::newRow("Wertnote example 7.5")
        << M::StyleMark << EntryFields{.fault = "7.5", .time = "65"} << Expected{.key = n9(65) + "99992499"};
    QTest::newRow("Wertnote no mark") << M::StyleMark << EntryFields{.time = "65"} << Expected{};

    // This mode builds nothing and reports no error, even for a status that is not a whole number.
    QTest::newRow("Ohne Speichern") << M::NoStore << EntryFields{.fault = "", .time = "65.12", .status = "x"}
                                    << Expected{};
}

void TestRanking::builders() {
    QFETCH(JudgingMode, mode);
    QFETCH(EntryFields, in);
    QFETCH(Expected, expected);

    const KeyResult r = buildKey(mode, in);
    // The error is compared first, so a failing row reports the message before any difference in
    // the key.
    QCOMPARE(r.error, expected.error.isNull() ? QString() : expected.error);
    QCOMPARE(shown(r.key), shown(expected.key));
    QCOMPARE(shown(r.fault), shown(expected.fault));
    QCOMPARE(shown(r.time), shown(expected.time));
    QCOMPARE(shown(r.fault2), shown(expected.fault2));
    QCOMPARE(shown(r.time2), shown(expected.time2));
}

// Each key must sort before the next: later rounds first, whatever the result, then faults
// before time within a round, and in points jumping more points first.
void TestRanking::keysSortByRoundThenResult() {
    using M = JudgingMode;
    // Listed best first; each adjacent pair is compared as plain strings.
    const struct {
        const char *label;
        JudgingMode mode;
        EntryFields in;
    } ordered[] = {
        {"3.Stechen clear", M::ThirdJumpOff, {.fault = "0", .time = "30"}},
        {"3.Stechen did not start", M::ThirdJumpOff, {.time = "0", .status = "10"}},
        {"2.Stechen clear", M::SecondJumpOff, {.fault = "0", .time = "31"}},
        {"2.Stechen retired", M::SecondJumpOff, {.time = "0", .status = "2"}},
        {"Stechen clear", M::JumpOff, {.fault = "0", .time = "40"}},
        {"Zwei Phasen second phase 4",
         M::TwoPhases,
         {.fault = "0", .time = "50", .fault2 = "4", .time2 = "20"}},
        {"Siegerrunde eliminated", M::WinningRound, {.time = "0", .status = "1"}},
        {"Stechen retired", M::JumpOff, {.time = "0", .status = "2"}},
        {"2.Umlauf clear",
         M::SecondRound,
         {.fault = "0", .time = "45", .firstRoundFaults = 0, .firstRoundTime = 70}},
        {"2.Umlauf many faults",
         M::SecondRound,
         {.fault = "40", .time = "200", .firstRoundFaults = 40, .firstRoundTime = 200}},
        {"Umlauf clear fast", M::Round, {.fault = "0", .time = "0.01"}},
        {"Umlauf clear slow", M::Round, {.fault = "0", .time = "99.99"}},
        {"Umlauf 4 faults fast", M::Round, {.fault = "4", .time = "50"}},
        {"Umlauf 4.25 faults", M::Round, {.fault = "4.25", .time = "40"}},
    };
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const QString earlier = *buildKey(ordered[i].mode, ordered[i].in).key;
        const QString later = *buildKey(ordered[i + 1].mode, ordered[i + 1].in).key;
        QVERIFY2(earlier < later,
                 qPrintable(QStringLiteral("%1 must sort before %2")
                                .arg(QLatin1String(ordered[i].label), QLatin1String(ordered[i + 1].label))));
    }

    // Punktespringen, best first: points above 999.999 included.
    const char *points[] = {"1500", "1002", "1001", "1000", "999.999", "45", "0", "-4"};
    for (std::size_t i = 0; i + 1 < std::size(points); ++i) {
        const QString better = *pointsJumpingKey({.fault = points[i], .time = "60"}).key;
        const QString worse = *pointsJumpingKey({.fault = points[i + 1], .time = "60"}).key;
        QVERIFY2(better < worse,
                 qPrintable(QStringLiteral("%1 points must sort before %2 points")
                                .arg(QLatin1String(points[i]), QLatin1String(points[i + 1]))));
    }
    // At equal points the faster time sorts first.
    const QString fast = *pointsJumpingKey({.fault = "45", .time = "55.5"}).key;
    QVERIFY(fast < *pointsJumpingKey({.fault = "45", .time = "60"}).key);

    // A higher mark sorts first: 7.6 gives 99992399 and 7.5 gives 99992499.
    QVERIFY(MarkKey("7.6") < MarkKey("7.5"));
}

void TestRanking::markKey_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("key");
    QTest::newRow("7.5") << "7.5" << n9(65) + "99992499";
    QTest::newRow("zero") << "0" << n9(65) + "99999999";
    QTest::newRow("highest with 8 digits") << "89999.999" << n9(65) + "10000000";
    QTest::newRow("truncated, not rounded") << "65.1239" << n9(65) + "99934876";
    QTest::newRow("1.001 is 1001 thousandths") << "1.001" << n9(65) + "99998998";
    // Just below a thousandth: the decimal value is cut, not the binary one rounded up.
    QTest::newRow("7.4999999999 is 7499 thousandths") << "7.4999999999" << n9(65) + "99992500";
    QTest::newRow("0.0009999 is nothing") << "0.0009999" << n9(65) + "99999999";
    QTest::newRow("percentage") << "68.0434782608696" << n9(65) + "99931956";
    QTest::newRow("negative grows to 9 digits") << "-0.5" << n9(65) + "100000499";
    QTest::newRow("negative truncated toward zero") << "-7.4999" << n9(65) + "100007498";
    QTest::newRow("blanks around") << " 8.25 " << n9(65) + "99991749";
    QTest::newRow("no leading digit") << ".5" << n9(65) + "99999499";
    QTest::newRow("exponent") << "75e-1" << n9(65) + "99992499";
    // Text that does not parse counts as 0, and that includes a comma used as a decimal separator.
    QTest::newRow("not a number counts 0") << "sieben" << n9(65) + "99999999";
    QTest::newRow("comma is no separator") << "7,5" << n9(65) + "99999999";
}

void TestRanking::markKey() {
    QFETCH(QString, value);
    QFETCH(QString, key);
    QCOMPARE(MarkKey(value), key);
    // The style-mark builder passes the field's text on unchanged.
    QCOMPARE(styleMarkKey({.fault = value}).key.value_or(QString()), key);
    // A computed value of the same number gives the same key.
    if (const auto number = numtext::toDouble(value))
        QCOMPARE(MarkKey(*number), key);
}

void TestRanking::modeTexts() {
    // The menu texts are matched by other code, so they are checked letter by letter.
    const QStringList texts = {"Ohne Speichern",
                               "Idealzeit",
                               "Wertnote",
                               "0 Fehler ohne Zeit",
                               "Umlauf",
                               "2.Umlauf",
                               "Stechen o. Siegerrunde(Punkte werden nicht mitgenommen)",
                               "2.Stechen",
                               "3.Stechen",
                               "Siegerrunde(Punkte werden mitgenommen)",
                               "Zwei Phasen",
                               "Zeitspringen",
                               "Punktespringen"};
    // allJudgingModes must list all thirteen modes in this order.
    QCOMPARE(qsizetype(allJudgingModes.size()), texts.size());
    QStringList jumpOffs;
    for (std::size_t i = 0; i < allJudgingModes.size(); ++i) {
        QCOMPARE(menuText(allJudgingModes[i]), texts[qsizetype(i)]);
        if (isJumpOff(allJudgingModes[i]))
            jumpOffs << menuText(allJudgingModes[i]);
    }
    // Only the three jump-off modes pass isJumpOff. The winning round does not, although its key
    // takes the jump-off layout.
    QCOMPARE(jumpOffs, QStringList({texts[6], texts[7], texts[8]}));
}

QTEST_APPLESS_MAIN(TestRanking)
#include "tst_ranking.moc"
