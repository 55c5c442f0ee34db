/*
 * Tests the dressage scoring helpers in the order a score is made: a typed mark is normalised, the
 * judges' marks are computed into sums and a percentage in one of two modes, the computed texts
 * are turned into stored values and a result key, and a judges' marks file is read into a head
 * number and five marks. Each data-driven test pairs a _data function, whose rows are named by
 * newRow, with a test function that fetches the columns by name, so both must agree on column
 * names and types.
 */
#include "console/dressage/DressageScore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using dressage::MarkTexts;
using dressage::Mode;

// Registers both types with the meta-type system, which QTest::addColumn and QFETCH need to carry
// them in data rows.
Q_DECLARE_METATYPE(dressage::Mode)
Q_DECLARE_METATYPE(dressage::MarkTexts)

namespace {

// Builds an expected result key as 65 '9' characters followed by the given digits, so each test
// spells out only the tail that differs.
QString key(const char *digits) {
    return QString(65, u'9') + QLatin1String(digits);
}

} // namespace

class TestDressage : public QObject {
    Q_OBJECT
private slots:
    void normaliseMark_data();
    void normaliseMark();
    void compute_data();
    void compute();
    void storeSeparateWithJudgeMOut();
    void storeFreestyle();
    void storeBeforeComputing_data();
    void storeBeforeComputing();
    void marksFile();
    void marksFileErrors_data();
    void marksFileErrors();
};

// Only the first comma becomes a point, as "1,2,3" shows, and an empty entry stays empty.
void TestDressage::normaliseMark_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("comma") << "7,5"
                           << "7.5";
    QTest::newRow("point stays") << "7.5"
                                 << "7.5";
    QTest::newRow("only the first comma") << "1,2,3"
                                          << "1.2,3";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDressage::normaliseMark() {
    QFETCH(QString, typed);
    QFETCH(QString, normalised);
    QCOMPARE(dressage::normaliseMark(typed), normalised);
}

// A null error column marks a row that must succeed; otherwise the column holds a part of the
// expected message, and the result texts of that row are unused.
void TestDressage::compute_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("judges");
    QTest::addColumn<QString>("points");
    QTest::addColumn<MarkTexts>("marks");
    QTest::addColumn<MarkTexts>("marksB");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("sumB");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("error"); // a part of the message

    // 210 + 215.5 + 205 = 630.5, and 630.5 / (3 × 300) × 100 = 70.0556, shown with three decimals
    // as 70.056.
    QTest::newRow("WMS example") << Mode::Separate << "3"
                                 << "300" << MarkTexts{"210", "215.5", "205", "", ""} << MarkTexts{}
                                 << "630.5" << QString() << "70.056" << QString();
    // The unreadable mark counts as 0: 210 + 0 + 205 = 415, and 415 / 900 × 100 = 46.111.
    QTest::newRow("WMS mark not a number counts 0")
        << Mode::Separate << "3"
        << "300" << MarkTexts{"210", "abc", "205", "", ""} << MarkTexts{} << "415" << QString() << "46.111"
        << QString();
    // In freestyle the sums are averages: A = (70 + 72 + 71) / 3 = 71, B = (75 + 74 + 76) / 3 =
    // 75, and the percentage is their mean, (71 + 75) / 2 = 73.000.
    QTest::newRow("Kür example") << Mode::Freestyle << "3"
                                 << "300" << MarkTexts{"70", "72", "71", "", ""}
                                 << MarkTexts{"75", "74", "76", "", ""} << "71"
                                 << "75"
                                 << "73.000" << QString();
    // Only the last two judge slots are filled: A = (68.25 + 70) / 2 = 69.125, B = (71.5 + 72) / 2
    // = 71.75, and (69.125 + 71.75) / 2 = 70.4375 rounds to 70.438; points of 0 are accepted in
    // freestyle but rejected for WMS below.
    QTest::newRow("Kür fractions") << Mode::Freestyle << "2"
                                   << "0" << MarkTexts{"", "", "", "68.25", "70"}
                                   << MarkTexts{"", "", "", "71.5", "72"} << "69.125"
                                   << "71.75"
                                   << "70.438" << QString();
    // Error rows: zero judges in either mode, zero points for WMS, and a judge count or point
    // value that is not a whole number.
    QTest::newRow("no judges") << Mode::Separate << "0"
                               << "300" << MarkTexts{"210"} << MarkTexts{} << QString() << QString()
                               << QString() << "Anzahl Richter darf nicht 0";
    QTest::newRow("no judges Kür") << Mode::Freestyle << "0"
                                   << "300" << MarkTexts{"70"} << MarkTexts{"75"} << QString() << QString()
                                   << QString() << "Anzahl Richter darf nicht 0";
    QTest::newRow("no points WMS") << Mode::Separate << "3"
                                   << "0" << MarkTexts{"210"} << MarkTexts{} << QString() << QString()
                                   << QString() << "Punkte pro Richter dürfen nicht 0";
    QTest::newRow("judges not whole") << Mode::Separate << "drei"
                                      << "300" << MarkTexts{"210"} << MarkTexts{} << QString() << QString()
                                      << QString() << "'drei' ist kein gültiger";
    QTest::newRow("points not whole") << Mode::Freestyle << "3"
                                      << "2,5" << MarkTexts{"70"} << MarkTexts{"75"} << QString() << QString()
                                      << QString() << "Punkte pro Richter";
}

