/*
 * Exercises the console's serial-line layer with Qt Test, in three groups. First come helpers that
 * need no device: port settings, parsing of fixed-column device lines, simulator commands, PARMRK
 * decoding, line splitting, and classing of modem edges and line errors. Then SerialLine runs on
 * pseudo-terminal pairs, and last the recording FakeLine. Each line test connects a Collector
 * before open() so no event is missed, writes bytes from the PtyPair master side, and waits with
 * QTRY_* macros, which run the event loop until the line's queued events arrive. Stamps come from
 * SteadyClock, or from a ManualClock for the fake, and are checked against clock readings taken
 * around the writes.
 */
#include "common/Clock.h"
#include "console/input/Cp540.h"
#include "console/line/FakeLine.h"
#include "console/line/LineEvents.h"
#include "console/line/SerialLine.h"
#include "console/line/SerialSettings.h"
#include "console/line/SerialStream.h"
#include "tests/support/PtyPair.h"
#include "tools/timing-sim/SimLines.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Registered so QTest data columns can hold these value types.
Q_DECLARE_METATYPE(ModemSnapshot)
Q_DECLARE_METATYPE(LineErrorCounts)

using Kind = SerialEvent::Kind;
using Mark = ParmrkDecoder::Mark;

namespace {

// Collects what a line delivers, and how deeply deliveries were nested.
struct Collector {
    // Events in the order the line delivered them.
    QList<SerialEvent> events;
    // Handler frames open right now; it rises before the event is stored and falls after onEvent
    // returns, so a delivery made from inside onEvent would show as 2.
    int depth = 0;
    // Highest depth seen; 1 proves that no delivery ever ran inside another one.
    int deepest = 0;
    // Optional hook run inside the handler, so a test can feed, write or read the clock while an
    // event is being delivered.
    std::function<void(const SerialEvent &)> onEvent;

