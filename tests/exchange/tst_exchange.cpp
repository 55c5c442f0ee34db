/*
 * Tests the exchange with the tournament software's dBASE tables. It covers the number, file-name
 * and code-page helpers, reading fixture tables, turning TORIS rows into starters and PRF insert
 * parameters, writing results back, and refusing broken input. Writes are checked byte by byte:
 * layoutOf reads field positions from the file's own header, and expectOnlyChanged fails on any
 * byte outside the written fields of the matched records. leftovers catches any extra file in the
 * test folder. Two golden tests compare an export with stored bytes under tests/data/exported, and
 * an import's PRF rows, rendered through typed(), with text under tests/data/imported.
 */
#include "common/ColumnRange.h"
#include "common/NumberText.h"
#include "common/PrfRepository.h"
#include "console/exchange/DbfCodePage.h"
#include "console/exchange/DbfTable.h"
#include "console/exchange/EntryFields.h"
#include "console/exchange/Toris.h"
#include "tests/support/DbfFixtures.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

using dbfcodepage::CodePage;
using toris::ResultRow;
using toris::StarterRecord;

Q_DECLARE_METATYPE(CodePage)

namespace {

using namespace dbffixtures;

// Byte ranges of every field of a table, read from the header here rather than by the code
// under test.
struct Layout {
    // Read from bytes 8 and 9 of the header, little-endian; records start at this offset.
    int headerLength = 0;
    int recordLength = 0;
    // Offsets count from 1, because byte 0 of each record is the deletion flag.
    QHash<QString, std::pair<int, int>> fields; // name -> offset in the record, width
};
// Follows the dBASE header. The record length is at bytes 10 and 11; 32-byte field descriptors
// start at byte 32 and run until the 0x0D terminator, each with an 11-byte name and its width at
// byte 16.
Layout layoutOf(const QByteArray &bytes) {
    Layout l;
    auto u8 = [&](int at) { return int(static_cast<unsigned char>(bytes[at])); };
    l.headerLength = u8(8) | u8(9) << 8;
    l.recordLength = u8(10) | u8(11) << 8;
    int offset = 1;
    for (int at = 32; bytes[at] != '\r'; at += 32) {
        // The name is padded with NUL bytes, and fromLatin1 on a char pointer stops at the first
        // NUL.
        const QString name = QString::fromLatin1(bytes.mid(at, 11).constData());
        l.fields.insert(name, {offset, u8(at + 16)});
        offset += u8(at + 16);
    }
    return l;
}

// Fails unless every byte that differs lies in one of the given fields of one of the given
// records (0-based).
void expectOnlyChanged(const QByteArray &before, const QByteArray &after, const QList<int> &records,
                       const QStringList &fields) {
    // Sizes must match before the byte comparison, so a write that adds or drops records fails
    // here.
    QCOMPARE(after.size(), before.size());
    const Layout l = layoutOf(before);
    QSet<qsizetype> allowed;
    for (int r : records) {
        for (const QString &f : fields) {
            // A name the table lacks yields {0, 0}, so the width check reports that field by name.
            const auto [offset, width] = l.fields.value(f);
            QVERIFY2(width > 0, qPrintable(f));
            for (int i = 0; i < width; ++i)
                allowed.insert(qsizetype(l.headerLength) + qsizetype(r) * l.recordLength + offset + i);
        }
    }
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Each differing byte must be allowed; the failure gives its index in the file.
        if (before[i] != after[i])
            QVERIFY2(allowed.contains(i), qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
}

QStringList leftovers(const QTemporaryDir &dir, const QStringList &expected) {
    // Hidden files count too, so any file an operation leaves beside the table shows up.
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

// The fields an update writes, in the exact order updateFor lists them as exportValues checks;
// expectOnlyChanged also lets only these change.
const QStringList writtenFields = {"DRE_E",   "DRE_H",   "DRE_C",   "DRE_M",    "DRE_B",   "ZEIT1",
                                   "ZEIT2",   "ZEIT3",   "ZEIT4",   "ZEIT5",    "FEHLER",  "FEHLER2",
                                   "FEHLER3", "FEHLER4", "FEHLER5", "AUSGRUND", "SBEREIT", "LISTABT"};

// Fills only the key fields, leaving every value empty.
ResultRow result(int prnum, int section, std::optional<int> kopfnr) {
    ResultRow r;
    r.prnum = prnum;
    r.abteilung = section;
    r.kopfnr = kopfnr;
    return r;
}

// Results for every record of a table (its head number, competition and section), with values
// of every kind a field can take: decimals that round, zeros, NULL, each status code. One more
// row matches no record.
QList<ResultRow> resultsForEveryRecord(const QString &path) {
    DbfTable table;
    // An empty list when the table does not open; the caller's size check then fails.
    if (!table.open(path))
        return {};
    QList<ResultRow> rows;
    // -1 stands for no status at all; i % 6 cycles through the list.
    const int statuses[] = {-1, 0, 1, 2, 5, 10};
    // i is the record index plus 1. Record 0 gets ZEIT1 61.125, FEHLER 4, ZEIT2 41.005, DRE_E
    // 7.125 and status 0. The sixth record (i = 6) gets no ZEIT2, a jump-off time of 0, DRE_B
    // 8.0005 and no status, since statuses[0] is -1.
    for (int record = 0, i = 1; record < table.recordCount(); ++record, ++i) {
        ResultRow row = result(table.text(record, "PRNUM").toInt(), table.text(record, "ABTEILUNG").toInt(),
                               table.text(record, "KOPFNR").toInt());
        row.zeit1Umlauf = 60 + i * 1.125;
        row.fehler1Umlauf = 4 * (i % 3);
        if (i % 2)
            row.zeit2Umlauf = 40.005 + i;
        if (i % 3 == 0)
            row.zeit1Stechen = 0.0;
        row.dreE = 6.125 + i;
        row.dreH = 7.5;
        if (i % 2 == 0)
            row.dreB = 8.0005;
        if (i % 4 == 0)
            row.fehler3Stechen = 12.345;
        if (statuses[i % 6] >= 0)
            row.ausgrund = statuses[i % 6];
        rows << row;
    }
    ResultRow none = result(6, 0, 4711);
    none.zeit1Umlauf = 1;
    rows << none;
    return rows;
}

// A value with its type, as the database hands it over.
QString typed(const QVariant &v) {
    // Invalid, typed NULL and real values are kept apart, so the expected text tells a missing
    // column from a NULL one.
    if (!v.isValid())
        return QStringLiteral("invalid");
    const QString type = QString::fromLatin1(v.metaType().name());
    if (v.isNull())
        return type + QStringLiteral(":null");
    if (v.typeId() == QMetaType::Double)
        return type + u':' + QString::number(v.toDouble(), 'g', 17);
    return type + u':' + v.toString();
}

// Shared by both golden tests; importStoresTheSameRows_data reuses the export's data function.
const QStringList goldenFixtures = {"P06V8.DBF", "P062V8.dbf", "P09V8.DBF",
                                    "P10V8.DBF", "P14V8.DBF",  "P15V8.DBF"};

} // namespace

// Each private slot is a QtTest test function; a _data slot supplies the rows of the test with the
// same name.
class TestExchange : public QObject {
    Q_OBJECT

private slots:
    void typedHeadNumbers_data();
    void typedHeadNumbers();
    void fileNames_data();
    void fileNames();
    void keyTexts();
    void codePages_data();
    void codePages();
    void readTexts_data();
    void readTexts();
    void readNumbers();
    void rowFilter_data();
    void rowFilter();
    void conversions_data();
    void conversions();
    void importFile();
    void importCharacterNumbers();
    void exportValues();
    void exportRoundTrip();
    void exportSection();
    void exportUnderGermanLocale();
    void badInput_data();
    void badInput();
    void importRefusesNumberOutOfRange();
    void exportMatchesNoHeadNumberAsZeros();
    void failedWriteLeavesFileAlone();
    void fileChangedSinceReading();
    void fileNumbersReadAsEverywhere_data();
    void fileNumbersReadAsEverywhere();
    void quickRangeCheckPassesOnlyWhatFits();
    void exportWritesTheSameBytes_data();
    void exportWritesTheSameBytes();
    void importStoresTheSameRows_data();
    void importStoresTheSameRows();
};

void TestExchange::typedHeadNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: refused
    QTest::addColumn<QString>("message");
    // The rows cover both ends of the 16-bit range, blanks around the digits, values beyond an int
    // and text that is no integer. The message is empty whenever the value is taken.
    QTest::newRow("plain") << "17" << 17 << "";
    QTest::newRow("blanks") << " 32767 " << 32767 << "";
    QTest::newRow("lowest") << "-32768" << -32768 << "";
    QTest::newRow("too large") << "99999" << -1
                               << "'99999' ist zu groß für das Feld Kopf-Nr (höchstens 32767).";
    QTest::newRow("too large for an int")
        << "99999999999" << -1 << "'99999999999' ist zu groß für das Feld Kopf-Nr (höchstens 32767).";
    QTest::newRow("too small") << "-40000" << -1
                               << "'-40000' ist zu klein für das Feld Kopf-Nr (mindestens -32768).";
    QTest::newRow("decimals") << "1.5" << -1 << "'1.5' ist kein gültiger Integerwert";
    QTest::newRow("letters") << "1x" << -1 << "'1x' ist kein gültiger Integerwert";
    QTest::newRow("empty") << "" << -1 << "'' ist kein gültiger Integerwert";
}

void TestExchange::typedHeadNumbers() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, message);
    QString shown;
    // The message is compared exactly, so its wording and quotes are part of the rule.
    const auto got = entryfields::smallint(text, QStringLiteral("Kopf-Nr"), &shown);
    QCOMPARE(got.has_value(), value != -1);
    if (got)
        QCOMPARE(*got, value);
    QCOMPARE(shown, message);
}

