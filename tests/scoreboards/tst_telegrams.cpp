/*
 * Checks the byte-exact telegrams built by the alge, praeniteo and kestrada helpers against
 * hand-written expectations, one data row per case. Each alge row is compared with a 24-byte line
 * assembled by algeLine. Each praeniteo row is a short text ending in a carriage return. Each
 * kestrada frame is compared as spaced hex, so a failure shows the differing bytes. No window or
 * line is involved, which is why the tests run without a QApplication.
 */
#include "console/scoreboards/AlgeTelegrams.h"
#include "console/scoreboards/KestradaFrames.h"
#include "console/scoreboards/PraeniteoTelegrams.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text) {
    // fromHex skips characters that are not hex digits, so the spaces in the tables below only aid
    // reading.
    return QByteArray::fromHex(text);
}

// A 24-byte ALGE line from the part between the address and the closing blanks: bytes 2 to 23
// as given, the carriage return added.
QByteArray algeLine(char address, const QByteArray &bytes2to23) {
    // One address byte, these 22 bytes and the carriage return make 24. The assert only checks
    // this in debug builds.
    Q_ASSERT(bytes2to23.size() == 22);
    return address + bytes2to23 + '\r';
}

} // namespace

class TestTelegrams : public QObject {
    Q_OBJECT
private slots:
    void alge_data();
    void alge();
    void praeniteo_data();
    void praeniteo();
    void kestradaText_data();
    void kestradaText();
    void kestradaLongTextKeepsLengthByteTrue();
    void kestradaControl_data();
    void kestradaControl();
};

void TestTelegrams::alge_data() {
    QTest::addColumn<QByteArray>("telegram");
    QTest::addColumn<QByteArray>("expected");
    //                                                   2........11 12......19 20.23
    QTest::newRow("4 faults as 400") << alge::fehler('A', "400") << algeLine('A', "              4.00    ");
    QTest::newRow("0 faults") << alge::fehler('A', "0") << algeLine('A', "              0.      ");
    QTest::newRow("faults 25 as 0.25") << alge::fehler('A', "25") << algeLine('A', "              0.25    ");
    // A plain value, unlike faults, has no leading zero before the point.
    QTest::newRow("value 25 has no leading 0")
        << alge::wert('A', "25") << algeLine('A', "               .25    ");
    QTest::newRow("running 72 s") << alge::wert('C', "7200") << algeLine('C', "             72.00    ");
    QTest::newRow("finished 72.35 s") << alge::wert('C', "7235") << algeLine('C', "             72.35    ");
    // Only the last six digits are kept: 12345678 keeps 345678, which is shown as "34 56.78".
    QTest::newRow("value keeps last six")
        << alge::wert('C', "12345678") << algeLine('C', "          34 56.78    ");
    // A single blank clears the digits but leaves the decimal point in place.
    QTest::newRow("clear with one blank") << alge::wert('D', " ") << algeLine('D', "               .      ");
    //                                                             2.......10 11......20 21-23
    QTest::newRow("head number 12, faults 0")
        << alge::kopfNrWert('A', "12", "0") << algeLine('A', "          :12: 0.00   ");
    QTest::newRow("head number 7, faults 425")
        << alge::kopfNrWert('A', "7", "425") << algeLine('A', "          : 7: 4.25   ");
    QTest::newRow("long head number and value keep their ends")
        << alge::kopfNrWert('A', "12345", "987654") << algeLine('A', "         3:45:76.54   ");
    QTest::newRow("empty head number")
        << alge::kopfNrWert('A', "", "4") << algeLine('A', "          :  : 0. 4   ");
    //                                                             2.......10 11........23
    QTest::newRow("head number 12, rank 3")
        << alge::kopfNrRang('C', "12", "3") << algeLine('C', "          : 1:20. 31 3");
    QTest::newRow("head number 123, rank 0")
        << alge::kopfNrRang('C', "123", "0") << algeLine('C', "         1:12:30.00100");
    QTest::newRow("no rank yet") << alge::kopfNrRang('C', "12", "")
                                 << algeLine('C', "          : 1:2 .  1  ");
}

void TestTelegrams::alge() {
    QFETCH(QByteArray, telegram);
    QFETCH(QByteArray, expected);
    // Every row must also be exactly alge::telegramSize bytes long.
    QCOMPARE(telegram.size(), alge::telegramSize);
    QCOMPARE(telegram, expected);
}