    explicit Collector(Line &line) {
        // The line is the context object, so the handler runs in the line's thread and the
        // connection ends with the line.
        QObject::connect(&line, &Line::lineEvent, &line, [this](const SerialEvent &event) {
            ++depth;
            deepest = qMax(deepest, depth);
            events.append(event);
            if (onEvent)
                onEvent(event);
            --depth;
        });
    }
    QList<Kind> kinds() const {
        QList<Kind> result;
        for (const auto &event : events)
            result.append(event.kind);
        return result;
    }
    // Rebuilds the kinds list on every call, so it costs one pass over all events.
    int count(Kind kind) const { return int(kinds().count(kind)); }
};

// What the device side has received, once `count` bytes are there (or what came within 5 s).
QByteArray readFromDevice(const PtyPair &pty, qsizetype count) {
    // The result may be shorter than count after a 5 s silence, EOF or a read error, and longer
    // when one read brings more than was asked for.
    QByteArray got;
    char buffer[4096];
    while (got.size() < count) {
        pollfd p{pty.master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

// Holds or resumes the terminal's output, as a device that stops taking bytes (a board holding
// the line) or takes them again: while held, the line's writer gets no byte through.
bool holdOutput(const PtyPair &pty, bool hold) {
    // Acts on the slave descriptor, the terminal the line opened by name, so the line's own writes
    // are the ones held. Returns true only if tcflow succeeded.
    return tcflow(pty.slave, hold ? TCOOFF : TCOON) == 0;
}

SerialLineSettings settingsFor(const PtyPair &pty, LineFraming framing) {
    // 9600 baud for DeviceLines and 2400 for Bytes, the same pairs portDevice expects
    // timingLineSettings to pick for each timing method.
    return {pty.name, framing == LineFraming::DeviceLines ? 9600 : 2400, framing};
}

} // namespace

// QTest runs the private slots in declaration order, and each foo_data table makes foo run once
// per row.
class TestSerialLine : public QObject {
    Q_OBJECT

private slots:
    // Settings
    void portDevice_data();
    void portDevice();
    void portItems();

    // CP 540 lines
    void parseLine_data();
    void parseLine();
    void netTime_data();
    void netTime();
    void simulatorLinesParse_data();
    void simulatorLinesParse();
    void simulatorCommands_data();
    void simulatorCommands();

    // Stream decoding
    void parmrk_data();
    void parmrk();
    void splitLines_data();
    void splitLines();
    void modemEdges_data();
    void modemEdges();
    void lineErrorClasses_data();
    void lineErrorClasses();

    // The line on pseudo-terminals
    void openFails_data();
    void openFails();
    void receivedBytes_data();
    void receivedBytes();
    void deviceLines();
    void overlongAndShortLines();
    void eventsDeliveredInStampOrder();
    void stampNotMovedByBlockedThread();
    void portLostAndReopen();
    void writeReachesDevice();
    void stuckDeviceDropsOutputWithoutWaiting();
    void writeToClosedLineDropsSilently();

    // The recording fake
    void fakeDeliversOneAtATime();
    void fakeFullLine();
    void fakeFailures();
};

// Rows map ports 1–9 to /dev/ttyS(port−1), so COM 9 gives /dev/ttyS8. A non-blank configured path,
// trimmed, overrides that mapping. Port 0 and ports outside 1..9 give no device even when a path
// is configured. The method alone decides baud and framing.
void TestSerialLine::portDevice_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("framing");
    // Enums are carried as int and cast back in portDevice.
    const int computer = int(TimingMethod::Computer);
    const int cp540 = int(TimingMethod::TagHeuerCp540);
    const int bytes = int(LineFraming::Bytes);
    const int lines = int(LineFraming::DeviceLines);
    QTest::newRow("keine") << 0 << "" << computer << "" << 2400 << bytes;
    QTest::newRow("keine with Geraet") << 0 << "/dev/ttyUSB0" << computer << "" << 2400 << bytes;
    QTest::newRow("COM 1") << 1 << "" << computer << "/dev/ttyS0" << 2400 << bytes;
    QTest::newRow("COM 9") << 9 << "" << cp540 << "/dev/ttyS8" << 9600 << lines;
    QTest::newRow("Geraet wins") << 3 << "/dev/ttyUSB0" << cp540 << "/dev/ttyUSB0" << 9600 << lines;
    // A configured value of blanks only counts as none, so port 3 falls back to /dev/ttyS2.
    QTest::newRow("blank Geraet") << 3 << "   " << computer << "/dev/ttyS2" << 2400 << bytes;
    QTest::newRow("pseudo-terminal") << 2 << " /dev/pts/7 " << computer << "/dev/pts/7" << 2400 << bytes;
    // A path is ignored when the port is out of range, so the port must be valid before the
    // configured device can win.
    QTest::newRow("beyond COM 9") << 10 << "/dev/ttyUSB0" << computer << "" << 2400 << bytes;
    QTest::newRow("negative") << -1 << "" << computer << "" << 2400 << bytes;
}

void TestSerialLine::portDevice() {
    QFETCH(int, port);
    QFETCH(QString, configured);
    QFETCH(int, method);
    QFETCH(QString, device);
    QFETCH(int, baud);
    QFETCH(int, framing);
    // Both entry points are checked, so timingLineSettings and serialDeviceForPort must agree on
    // the device.
    const SerialLineSettings settings = timingLineSettings(port, configured, TimingMethod(method));
    QCOMPARE(settings.device, device);
    QCOMPARE(serialDeviceForPort(port, configured), device);
    QCOMPARE(settings.baud, baud);
    QCOMPARE(int(settings.framing), framing);
}

void TestSerialLine::portItems() {
    const QStringList items = serialPortItems();
    // Ten entries indexed by port number: "keine" for 0, then "COM 1" to "COM 9", so index 3 is
    // "COM 3".
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.first(), QStringLiteral("keine"));
    QCOMPARE(items.at(3), QStringLiteral("COM 3"));
    QCOMPARE(items.last(), QStringLiteral("COM 9"));
}

// The channel digit sits at index 14 (column 15 of the ruler), and the time follows after a blank.
// A readable channel alone makes the impulse valid; an unreadable time then leaves deviceMs at 0
// and fills reason.
void TestSerialLine::parseLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("deviceMs");
    QTest::addColumn<bool>("reason");
    //                       1234567890123456789012345678901234567
    QTest::newRow("start") << QByteArray("     1        1 10:00:00.00000  0000") << true << 1 << 36'000'000LL
                           << false;
    // 11·3'600'000 + 2·60'000 + 3'456 = 39'723'456. Only the first three fractional digits give
    // the milliseconds.
    QTest::newRow("finish") << QByteArray("     2        2 11:02:03.45600  0000") << true << 2 << 39'723'456LL
                            << false;
    // The first 14 bytes play no part in parsing, as the 'x' fillers show. 23:59:59.999 gives
    // 86'399'999.
    QTest::newRow("channel 3") << QByteArray("xxxxxxxxxxxxxx3 23:59:59.99900") << true << 3 << 86'399'999LL
                               << false;
    // A shorter line with three fractional digits and no trailing field still parses: 1 s gives
    // 1'000.
    QTest::newRow("countdown") << QByteArray("xxxxxxxxxxxxxx4 00:00:01.000") << true << 4 << 1'000LL << false;
    // A blank before a single-digit hour is accepted: 9·3'600'000 + 5·60'000 + 7'008 = 32'707'008.
    QTest::newRow("blank-padded hour")
        << QByteArray("xxxxxxxxxxxxxx1  9:05:07.008") << true << 1 << 32'707'008LL << false;
    // Lines too short to reach index 14, and channels outside 1..4, are invalid and give channel
    // 0.
    QTest::newRow("empty") << QByteArray() << false << 0 << 0LL << true;
    QTest::newRow("no channel yet") << QByteArray("     1        ") << false << 0 << 0LL << true;
    QTest::newRow("channel 0") << QByteArray("xxxxxxxxxxxxxx0 10:00:00.000") << false << 0 << 0LL << true;
    QTest::newRow("channel 5") << QByteArray("xxxxxxxxxxxxxx5 10:00:00.000") << false << 0 << 0LL << true;
    // Valid with channel 2 but no time, so reason is set while deviceMs stays 0.
    QTest::newRow("channel only") << QByteArray("xxxxxxxxxxxxxx2") << true << 2 << 0LL << true;
    QTest::newRow("time cut short") << QByteArray("xxxxxxxxxxxxxx2 10:00:0") << true << 2 << 0LL << true;
    QTest::newRow("letters in time") << QByteArray("xxxxxxxxxxxxxx1 10:0x:00.000") << true << 1 << 0LL
                                     << true;
    // An hour out of range is treated like unreadable digits: the channel stands, the time does
    // not.
    QTest::newRow("hour 25") << QByteArray("xxxxxxxxxxxxxx1 25:00:00.000") << true << 1 << 0LL << true;
    QTest::newRow("binary") << QByteArray(
                                   "\x00\xff\x80\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xfe\x00", 17)
                            << false << 0 << 0LL << true;
}

void TestSerialLine::parseLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(int, channel);
    QFETCH(qint64, deviceMs);
    QFETCH(bool, reason);
    const Cp540Impulse impulse = parseCp540Line(line);
    QCOMPARE(impulse.valid, valid);
    QCOMPARE(impulse.channel, channel);
    QCOMPARE(impulse.deviceMs, deviceMs);
    // Only whether a reason is present is checked, not its wording.
    QCOMPARE(!impulse.reason.isEmpty(), reason);
}

// Seconds are cut, not rounded, to hundredths: 3'723'456 ms gives 3723.45 rather than 3723.46, and
// 71'749 ms gives 71.74.
void TestSerialLine::netTime_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<qint64>("netMs"); // -1: no device time
    QTest::addColumn<double>("seconds");
    QTest::newRow("one hour and more") << "10:00:00.000"
                                       << "11:02:03.456" << 3'723'456LL << 3723.45;
    QTest::newRow("a round") << "10:00:00.000"
                             << "10:01:03.456" << 63'456LL << 63.45;
    // A finish earlier in the day counts as the next day: 29'750 ms up to midnight plus 41'999 ms
    // gives 71'749.
    QTest::newRow("across midnight") << "23:59:30.250"
                                     << "00:00:41.999" << 71'749LL << 71.74;
    QTest::newRow("same instant") << "12:00:00.000"
                                  << "12:00:00.000" << 0LL << 0.0;
    QTest::newRow("start missing") << ""
                                   << "11:02:03.456" << -1LL << 0.0;
    QTest::newRow("finish missing") << "10:00:00.000"
                                    << "" << -1LL << 0.0;
}