// QTEST compares each result with the column of the same name in the current row.
void TestDressage::compute() {
    QFETCH(Mode, mode);
    QFETCH(QString, judges);
    QFETCH(QString, points);
    QFETCH(MarkTexts, marks);
    QFETCH(MarkTexts, marksB);
    QFETCH(QString, error);
    const dressage::Computation c = dressage::compute(mode, judges, points, marks, marksB);
    // isNull rather than isEmpty, since success rows carry QString() in the error column.
    if (!error.isNull()) {
        QVERIFY2(c.error.contains(error), qPrintable(c.error));
        // A failed computation must leave all three result texts null, not half filled.
        QVERIFY(c.sum.isNull() && c.sumB.isNull() && c.percent.isNull());
        return;
    }
    QVERIFY2(c.ok(), qPrintable(c.error));
    QTEST(c.sum, "sum");
    QTEST(c.sumB, "sumB");
    QTEST(c.percent, "percent");
}

// The judge flags and marks follow the slot order E, H, C, M, B; M is unticked, and B marks passed
// in WMS mode must not be stored.
void TestDressage::storeSeparateWithJudgeMOut() {
    const dressage::Judges judges{true, true, true, false, true};
    const dressage::ScoredResult r =
        dressage::scoredResult(Mode::Separate, judges, {"210", "215.5", "205", "", "x"},
                               {"1", "2", "3", "4", "5"}, "630.5", "", "70.056");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.marks[0], 210.0);
    QCOMPARE(r.marks[1], 215.5);
    QCOMPARE(r.marks[2], 205.0);
    QVERIFY(!r.marks[3]);          // judge M unticked: NULL
    QCOMPARE(r.marks[4], 0.0);     // a mark that is not a number is stored as 0
    for (const auto &b : r.marksB) // "-WMS-" writes no B columns
        QVERIFY(!b);
    QVERIFY(!r.sumB);
    QCOMPARE(r.sum, 630.5);
    QCOMPARE(r.percent, 70.056);
    QCOMPARE(r.key, key("99369499"));
}

// Judges M and B are unticked, so neither their A nor their B mark is stored, while freestyle does
// store B marks and the B sum.
void TestDressage::storeFreestyle() {
    const dressage::Judges judges{true, true, true, false, false};
    const dressage::ScoredResult r =
        dressage::scoredResult(Mode::Freestyle, judges, {"70", "72", "71", "", ""},
                               {"75", "74", "76", "", ""}, "71", "75", "73.000");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.marksB[0], 75.0);
    QCOMPARE(r.marksB[2], 76.0);
    QVERIFY(!r.marksB[3] && !r.marks[3]);
    QCOMPARE(r.sumB, 75.0);
    QCOMPARE(r.key, key("99853999")); // v = 71 + 75 = 146
    // The key of the description's example value.
    QCOMPARE(dressage::resultKey(Mode::Separate, 212.5, 99), key("99787499"));
    QCOMPARE(dressage::resultKey(Mode::Freestyle, 68.125, 70.438), key("99861436"));
}

// Each row leaves one field the key depends on uncomputed or unreadable; the field column is the
// label the error must quote. A percentage written with a comma, "70,056", is refused, so stored
// fields must use a point.
void TestDressage::storeBeforeComputing_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("sumB");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("field");
    QTest::newRow("WMS sum empty") << Mode::Separate << ""
                                   << ""
                                   << ""
                                   << "Summe Pkt";
    QTest::newRow("Kür A average") << Mode::Freestyle << "x"
                                   << "75"
                                   << "73"
                                   << "Summe A-Note %";
    QTest::newRow("Kür B average empty") << Mode::Freestyle << "71"
                                         << ""
                                         << "73.000"
                                         << "Summe B-Note %";
    QTest::newRow("percentage") << Mode::Separate << "630.5"
                                << ""
                                << "70,056"
                                << "Prozente";
}

