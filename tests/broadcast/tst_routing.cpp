/*
 * Tests how OutputRouter passes values announced on an OutputHub to the network display and to the
 * ALGE, Praeniteo and Kestrada scoreboards. The first tests replace every output with recorders
 * that append to one shared log, so the order across outputs and each board's tick box rules show
 * without windows or wires. wholeRideOnRealWires instead wraps the real DisplaySender and a
 * SerialLine on a pseudo-terminal with Tee objects that log before they forward. It then compares
 * both the log and what actually arrived at the UDP socket and at the terminal's master side. init
 * gives each test a fresh home, a bound receiver and an ini file pointing at it.
 */
#include "common/DisplayMessage.h"
#include "common/IniFile.h"
#include "console/broadcast/DisplaySender.h"
#include "console/broadcast/OutputRouter.h"
#include "console/line/Line.h"
#include "console/line/SerialLine.h"
#include "console/scoreboards/AlgeBoards.h"
#include "console/scoreboards/AlgeTelegrams.h"
#include "console/scoreboards/BoardWiring.h"
#include "console/scoreboards/KestradaFrames.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"
#include "tests/support/PtyPair.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <poll.h>

namespace {

// ---- recorders for the rules, without windows or wires ------------------------------------

struct RecordingNet : DisplayOutput {
    // Shared log owned by the caller; every recorder appends one line per output, so a single list
    // shows the order across all of them.
    QStringList *log;
    // Stands for the network send switch; it starts on, so net entries appear unless a test turns
    // it off.
    bool on = true;
    explicit RecordingNet(QStringList *l) : log(l) {}
    bool netzSenden() const override { return on; }
    void setNetzSenden(bool value) override { on = value; }
    // Logs the code and the raw text, not the encoded bytes, and sends nothing.
    void UdpSenden(int code, const QString &text) override {
        log->append(QStringLiteral("net %1:%2").arg(code).arg(text));
    }
};

struct RecordingBoard : BoardOutput {
    QString name;
    QStringList *log;
    // The board's four tick boxes; all are off by default, and each test turns on only what it
    // checks.
    bool penalty = false, time = false, kopfNr = false, rank = false;
    RecordingBoard(QString n, QStringList *l) : name(std::move(n)), log(l) {}
    bool penaltyOn() const override { return penalty; }
    bool timeOn() const override { return time; }
    bool kopfNrOn() const override { return kopfNr; }
    bool rankOn() const override { return rank; }
    void faultsOut(const QString &f) override { log->append(name + " faults " + f); }
    void timeOut(const QString &t) override { log->append(name + " time " + t); }
    void kopfNrOut(const QString &k) override { log->append(name + " kopfNr " + k); }
    void rankOut(const QString &f, const QString &r) override { log->append(name + " rank " + f + "/" + r); }
};

struct RecordingAlge : AlgeOutput {
    QStringList *log;
    // ALGE's four send switches, all off until a test turns them on.
    bool fehler = false, kopfNrFehler = false, zeit = false, kopfNrRang = false;
    explicit RecordingAlge(QStringList *l) : log(l) {}
    bool fehlerSenden() const override { return fehler; }
    bool kopfNrFehlerSenden() const override { return kopfNrFehler; }
    bool zeitSenden() const override { return zeit; }
    bool kopfNrRangSenden() const override { return kopfNrRang; }
    void AlgeWertSenden(char a, const QString &t) override {
        log->append(QStringLiteral("A wert %1 %2").arg(a).arg(t));
    }
    void AlgeFehlerSenden(char a, const QString &t) override {
        log->append(QStringLiteral("A fehler %1 %2").arg(a).arg(t));
    }
    void AlgeKopfNrWertSenden(char a, const QString &h, const QString &v) override {
        log->append(QStringLiteral("A kopfNrWert %1 %2 %3").arg(a).arg(h, v));
    }
    void AlgeKopfNrRangSenden(char a, const QString &h, const QString &r) override {
        log->append(QStringLiteral("A kopfNrRang %1 %2 %3").arg(a).arg(h, r));
    }
};

// Bundles a hub, a router listening to it and one recorder per output, all writing into log.
// Declaration order matters: log and hub are built before the router and recorders that take their
// addresses.
struct Recorded {
    QStringList log;
    OutputHub hub;
    OutputRouter router{&hub};
    RecordingNet net{&log};
    RecordingAlge alge{&log};
    RecordingBoard kestrada{QStringLiteral("K"), &log};
    RecordingBoard praeniteo{QStringLiteral("P"), &log};
    Recorded() {
        router.setNetwork(&net);
        router.setAlge(&alge);
        router.setKestrada(&kestrada);
        router.setPraeniteo(&praeniteo);
    }
    // Announces a time change the way the timing does; zustand is the ride state and red marks a
    // time shown in red.
    void time(const QString &text, Zeitzustand zustand, bool red = false) {
        hub.announce(OutputChange{OutputField::Time, text, zustand, red});
    }
};

// ---- the real wires: both media write into one log, so the order across them shows -------

QByteArray netEntry(const QByteArray &datagram) {
    // Prefixes a datagram so network and line entries can share one log and be told apart by their
    // first word.
    return "net " + datagram;
}

QByteArray lineEntry(const QByteArray &bytes) {
    // Line bytes are logged as spaced hex; later code cuts the five-character "line " prefix and
    // turns them back with QByteArray::fromHex.
    return "line " + bytes.toHex(' ');
}

// Forwards every call to the real sender and logs the encoded datagram first, so the log shows
// network sends in their order among the line writes.
struct TeeNet : DisplayOutput {
    DisplayOutput *real;
    QList<QByteArray> *log;
    // The switch state lives in the real sender; only sends are logged.
    bool netzSenden() const override { return real->netzSenden(); }
    void setNetzSenden(bool on) override { real->setNetzSenden(on); }
    void UdpSenden(int code, const QString &text) override {
        log->append(netEntry(displaymessage::encode(code, text)));
        real->UdpSenden(code, text);
    }
};

// Line wrapper that forwards every call to the real line and logs each write before it is made.
class TeeLine : public Line {
public:
    TeeLine(Line *real, QList<QByteArray> *log) : m_real(real), m_log(log) {}
    bool open(const SerialLineSettings &settings) override { return m_real->open(settings); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    QString errorText() const override { return m_real->errorText(); }
    const SerialLineSettings &settings() const override { return m_real->settings(); }
    bool write(QByteArrayView bytes) override {
        // Logged before the real write, so a write the line later drops still appears in the log.
        m_log->append(lineEntry(bytes.toByteArray()));
        return m_real->write(bytes);
    }
    bool level(ModemLine line) const override { return m_real->level(line); }
    bool watchesModemLines() const override { return m_real->watchesModemLines(); }

private:
    Line *m_real;
    QList<QByteArray> *m_log;
};

// Everything the master side of the pseudo-terminal receives until `size` bytes are there or
// the deadline passes.
QByteArray readPty(const PtyPair &pty, qsizetype size) {
    QByteArray got;
    QDeadlineTimer deadline(10'000);
    while (got.size() < size && !deadline.hasExpired()) {
        // Polls with at least 1 ms, so a remaining time that rounds to zero does not become a busy
        // loop; a timeout or error simply loops until the deadline ends it.
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char buffer[4096];
        // Reads whatever is there, up to 4096 bytes; a read of zero or less adds nothing and the
        // loop goes on.
        const ssize_t n = ::read(pty.master, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, n);
    }
    return got;
}

QList<QByteArray> readDatagrams(QUdpSocket &socket, qsizetype count) {
    QList<QByteArray> got;
    QDeadlineTimer deadline(10'000);
    while (got.size() < count && !deadline.hasExpired()) {
        // Waits only when nothing is queued, then drains every queued datagram, so the result can
        // hold more than count if more arrived.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            continue;
        while (socket.hasPendingDatagrams())
            got.append(socket.receiveDatagram().data());
    }
    return got;
}

} // namespace

class TestRouting : public QObject {
    Q_OBJECT
private slots:
    void init();

    void timeRules_data();
    void timeRules();
    void emptiedRankRepeatsStarterOnKestrada();
    void networkSwitchGatesEveryMessage();

    void wholeRideOnRealWires();
    void stuckScoreboardLineDoesNotBlock();

    void senderReadsAddressAndDefaults();
    void failedSendReportsOnceAndRecovers();

private:
    // Recreated in init, so each test has its own ini file and a receiver on a fresh port.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QUdpSocket> m_receiver;
    // Path of the ini file written in init; tests build their own IniFile from it.
    QString m_ini;
};

// Runs before each test: binds the receiver to a free localhost port and writes that address and
// port into the Netz section of a new parcoura.ini.
void TestRouting::init() {
    m_home = std::make_unique<QTemporaryDir>();
    m_receiver = std::make_unique<QUdpSocket>();
    QVERIFY(m_receiver->bind(QHostAddress::LocalHost, 0));
    m_ini = m_home->filePath(QStringLiteral("parcoura.ini"));
    IniFile ini(m_ini);
    QVERIFY(ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1")));
    QVERIFY(ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), m_receiver->localPort()));
}

void TestRouting::timeRules_data() {
    QTest::addColumn<QString>("boards");      // K, P, A: which boards show the time
    // Each change is written as text|state, with an optional third field red; the state is cast to
    // Zeitzustand.
    QTest::addColumn<QStringList>("changes"); // text|state|red
    QTest::addColumn<QStringList>("expected");

    // In the first row, state 1 sends a board only a new whole second, and only the first board in
    // the order K, P, A. 0.9 stays on the network; 1.0 gives K time 1.00, net 7:1.0 and net
    // 17:1.00. 2.0 in state 2 sends only net 7. 2.37 in state 3 reaches every board twice, with
    // ALGE taking hundredths, 237.
    const QStringList ride = {"0.0|0", "0.9|1", "1.0|1", "1.5|1", "2.0|2", "2.37|3"};
    QTest::newRow("first board in the order takes the seconds")
        << "KPA" << ride
        << QStringList{"net 7:0.0",   "net 7:0.9",  "K time 1.00", "net 7:1.0",    "net 17:1.00",
                       "net 7:1.5",   "net 7:2.0",  "K time 2.37", "K time 2.37",  "P time 2.37",
                       "P time 2.37", "net 7:2.37", "net 17:2.37", "A wert C 237", "A wert C 237"};
    QTest::newRow("Praeniteo before ALGE")
        << "PA" << ride
        << QStringList{"net 7:0.0",   "net 7:0.9",    "P time 1.00", "net 7:1.0",   "net 17:1.00",
                       "net 7:1.5",   "net 7:2.0",    "P time 2.37", "P time 2.37", "net 7:2.37",
                       "net 17:2.37", "A wert C 237", "A wert C 237"};
    // Trace: 72.35 in state 1 is a new second, so ALGE gets 7200 twice; 72.9 is still second 72
    // and only reaches the network; the finish 72.35 sends 7235 twice.
    QTest::newRow("ALGE alone: seconds times 100, twice")
        << "A" << QStringList{"72.35|1", "72.9|1", "72.35|3"}
        << QStringList{"net 7:72.35", "net 17:72.00", "A wert C 7200", "A wert C 7200", "net 7:72.9",
                       "net 7:72.35", "net 17:72.35", "A wert C 7235", "A wert C 7235"};
    // No board shows the time, yet each red time sends 11:clRed after its 7; 17 follows only the
    // first, since 5.3 is still second 5.
    QTest::newRow("red time: 11 between 7 and 17")
        << "" << QStringList{"5.2|1|red", "5.3|1|red"}
        << QStringList{"net 7:5.2", "net 11:clRed", "net 17:5.00", "net 7:5.3", "net 11:clRed"};
    // 0.00 in state 0 and an empty text reach only the network, with no 17 and no board entry.
    QTest::newRow("empty time goes to the network only")
        << "KPA" << QStringList{"0.00|0", "|0"} << QStringList{"net 7:0.00", "net 7:"};
    // A value's outputs run when its text changes: the refresh that writes the same tenth again,
    // or a reset onto a time already standing at 0.00, sends nothing.
    QTest::newRow("the same text again sends nothing")
        << "KPA" << QStringList{"4.1|1", "4.1|1", "4.2|1", "4.2|3"}
        << QStringList{"K time 4.00", "net 7:4.1", "net 17:4.00", "net 7:4.2"};
    // " ele." is no number, so the board and 17 get 0.00, while 7 carries the text unchanged.
    QTest::newRow("a text that is no number counts as 0")
        << "K" << QStringList{"5.0|1", " ele.|1"} << QStringList{"K time 5.00", "net 7:5.0",   "net 17:5.00",
                                                                 "K time 0.00", "net 7: ele.", "net 17:0.00"};
    // After the finish at 7.45, 0.0 in state 0 sends K 0.00 and 17:0.00, because the board stood
    // at 7.45. In the new round 7.2 is second 7 again, yet it is sent, since the last second sent
    // was 0.
    QTest::newRow("next round sends its first second when it differs")
        << "K" << QStringList{"7.4|1", "7.45|3", "0.0|0", "0.5|1", "7.2|1"}
        << QStringList{"K time 7.00", "net 7:7.4",   "net 17:7.00", "K time 7.45", "K time 7.45",
                       "net 7:7.45",  "net 17:7.45", "K time 0.00", "net 7:0.0",   "net 17:0.00",
                       "net 7:0.5",   "K time 7.00", "net 7:7.2",   "net 17:7.00"};
}

void TestRouting::timeRules() {
    QFETCH(QString, boards);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, expected);
    Recorded r;
    r.kestrada.time = boards.contains('K');
    r.praeniteo.time = boards.contains('P');
    r.alge.zeit = boards.contains('A');
    for (const QString &change : changes) {
        const QStringList parts = change.split('|');
        // parts.value(2) is empty when there is no third field, so only rows marked red pass true.
        r.time(parts[0], Zeitzustand(parts[1].toInt()), parts.value(2) == QLatin1String("red"));
    }
    QCOMPARE(r.log, expected);
}

void TestRouting::emptiedRankRepeatsStarterOnKestrada() {
    Recorded r;
    r.kestrada.rank = true;
    r.kestrada.kopfNr = true;
    // The starter and faults 4 are announced before the log is cleared, so they stand as context:
    // the Kestrada rank shows faults/rank as 4/3.
    r.hub.announceStarter(StarterInfo{"12", "Quidam", "Hans", "RV", "GER"});
    r.hub.announce(OutputChange{OutputField::Faults, "4", ImZiel, false});
    r.log.clear();

    r.hub.announce(OutputChange{OutputField::Rank, "3", ImZiel, false});
    QCOMPARE(r.log, (QStringList{"net 8:3", "K rank 4/3"}));
    r.log.clear();
    // Emptying the rank in state Bereit resends the whole starter block on the network and the
    // head number to Kestrada, because the Kestrada rank box is on.
    r.hub.announce(OutputChange{OutputField::Rank, "", Bereit, false});
    QCOMPARE(r.log, (QStringList{"net 8:", "net 1:12", "net 2:Quidam", "net 3:Hans", "net 4:RV", "net 5:GER",
                                 QString::fromUtf8("net 99:Überschrift"), "K kopfNr 12"}));

    // Without the Kestrada rank box an emptied rank is just an empty rank.
    r.kestrada.rank = false;
    // Sets a rank first so that the empty one below is a change; the entries it makes are cleared.
    r.hub.announce(OutputChange{OutputField::Rank, "5", ImZiel, false});
    r.log.clear();
    r.hub.announce(OutputChange{OutputField::Rank, "", Bereit, false});
    QCOMPARE(r.log, QStringList{"net 8:"});
}

void TestRouting::networkSwitchGatesEveryMessage() {
    Recorded r;
    r.net.on = false;
    int teamAsked = 0;
    // Counts how often the router asks for the team number; zero afterwards shows that with the
    // switch off the source is not even asked.
    r.router.setTeamNumberSource([&]() -> std::optional<QString> {
        ++teamAsked;
        return QStringLiteral("4");
    });
    r.hub.announceStarter(StarterInfo{"12", "Quidam", "Hans", "RV", "GER"});
    for (OutputField field : {OutputField::Faults, OutputField::Time, OutputField::Rank,
                              OutputField::TimeFaults, OutputField::PenaltySeconds})
        r.hub.announce(OutputChange{field, "1.5", ImZiel, true});
    QCOMPARE(r.log, QStringList());
    QCOMPARE(teamAsked, 0);

    // Switching on sends 50:S only; the values shown wait for their next change.
    r.hub.announceNetworkSwitchedOn();
    // announceNetworkSwitchedOn sets the output's switch itself, so the recorder's flag is true
    // again.
    QVERIFY(r.net.on);
    QCOMPARE(r.log, QStringList{"net 50:S"});
    r.log.clear();
    r.hub.announceStarter(StarterInfo{"13", "Cento", "Eva", "RV", "GER"});
    // mid(5) skips the five starter fields, codes 1 to 5; after them come 99 and the team number
    // as 22:4.
    QCOMPARE(r.log.mid(5), (QStringList{QString::fromUtf8("net 99:Überschrift"), "net 22:4"}));

    // No team of the list matches: nothing after the starter block.
    r.router.setTeamNumberSource([] { return std::optional<QString>(); });
    r.log.clear();
    r.hub.announceStarter(StarterInfo{"14", "Cor", "Jo", "RV", "NED"});
    QCOMPARE(r.log.last(), QString::fromUtf8("net 99:Überschrift"));
}

void TestRouting::wholeRideOnRealWires() {
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine serial;
    // Byte framing at 2400 baud on the slave side; the test reads the master side to see what the
    // boards would receive.
    QVERIFY2(serial.open(SerialLineSettings{pty.name, 2400, LineFraming::Bytes}),
             qPrintable(serial.errorText()));
    QList<QByteArray> log;
    TeeLine line(&serial, &log);
    // Reads the address and port that init wrote; the sender's switch stays off until
    // announceNetworkSwitchedOn below.
    DisplaySender sender{IniFile(m_ini)};
    TeeNet net;
    net.real = &sender;
    net.log = &log;

    OutputHub hub;
    OutputRouter router(&hub);
    router.setNetwork(&net);
    router.setTeamNumberSource([] { return std::optional<QString>(QStringLiteral("7")); });
    AlgeBoards alge;
    TfrmTafelPraeniteo praeniteo;
    TfrmScoreboardKestrada kestrada;
    // Wires the three boards through the logging line to the router; ticking the boxes afterwards
    // already writes to the line.
    attachBoards(router, &line, &alge, &praeniteo, &kestrada);
    alge.setFehlerSenden(true);
    alge.setKopfNrFehlerSenden(true);
    alge.setZeitSenden(true);
    alge.setKopfNrRangSenden(true);
    praeniteo.cbSend->setChecked(true);
    for (QCheckBox *box : {kestrada.cbFehler, kestrada.cbZeit, kestrada.cbK_No, kestrada.cbRang})
        box->setChecked(true);
    hub.announceNetworkSwitchedOn();
    // What ticking the boxes sent belongs to the windows; the ride starts after it.
    QByteArray setup;
    // Collects the bytes the tick boxes wrote, so the terminal is drained of exactly those before
    // the ride's bytes are checked.
    for (const QByteArray &entry : log)
        if (entry.startsWith("line "))
            setup += QByteArray::fromHex(entry.mid(5));
    QCOMPARE(readPty(pty, setup.size()).toHex(' '), setup.toHex(' '));
    // After the setup the last entry is the switch's 50:S, and the receiver really got it.
    QCOMPARE(log.last(), netEntry("50:S"));
    QCOMPARE(readDatagrams(*m_receiver, 1), QList<QByteArray>{QByteArray("50:S")});
    log.clear();

    auto value = [&hub](OutputField field, const QString &text, Zeitzustand zustand, bool red = false) {
        hub.announce(OutputChange{field, text, zustand, red});
    };
    // The name holds a colon and an umlaut: on the network it stays whole after the first colon
    // and goes out as single bytes.
    hub.announceStarter(StarterInfo{"12", "Quidam", QString::fromUtf8("Müller: Hans"), "RV Nord", "GER"});
    value(OutputField::Faults, "4", Laeuft);
    value(OutputField::Time, "72.3", Laeuft);
    value(OutputField::Time, "72.4", Laeuft);
    value(OutputField::Time, "73.0", Laeuft, true);
    value(OutputField::Time, "73.05", ImZiel);
    value(OutputField::TimeFaults, "1", ImZiel);
    value(OutputField::PenaltySeconds, "2", ImZiel);
    value(OutputField::Rank, "3", ImZiel);
    value(OutputField::Rank, "", Bereit);

    // The starter block in the order all outputs send it; the same block comes again when the rank
    // is emptied at the end.
    const QList<QByteArray> starter = {
        lineEntry("C12\r"),
        netEntry("1:12"),
        netEntry("2:Quidam"),
        netEntry("3:M\xFC"
                 "ller: Hans"),
        netEntry("4:RV Nord"),
        netEntry("5:GER"),
        netEntry("99:\xDC"
                 "berschrift"),
        lineEntry(alge::kopfNrRang('C', "12", "")),
        lineEntry(alge::kopfNrRang('C', "12", "")),
        netEntry("22:7"),
        lineEntry(kestrada::textFrame(1, "12K-Nr: ")),
    };
    QList<QByteArray> expected = starter;
    // Faults 4: the network's 6, ALGE's fault and head-number telegrams twice each, then the line
    // entries of the other boards.
    expected << netEntry("6:4") << lineEntry(alge::fehler('A', "400")) << lineEntry(alge::fehler('A', "400"))
             << lineEntry(alge::kopfNrWert('A', "12", "400")) << lineEntry(alge::kopfNrWert('A', "12", "400"))
             << lineEntry("B4\r") << lineEntry(kestrada::textFrame(2, "4 pkt"));
    // Running: the Kestrada board, first in the order, takes the new second alone.
    expected << lineEntry(kestrada::textFrame(3, "72.00 sec")) << netEntry("7:72.3") << netEntry("17:72.00");
    // 72.4 is still second 72, so only the network's 7 goes out.
    expected << netEntry("7:72.4");
    // 73.0 in red: a new second for Kestrada, and 11:clRed between 7 and 17.
    expected << lineEntry(kestrada::textFrame(3, "73.00 sec")) << netEntry("7:73.0") << netEntry("11:clRed")
             << netEntry("17:73.00");
    // Finished: every board, twice.
    expected << lineEntry(kestrada::textFrame(3, "73.05 sec"))
             << lineEntry(kestrada::textFrame(3, "73.05 sec")) << lineEntry("A73.05\r")
             << lineEntry("A73.05\r") << netEntry("7:73.05") << netEntry("17:73.05")
             << lineEntry(alge::wert('C', "7305")) << lineEntry(alge::wert('C', "7305"));
    // Time faults and penalty seconds reach only the network, as 9 and 10.
    expected << netEntry("9:1") << netEntry("10:2");
    expected << lineEntry("B3-4\r") << netEntry("8:3") << lineEntry(alge::kopfNrRang('C', "12", "3"))
             << lineEntry(alge::kopfNrRang('C', "12", "3")) << lineEntry(kestrada::textFrame(1, "3R. "));
    // The rank emptied for the next ride: the Kestrada board gets the whole starter again.
    expected << lineEntry("B-4\r") << netEntry("8:") << lineEntry(alge::kopfNrRang('C', "12", ""))
             << lineEntry(alge::kopfNrRang('C', "12", "")) << starter;
    QCOMPARE(log, expected);

    // Splits the expected entries by medium: datagrams in order for the socket, and line bytes
    // joined for the terminal, since a serial stream keeps no entry boundaries.
    QList<QByteArray> datagrams;
    QByteArray onLine;
    for (const QByteArray &entry : expected) {
        if (entry.startsWith("net "))
            datagrams << entry.mid(4);
        else
            onLine += QByteArray::fromHex(entry.mid(5));
    }
    QCOMPARE(readDatagrams(*m_receiver, datagrams.size()), datagrams);
    QCOMPARE(readPty(pty, onLine.size()).toHex(' '), onLine.toHex(' '));
}

void TestRouting::stuckScoreboardLineDoesNotBlock() {
    // Nobody reads the board's end of the line: the pseudo-terminal's buffer fills, the line
    // keeps what fits and says once that it dropped the rest; the outputs go on.
    PtyPair pty;
    QVERIFY(pty.ok());
    SerialLine serial;
    QVERIFY(serial.open(SerialLineSettings{pty.name, 2400, LineFraming::Bytes}));
    QSignalSpy events(&serial, &Line::lineEvent);
    OutputHub hub;
    OutputRouter router(&hub);
    AlgeBoards alge;
    TfrmScoreboardKestrada kestrada;
    attachBoards(router, &serial, &alge, nullptr, &kestrada);
    alge.setZeitSenden(true);
    kestrada.cbZeit->setChecked(true);
    // Each finished time puts 2 Kestrada frames and 2 ALGE telegrams on the line, 116 bytes.
    const int changes = 5000;
    // 5000 finishes at 116 bytes each put 580000 bytes on a line that nobody reads, so the line
    // has to start dropping output.
    for (int i = 0; i < changes; ++i)
        hub.announce(OutputChange{OutputField::Time, QString::number(60 + i * 0.01, 'f', 2), ImZiel, false});
    // The last value is 60 + 4999 × 0.01 = 109.99: the router handled every change, so the loop
    // never stalled on the full line.
    QCOMPARE(router.tafelZeittext(), QStringLiteral("109.99"));

    // Counts only the OutputDropped events among all line events.
    auto dropped = [&events] {
        int n = 0;
        for (const QList<QVariant> &e : events)
            n += e.at(0).value<SerialEvent>().kind == SerialEvent::Kind::OutputDropped;
        return n;
    };
    // Polls for up to ten seconds until the drop report appears.
    QTRY_VERIFY_WITH_TIMEOUT(dropped() > 0, 10'000);
    // What the line still keeps waiting never exceeds Line::maxPendingOutput.
    QVERIFY(serial.pendingOutput() <= Line::maxPendingOutput);
}

void TestRouting::senderReadsAddressAndDefaults() {
    DisplaySender configured{IniFile(m_ini)};
    QCOMPARE(configured.address(), QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(configured.port(), m_receiver->localPort());
    // A sender built from the ini does not send until its switch is turned on.
    QVERIFY(!configured.netzSenden());

    const QString empty = m_home->filePath(QStringLiteral("leer.ini"));
    DisplaySender defaults{IniFile(empty)};
    QCOMPARE(defaults.address(), QHostAddress(QStringLiteral("255.255.255.255")));
    QCOMPARE(defaults.port(), quint16(45500));

    // A mistyped address sends nothing anywhere and says why, once.
    IniFile bad(m_home->filePath(QStringLiteral("falsch.ini")));
    QVERIFY(
        bad.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.256")));
    DisplaySender mistyped{bad};
    QSignalSpy status(&mistyped, &DisplaySender::statusText);
    mistyped.UdpSenden(7, "1.0");
    mistyped.UdpSenden(7, "1.1");
    // Two sends, one status text: the fault is reported once.
    QCOMPARE(status.size(), 1);
    QVERIFY(status.at(0).at(0).toString().contains(QStringLiteral("127.0.0.256")));
}

void TestRouting::failedSendReportsOnceAndRecovers() {
    DisplaySender sender{IniFile(m_ini)};
    QSignalSpy status(&sender, &DisplaySender::statusText);
    // More than a UDP datagram can carry: the system refuses it at once, as it does when the
    // network is down.
    const QString tooLong(70'000, QLatin1Char('x'));
    // 70000 bytes exceed the 65507 bytes a UDP datagram over IPv4 can carry.
    sender.UdpSenden(2, tooLong);
    sender.UdpSenden(3, tooLong);
    // The second failure adds no status text.
    QCOMPARE(status.size(), 1);
    QVERIFY(status.at(0).at(0).toString().startsWith(QStringLiteral("Netz senden fehlgeschlagen")));

    // The first send that works after a failure arrives and brings a second status saying the
    // displays get values again.
    sender.UdpSenden(1, "17");
    QCOMPARE(readDatagrams(*m_receiver, 1), QList<QByteArray>{QByteArray("1:17")});
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("Netz senden: die Anzeigen erhalten wieder Werte"));
}

QTEST_MAIN(TestRouting)
#include "tst_routing.moc"