void TestSerialLine::netTime() {
    QFETCH(QString, start);
    QFETCH(QString, finish);
    QFETCH(qint64, netMs);
    QFETCH(double, seconds);
    // Through the lines the device sends, as the console receives them.
    auto deviceTime = [](int channel, const QString &time) -> qint64 {
        // An empty time yields 0, which the "missing" rows expect cp540NetMs to reject as no
        // device time.
        if (time.isEmpty())
            return 0;
        QByteArray line = timingsim::cp540Line(1, channel, *timingsim::parseTimeOfDay(time));
        // Drops the trailing "\r\n", as SerialLine does before it hands over a DeviceLine
        // (deviceLines checks data == finish.chopped(2)).
        line.chop(2);
        return parseCp540Line(line).deviceMs;
    };
    // Start comes from channel 1 and finish from channel 2.
    const auto net = cp540NetMs(deviceTime(1, start), deviceTime(2, finish));
    if (netMs < 0) {
        QVERIFY(!net);
        return;
    }
    QVERIFY(net);
    QCOMPARE(*net, netMs);
    QCOMPARE(cp540NetSeconds(*net), seconds);
}

void TestSerialLine::simulatorLinesParse_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("1 at midnight+1ms") << 1 << 1LL;
    QTest::newRow("2 at noon") << 2 << 43'200'000LL;
    QTest::newRow("3 late") << 3 << 86'399'999LL;
    QTest::newRow("4") << 4 << 37'000'123LL;
}

void TestSerialLine::simulatorLinesParse() {
    QFETCH(int, channel);
    QFETCH(qint64, ms);
    const QByteArray line = timingsim::cp540Line(42, channel, ms);
    // 36 fixed columns plus "\r\n" make 38, and the channel digit lands at index 14, where
    // parseCp540Line reads it.
    QCOMPARE(line.size(), 38);
    QVERIFY(line.endsWith("\r\n"));
    QCOMPARE(line.at(14), char('0' + channel));
    const Cp540Impulse impulse = parseCp540Line(QByteArrayView(line).chopped(2));
    QVERIFY(impulse.valid);
    QCOMPARE(impulse.channel, channel);
    QCOMPARE(impulse.deviceMs, ms);
    // Formatting a time and parsing it back must give the same milliseconds.
    QCOMPARE(timingsim::parseTimeOfDay(timingsim::formatTimeOfDay(ms)), std::optional<qint64>(ms));
}

// Comments and blank input are neither a command nor an error. Impulse commands carry no raw
// bytes. "@<seconds>" sets a delay, and "i" abbreviates impulse. Bytes may be given in decimal or
// 0x hex. text keeps inner blanks and appends "\r\n".
void TestSerialLine::simulatorCommands_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("command");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("atMs"); // -1: at once
    QTest::newRow("comment") << "# start of the round" << false << false << QByteArray() << -1LL;
    QTest::newRow("empty") << "   " << false << false << QByteArray() << -1LL;
    QTest::newRow("impulse") << "impulse 1" << true << false << QByteArray() << -1LL;
    // 1.5 s gives atMs 1'500.
    QTest::newRow("timed") << "@1.5 i 2" << true << false << QByteArray() << 1500LL;
    QTest::newRow("byte") << "byte 200" << true << false << QByteArray("\xc8") << -1LL;
    QTest::newRow("byte hex") << "byte 0x34" << true << false << QByteArray("4") << -1LL;
    QTest::newRow("hex") << "hex 00 34 c8" << true << false << QByteArray("\x00\x34\xc8", 3) << -1LL;
    QTest::newRow("text keeps blanks") << "text a  b" << true << false << QByteArray("a  b\r\n") << -1LL;
    QTest::newRow("channel 5") << "impulse 5" << false << true << QByteArray() << -1LL;
    // 256 is out of byte range and becomes an error, not a command.
    QTest::newRow("byte 256") << "byte 256" << false << true << QByteArray() << -1LL;
    // Minute 61 makes the time invalid.
    QTest::newRow("bad time") << "line 1 10:61:00" << false << true << QByteArray() << -1LL;
    QTest::newRow("bad offset") << "@x impulse 1" << false << true << QByteArray() << -1LL;
    QTest::newRow("unknown") << "jump" << false << true << QByteArray() << -1LL;
}

void TestSerialLine::simulatorCommands() {
    QFETCH(QString, input);
    QFETCH(bool, command);
    QFETCH(bool, error);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, atMs);
    const auto parsed = timingsim::parseCommand(input);
    QCOMPARE(parsed.command.has_value(), command);
    QCOMPARE(!parsed.error.isEmpty(), error);
    if (parsed.command) {
        QCOMPARE(parsed.command->bytes, bytes);
        // value_or(-1) maps "at once" (no offset) onto the -1 of the data column.
        QCOMPARE(parsed.command->atMs.value_or(-1), atMs);
    }
}

// Under PARMRK the terminal doubles a data byte 0xFF, reports a break as FF 00 00, and reports a
// byte received with an error as FF 00 followed by that byte. The decoder turns these back into
// plain data plus marks.
void TestSerialLine::parmrk_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<Mark>>("marks");
    using L = QList<QByteArray>;
    QTest::newRow("plain") << L{QByteArray("\x00\x34\xc8", 3)} << QByteArray("\x00\x34\xc8", 3)
                           << QList<Mark>{};
    // "a FF FF b" gives "a FF b".
    QTest::newRow("doubled ff") << L{QByteArray("a\xff\xff"
                                                "b")}
                                << QByteArray("a\xff"
                                              "b")
                                << QList<Mark>{};
    // A device that sends FF 00 00 as data arrives with its FF doubled, which sets it apart from a
    // break.
    QTest::newRow("ff 00 00 sent as data")
        << L{QByteArray("\xff\xff\x00\x00", 4)} << QByteArray("\xff\x00\x00", 3) << QList<Mark>{};
    QTest::newRow("break") << L{QByteArray("1\xff\x00\x00"
                                           "2",
                                           5)}
                           << QByteArray("12") << QList<Mark>{Mark::Break};
    // The faulty byte is kept in the data, and only a BadCharacter mark is added.
    QTest::newRow("bad character kept") << L{QByteArray("\xff\x00"
                                                        "4",
                                                        3)}
                                        << QByteArray("4") << QList<Mark>{Mark::BadCharacter};
    // The decoder keeps a partial mark between feed() calls; the Break is known only once the
    // third read completes FF 00 00.
    QTest::newRow("mark split over reads")
        << L{QByteArray("x\xff"), QByteArray("\x00", 1), QByteArray("\x00y", 2)} << QByteArray("xy")
        << QList<Mark>{Mark::Break};
    // A lone FF at the end of a read is held until the next read shows it was a doubled data byte.
    QTest::newRow("doubled ff split")
        << L{QByteArray("\xff"), QByteArray("\xff")} << QByteArray("\xff") << QList<Mark>{};
}