// The same one-mark inputs serve every row, since storing must fail on the named field before any
// key is made.
void TestDressage::storeBeforeComputing() {
    QFETCH(Mode, mode);
    QFETCH(QString, sum);
    QFETCH(QString, sumB);
    QFETCH(QString, percent);
    QFETCH(QString, field);
    const dressage::ScoredResult r =
        dressage::scoredResult(mode, {true, true, true, true, true}, {"70"}, {"75"}, sum, sumB, percent);
    QVERIFY(!r.ok());
    // The field label must appear inside „ “ quotes in the message, and a failed result carries no
    // key.
    QVERIFY2(r.error.contains("„" + field + "“"), qPrintable(r.error));
    QVERIFY(r.key.isEmpty());
}

// The file name is the competition number with ".tor" appended. Only the first line is read: the
// second line, with head number 18, is ignored.
void TestDressage::marksFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(dressage::marksFileName(17), "17.tor");
    QCOMPARE(dressage::marksFileName(6), "6.tor");
    const QString path = QDir(dir.path()).filePath(dressage::marksFileName(17));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1,17,0,0,68,70,69,71,72\r\n1,18,0,0,1,2,3,4,5\r\n");
    file.close();

    const dressage::MarksLine line = dressage::readMarksFile(path);
    QVERIFY2(line.ok(), qPrintable(line.error));
    QCOMPARE(line.headNumber, 17);
    // Fields 5 to 9 hold the marks, which come back reordered with the ninth field first:
    // 68,70,69,71,72 in the file become 72,68,70,69,71.
    QCOMPARE(line.marks, (MarkTexts{"72", "68", "70", "69", "71"})); // E, H, C, M, B

    // Blanks and quotes around the fields, no line end.
    const dressage::MarksLine loose = dressage::parseMarksLine("\"DS\", 17 ,0,0,\"68.5\",70,69,71,72", path);
    QVERIFY2(loose.ok(), qPrintable(loose.error));
    QCOMPARE(loose.headNumber, 17);
    QCOMPARE(loose.marks, (MarkTexts{"72", "68.5", "70", "69", "71"}));
}

// The problem column is a part of the expected message; fields are counted from 1, so a line of
// eight fields names "Feld 9". A blank first line counts as empty even with data after it.
void TestDressage::marksFileErrors_data() {
    QTest::addColumn<QByteArray>("contents"); // "<none>": no file at all
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << QByteArray("<none>") << "nicht vorhanden";
    QTest::newRow("empty") << QByteArray("") << "leer";
    QTest::newRow("blank first line") << QByteArray("\r\n1,17,0,0,68,70,69,71,72\r\n") << "leer";
    QTest::newRow("eight fields") << QByteArray("1,17,0,0,68,70,69,71\r\n") << "Feld 9";
    QTest::newRow("head not whole") << QByteArray("1,17a,0,0,68,70,69,71,72\r\n")
                                    << "Feld 2 (Kopfnummer) '17a'";
    QTest::newRow("mark not a number")
        << QByteArray("1,17,0,0,68,70,sieben,71,72\r\n") << "Feld 7 (Richter M)";
    // A field run wild is quoted by its start only.
    QTest::newRow("head of 5 MB") << "1," + QByteArray(5 << 20, 'x') + ",0,0,68,70,69,71,72\r\n"
                                  << "Feld 2 (Kopfnummer) 'xxxxxxxxxxxxxxxxxxxxxxxx…' keine ganze Zahl.";
    QTest::newRow("mark of 5 MB") << "1,17,0,0,68,70," + QByteArray(5 << 20, '9') + "z,71,72\r\n"
                                  << "Feld 7 (Richter M) '999999999999999999999999…' keine Zahl.";
}

// Besides naming the problem and the path, the message must stay under the path length plus 120
// characters, so a huge field is never copied into it; left(300) likewise bounds the failure
// output.
void TestDressage::marksFileErrors() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("17.tor");
    // The QFile lives only inside this block, so its destructor closes it and flushes the contents
    // before the file is read.
    if (contents != "<none>") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const dressage::MarksLine line = dressage::readMarksFile(path);
    QVERIFY(!line.ok());
    QVERIFY2(line.error.contains(problem) && line.error.contains(path), qPrintable(line.error.left(300)));
    QVERIFY2(line.error.size() < path.size() + 120, qPrintable(line.error.left(300)));
    // A failed read leaves head number 0 and no marks.
    QCOMPARE(line.headNumber, 0);
    QCOMPARE(line.marks, MarkTexts{});
}

// Runs the tests under a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestDressage)
#include "tst_dressage.moc"