void TestExchange::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("error");
    // The number comes from characters 1 and 2 and the section from character 3 when that is a
    // digit. "P061V8" gives 6 and 1; "P06V8" gives section 0 because 'V' is no digit; "P6V8" fails
    // on "6V".
    QTest::newRow("section 0") << "P06V8.DBF" << 6 << 0 << "";
    QTest::newRow("section 1") << "P061V8.DBF" << 6 << 1 << "";
    QTest::newRow("two digits") << "P12V8.DBF" << 12 << 0 << "";
    QTest::newRow("lower case") << "p129v8.dbf" << 12 << 9 << "";
    QTest::newRow("no fourth character") << "P06" << 6 << 0 << "";
    QTest::newRow("letter in number") << "P0XV8.DBF" << 0 << 0 << "'0X' ist kein gültiger Integerwert";
    QTest::newRow("one digit") << "P6V8.DBF" << 0 << 0 << "'6V' ist kein gültiger Integerwert";
    QTest::newRow("sign") << "P-1V8.DBF" << 0 << 0 << "'-1' ist kein gültiger Integerwert";
    QTest::newRow("too short") << "P" << 0 << 0 << "'' ist kein gültiger Integerwert";
}

void TestExchange::fileNames() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, section);
    QFETCH(QString, error);
    QString message;
    const auto competition = toris::competitionFromFileName(name, &message);
    QCOMPARE(message, error);
    // A competition comes back exactly when no message is written.
    QCOMPARE(competition.has_value(), error.isEmpty());
    if (competition) {
        QCOMPARE(competition->number, number);
        QCOMPARE(competition->section, section);
    }
}

void TestExchange::keyTexts() {
    // Section 0 leaves the section digit out of the name.
    QCOMPARE(toris::fileName({6, 0}), QStringLiteral("P06V8.DBF"));
    QCOMPARE(toris::fileName({6, 2}), QStringLiteral("P062V8.DBF"));
    QCOMPARE(toris::fileName({12, 0}), QStringLiteral("P12V8.DBF"));
    // Head numbers are padded with zeros to four digits; wider ones stay as they are.
    QCOMPARE(toris::headNumberText(7), QStringLiteral("0007"));
    QCOMPARE(toris::headNumberText(123), QStringLiteral("0123"));
    QCOMPARE(toris::headNumberText(12345), QStringLiteral("12345"));
    // No status, 0 and 10 give 0x11; 1 and 5 give 0x12.
    QCOMPARE(toris::readyCode(std::nullopt), QChar(0x11));
    QCOMPARE(toris::readyCode(0), QChar(0x11));
    QCOMPARE(toris::readyCode(1), QChar(0x12));
    QCOMPARE(toris::readyCode(5), QChar(0x12));
    QCOMPARE(toris::readyCode(10), QChar(0x11));
}

void TestExchange::codePages_data() {
    // driver is the language-driver byte of the header. Each row checks the code page it maps to,
    // and that decoding and encoding are exact inverses for its bytes.
    QTest::addColumn<int>("driver");
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x57 ANSI") << 0x57 << CodePage::Windows1252 << QByteArray("\x80\x9c\xe4\xdf") << "€œäß";
    QTest::newRow("0x03 1252") << 0x03 << CodePage::Windows1252 << QByteArray("\x8a\xfc") << "Šü";
    // A table that names no code page is read as Windows-1252.
    QTest::newRow("none") << 0x00 << CodePage::Windows1252 << QByteArray("\x80") << "€";
    QTest::newRow("0x01 437") << 0x01 << CodePage::Dos437 << QByteArray("\x81\x8e\xe1\x9d") << "üÄß¥";
    QTest::newRow("0x02 850") << 0x02 << CodePage::Dos850 << QByteArray("\x81\x99\xe1\x9d\x92") << "üÖßØÆ";
    // The control bytes 0x11 and 0x12 pass through code page 850 unchanged, and so does plain
    // ASCII.
    QTest::newRow("0x37 850") << 0x37 << CodePage::Dos850 << QByteArray("\x11\x12 A") << "\x11\x12 A";
}