void TestSerialLine::parmrk() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QByteArray, data);
    QFETCH(QList<Mark>, marks);
    ParmrkDecoder decoder;
    QByteArray gotData;
    QList<Mark> gotMarks;
    // Results of all feeds are joined, so only data and the order of marks are checked, not where
    // each mark sits in the data.
    for (const auto &read : reads) {
        const auto result = decoder.feed(read);
        gotData += result.data;
        gotMarks += result.marks;
    }
    QCOMPARE(gotData, data);
    QCOMPARE(gotMarks, marks);
}

void TestSerialLine::splitLines_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("pieces"); // "!" stands for a dropped line
    using L = QList<QByteArray>;
    // Lines of up to 256 bytes before the line feed are kept, and 257 is one too many.
    const QByteArray long257(257, 'x');
    const QByteArray exact256(256, 'y');
    // A CR just before the LF is stripped, even when it ends one read and the LF starts the next.
    QTest::newRow("two lines one read") << L{"a\r\nb\n"} << QStringList{"a", "b"};
    QTest::newRow("line over reads") << L{"ab", "c", "d\r", "\n"} << QStringList{"abcd"};
    // An empty line is delivered, not skipped.
    QTest::newRow("empty line") << L{"\n"} << QStringList{""};
    QTest::newRow("no line feed yet") << L{"abc"} << QStringList{};
    QTest::newRow("exactly 256") << L{exact256 + "\n"} << QStringList{QString(exact256)};
    // The overlong line is dropped up to its line feed, so "tail" never appears, and splitting
    // resumes normally with "ok".
    QTest::newRow("257 dropped, next kept") << L{long257 + "tail\nok\n"} << QStringList{"!", "ok"};
    // 600 bytes over three reads give a single drop piece, not one per read or per 256 bytes.
    QTest::newRow("reported once") << L{QByteArray(200, 'x'), QByteArray(200, 'x'), QByteArray(200, 'x'),
                                        "\nok\n"}
                                   << QStringList{"!", "ok"};
    // Bytes after the last line feed stay held. Latin-1 maps each byte to one character, so raw
    // bytes compare exactly.
    QTest::newRow("garbage") << L{QByteArray("\x00\xff\n\x80", 4)}
                             << QStringList{QString::fromLatin1("\x00\xff", 2)};
}

void TestSerialLine::splitLines() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, pieces);
    LineSplitter splitter;
    QStringList got;
    for (const auto &read : reads)
        for (const auto &piece : splitter.feed(read))
            got << (piece.dropped ? QStringLiteral("!") : QString::fromLatin1(piece.line));
    QCOMPARE(got, pieces);
}

// By these rows the array order is DSR, CTS, RING, DCD. The counts are transition counters, and
// the difference between snapshots, taken together with the levels, gives the edges: a pulse shows
// as two edges starting from the earlier level, and a counted bounce with a level change collapses
// to one edge.
void TestSerialLine::modemEdges_data() {
    using Counts = std::array<quint32, modemLineCount>;
    using Levels = std::array<bool, modemLineCount>;
    QTest::addColumn<ModemSnapshot>("before");
    QTest::addColumn<ModemSnapshot>("after");
    QTest::addColumn<QList<ModemChange>>("changes");
    const Levels off{};
    const Levels dsrOn{true, false, false, false};
    const Levels ctsOn{false, true, false, false};
    QTest::newRow("nothing") << ModemSnapshot{off, Counts{5, 5, 5, 5}}
                             << ModemSnapshot{off, Counts{5, 5, 5, 5}} << QList<ModemChange>{};
    QTest::newRow("DSR rises") << ModemSnapshot{off, Counts{}} << ModemSnapshot{dsrOn, Counts{1, 0, 0, 0}}
                               << QList<ModemChange>{{ModemLine::Dsr, true}};
    QTest::newRow("CTS pulse between waits")
        << ModemSnapshot{off, Counts{}} << ModemSnapshot{off, Counts{0, 2, 0, 0}}
        << QList<ModemChange>{{ModemLine::Cts, true}, {ModemLine::Cts, false}};
    // RING counts only its trailing edge, so one count with no change of level is still a whole
    // pulse.
    QTest::newRow("RING counted on trailing edge only")
        << ModemSnapshot{off, Counts{}} << ModemSnapshot{off, Counts{0, 0, 1, 0}}
        << QList<ModemChange>{{ModemLine::Ring, true}, {ModemLine::Ring, false}};
    // Starting high, two counts give a fall followed by a rise.
    QTest::newRow("held line opened and closed again")
        << ModemSnapshot{ctsOn, Counts{}} << ModemSnapshot{ctsOn, Counts{0, 2, 0, 0}}
        << QList<ModemChange>{{ModemLine::Cts, false}, {ModemLine::Cts, true}};
    QTest::newRow("bounce collapses")
        << ModemSnapshot{off, Counts{}} << ModemSnapshot{dsrOn, Counts{7, 0, 0, 0}}
        << QList<ModemChange>{{ModemLine::Dsr, true}};
    // Unsigned wrap: 1 − 0xFFFFFFFF is 2 modulo 2^32, so a DCD pulse.
    QTest::newRow("counter wraps") << ModemSnapshot{off, Counts{0, 0, 0, 0xFFFFFFFFu}}
                                   << ModemSnapshot{off, Counts{0, 0, 0, 1}}
                                   << QList<ModemChange>{{ModemLine::Dcd, true}, {ModemLine::Dcd, false}};
    // Changes are listed by line order, DSR before CTS, not by time.
    QTest::newRow("two lines") << ModemSnapshot{dsrOn, Counts{}} << ModemSnapshot{ctsOn, Counts{1, 1, 0, 0}}
                               << QList<ModemChange>{{ModemLine::Dsr, false}, {ModemLine::Cts, true}};
    // Without counters only the level difference shows, and a pulse between the two snapshots is
    // lost.
    QTest::newRow("no counters: level only")
        << ModemSnapshot{off, std::nullopt} << ModemSnapshot{ctsOn, std::nullopt}
        << QList<ModemChange>{{ModemLine::Cts, true}};
    QTest::newRow("no counters: pulse unseen")
        << ModemSnapshot{off, std::nullopt} << ModemSnapshot{off, std::nullopt} << QList<ModemChange>{};
}