void TestTelegrams::praeniteo_data() {
    QTest::addColumn<QByteArray>("telegram");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("faults 4 on B") << praeniteo::fehler("B", "4") << QByteArray("B4\r");
    // Faults go out as whole numbers only. Empty text and the status word both become 0, but a
    // single blank is passed through as a clear.
    QTest::newRow("faults 4.25 go out whole") << praeniteo::fehler("B", "4.25") << QByteArray("B4\r");
    QTest::newRow("empty faults as 0") << praeniteo::fehler("B", "") << QByteArray("B0\r");
    QTest::newRow("status word as 0") << praeniteo::fehler("B", " ele.") << QByteArray("B0\r");
    QTest::newRow("one blank clears") << praeniteo::fehler("B", " ") << QByteArray("B \r");
    QTest::newRow("running time") << praeniteo::zeit("A", "72.00") << QByteArray("A72.00\r");
    QTest::newRow("head number 12 on C") << praeniteo::kopfNr("C", "12") << QByteArray("C12\r");
    // The output order is third argument, dash, second argument, so the same call shape gives
    // "B4-3" or "B3-4" depending on which value is passed where.
    QTest::newRow("tick Rank: rank, faults") << praeniteo::fehlerRang("B", "3", "4") << QByteArray("B4-3\r");
    QTest::newRow("rank change: faults, rank")
        << praeniteo::fehlerRang("B", "4", "3") << QByteArray("B3-4\r");
    // A two-digit rank replaces the dash form: faults 0 followed by 12 gives "B012".
    QTest::newRow("rank 12 with faults 0") << praeniteo::fehlerRang("B", "12", "0") << QByteArray("B012\r");
    // A rank of 990 is out of range and appears as a blank before the dash.
    QTest::newRow("rank beyond 99 is blank")
        << praeniteo::fehlerRang("B", "4", "990") << QByteArray("B -4\r");
    // The rank is padded to two digits and the head number to three with leading zeros. A fourth
    // head-number digit drops the first, and an empty rank drops the dash as well.
    QTest::newRow("head number 7, rank 2") << praeniteo::kopfNrRang("7", "2") << QByteArray("A02-007\r");
    QTest::newRow("head number 45, rank 12") << praeniteo::kopfNrRang("45", "12") << QByteArray("A12-045\r");
    QTest::newRow("four digits lose the first") << praeniteo::kopfNrRang("1234", "") << QByteArray("A234\r");
    // Brightness is padded to three digits, and the automatic setting is the fixed value 301.
    QTest::newRow("brightness 125") << praeniteo::helligkeit(125) << QByteArray("Z 125\r");
    QTest::newRow("brightness 0") << praeniteo::helligkeit(0) << QByteArray("Z 000\r");
    QTest::newRow("automatic brightness") << praeniteo::helligkeitAuto() << QByteArray("Z 301\r");
}

void TestTelegrams::praeniteo() {
    QFETCH(QByteArray, telegram);
    QFETCH(QByteArray, expected);
    QCOMPARE(telegram, expected);
}

void TestTelegrams::kestradaText_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("line 2, 4")
        << 2 << "4" << hex("A5 68 32 02 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 34 00 76 02 AE");
    QTest::newRow("line 3, 72.00 sec") << 3 << "72.00 sec"
                                       << hex("A5 68 32 03 7B 00 15 00 00 00 12 00 00 06 00 00 03 04 FF 00 "
                                              "00 37 32 2E 30 30 20 73 65 63 00 9D 04 AE");
    QTest::newRow("line 3 cleared")
        << 3 << " " << hex("A5 68 32 03 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 20 00 63 02 AE");
    // Sum 0x240 plus the text byte lands the low checksum byte on each of the three marks.
    QTest::newRow("checksum byte AE escaped")
        << 0 << "n"
        << hex("A5 68 32 00 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 6E 00 AA 0E 02 AE");
    QTest::newRow("checksum byte A5 escaped")
        << 0 << "e"
        << hex("A5 68 32 00 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 65 00 AA 05 02 AE");
    QTest::newRow("checksum byte AA escaped")
        << 0 << "j"
        << hex("A5 68 32 00 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 6A 00 AA 0A 02 AE");
    // The umlaut takes a single text byte, so byte 6 matches that of the one-letter ASCII rows.
    QTest::newRow("umlaut as one byte")
        << 1 << QString::fromUtf8("Ü")
        << hex("A5 68 32 01 7B 00 0D 00 00 00 12 00 00 06 00 00 03 04 FF 00 00 DC 00 1D 03 AE");
}

void TestTelegrams::kestradaText() {
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    // Comparing spaced hex strings makes a failure print readable byte dumps rather than raw
    // binary.
    QCOMPARE(kestrada::textFrame(line, text).toHex(' '), expected.toHex(' '));
}

void TestTelegrams::kestradaLongTextKeepsLengthByteTrue() {
    // 300 characters is more than maxTextBytes, so the text is cut to maxTextBytes and byte 6
    // stays at 255.
    const QByteArray frame = kestrada::textFrame(5, QString(300, QLatin1Char('x')));
    QCOMPARE(quint8(frame[6]), quint8(255));
    QCOMPARE(frame.size(), 25 + kestrada::maxTextBytes); // 0x78 text sums to a checksum without marks
    QCOMPARE(frame.mid(21, kestrada::maxTextBytes), QByteArray(kestrada::maxTextBytes, 'x'));
    // A zero byte follows the text, just as in the short frames.
    QCOMPARE(frame[21 + kestrada::maxTextBytes], '\0');
    quint32 sum = 0;
    // The checksum sums every byte from index 1 through the zero after the text, skipping only the
    // first byte.
    for (qsizetype i = 1; i < 22 + kestrada::maxTextBytes; ++i)
        sum += quint8(frame[i]);
    // The checksum's low byte sits third from the end and its high byte second from the end, just
    // before the closing byte.
    QCOMPARE(quint8(frame[frame.size() - 3]), quint8(sum & 0xFF));
    QCOMPARE(quint8(frame[frame.size() - 2]), quint8((sum >> 8) & 0xFF));
}

void TestTelegrams::kestradaControl_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    // Control frames are compared whole; the brightness frame repeats the level in 24 bytes.
    QTest::newRow("board on") << kestrada::boardOn() << hex("A5 68 32 FF 45 00 00 01 00 00 00 DF 01 AE");
    QTest::newRow("board off") << kestrada::boardOff() << hex("A5 68 32 FF 45 00 00 00 00 01 00 DF 01 AE");
    QTest::newRow("brightness 0") << kestrada::brightness(0)
                                  << hex("A5 68 32 FF 46 00 00") + QByteArray(24, '\0') + hex("DF 01 AE");
    QTest::newRow("brightness 31") << kestrada::brightness(31)
                                   << hex("A5 68 32 FF 46 00 00") + QByteArray(24, '\x1F') + hex("C7 04 AE");
}

void TestTelegrams::kestradaControl() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
}

// No widgets are created, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestTelegrams)
#include "tst_telegrams.moc"