void TestExchange::codePages() {
    QFETCH(int, driver);
    QFETCH(CodePage, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(dbfcodepage::fromLanguageDriver(static_cast<unsigned char>(driver)), page);
    QCOMPARE(dbfcodepage::decode(page, bytes), text);
    QCOMPARE(dbfcodepage::encode(page, text), bytes);
    // A character the code page lacks is encoded as '?'.
    QCOMPARE(dbfcodepage::encode(page, QStringLiteral("\u4e2d")), QByteArray("?"));
}

void TestExchange::readTexts_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("1252 umlauts") << "P06V8.DBF" << CodePage::Windows1252 << 0 << "VNAME"
                                  << "RV Gößweinstein";
    QTest::newRow("1252 beyond Latin-1") << "P06V8.DBF" << CodePage::Windows1252 << 1 << "VNAME"
                                         << "Écurie €uro";
    // Both the file name and the field name are looked up without regard to case.
    QTest::newRow("lower-case name") << "p06v8.dbf" << CodePage::Windows1252 << 1 << "pfnam"
                                     << "Cœur d'Or";
    // P062V8.DBF is asked for although the file on disk is P062V8.dbf; the table opens whichever
    // case the disk has.
    QTest::newRow("850, .dbf opened as .DBF") << "P062V8.DBF" << CodePage::Dos850 << 0 << "NAME"
                                              << "Jürgen Ærø";
    QTest::newRow("850 exact name") << "P062V8.dbf" << CodePage::Dos850 << 0 << "PFNAM"
                                    << "Hödür";
    QTest::newRow("437") << "P09V8.DBF" << CodePage::Dos437 << 0 << "NAME"
                         << "Großhäuser";
    QTest::newRow("no code page named") << "P10V8.DBF" << CodePage::Windows1252 << 0 << "NAME"
                                        << "Œhlschläger";
    // The ready code in SBEREIT is kept as text rather than dropped as a control character.
    QTest::newRow("ready code kept") << "P06V8.DBF" << CodePage::Windows1252 << 1 << "SBEREIT" << out;
    // A blank field reads as empty text.
    QTest::newRow("blank") << "P06V8.DBF" << CodePage::Windows1252 << 0 << "ABTEILUNG"
                           << "";
}

void TestExchange::readTexts() {
    QFETCH(QString, file);
    QFETCH(CodePage, page);
    QFETCH(int, record);
    QFETCH(QString, field);
    QFETCH(QString, text);
    DbfTable table;
    QString error;
    QVERIFY2(table.open(dataFile(file), &error), qPrintable(error));
    QCOMPARE(table.codePage(), page);
    QVERIFY(table.fieldIndex(field) >= 0);
    QCOMPARE(table.text(record, field), text);
}

void TestExchange::readNumbers() {
    DbfTable table;
    QString error;
    QVERIFY2(table.open(dataFile("P06V8.DBF"), &error), qPrintable(error));
    QCOMPARE(table.recordCount(), 9);
    QCOMPARE(table.fields().size(), 31);
    const int zeit1 = table.fieldIndex("ZEIT1");
    const int zeit2 = table.fieldIndex("zeit2");
    const int dreH = table.fieldIndex("DRE_H");
    // ZEIT1 is N(7,2): numeric, 7 characters wide, 2 decimals.
    QCOMPARE(table.fields()[zeit1].type, 'N');
    QCOMPARE(table.fields()[zeit1].width, 7);
    QCOMPARE(table.fields()[zeit1].decimals, 2);
    QCOMPARE(table.number(0, zeit1), std::optional<double>(65.12));
    // A written 0.00 reads as 0, not as NULL; only a blank field such as DRE_H is NULL.
    QCOMPARE(table.number(0, zeit2), std::optional<double>(0.0));
    QVERIFY(!table.isNull(0, zeit2));
    QVERIFY(table.isNull(0, dreH));
    QCOMPARE(table.number(0, dreH), std::nullopt);
    QCOMPARE(table.text(0, zeit1), QStringLiteral("65.12"));
    // Record 5 carries the deletion flag and is still counted among the 9 records.
    QVERIFY(table.isDeleted(5));
    QVERIFY(!table.isDeleted(4));
    QCOMPARE(table.fieldIndex("NOFIELD"), -1);
}

void TestExchange::rowFilter_data() {
    // A row is taken only with a start number and one of the two ready codes; another control
    // character, a letter or no code drops it.
    QTest::addColumn<QString>("startnum");
    QTest::addColumn<QString>("sbereit");
    QTest::addColumn<bool>("taken");
    QTest::newRow("0x11") << "1" << ready << true;
    QTest::newRow("0x12") << "1" << out << true;
    QTest::newRow("no start number") << "" << ready << false;
    QTest::newRow("no ready code") << "1"
                                   << "" << false;
    QTest::newRow("0x13") << "1" << QString(QChar(0x13)) << false;
    QTest::newRow("letter") << "1"
                            << "A" << false;
}

void TestExchange::rowFilter() {
    QFETCH(QString, startnum);
    QFETCH(QString, sbereit);
    QFETCH(bool, taken);
    toris::TorisRow row;
    row.startnum = startnum;
    row.sbereit = sbereit;
    QCOMPARE(toris::takesRow(row), taken);
}