void TestSerialLine::modemEdges() {
    QFETCH(ModemSnapshot, before);
    QFETCH(ModemSnapshot, after);
    QFETCH(QList<ModemChange>, changes);
    QCOMPARE(modemChanges(before, after), changes);
}

// By these rows: a Break mark gives Break alone. A BadCharacter mark is Framing unless only the
// third counter (parity) rose. Rises without any mark still report, once each: 3 in the second
// counter gives one Overrun, and 1 in the fifth gives BufferOverflow.
void TestSerialLine::lineErrorClasses_data() {
    QTest::addColumn<QList<Mark>>("marks");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<LineErrorCounts>("after"); // before is all zero
    QTest::addColumn<QList<LineError>>("errors");
    const LineErrorCounts none;
    QTest::newRow("break") << QList<Mark>{Mark::Break} << false << none << QList<LineError>{LineError::Break};
    QTest::newRow("bad char, no counters")
        << QList<Mark>{Mark::BadCharacter} << false << none << QList<LineError>{LineError::Framing};
    QTest::newRow("bad char, parity counted")
        << QList<Mark>{Mark::BadCharacter} << true << LineErrorCounts{0, 0, 1, 0, 0}
        << QList<LineError>{LineError::Parity};
    QTest::newRow("bad char, both counted")
        << QList<Mark>{Mark::BadCharacter} << true << LineErrorCounts{1, 0, 1, 0, 0}
        << QList<LineError>{LineError::Framing};
    QTest::newRow("overruns leave no mark")
        << QList<Mark>{} << true << LineErrorCounts{0, 3, 0, 0, 1}
        << QList<LineError>{LineError::Overrun, LineError::BufferOverflow};
    QTest::newRow("nothing") << QList<Mark>{} << true << none << QList<LineError>{};
}

void TestSerialLine::lineErrorClasses() {
    QFETCH(QList<Mark>, marks);
    QFETCH(bool, counted);
    QFETCH(LineErrorCounts, after);
    QFETCH(QList<LineError>, errors);
    // When counting is on, both snapshots are given with "before" all zero; otherwise both are
    // nullopt, as for a port that has no counters.
    const auto before = counted ? std::optional<LineErrorCounts>(LineErrorCounts{}) : std::nullopt;
    QCOMPARE(lineErrors(marks, before, counted ? std::optional(after) : std::nullopt), errors);
}

void TestSerialLine::openFails_data() {
    QTest::addColumn<QString>("device");
    QTest::newRow("no port") << QString();
    QTest::newRow("missing device") << QStringLiteral("/dev/parcoura-no-such-tty");
    // REGULAR is a sentinel that openFails swaps for the path of a plain file it creates.
    QTest::newRow("not a terminal") << QStringLiteral("REGULAR");
}

void TestSerialLine::openFails() {
    QFETCH(QString, device);
    // The directory lives until the test ends, so the plain file still exists when open() runs.
    QTemporaryDir dir;
    if (device == QLatin1String("REGULAR")) {
        device = dir.filePath(QStringLiteral("plain-file"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    SerialLine line;
    // Settings list device, baud and framing in that order.
    QVERIFY(!line.open({device, 2400, LineFraming::Bytes}));
    QVERIFY(!line.isOpen());
    // Every failure leaves a message, and it names the device whenever one was given.
    QVERIFY(!line.errorText().isEmpty());
    if (!device.isEmpty())
        QVERIFY(line.errorText().contains(device));
}

// Each row is written from the master side and must come out unchanged as one Bytes event. 0xFF
// and FF 00 00 from the device must stay data and must not turn into marks.
void TestSerialLine::receivedBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("first byte 0") << QByteArray(1, '\0');
    QTest::newRow("4") << QByteArray("4");
    QTest::newRow("200") << QByteArray("\xc8");
    QTest::newRow("255 is not a mark") << QByteArray("\xff");
    QTest::newRow("looks like a break") << QByteArray("\xff\x00\x00", 3);
    QTest::newRow("block") << QByteArray("\x00\x01\x7f\x80\xfe", 5);
}

void TestSerialLine::receivedBytes() {
    QFETCH(QByteArray, bytes);
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));
    // This line reports that it does not watch modem lines, so the Bytes event is the only one
    // expected.
    QVERIFY(!line.watchesModemLines());
    const qint64 before = SteadyClock::instance().nowNs();
    QVERIFY(pty.write(bytes));
    // Waiting for exactly one event and then comparing its data shows that the whole write came as
    // a single event.
    QTRY_COMPARE(got.events.size(), 1);
    const SerialEvent &event = got.events.first();
    QCOMPARE(event.kind, Kind::Bytes);
    QCOMPARE(event.data, bytes);
    // The stamp must fall between a clock reading taken before the write and one taken after
    // delivery.
    QVERIFY(event.stampNs >= before);
    QVERIFY(event.stampNs <= SteadyClock::instance().nowNs());
}