void TestExchange::conversions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value"); // invalid: NULL
    QTest::addColumn<QString>("problem");
    QTest::newRow("faults 4") << "FEHLER"
                              << "4.00" << QVariant(4.0) << "";
    // Zero faults and a zero time become NULL rather than 0.
    QTest::newRow("faults 0") << "FEHLER"
                              << "0.00" << QVariant() << "";
    QTest::newRow("time") << "ZEIT3"
                          << "61.57" << QVariant(61.57) << "";
    QTest::newRow("time 0") << "ZEIT1"
                            << "0" << QVariant() << "";
    QTest::newRow("time blank") << "ZEIT1"
                                << "" << QVariant() << "";
    QTest::newRow("time not a number") << "ZEIT2"
                                       << "n.a." << QVariant() << "";
    QTest::newRow("team number") << "MANUM"
                                 << "3" << QVariant(3.0) << "";
    QTest::newRow("section text") << "ABTEILUNG"
                                  << "2" << QVariant(2) << "";
    // A section that is no number becomes 0 instead of refusing the row, unlike a bad status.
    QTest::newRow("section not a number") << "ABTEILUNG"
                                          << "B" << QVariant(0) << "";
    QTest::newRow("status") << "AUSGRUND"
                            << "2" << QVariant(2) << "";
    QTest::newRow("no status") << "AUSGRUND"
                               << "" << QVariant() << "";
    QTest::newRow("bad status") << "AUSGRUND"
                                << "X" << QVariant() << "AUSGRUND";
    // A numeric field's "12.0" is taken as start number 12, but "12.5" is refused.
    QTest::newRow("start number from numeric field") << "STARTNUM"
                                                     << "12.0" << QVariant(12) << "";
    QTest::newRow("start number with fraction") << "STARTNUM"
                                                << "12.5" << QVariant() << "STARTNUM";
    QTest::newRow("head number") << "KOPFNR"
                                 << "0007" << QVariant(7) << "";
    QTest::newRow("bad head number") << "KOPFNR"
                                     << "A7" << QVariant() << "KOPFNR";
    QTest::newRow("bad competition") << "PRNUM"
                                     << "" << QVariant() << "PRNUM";
    // Beyond the PRF column the driver would store another number.
    QTest::newRow("head number 99999")
        << "KOPFNR"
        << "99999" << QVariant() << "Der Wert 99999 ist zu groß für das Feld KOPFNR (höchstens 32767).";
    QTest::newRow("head number beyond int")
        << "KOPFNR"
        << "99999999999" << QVariant() << "Der Wert 99999999999 ist zu groß für das Feld KOPFNR";
    QTest::newRow("competition 40000") << "PRNUM"
                                       << "40000" << QVariant() << "zu groß für das Feld PRNUM";
    QTest::newRow("section 40000") << "ABTEILUNG"
                                   << "40000" << QVariant() << "zu groß für das Feld ABTEILUNG";
    QTest::newRow("start number 1e9") << "STARTNUM"
                                      << "1000000000" << QVariant() << "zu groß für das Feld STARTNUM";
    QTest::newRow("team number 99999999")
        << "MANUM"
        << "99999999" << QVariant() << "Der Wert 99999999 ist zu groß für das Feld MANUM (höchstens 32767).";
    QTest::newRow("team place with fraction")
        << "MSPLATZ"
        << "1.5" << QVariant() << "Der Wert 1.5 ist für das Feld MSPLATZ keine ganze Zahl.";
    QTest::newRow("time 1e12")
        << "ZEIT3"
        << "1e12" << QVariant()
        << "Der Wert 1000000000000 ist zu groß für das Feld ZEIT3 (höchstens 9999999.99).";
    QTest::newRow("faults below range") << "FEHLER"
                                        << "-10000000" << QVariant() << "zu klein für das Feld FEHLER";
    // 9999999.99 is the highest accepted time, the limit the 1e12 row's message names.
    QTest::newRow("time at the top") << "ZEIT1"
                                     << "9999999.99" << QVariant(9999999.99) << "";
    QTest::newRow("sort key") << "ERGVISUMME"
                              << "00002" << QVariant("00002") << "";
    QTest::newRow("no sort key") << "ERGVISUMME"
                                 << "" << QVariant() << "";
    // An empty STEXT stays an empty string, while an empty ERGVISUMME becomes NULL.
    QTest::newRow("empty text stays empty") << "STEXT"
                                            << "" << QVariant("") << "";
    QTest::newRow("start time") << "STARTDS"
                                << "10:30" << QVariant("10:30") << "";
}

void TestExchange::conversions() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, problem);
    // The TORIS field's value, and the PRF parameter it feeds.
    static const QHash<QString, std::pair<QString toris::TorisRow::*, QString>> fields = {
        {"FEHLER", {&toris::TorisRow::fehler, "FEHLER1UMLAUF"}},
        {"ZEIT1", {&toris::TorisRow::zeit1, "ZEIT1UMLAUF"}},
        {"ZEIT2", {&toris::TorisRow::zeit2, "ZEIT2UMLAUF"}},
        {"ZEIT3", {&toris::TorisRow::zeit3, "ZEIT1STECHEN"}},
        {"MANUM", {&toris::TorisRow::manum, "MANNSCHAFTNUMMER"}},
        {"MSPLATZ", {&toris::TorisRow::msplatz, "MANNSCHAFTSPLATZ"}},
        {"ABTEILUNG", {&toris::TorisRow::abteilung, "ABTEILUNG"}},
        {"AUSGRUND", {&toris::TorisRow::ausgrund, "AUSGRUND"}},
        {"STARTNUM", {&toris::TorisRow::startnum, "STARTNUM"}},
        {"KOPFNR", {&toris::TorisRow::kopfnr, "KOPFNR"}},
        {"PRNUM", {&toris::TorisRow::prnum, "PRNUM"}},
        {"ERGVISUMME", {&toris::TorisRow::ergvisumme, "ERGVISUMME"}},
        {"STEXT", {&toris::TorisRow::stext, "STEXT"}},
        {"STARTDS", {&toris::TorisRow::startds, "STARTZEIT"}},
    };
    QVERIFY(fields.contains(field));
    toris::TorisRow row;
    // A minimal valid row, so any refusal comes from the field under test alone.
    row.prnum = "06";
    row.kopfnr = "0001";
    row.startnum = "1";
    row.sbereit = ready;
    row.*fields[field].first = text;

    QString message;
    const auto starter = toris::toStarter(row, &message);
    // On a problem, toStarter gives no starter and the message must contain the row's part of the
    // text.
    if (!problem.isEmpty()) {
        QVERIFY(!starter);
        QVERIFY2(message.contains(problem), qPrintable(message));
        return;
    }
    QVERIFY2(starter, qPrintable(message));
    const QVariantMap params = toris::insertParameters(*starter);
    const QString parameter = fields[field].second;
    // An invalid expected value means the parameter is left out of the map, i.e. NULL.
    QCOMPARE(params.contains(parameter), value.isValid());
    if (value.isValid()) {
        QCOMPARE(params.value(parameter), value);
    }
}