void TestSerialLine::deviceLines() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    QVERIFY2(line.open(settingsFor(pty, LineFraming::DeviceLines)), qPrintable(line.errorText()));

    QVERIFY(pty.write(timingsim::cp540Line(1, 1, *timingsim::parseTimeOfDay("10:00:00.000"))));
    QTRY_COMPARE(got.events.size(), 1);

    // The finish line comes in two pieces: its stamp is the arrival of the line feed.
    const QByteArray finish = timingsim::cp540Line(2, 2, *timingsim::parseTimeOfDay("11:02:03.456"));
    QVERIFY(pty.write(finish.left(20)));
    // The 20 ms gap means a stamp taken when the first piece arrived would fall before
    // beforeLineFeed and fail the check below.
    QTest::qSleep(20);
    const qint64 beforeLineFeed = SteadyClock::instance().nowNs();
    QVERIFY(pty.write(finish.mid(20)));
    QTRY_COMPARE(got.events.size(), 2);

    QCOMPARE(got.kinds(), (QList<Kind>{Kind::DeviceLine, Kind::DeviceLine}));
    QVERIFY(got.events[1].stampNs >= beforeLineFeed);
    QCOMPARE(got.events[1].data, finish.chopped(2));
    const Cp540Impulse start = parseCp540Line(got.events[0].data);
    const Cp540Impulse end = parseCp540Line(got.events[1].data);
    QCOMPARE(start.channel, 1);
    QCOMPARE(end.channel, 2);
    const auto net = cp540NetMs(start.deviceMs, end.deviceMs);
    QVERIFY(net);
    // 11:02:03.456 − 10:00:00.000 = 3'723'456 ms, which gives 3723.45.
    QCOMPARE(cp540NetSeconds(*net), 3723.45);
}

void TestSerialLine::overlongAndShortLines() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    QVERIFY2(line.open(settingsFor(pty, LineFraming::DeviceLines)), qPrintable(line.errorText()));

    // 300 bytes with no line end, then 100 more ending in "\r\n", form one line far over 256
    // bytes. It yields a single LineTooLong event and no DeviceLine.
    QVERIFY(pty.write(QByteArray(300, 'z')));
    QVERIFY(pty.write(QByteArray(100, 'z') + "\r\n"));
    // "short" still arrives as a DeviceLine; whether it is valid is left to the parser.
    QVERIFY(pty.write("short\r\n"));
    // Channel 4 at 1'000 ms, the countdown case.
    QVERIFY(pty.write(timingsim::cp540Line(3, 4, 1000)));
    QTRY_COMPARE(got.events.size(), 3);

    QCOMPARE(got.kinds(), (QList<Kind>{Kind::LineTooLong, Kind::DeviceLine, Kind::DeviceLine}));
    // The message names the 256-byte limit.
    QVERIFY(got.events[0].text.contains(QStringLiteral("256")));
    const Cp540Impulse shortLine = parseCp540Line(got.events[1].data);
    QVERIFY(!shortLine.valid);
    QVERIFY(!shortLine.reason.isEmpty());
    const Cp540Impulse countdown = parseCp540Line(got.events[2].data);
    QVERIFY(countdown.valid);
    QCOMPARE(countdown.channel, 4);
    // Bad input does not close the line.
    QVERIFY(line.isOpen());
}