void TestExchange::importFile() {
    QList<StarterRecord> starters;
    QString error;
    QVERIFY2(toris::readStarters(dataFile("P06V8.DBF"), &starters, &error), qPrintable(error));

    // Records 3 to 6 are filtered out (no start number, no or another code, deleted).
    QList<int> startnums;
    // Start numbers in file order, so the filter's removals show as gaps.
    for (const auto &s : starters)
        startnums.append(s.startnum);
    QCOMPARE(startnums, (QList<int>{1, 2, 7, 8, 9}));

    const StarterRecord &first = starters[0];
    QCOMPARE(first.prnum, 6);
    QCOMPARE(first.abteilung, 0);
    QCOMPARE(first.kopfnr, 7);
    QCOMPARE(first.pfnam, QStringLiteral("Wäldchens Glück"));
    QCOMPARE(first.name, QStringLiteral("Müller"));
    QCOMPARE(first.team, QStringLiteral("GER"));
    QCOMPARE(first.zeit1Umlauf, std::optional<double>(65.12));
    QCOMPARE(first.fehler1Umlauf, std::optional<double>(4.0));
    // A zero or blank time gives nullopt, just as a blank dressage mark does.
    QCOMPARE(first.zeit2Umlauf, std::nullopt);
    QCOMPARE(first.fehler2Umlauf, std::nullopt);
    QCOMPARE(first.dreE, std::nullopt);
    QCOMPARE(first.ausgrund, std::nullopt);
    QCOMPARE(first.ergvisumme, std::nullopt);
    QCOMPARE(first.startzeit, QStringLiteral("10:30"));

    const StarterRecord &second = starters[1];
    QCOMPARE(second.vname, QStringLiteral("Écurie €uro"));
    QCOMPARE(second.dreH, std::optional<double>(7.25));
    QCOMPARE(second.ausgrund, std::optional<int>(2));
    QCOMPARE(second.ergvisumme, std::optional<QString>("0000200000070500"));
    QCOMPARE(second.mannschaftnummer, std::optional<double>(3));
    QCOMPARE(second.mannschaftsplatz, std::optional<double>(1));
    QCOMPARE(second.stext, QStringLiteral("Team Nord"));

    QCOMPARE(starters[2].prnum, 7);
    QCOMPARE(starters[4].abteilung, 1);

    // Absent optionals are left out of the parameters, while an empty STEXT is passed as an empty
    // string.
    const QVariantMap params = toris::insertParameters(first);
    QCOMPARE(params.value("FEHLER1UMLAUF"), QVariant(4.0));
    QCOMPARE(params.value("PFNAM"), QVariant(QStringLiteral("Wäldchens Glück")));
    QCOMPARE(params.value("STEXT"), QVariant(QString("")));
    for (const char *null : {"FEHLER2UMLAUF", "ZEIT2UMLAUF", "DRE_E", "AUSGRUND", "ERGVISUMME"})
        QVERIFY2(!params.contains(null), null);
}

void TestExchange::importCharacterNumbers() {
    QList<StarterRecord> starters;
    QString error;
    QVERIFY2(toris::readStarters(dataFile("P062V8.DBF"), &starters, &error), qPrintable(error));
    QCOMPARE(starters.size(), 2);
    QCOMPARE(starters[0].abteilung, 2);
    QCOMPARE(starters[0].name, QStringLiteral("Jürgen Ærø"));
    // In this table the times are character fields; a blank one gives nullopt.
    QCOMPARE(starters[0].zeit1Umlauf, std::optional<double>(48.31));
    QCOMPARE(starters[0].fehler1Umlauf, std::nullopt);
    QCOMPARE(starters[1].abteilung, 3);
    QCOMPARE(starters[1].zeit1Umlauf, std::optional<double>(50));
}

void TestExchange::exportValues() {
    // A PRF row as the window selects it: numbers as numbers or texts, NULL as null variants.
    const QVariantMap selected = {
        {"PRNUM", 6},
        {"ABTEILUNG", 0},
        {"KOPFNR", 7},
        {"ZEIT1UMLAUF", QStringLiteral("65.12")},
        {"FEHLER1UMLAUF", 4.0},
        {"FEHLER2UMLAUF", QVariant(QMetaType(QMetaType::Double))},
        {"AUSGRUND", QVariant(QMetaType(QMetaType::Int))},
    };
    // u is built from the map form of a row, and fromValues below from the column form; both must
    // agree.
    const toris::TorisUpdate u = toris::updateFor(toris::resultRowFrom(selected));
    // The export reads its rows as values in the order of its select, with columns the result
    // does not use between them; a column the select lacks is NULL.
    db::Rows read;
    read.names = QStringList{"STARTNUM",    "FEHLER2UMLAUF", "PFNAM",         "PRNUM",  "AUSGRUND",
                             "ZEIT1UMLAUF", "ABTEILUNG",     "FEHLER1UMLAUF", "KOPFNR", "DRE_E"};
    // The columns come in another order than the map's and include ones the result ignores; values
    // are matched by name.
    read.rows.append(QVector<QVariant>{7.0, selected["FEHLER2UMLAUF"], QStringLiteral("Wäldchen"), 6,
                                       selected["AUSGRUND"], QStringLiteral("65.12"), 0, 4.0, 7, 7.25});
    read.rows.append(
        QVector<QVariant>{8.0, 0.5, QString(), 12, 2, QVariant(), 3, QVariant(), QVariant(), QVariant()});
    const QList<ResultRow> fromValues = toris::resultRowsFrom(read);
    QCOMPARE(fromValues.size(), 2);
    QVariantMap withDressage = selected;
    withDressage.insert("DRE_E", 7.25);
    // The first read row equals the map row plus the DRE_E that only the read row has.
    QVERIFY(fromValues[0] == toris::resultRowFrom(withDressage));
    QCOMPARE(fromValues[0].kopfnr, std::optional<int>(7));
    QCOMPARE(fromValues[0].zeit1Umlauf, std::optional<double>(65.12));
    QCOMPARE(fromValues[1].prnum, 12);
    QCOMPARE(fromValues[1].abteilung, 3);
    // A NULL KOPFNR gives nullopt, and a missing ZEIT1UMLAUF does the same.
    QCOMPARE(fromValues[1].kopfnr, std::nullopt);
    QCOMPARE(fromValues[1].fehler2Umlauf, std::optional<double>(0.5));
    QCOMPARE(fromValues[1].ausgrund, std::optional<int>(2));
    QCOMPARE(fromValues[1].zeit1Umlauf, std::nullopt);
    QCOMPARE(u.kopfnr, QStringLiteral("0007"));
    QCOMPARE(u.prnum, QStringLiteral("06"));
    // Section 0 leaves abteilung empty, so the writer compares no section; section 2 gives "2".
    QCOMPARE(u.abteilung, QString());
    QHash<QString, DbfValue> values;
    QStringList order;
    for (const auto &[field, value] : u.values) {
        values.insert(field, value);
        order.append(field);
    }
    QCOMPARE(order, writtenFields);
    QCOMPARE(values["ZEIT1"], DbfValue(65.12));
    QCOMPARE(values["FEHLER"], DbfValue(4.0));
    // A NULL FEHLER2UMLAUF writes an empty value, while a NULL AUSGRUND writes "0" together with
    // the ready code.
    QCOMPARE(values["FEHLER2"], DbfValue());
    QCOMPARE(values["AUSGRUND"], DbfValue(QStringLiteral("0")));
    QCOMPARE(values["SBEREIT"], DbfValue(ready));
    QCOMPARE(values["LISTABT"], DbfValue(QStringLiteral("F")));

    ResultRow section = result(12, 2, 123);
    section.ausgrund = 2;
    const toris::TorisUpdate s = toris::updateFor(section);
    QCOMPARE(s.kopfnr, QStringLiteral("0123"));
    QCOMPARE(s.prnum, QStringLiteral("12"));
    QCOMPARE(s.abteilung, QStringLiteral("2"));
    // Status 2 writes the out code instead of the ready code.
    QVERIFY(s.values.contains({QStringLiteral("SBEREIT"), DbfValue(out)}));
    QVERIFY(s.values.contains({QStringLiteral("AUSGRUND"), DbfValue(QStringLiteral("2"))}));
    // No head number is written as "0000", the case exportMatchesNoHeadNumberAsZeros uses.
    QCOMPARE(toris::updateFor(result(6, 0, std::nullopt)).kopfnr, QStringLiteral("0000"));
}