// The hand-over of a line's events: posted from threads of their own (the reader, the modem
// watcher) in any order, delivered in stamp order, one at a time, never inside a handler that lets
// the window process its messages, not even an event posted while that handler runs.
void TestSerialLine::eventsDeliveredInStampOrder() {
    QList<SerialEvent> got;
    int depth = 0, deepest = 0;
    // Set only after the queue exists, because the handler posts into that same queue.
    LineEvents *events = nullptr;
    bool lateFed = false;
    LineEvents queue([&](const SerialEvent &event) {
        ++depth;
        deepest = qMax(deepest, depth);
        got << event;
        // Only the first delivery posts the late event, from a separate thread that is joined
        // before the handler goes on.
        if (!lateFed) {
            lateFed = true;
            std::thread([&] {
                SerialEvent late;
                late.kind = Kind::ModemLine;
                late.line = ModemLine::Cts;
                late.level = true;
                late.stampNs = 9'999;
                events->post({late});
            }).join();
        }
        // Running the event loop inside the handler is what would reveal a nested delivery;
        // deepest must stay 1.
        QCoreApplication::processEvents();
        --depth;
    });
    events = &queue;

    auto modem = [](ModemLine line, bool level, qint64 stamp) {
        SerialEvent e;
        e.kind = Kind::ModemLine;
        e.line = line;
        e.level = level;
        e.stampNs = stamp;
        return e;
    };
    auto bytes = [](const QByteArray &data, qint64 stamp) {
        SerialEvent e;
        e.kind = Kind::Bytes;
        e.data = data;
        e.stampNs = stamp;
        return e;
    };
    // The watcher and the reader stamp on their own threads; the reader's block of 5'050 comes to
    // the queue after the watcher's later edges.
    std::thread watcher([&] {
        queue.post({modem(ModemLine::Cts, true, 5'100), modem(ModemLine::Cts, false, 5'107)});
        queue.post({modem(ModemLine::Dsr, true, 5'108), modem(ModemLine::Ring, true, 7'108)});
    });
    // Both threads are joined before QTRY_COMPARE first runs the event loop, so all six events are
    // queued before any is delivered, and the stamps alone decide the order.
    watcher.join();
    std::thread reader([&] { queue.post({bytes(QByteArray(1, '\0'), 5'050), bytes("4", 7'000)}); });
    reader.join();
    // Six posted by the threads plus the one posted late.
    QTRY_COMPARE(got.size(), 7);

    QCOMPARE(deepest, 1);
    QList<qint64> stamps;
    for (const SerialEvent &e : std::as_const(got))
        stamps << e.stampNs;
    // The one posted during the first handler came last of all, by its stamp.
    QCOMPARE(stamps, (QList<qint64>{5'050, 5'100, 5'107, 5'108, 7'000, 7'108, 9'999}));
    QCOMPARE(got[0].kind, Kind::Bytes);
    QCOMPARE(got[1].line, ModemLine::Cts);
    QVERIFY(got[1].level && !got[2].level);

    // What is not yet delivered is dropped by clear().
    queue.post({bytes("x", 10'000)});
    // sendPostedEvents would flush any delivery still pending, so the unchanged count shows
    // clear() dropped the event.
    queue.clear();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(got.size(), 7);
}

void TestSerialLine::stampNotMovedByBlockedThread() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    qint64 deliveredAt = 0;
    // Records when the handler ran, to compare with the end of the busy wait.
    got.onEvent = [&](const SerialEvent &) { deliveredAt = SteadyClock::instance().nowNs(); };
    QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));

    const SteadyClock &clock = SteadyClock::instance();
    const qint64 beforeWrite = clock.nowNs();
    QVERIFY(pty.write(QByteArray(1, '\0')));
    // The user-interface thread is busy for 200 ms: the stamp is taken meanwhile by the reader.
    while (clock.nowNs() < beforeWrite + 200'000'000) {
    }
    const qint64 unblocked = clock.nowNs();
    // Nothing is delivered while the main thread stays away from its event loop, yet the stamp
    // below was already taken.
    QCOMPARE(got.events.size(), 0);
    QTRY_COMPARE(got.events.size(), 1);

    const qint64 stamp = got.events.first().stampNs;
    // The stamp is never earlier than the write that caused it.
    QVERIFY(beforeWrite <= stamp);
    // The byte's arrival, long before the thread was free (a busy machine may hold the reader
    // a scheduler tick or two).
    QVERIFY2(stamp < beforeWrite + 100'000'000, qPrintable(QString::number((stamp - beforeWrite) / 1e6)));
    // Delivery happens only after the main thread is free again, while the stamp keeps the earlier
    // arrival time.
    QVERIFY(unblocked <= deliveredAt);
}

void TestSerialLine::portLostAndReopen() {
    SerialLine line;
    Collector got(line);
    QString device;
    {
        PtyPair pty;
        QVERIFY(pty.ok());
        device = pty.name;
        QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));
        // Closing the master hangs up the slave that the line reads from.
        pty.closeMaster();
        QTRY_COMPARE(got.count(Kind::PortLost), 1);
    }
    // The line closes itself on loss; no close() call is needed.
    QVERIFY(!line.isOpen());
    const SerialEvent &lost = got.events.last();
    QCOMPARE(lost.kind, Kind::PortLost);
    // The message names the device and contains "unterbrochen".
    QVERIFY(lost.text.contains(device));
    QVERIFY(lost.text.contains(QStringLiteral("unterbrochen")));
    // Closed with its threads: nothing further can come from the lost device.
    QCoreApplication::processEvents();
    // One more pass of the event loop gives any second PortLost the chance to arrive; there must
    // be none.
    QCOMPARE(got.count(Kind::PortLost), 1);

    PtyPair again;
    QVERIFY(again.ok());
    // The same SerialLine object opens again after a loss and works normally.
    QVERIFY2(line.open(settingsFor(again, LineFraming::Bytes)), qPrintable(line.errorText()));
    QVERIFY(again.write("4"));
    QTRY_COMPARE(got.count(Kind::Bytes), 1);
    QCOMPARE(got.events.last().data, QByteArray("4"));
    QCOMPARE(got.count(Kind::PortLost), 1);
}

void TestSerialLine::writeReachesDevice() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));
    // A 7-byte telegram followed by a 3-byte raw block.
    const QByteArray telegram("\x02"
                              "12.34\x03",
                              7);
    // A byte 0xFF goes out as it is: the marks of PARMRK belong to the input side only.
    const QByteArray raw("\xff\x00"
                         "A",
                         3);
    QVERIFY(line.write(telegram));
    QVERIFY(line.write(raw));
    // Both writes arrive back to back, in order and byte for byte.
    QCOMPARE(readFromDevice(pty, telegram.size() + raw.size()), telegram + raw);
    // Once the kernel has taken everything, the queue counts zero.
    QTRY_COMPARE(line.pendingOutput(), 0);
}

void TestSerialLine::stuckDeviceDropsOutputWithoutWaiting() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));
    QVERIFY(holdOutput(pty, true));

    // The device takes nothing: the writes come back with their bytes still queued.
    QByteArray queued;
    // Four writes of 1'024 bytes are accepted while the device is held.
    for (char c = 'a'; c < 'e'; ++c) {
        const QByteArray telegram(1024, c);
        QVERIFY(line.write(telegram));
        queued += telegram;
    }
    // Together they fill the queue exactly to its cap.
    QCOMPARE(line.pendingOutput(), Line::maxPendingOutput);
    // What does not fit whole is dropped whole, and reported once however often it happens.
    QVERIFY(!line.write("x"));
    // Fifty-one refusals in a row bring only one OutputDropped.
    for (int i = 0; i < 50; ++i)
        QVERIFY(!line.write(QByteArray(100, 'y')));
    QTRY_COMPARE(got.count(Kind::OutputDropped), 1);
    QCoreApplication::processEvents();
    // That report is the only event of the whole stall.
    QCOMPARE(got.events.size(), 1);
    QVERIFY(got.events.first().text.contains(pty.name));
    QVERIFY(line.isOpen());

    // The device takes bytes again: what was queued arrives in order, and nothing else.
    QVERIFY(holdOutput(pty, false));
    // The held bytes reach the device only after TCOON.
    QCOMPARE(readFromDevice(pty, queued.size()), queued);
    QTRY_COMPARE(line.pendingOutput(), 0);
    // "ok" arrives directly after the queued bytes, so none of the refused bytes were kept.
    QVERIFY(line.write("ok"));
    QCOMPARE(readFromDevice(pty, 2), QByteArray("ok"));

    // Caught up, a new stall is news again.
    QTRY_COMPARE(line.pendingOutput(), 0);
    QVERIFY(holdOutput(pty, true));
    // A write of exactly the cap fits into an empty queue; the following byte does not.
    QVERIFY(line.write(QByteArray(Line::maxPendingOutput, 'z')));
    QVERIFY(!line.write("!"));
    QTRY_COMPARE(got.count(Kind::OutputDropped), 2);
    QCOMPARE(got.events.size(), 2);
}