void TestExchange::exportRoundTrip() {
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P06V8.DBF");
    QVERIFY(!path.isEmpty());
    const QByteArray before = bytesOf(path);

    ResultRow clear = result(6, 0, 7);
    clear.zeit1Umlauf = 71.3;
    clear.fehler1Umlauf = 8;
    clear.dreB = 6.5;
    ResultRow retired = result(6, 0, 123);
    retired.ausgrund = 2;
    retired.fehler1Umlauf = 12;
    retired.zeit2Umlauf = 80.25;
    // The third and fourth rows match no record and come back by their index in unmatchedRows.
    const QList<ResultRow> rows = {clear, retired, result(6, 0, 999), result(6, 0, std::nullopt)};

    toris::ExportSummary summary;
    QString error;
    QVERIFY2(toris::writeResults(path, rows, &summary, &error), qPrintable(error));
    // Section 0 compares no section: both rows with head number 0123 take the result.
    QCOMPARE(summary.updatedRecords, 3);
    QCOMPARE(summary.unmatchedRows, (QList<int>{2, 3}));

    const QJsonArray records = readBack(path);
    QCOMPARE(records.size(), 9);
    const QJsonObject r1 = records[0].toObject();
    QCOMPARE(r1.value("ZEIT1").toDouble(), 71.3);
    QCOMPARE(r1.value("FEHLER").toDouble(), 8.0);
    QCOMPARE(r1.value("DRE_B").toDouble(), 6.5);
    QVERIFY(r1.value("ZEIT2").isNull()); // was 0.00; PRF has no value
    QCOMPARE(r1.value("AUSGRUND").toString(), QStringLiteral("0"));
    QCOMPARE(r1.value("SBEREIT").toString(), ready);
    QCOMPARE(r1.value("LISTABT").toString(), QStringLiteral("F"));
    QCOMPARE(r1.value("NAME").toString(), QStringLiteral("Müller"));
    // Records 1 and 8 both have head number 0123 and take the retired result: status 2 with the
    // out code, and every time the row lacks is cleared.
    for (int i : {1, 8}) {
        const QJsonObject r = records[i].toObject();
        QCOMPARE(r.value("SBEREIT").toString(), out);
        QCOMPARE(r.value("AUSGRUND").toString(), QStringLiteral("2"));
        QVERIFY(r.value("ZEIT1").isNull());
        QVERIFY(r.value("DRE_H").isNull());
        QCOMPARE(r.value("FEHLER").toDouble(), 12.0);
        QCOMPARE(r.value("ZEIT2").toDouble(), 80.25);
        QCOMPARE(r.value("LISTABT").toString(), QStringLiteral("F"));
    }
    QCOMPARE(records[1].toObject().value("PFNAM").toString(), QStringLiteral("Cœur d'Or"));
    // Another competition, a row without result and a deleted row with a matching head number.
    QCOMPARE(records[6].toObject().value("ZEIT1").toDouble(), 55.0);
    QCOMPARE(records[6].toObject().value("LISTABT").toString(), QString());
    QCOMPARE(records[7].toObject().value("SBEREIT").toString(), ready);
    QCOMPARE(records[7].toObject().value("AUSGRUND").toString(), QStringLiteral("1"));
    QVERIFY(records[5].toObject().value("deleted").toBool());

    // Only records 0, 1 and 8 may differ, and only in the written fields.
    expectOnlyChanged(before, bytesOf(path), {0, 1, 8}, writtenFields);
    QCOMPARE(leftovers(dir, {"P06V8.DBF"}), QStringList());
}

void TestExchange::exportSection() {
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P062V8.dbf");
    QVERIFY(!path.isEmpty());
    const QByteArray before = bytesOf(path);

    ResultRow row = result(6, 2, 7);
    row.zeit1Umlauf = 47.89;
    row.fehler1Umlauf = 4;
    row.ausgrund = 1;
    toris::ExportSummary summary;
    QString error;
    // The name as the export makes it; the file on disk has a lower-case extension.
    QVERIFY2(toris::writeResults(dir.filePath(toris::fileName({6, 2})), {row}, &summary, &error),
             qPrintable(error));
    QCOMPARE(summary.updatedRecords, 1);
    QCOMPARE(leftovers(dir, {"P062V8.dbf"}), QStringList());

    const QJsonArray records = readBack(path);
    QCOMPARE(records.size(), 2);
    const QJsonObject r1 = records[0].toObject();
    QCOMPARE(r1.value("ZEIT1").toString(), QStringLiteral("47.89")); // a character field
    QCOMPARE(r1.value("FEHLER").toString(), QStringLiteral("4"));
    QCOMPARE(r1.value("ZEIT2").toString(), QString());
    QCOMPARE(r1.value("AUSGRUND").toInt(), 1); // a numeric field
    QCOMPARE(r1.value("SBEREIT").toString(), out);
    QCOMPARE(r1.value("LISTABT").toString(), QStringLiteral("F"));
    QCOMPARE(r1.value("NAME").toString(), QStringLiteral("Jürgen Ærø"));
    expectOnlyChanged(before, bytesOf(path), {0}, writtenFields);
}

void TestExchange::exportUnderGermanLocale() {
    // A desktop with a German locale makes printf write "71,30"; build one for this process.
    QTemporaryDir locales;
    // Builds the German locale in a temporary folder, so the test needs no locale installed on the
    // machine.
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit ||
        !QFileInfo::exists(locales.filePath("de_DE.UTF-8")))
        QSKIP("localedef cannot build de_DE.UTF-8 on this machine");
    // LOCPATH makes the C library look for locales in that folder.
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        QSKIP("de_DE.UTF-8 cannot be selected");
    char probe[16];
    // The probe proves the locale really writes a decimal comma; without it the check below could
    // pass without testing anything.
    std::snprintf(probe, sizeof probe, "%.2f", 71.3);
    const QByteArray formatted(probe);

    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P06V8.DBF");
    ResultRow row = result(6, 0, 7);
    row.zeit1Umlauf = 71.3;
    QString error;
    const bool ok = toris::writeResults(path, {row}, nullptr, &error);
    // The locale is reset before any check, since a failing QCOMPARE returns at once and would
    // leave the process in German.
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
    QCOMPARE(formatted, QByteArray("71,30"));
    QVERIFY2(ok, qPrintable(error));
    // Right-aligned in the width of 7: "71.30" with two leading blanks.
    QVERIFY(bytesOf(path).contains("  71.30"));
    QCOMPARE(readBack(path)[0].toObject().value("ZEIT1").toDouble(), 71.3);
}