void TestSerialLine::writeToClosedLineDropsSilently() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine line;
    Collector got(line);
    // A write that was never opened is refused, and it raises no event, unlike OutputDropped.
    QVERIFY(!line.write("never opened"));
    QVERIFY2(line.open(settingsFor(pty, LineFraming::Bytes)), qPrintable(line.errorText()));
    line.close();
    QVERIFY(!line.write("closed"));
    QCOMPARE(line.pendingOutput(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(got.events.size(), 0);
    pollfd p{pty.master, POLLIN, 0};
    // poll with a zero timeout returns 0, so nothing can be read at the master and neither write
    // reached the device.
    QCOMPARE(poll(&p, 1, 0), 0);
}

void TestSerialLine::fakeDeliversOneAtATime() {
    // The fake stamps its events from this clock, which starts at 7'000 ns, so every stamp can be
    // checked exactly.
    ManualClock clock(7'000);
    FakeLine line(clock);
    Collector got(line);
    // Feeding a closed fake is refused.
    QVERIFY(!line.feedBytes("closed"));
    QVERIFY(line.open({QStringLiteral("/dev/ttyS0"), 2400, LineFraming::Bytes}));

    // A handler that causes another event sees it after it has returned, as on the real line.
    got.onEvent = [&](const SerialEvent &event) {
        // A rising edge makes the handler move the clock 5 ns forward and feed the falling edge.
        // That edge is delivered only after the handler returns, so deepest stays 1.
        if (event.kind == Kind::ModemLine && event.level) {
            clock.advanceNs(5);
            line.feedModemLine(event.line, false);
        }
    };
    QVERIFY(line.feedModemLine(ModemLine::Cts, true));
    clock.advanceNs(100);
    QVERIFY(line.feedBytes(QByteArray(1, '\0')));
    QVERIFY(line.feedDeviceLine("     1        1 10:00:00.00000  0000"));
    QVERIFY(line.feedError(Kind::ParityError));
    // feedError refuses a kind that is not an error.
    QVERIFY(!line.feedError(Kind::Bytes));

    QCOMPARE(got.deepest, 1);
    QCOMPARE(got.kinds(), (QList<Kind>{Kind::ModemLine, Kind::ModemLine, Kind::Bytes, Kind::DeviceLine,
                                       Kind::ParityError}));
    // Stamps: the rise at 7'000, the fall at 7'005 after the handler's advance, and the bytes at
    // 7'005 + 100 = 7'105.
    QCOMPARE(got.events[0].stampNs, 7'000);
    QCOMPARE(got.events[1].stampNs, 7'005);
    QVERIFY(!got.events[1].level);
    QCOMPARE(got.events[2].stampNs, 7'105);
    // The fake's level follows the last edge it fed.
    QVERIFY(!line.level(ModemLine::Cts));
}

void TestSerialLine::fakeFullLine() {
    FakeLine line;
    Collector got(line);
    QVERIFY(!line.write("closed"));
    QVERIFY(line.open({QStringLiteral("/dev/ttyS1"), 9600, LineFraming::Bytes}));
    QVERIFY(line.write("1"));
    // Once full, the fake holds writes the way a stalled device does, up to Line::maxPendingOutput
    // bytes.
    line.setFull(true);
    // "1" went out before the fake was full, so the queue now holds cap − 1 bytes. "34" would
    // exceed the cap by one and is refused whole; "3" fills the queue exactly; "4" is refused.
    QVERIFY(line.write(QByteArray(Line::maxPendingOutput - 1, '2')));
    QVERIFY(!line.write("34"));
    QVERIFY(line.write("3"));
    QVERIFY(!line.write("4"));
    // Two refusals bring a single report, with text from Line::outputDroppedText.
    QCOMPARE(got.kinds(), QList<Kind>{Kind::OutputDropped});
    QCOMPARE(got.events.first().text, Line::outputDroppedText(QStringLiteral("/dev/ttyS1")));
    // While full, writes() lists only what went out before.
    QCOMPARE(line.writes(), QList<QByteArray>{"1"});

    line.setFull(false);
    // Clearing the full state flushes the queue in order, and each accepted write stays its own
    // entry: "1", the block, "3".
    QCOMPARE(line.written(), "1" + QByteArray(Line::maxPendingOutput - 1, '2') + "3");
    QCOMPARE(line.writes().size(), 3);
    line.setFull(true);
    // With the queue empty again, a write of the full cap fits, and the next refusal is reported
    // as a new stall.
    QVERIFY(line.write(QByteArray(Line::maxPendingOutput, '5')));
    QVERIFY(!line.write("6"));
    QCOMPARE(got.count(Kind::OutputDropped), 2);
}

void TestSerialLine::fakeFailures() {
    FakeLine line;
    Collector got(line);
    const SerialLineSettings settings{QStringLiteral("/dev/ttyUSB0"), 2400, LineFraming::Bytes};
    // Only the next open() fails, and it fails with this text.
    line.failNextOpen(QStringLiteral("Die Schnittstelle /dev/ttyUSB0 kann nicht geöffnet werden: besetzt"));
    QVERIFY(!line.open(settings));
    QVERIFY(!line.isOpen());
    QVERIFY(line.errorText().contains(QStringLiteral("besetzt")));
    // The following open() succeeds and clears the error text.
    QVERIFY(line.open(settings));
    QVERIFY(line.errorText().isEmpty());

    // A handler that writes on the lost line finds it closed already.
    bool wroteOnLost = true;
    got.onEvent = [&](const SerialEvent &event) {
        if (event.kind == Kind::PortLost)
            wroteOnLost = line.write("x");
    };
    // loseDevice closes the fake before it delivers PortLost, so the handler's write is refused.
    QVERIFY(line.loseDevice());
    QVERIFY(!line.isOpen());
    QVERIFY(!wroteOnLost);
    QCOMPARE(got.kinds(), QList<Kind>{Kind::PortLost});
    QCOMPARE(got.events.first().text, Line::lostText(QStringLiteral("/dev/ttyUSB0")));
    // After the loss, feeds fail and a second loss is refused without any new event.
    QVERIFY(!line.feedBytes("4"));
    QVERIFY(!line.loseDevice());
    QCOMPARE(got.events.size(), 1);
    // The handler's write never went out.
    QVERIFY(line.writes().isEmpty());
}

// Builds a QCoreApplication without a GUI, so queued events and QTRY_* waits have an event loop.
QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