namespace {

// A copy of P06V8.DBF whose header counts `records` records; the records stay as they are.
QByteArray withRecordCount(quint32 records) {
    QByteArray bytes = bytesOf(dataFile(QStringLiteral("P06V8.DBF")));
    // Bytes 4 to 7 of a dBASE header hold the record count, little-endian.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

void TestExchange::badInput_data() {
    QTest::addColumn<QString>("kind"); // a fixture's name, or how the file is made
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing"
                             << "ist nicht vorhanden";
    QTest::newRow("empty") << "empty"
                           << "ist keine dBASE-Datei";
    QTest::newRow("text file") << "P11V8.DBF"
                               << "ist keine dBASE-Datei";
    QTest::newRow("cut short") << "P12V8.DBF"
                               << "ist unvollständig (abgeschnitten): der Dateikopf nennt 9 Datensätze, die "
                                  "Datei enthält nur 1";
    QTest::newRow("field missing") << "P13V8.DBF"
                                   << "hat kein Feld \u201ESBEREIT\u201C";
    // The header counts fewer records than follow it: read by the header, the import would
    // bring none of them and still delete the competition.
    QTest::newRow("header counts none")
        << "count 0"
        << "passt nicht zu ihrem Dateikopf: der Dateikopf nennt 0 Datensätze, die Datei ist aber 3672 Bytes "
           "lang (Platz für 9)";
    // One record fewer than follow the header is refused just as zero is.
    QTest::newRow("header counts one less") << "count 8"
                                            << "der Dateikopf nennt 8 Datensätze";
    // Nine records plus one more 0x1A byte make the file one byte longer than the header allows.
    QTest::newRow("bytes after the end mark") << "trailing"
                                              << "der Dateikopf nennt 9 Datensätze, die Datei ist aber 3673";
    QTest::newRow("folder") << "folder"
                            << "ist keine dBASE-Datei (es ist ein Ordner)";
    QTest::newRow("pipe") << "fifo"
                          << "keine gewöhnliche Datei";
    QTest::newRow("link to nothing") << "dangling"
                                     << "ist eine Verknüpfung auf";
}

void TestExchange::badInput() {
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    // Always the same valid name, so only the file's state can cause the refusal.
    const QString path = dir.filePath(QStringLiteral("P06V8.DBF"));
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        // True only when every byte was written.
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (kind == "empty") {
        QVERIFY(write(QByteArray()));
    } else if (kind == "count 0" || kind == "count 8") {
        QVERIFY(write(withRecordCount(kind == "count 0" ? 0 : 8)));
    } else if (kind == "trailing") {
        QVERIFY(write(withRecordCount(9) + "\x1a"));
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("P06V8.DBF")));
    } else if (kind == "fifo") {
        // A named pipe under the table's name.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "dangling") {
        // A symbolic link to a file that does not exist.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("weg.dbf")), path));
    } else if (kind != "missing") {
        // Any other kind names a fixture, copied in under the table's name.
        QVERIFY(!copyFixture(dir, kind, QStringLiteral("P06V8.DBF")).isEmpty());
    }
    // Only a plain file has bytes to compare before and after.
    const bool plain = QFileInfo(path).isFile();
    const QByteArray before = plain ? bytesOf(path) : QByteArray();
    const QString shown = QDir::toNativeSeparators(path);

    QList<StarterRecord> starters;
    QString error;
    // Reading and writing must both refuse with text that names the path with native separators
    // and the problem.
    QVERIFY(!toris::readStarters(path, &starters, &error));
    QVERIFY2(error.contains(shown) && error.contains(problem), qPrintable(error));
    QVERIFY(starters.isEmpty());

    error.clear();
    QVERIFY(!toris::writeResults(path, {result(6, 0, 7)}, nullptr, &error));
    QVERIFY2(error.contains(shown) && error.contains(problem), qPrintable(error));
    if (plain)
        QCOMPARE(bytesOf(path), before);
    // A missing file must not be created by the write; otherwise only the prepared entry may
    // remain.
    QCOMPARE(leftovers(dir, kind == "missing" ? QStringList() : QStringList{"P06V8.DBF"}), QStringList());
}

void TestExchange::importRefusesNumberOutOfRange() {
    QString error;
    QList<StarterRecord> starters;
    QVERIFY(!toris::readStarters(dataFile(QStringLiteral("P14V8.DBF")), &starters, &error));
    // One record out of range refuses the whole file, and nothing is handed back.
    QCOMPARE(error, QStringLiteral("Datensatz 2 der Datei \u201E%1\u201C: Der Wert 99999 ist zu groß für das "
                                   "Feld KOPFNR (höchstens 32767). Es wurde nichts übernommen.")
                        .arg(dataFile(QStringLiteral("P14V8.DBF"))));
    QVERIFY(starters.isEmpty());
}

void TestExchange::exportMatchesNoHeadNumberAsZeros() {
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P14V8.DBF");
    const QByteArray before = bytesOf(path);
    // The missing head number is written as "0000", which matches only the first record of this
    // fixture.
    ResultRow row = result(14, 0, std::nullopt);
    row.zeit1Umlauf = 63.25;
    toris::ExportSummary summary;
    QString error;
    QVERIFY2(toris::writeResults(path, {row}, &summary, &error), qPrintable(error));
    QCOMPARE(summary.updatedRecords, 1);
    QVERIFY(summary.unmatchedRows.isEmpty());
    const QJsonArray records = readBack(path);
    QCOMPARE(records[0].toObject().value("ZEIT1").toDouble(), 63.25);
    QCOMPARE(records[0].toObject().value("LISTABT").toString(), QStringLiteral("F"));
    QCOMPARE(records[1].toObject().value("LISTABT").toString(), QString());
    expectOnlyChanged(before, bytesOf(path), {0}, writtenFields);
}

void TestExchange::failedWriteLeavesFileAlone() {
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P06V8.DBF");
    const QByteArray before = bytesOf(path);
    ResultRow fits = result(6, 0, 7);
    fits.zeit1Umlauf = 71.3;
    ResultRow tooWide = result(6, 0, 123);
    tooWide.zeit1Umlauf = 123456.78; // ZEIT1 is N(7,2)
    QString error;
    // The fitting first row leaves no trace either: the file is byte-for-byte the same afterwards.
    QVERIFY(!toris::writeResults(path, {fits, tooWide}, nullptr, &error));
    QVERIFY2(error.contains("passt nicht in das Feld ZEIT1 (Breite 7)") && error.contains("P06V8.DBF") &&
                 error.contains("bleibt unverändert"),
             qPrintable(error));
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(leftovers(dir, {"P06V8.DBF"}), QStringList());
}

void TestExchange::fileChangedSinceReading() {
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "P06V8.DBF");
    DbfTable table;
    QString error;
    QVERIFY2(table.open(path, &error), qPrintable(error));
    // The change exists only in memory until save().
    QVERIFY2(table.set(0, "LISTABT", QStringLiteral("F"), &error), qPrintable(error));

    // The tournament software writes the table anew (here: one record fewer) meanwhile.
    QByteArray changed = bytesOf(path);
    // The low byte of the record count in the header; the file now claims 8 records.
    changed[4] = char(8);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(changed);
    }
    // save() sees the file differ from what open() read and refuses; the other program's bytes
    // stay.
    QVERIFY(!table.save(&error));
    QVERIFY2(error.contains("verändert") && error.contains("P06V8.DBF"), qPrintable(error));
    QCOMPARE(bytesOf(path), changed);
    QCOMPARE(leftovers(dir, {"P06V8.DBF"}), QStringList());
}

void TestExchange::fileNumbersReadAsEverywhere_data() {
    QTest::addColumn<QString>("text");
    for (const char *text : {"12",
                             "12.00",
                             "-3.5",
                             ".5",
                             "-.5",
                             "1.",
                             "-",
                             "",
                             ".",
                             "1e3",
                             " 1",
                             "1 ",
                             "+1",
                             "1.2.3",
                             "0012",
                             "-0",
                             "4,5",
                             "1e400",
                             "0.1",
                             "65.12",
                             "9999999.995",
                             "99999999999999999999999",
                             "123456789012345678901234567890",
                             "0.30000000000000004",
                             "abc",
                             "1-2"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// The import reads the numbers of the file faster than numtext::toDouble, and the same.
void TestExchange::fileNumbersReadAsEverywhere() {
    QFETCH(QString, text);
    const auto fast = toris::fileNumber(text);
    const auto general = numtext::toDouble(text);
    QCOMPARE(fast.has_value(), general.has_value());
    if (fast) {
        QCOMPARE(*fast, *general);
        // The sign bit is compared too, so "-0" keeps its sign in both readings.
        QCOMPARE(std::signbit(*fast), std::signbit(*general));
    }
}

// The import's first look at a number never lets through what the column's check refuses.
void TestExchange::quickRangeCheckPassesOnlyWhatFits() {
    int passed = 0;
    for (const char *column : {"KOPFNR", "STARTNUM2", "STARTNUM", "ZEIT1UMLAUF", "DRE_E", "ID"}) {
        const auto range = columnrange::rangeOf(QLatin1String(column));
        QVERIFY(range);
        // step is one unit of the column's last decimal; scale 2 gives 0.01.
        double step = 1;
        for (int i = 0; i < range->scale; ++i)
            step /= 10;
        for (const double end : {range->lowest, range->highest}) {
            // Probes below, at and above each end, in steps down to a quarter unit.
            for (const double offset :
                 {-2 * step, -step, -step / 2, -step / 4, 0.0, step / 4, step / 2, step, 2 * step}) {
                const double value = end + offset;
                // A value the quick look does not pass is left to the full check; only a pass must
                // agree with it.
                if (!columnrange::clearlyFits(*range, value))
                    continue;
                ++passed;
                QVERIFY2(
                    columnrange::check(QLatin1String(column), value).isEmpty(),
                    qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(column)).arg(value, 0, 'g', 17)));
            }
        }
        // NaN and both infinities must never be passed if the full check refuses them.
        for (const double odd : {0.5, std::nan(""), HUGE_VAL, -HUGE_VAL})
            if (columnrange::clearlyFits(*range, odd))
                QVERIFY(columnrange::check(QLatin1String(column), odd).isEmpty());
        // 1 must pass for every listed column, so the quick look cannot simply refuse everything.
        QVERIFY(columnrange::clearlyFits(*range, 1));
    }
    // At least one probe passed, so the agreement checks above really ran.
    QVERIFY(passed > 0);
}

void TestExchange::exportWritesTheSameBytes_data() {
    QTest::addColumn<QString>("fixture");
    for (const QString &name : goldenFixtures)
        QTest::newRow(qPrintable(name)) << name;
}

// tests/data/exported holds each fixture as the export wrote it before its file handling was
// rewritten; the tournament software must find exactly those bytes.
void TestExchange::exportWritesTheSameBytes() {
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString path = copyFixture(dir, fixture);
    QVERIFY(!path.isEmpty());
    const QList<ResultRow> rows = resultsForEveryRecord(path);
    // More than the one unmatched row, which proves the table opened.
    QVERIFY(rows.size() > 1);
    QString error;
    QVERIFY2(toris::writeResults(path, rows, nullptr, &error), qPrintable(error));
    const QByteArray expected = bytesOf(dataFile(QStringLiteral("exported/") + fixture));
    // A missing expected file reads as empty, which this check catches.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(bytesOf(path), expected);
    QCOMPARE(leftovers(dir, {fixture}), QStringList());
}

void TestExchange::importStoresTheSameRows_data() {
    exportWritesTheSameBytes_data();
}

// tests/data/imported holds the PRF rows (all columns but the ID, with their types) of each
// fixture's import before it was rewritten, or the import's refusal.
void TestExchange::importStoresTheSameRows() {
    QFETCH(QString, fixture);
    QStringList lines;
    QList<StarterRecord> starters;
    QString error;
    if (!toris::readStarters(dataFile(fixture), &starters, &error)) {
        // The fixture's absolute native path becomes <Datei>, so the expected text does not depend
        // on where the tests run.
        lines << QStringLiteral("error: ") +
                     error.replace(QDir::toNativeSeparators(QFileInfo(dataFile(fixture)).absoluteFilePath()),
                                   QStringLiteral("<Datei>"));
    } else {
        TestDatabase tdb;
        QVERIFY2(tdb.ok(), qPrintable(tdb.error()));
        QList<QVariantMap> rows;
        for (const StarterRecord &s : std::as_const(starters))
            rows << toris::insertParameters(s);
        const auto competition = toris::competitionFromFileName(fixture);
        QVERIFY(competition);
        // Stores the rows for the number and section parsed from the fixture name; an insert error
        // becomes an expected line too.
        if (!PrfRepository(tdb.connection())
                 .replaceCompetition(competition->number, competition->section, rows, {}, &error))
            lines << QStringLiteral("insert error: ") + error;
        QSqlQuery q(tdb.connection());
        QVERIFY(q.exec(QStringLiteral("select * from PRF order by ID")));
        const QSqlRecord record = q.record();
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < record.count(); ++i)
                if (record.fieldName(i).toUpper() != QLatin1String("ID"))
                    columns << record.fieldName(i).toUpper() + u'=' + typed(q.value(i));
            lines << columns.join(QStringLiteral(" | "));
        }
    }
    QFile expected(dataFile(QStringLiteral("imported/") + fixture + QStringLiteral(".txt")));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Empty lines are skipped, so a trailing line break in the expected file does not count.
    const QStringList want = QString::fromUtf8(expected.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The count first, then line by line, so a failure names the first line that differs.
    QCOMPARE(lines.size(), want.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], want[i]);
}

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
