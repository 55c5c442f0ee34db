// The speaker's display's live values from the display broadcast, and its settings file.
#include "common/IniFile.h"
#include "common/Win1252.h"
#include "display/core/LiveReceiver.h"
#include "display/core/SpeakerState.h"
#include "display/core/VistrelSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

using speaker::Layout;
using speaker::State;
using speaker::TimeColour;

namespace {

// Checks written as "labZeit=63.25" (speaker's display), "aussen:Zeit=63.25 s" (outside
// display), "farbe=rot|text|verborgen", "layout=S|D|K", "-labe1" (heading hidden), "+labe1"
// (heading shown).
QString failedCheck(const State &s, const QString &check) {
    if (check.startsWith(u'-') || check.startsWith(u'+')) {
        const QString heading = check.mid(1);
        const bool hidden = s.hiddenHeadings.contains(heading);
        return hidden == check.startsWith(u'-') ? QString() : check + QStringLiteral(": falsch");
    }
    const qsizetype eq = check.indexOf(u'=');
    // Splits at the first '=' only. An empty expected value, as in "labZeit=", demands an empty
    // label, not a missing one.
    const QString key = check.left(eq);
    const QString want = check.mid(eq + 1);
    QString got;
    // Colour and layout are enum fields of State, mapped to the words the checks use. Any colour
    // other than Red or Text reads as "verborgen", and any layout other than Springen or Dressur
    // reads as "K".
    if (key == QStringLiteral("farbe")) {
        got = s.zeitFarbe == TimeColour::Red    ? QStringLiteral("rot")
              : s.zeitFarbe == TimeColour::Text ? QStringLiteral("text")
                                                : QStringLiteral("verborgen");
    } else if (key == QStringLiteral("layout")) {
        got = s.layout == Layout::Springen  ? QStringLiteral("S")
              : s.layout == Layout::Dressur ? QStringLiteral("D")
                                            : QStringLiteral("K");
    } else if (key.startsWith(QStringLiteral("aussen:"))) {
        // The "aussen:" prefix addresses the outside display's map, and mid(7) drops its seven
        // characters, so "aussen:Zeit" looks up "Zeit". A missing key is reported as "unbekannt",
        // so a check expecting an empty value cannot pass against the empty default that value()
        // returns.
        if (!s.outside.contains(key.mid(7)))
            return key + QStringLiteral(": unbekannt");
        got = s.outside.value(key.mid(7));
    } else {
        // Plain keys are looked up in the speaker's labels, with the same guard against absent
        // keys.
        if (!s.labels.contains(key))
            return key + QStringLiteral(": unbekannt");
        got = s.labels.value(key);
    }
    // The message shows what was found and what was wanted, so receiver() can list every mismatch
    // of a row in one failure.
    return got == want ? QString() : QStringLiteral("%1: \"%2\" statt \"%3\"").arg(key, got, want);
}

QByteArray bytes(const QString &text) {
    // Test messages are written as QString and sent as Windows-1252 bytes, the form the receiver
    // gets over the network.
    return win1252::encode(text);
}

} // namespace

// Drives LiveReceiver in two ways: datagrams handed straight to receiveDatagram, or real UDP
// datagrams on loopback. After that it inspects the resulting State. The settings tests read and
// write VistrelSettings through IniFile in temporary folders, so no real settings file is touched.
class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void receiver_data();
    void receiver();
    void ignoredDatagrams_data();
    void ignoredDatagrams();
    void teamNumber_data();
    void teamNumber();
    void receiveBufferBoundary();
    void overUdp();
    void twoDisplaysOnOnePort();
    void lastRiderAndTitle();
    void settingsDefaults();
    void settingsReadAndWrite();
    void badSettingsAreNamed_data();
    void badSettingsAreNamed();
    void unreadableSettings();
};

// Each row sends its messages, in order, to a fresh receiver, and then requires every check to
// hold. The first row has no messages and pins the starting state: the show-jumping labels are
// empty, while the other layouts and the outside display show captions such as "E", "Summe" and
// "88,86".
void TestDisplay::receiver_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("checks");

    QTest::newRow("start: show jumping empty, other layouts and outside display with captions")
        << QStringList{} << QStringList{"layout=S",          "labKopf_nr=",
                                        "labZeit=",          "labKopf_nr2=1",
                                        "labKurNr=1",        "labE=E",
                                        "labSummeA=Summe",   "labProzent=-Prozent",
                                        "aussen:Zeit=88,86", "aussen:labKopf_nr=1",
                                        "farbe=text"};
    // One starter message fills every layout's label and the outside display at once. For example,
    // "1:17" sets labKopf_nr, labKopf_nr2, labKurNr and aussen:labKopf_nr to 17.
    QTest::newRow("starter block reaches all three layouts and the outside display")
        << QStringList{"1:17", "2:Cornet", "3:Anna Beck", "4:RV Musterstadt", "5:GER", "99:Überschrift"}
        << QStringList{"labKopf_nr=17",
                       "labKopf_nr2=17",
                       "labKurNr=17",
                       "aussen:labKopf_nr=17",
                       "labPfName=Cornet",
                       "labPfName2=Cornet",
                       "labKurPferd=Cornet",
                       "aussen:labPfName=Cornet",
                       "labReiter=Anna Beck",
                       "labKurReiter=Anna Beck",
                       "aussen:labReiter=Anna Beck",
                       "labVerein2=RV Musterstadt",
                       "labKurVerein=RV Musterstadt",
                       "labNation=GER",
                       "labKurNation=GER"};
    // The speaker's label gets the bare time, while the outside display appends " s".
    QTest::newRow("time in normal colour, outside with s")
        << QStringList{"7:63.25"} << QStringList{"labZeit=63.25", "farbe=text", "aussen:Zeit=63.25 s"};
    // A time message resets the colour to text, so the colour message must come after the time for
    // red to stay, as the next row shows.
    QTest::newRow("clRed turns the time red, the next time alone back")
        << QStringList{"7:80.1", "11:clRed"} << QStringList{"labZeit=80.1", "farbe=rot"};
    QTest::newRow("red then next time")
        << QStringList{"7:80.1", "11:clRed", "7:80.2"} << QStringList{"labZeit=80.2", "farbe=text"};
    QTest::newRow("any other colour hides the time until the next time")
        << QStringList{"7:12.3", "11:clBtnFace"} << QStringList{"labZeit=12.3", "farbe=verborgen"};
    // "clred" differs from "clRed" only in case and still hides the time.
    QTest::newRow("colour names are compared exactly")
        << QStringList{"7:12.3", "11:clred"} << QStringList{"farbe=verborgen"};
    // Only the time message resets the colour. Code 10 fills its own label and leaves both the
    // colour and the time as they were.
    QTest::newRow("penalty seconds leave the time's colour alone")
        << QStringList{"7:12.3", "11:clRed", "10:2"}
        << QStringList{"labStrafsec=2", "farbe=rot", "labZeit=12.3"};
    // "Müller: Hans" keeps its colon, because only the first colon separates the code from the
    // value.
    QTest::newRow("only the first colon separates")
        << QStringList{"3:Müller: Hans"} << QStringList{"labReiter=Müller: Hans", "labReiter2=Müller: Hans"};
    // The outside display decorates some values, giving faults a " p" suffix and rank a " R: "
    // prefix, while the speaker's labels stay bare. "10:" empties labStrafsec.
    QTest::newRow("faults and rank on the outside display")
        << QStringList{"6:4", "8:3", "9:1", "10:"}
        << QStringList{"labFehler=4",  "aussen:labFehler=4 p", "labRang=3",       "labRang2=3",
                       "labKurRang=3", "aussen:labRang= R: 3", "labZeitfehler=1", "labStrafsec="};
    // Emptying a field reaches every label it fills, including the outside one.
    QTest::newRow("an emptied field empties the labels")
        << QStringList{"2:Cornet", "2:"} << QStringList{"labPfName=", "labKurPferd=", "aussen:labPfName="};
    // An unknown layout letter keeps the previous layout instead of falling back to show jumping.
    QTest::newRow("layout letter X changes nothing")
        << QStringList{"50:K", "50:X"} << QStringList{"layout=K"};
    QTest::newRow("D over freestyle") << QStringList{"50:K", "50:D"} << QStringList{"layout=D"};
    QTest::newRow("S back to show jumping") << QStringList{"50:D", "50:S"} << QStringList{"layout=S"};
    // Under dressage, an empty judge mark hides that judge's heading and a mark shows it again.
    // Here "51:7.5", "51:" and then "51:6.8" end with labE at 6.8 and labe1 shown. "52:" alone
    // leaves labH empty and labh2 hidden, and the freestyle label labEa keeps its caption "E".
    QTest::newRow("empty judge mark hides the dressage heading, a mark shows it again")
        << QStringList{"50:D", "52:", "51:7.5", "51:", "51:6.8"}
        << QStringList{"labE=6.8", "+labe1", "labH=", "-labh2", "labEa=E"};
    QTest::newRow("heading hidden") << QStringList{"50:D", "53:"} << QStringList{"labC=", "-labc2", "+labm2"};
    QTest::newRow("dressage sum and percentage")
        << QStringList{"50:D", "56:210.5", "57:70.167"}
        << QStringList{"labSumme=210.5", "labProzent=70.167", "labSummeA=Summe", "labProzentKuer=-Prozent"};
    // Under freestyle, the same codes fill the "a" labels and sums instead: "52:7.5" sets labHa
    // and "56:21.5" sets labSummeA. The dressage labels labC and labSumme keep their captions, and
    // labc2 stays shown even after the empty "53:".
    QTest::newRow("freestyle marks, sums, percentage; no dressage heading touched")
        << QStringList{"50:K", "52:7.5", "53:", "56:21.5", "57:71.2", "60:8.0", "63:24", "55:6.0", "62:7.0"}
        << QStringList{"labHa=7.5",
                       "labCa=",
                       "+labc2",
                       "labC=C",
                       "labSummeA=21.5",
                       "labSumme=Summe",
                       "labProzentKuer=71.2",
                       "labCb=8.0",
                       "labSummeB=24",
                       "labBa=6.0",
                       "labBb=7.0"};
    // Under dressage, codes 58 and 63 leave the "b" labels with their captions.
    QTest::newRow("B marks outside freestyle change nothing")
        << QStringList{"50:D", "58:9", "63:30"} << QStringList{"labEb=E", "labSummeB=Summe"};
    // Switching layout twice keeps values received earlier, so a speaker changing layout mid-round
    // loses nothing.
    QTest::newRow("layout change keeps the values")
        << QStringList{"1:17", "7:63.25", "50:D", "50:S"} << QStringList{"labKopf_nr=17", "labZeit=63.25"};
}

// Collects every failed check before asserting, so one run reports all wrong labels of a row
// joined by "; ".
void TestDisplay::receiver() {
    QFETCH(QStringList, messages);
    QFETCH(QStringList, checks);
    LiveReceiver receiver;
    for (const QString &m : messages)
        receiver.receiveDatagram(bytes(m));
    QStringList failures;
    for (const QString &check : checks) {
        const QString failure = failedCheck(receiver.state(), check);
        if (!failure.isEmpty())
            failures << failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

// Each row's datagram must be dropped without a trace. The setup fills labels first, so an ignored
// message that cleared or overwrote them would show. The rows cover malformed codes, codes out of
// range, codes valid only for another layout, and a datagram longer than the receive buffer.
void TestDisplay::ignoredDatagrams_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("datagram");

    const QStringList filled{"1:17", "7:63.25", "11:clRed", "3:Anna Beck"};
    QTest::newRow("code not a number") << filled << QByteArray("x7:1");
    QTest::newRow("begins with the colon") << filled << QByteArray(":1");
    QTest::newRow("no colon") << filled << QByteArray("763.25");
    QTest::newRow("blank in the code") << filled << QByteArray("7 :1");
    QTest::newRow("empty datagram") << filled << QByteArray();
    QTest::newRow("whole seconds") << filled << QByteArray("17:63.00");
    QTest::newRow("heading marker") << filled << bytes(QStringLiteral("99:Überschrift"));
    QTest::newRow("LED wall") << filled << QByteArray("100:3");
    QTest::newRow("unknown code") << filled << QByteArray("12:abc");
    QTest::newRow("negative code") << filled << QByteArray("-7:1");
    // The code is 2^32 + 7. Keeping only its low 32 bits would give the time code 7, yet the row
    // expects the datagram to be ignored.
    QTest::newRow("code beyond an integer") << filled << QByteArray("4294967303:1");
    QTest::newRow("B mark in dressage") << QStringList{"50:D"} << QByteArray("58:9");
    QTest::newRow("sum in show jumping") << QStringList{} << QByteArray("56:200");
    QTest::newRow("judge mark in show jumping") << QStringList{} << QByteArray("51:");
    // "7:" plus 999 nines makes 1001 bytes, one more than the 1000 bytes receiveBufferBoundary
    // still accepts.
    QTest::newRow("longer than the receive buffer") << filled << QByteArray("7:") + QByteArray(999, '9');
}

void TestDisplay::ignoredDatagrams() {
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, datagram);
    LiveReceiver receiver;
    for (const QString &m : setup)
        receiver.receiveDatagram(bytes(m));
    const State before = receiver.state();
    // Both signals are watched, so an ignored datagram must also stay invisible to listeners, not
    // just leave the State equal.
    QSignalSpy changed(&receiver, &LiveReceiver::changed);
    QSignalSpy team(&receiver, &LiveReceiver::mannschaftSuchen);
    receiver.receiveDatagram(datagram);
    QVERIFY(receiver.state() == before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(team.count(), 0);
}

void TestDisplay::teamNumber_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("team");
    // Code 22 only emits mannschaftSuchen with the number; text or an empty value gives team 0.
    QTest::newRow("number") << QByteArray("22:3") << 3;
    QTest::newRow("not a number is team 0") << QByteArray("22:A") << 0;
    QTest::newRow("empty is team 0") << QByteArray("22:") << 0;
}

void TestDisplay::teamNumber() {
    QFETCH(QByteArray, datagram);
    QFETCH(int, team);
    LiveReceiver receiver;
    const State before = receiver.state();
    QSignalSpy spy(&receiver, &LiveReceiver::mannschaftSuchen);
    receiver.receiveDatagram(datagram);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), team);
    // The team message emits the signal but leaves every label unchanged.
    QVERIFY(receiver.state() == before);
}

void TestDisplay::receiveBufferBoundary() {
    // A datagram that fills the receive buffer exactly is still a message.
    LiveReceiver receiver;
    // "3:" plus 998 characters is exactly 1000 bytes. With the 1001-byte row in ignoredDatagrams,
    // this pins the limit from both sides.
    const QString name(998, u'x');
    receiver.receiveDatagram("3:" + name.toLatin1());
    QCOMPARE(receiver.state().label(QStringLiteral("labReiter")), name);
}

void TestDisplay::overUdp() {
    LiveReceiver receiver;
    QString error;
    // Port 0 lets the system choose a free port, which localPort() then reports for the sender.
    QVERIFY2(receiver.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QVERIFY(receiver.localPort() != 0);
    QSignalSpy team(&receiver, &LiveReceiver::mannschaftSuchen);

    // The console's starter block and a running time, as the bytes travel: "Ü" and "ß" one byte each.
    const QList<QByteArray> datagrams{"1:17",
                                      "2:Cornet",
                                      "3:J\xfcrgen Wei\xdf",
                                      "4:RV S\xfc"
                                      "d",
                                      "5:GER",
                                      "99:\xdc"
                                      "berschrift",
                                      "7:63.2",
                                      "11:clRed",
                                      "17:63.00",
                                      "22:4",
                                      "50:D",
                                      "51:",
                                      "7:",
                                      "\x01\x02",
                                      "7:" + QByteArray(1100, '9'),
                                      "9:ende"};
    QUdpSocket sender;
    for (const QByteArray &d : datagrams)
        QCOMPARE(sender.writeDatagram(d, QHostAddress::LocalHost, receiver.localPort()), d.size());

    // "9:ende" is the last one sent; the oversized time before it must not have arrived.
    QTRY_COMPARE(receiver.state().label(QStringLiteral("labZeitfehler")), QStringLiteral("ende"));
    const State &s = receiver.state();
    // The checks trace the sequence. Team 4 is emitted once, and the Windows-1252 bytes decode to
    // umlauts and ß. "51:" under dressage hid labe1. "7:" emptied the time and reset the colour
    // after "11:clRed", which leaves only the " s" suffix outside. The oversized time and
    // "17:63.00" left nothing.
    QCOMPARE(team.at(0).at(0).toInt(), 4);
    QCOMPARE(s.label(QStringLiteral("labReiter")), QStringLiteral("Jürgen Weiß"));
    QCOMPARE(s.label(QStringLiteral("labKurVerein")), QStringLiteral("RV Süd"));
    QCOMPARE(s.outside.value(QStringLiteral("labReiter")), QStringLiteral("Jürgen Weiß"));
    QCOMPARE(s.layout, Layout::Dressur);
    QCOMPARE(team.count(), 1);
    QCOMPARE(s.label(QStringLiteral("labKopf_nr2")), QStringLiteral("17"));
    QVERIFY(s.hiddenHeadings.contains(QStringLiteral("labe1")));
    QCOMPARE(s.zeitFarbe, TimeColour::Text);
    QCOMPARE(s.label(QStringLiteral("labZeit")), QString());
    QCOMPARE(s.outside.value(QStringLiteral("Zeit")), QStringLiteral(" s"));
}

// What the receiver's comment and the README say of several displays on one machine: both know
// that they share the port, a datagram to one address reaches exactly one of them, and one to
// the (loopback) broadcast address reaches both.
void TestDisplay::twoDisplaysOnOnePort() {
    // The first receiver takes a free port and the second binds to that same port. Only the second
    // reports sharing, and its note must name the port.
    LiveReceiver first, second;
    QString error;
    QVERIFY2(first.listen(QHostAddress::AnyIPv4, 0, &error), qPrintable(error));
    const quint16 port = first.localPort();
    QVERIFY2(second.listen(QHostAddress::AnyIPv4, port, &error), qPrintable(error));
    QVERIFY(!first.sharesPort());
    QVERIFY(first.sharedPortNote().isEmpty());
    QVERIFY(second.sharesPort());
    QVERIFY2(second.sharedPortNote().contains(QString::number(port)), qPrintable(second.sharedPortNote()));

    const auto rider = [](const LiveReceiver &r) { return r.state().label(QStringLiteral("labReiter")); };
    QUdpSocket sender;
    QVERIFY(sender.writeDatagram("3:einzeln", QHostAddress::LocalHost, port) > 0);
    // "9:ende" follows the unicast name so the wait below has a value to watch for on whichever
    // receiver took it.
    QVERIFY(sender.writeDatagram("9:ende", QHostAddress::LocalHost, port) > 0);
    QTRY_VERIFY(first.state().label(QStringLiteral("labZeitfehler")) == QStringLiteral("ende") ||
                second.state().label(QStringLiteral("labZeitfehler")) == QStringLiteral("ende"));
    // Adding the two comparisons as ints gives 1 only when exactly one receiver holds "einzeln".
    QCOMPARE(int(rider(first) == QStringLiteral("einzeln")) + int(rider(second) == QStringLiteral("einzeln")),
             1);

    // The broadcast address of the loopback network: it never leaves this machine.
    const QHostAddress broadcast(QStringLiteral("127.255.255.255"));
    // A send to the loopback broadcast address must reach both, so each receiver is polled
    // separately.
    QVERIFY2(sender.writeDatagram("3:alle", broadcast, port) > 0, qPrintable(sender.errorString()));
    QTRY_COMPARE(rider(first), QStringLiteral("alle"));
    QTRY_COMPARE(rider(second), QStringLiteral("alle"));
}

void TestDisplay::lastRiderAndTitle() {
    LiveReceiver receiver;
    // Before any display message the line holds only its separators.
    QCOMPARE(speaker::lastRiderLine(receiver.state()), QStringLiteral("Last Rider:     /  R: "));
    // The club from "4:RV" does not appear in the line; its 4 is the faults from "6:4". The
    // freestyle layout does not keep the line from filling.
    for (const char *m : {"1:17", "2:Cornet", "3:Anna Beck", "4:RV", "6:4", "7:63.25", "8:3", "50:K"})
        receiver.receiveDatagram(m);
    QCOMPARE(speaker::lastRiderLine(receiver.state()),
             QStringLiteral("Last Rider: 17 Cornet Anna Beck 4 / 63.25 R: 3"));
    // The count is printed even when it is 0.
    QCOMPARE(speaker::startListTitle(12), QStringLiteral("Starterliste/Starting Order (12 to go)"));
    QCOMPARE(speaker::startListTitle(0), QStringLiteral("Starterliste/Starting Order (0 to go)"));
}

void TestDisplay::settingsDefaults() {
    QTemporaryDir home;
    // fileIn names the settings file inside the given folder, and the assertion pins its exact
    // name and case.
    const IniFile ini(VistrelSettings::fileIn(home.path()));
    QCOMPARE(QFileInfo(ini.path()).fileName(), QStringLiteral("vistrel.INI"));
    const VistrelSettings s = VistrelSettings::read(ini, home.path());
    // No database named and no demo database here: the speaker is asked for the path.
    QCOMPARE(s.pfad, QString());
    QVERIFY(s.sprecherInfo);
    QVERIFY(s.warnings.isEmpty());
    QCOMPARE(s.verzeichnis, QString());
    QCOMPARE(s.dateiname, QStringLiteral("live"));
    QCOMPARE(s.erstellen, false);
    QCOMPARE(s.port, 45500);
    QCOMPARE(s.login.user, QStringLiteral("sysdba"));
    QCOMPARE(s.login.password, QStringLiteral("quillsand"));
    // Read alone never writes, so defaults apply without creating a file the speaker did not ask
    // for.
    QVERIFY(!QFile::exists(ini.path())); // reading creates nothing

    // The demo database of the home folder, when it is there.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("db")));
    QFile demo(QDir(home.path()).filePath(QStringLiteral("db/demo.fdb")));
    QVERIFY(demo.open(QIODevice::WriteOnly));
    demo.close();
    // The same IniFile now yields the demo path, so the demo database is looked for on each read,
    // not once.
    QCOMPARE(VistrelSettings::read(ini, home.path()).pfad, demo.fileName());
}

void TestDisplay::settingsReadAndWrite() {
    QTemporaryDir home;
    const QString path = VistrelSettings::fileIn(home.path());
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // As a speaker's machine has it: another case for sections and keys, a Windows path with
        // backslashes, an umlaut in Windows-1252, and a section of someone else's.
        f.write("[DATENBANK]\r\npfad=speaker-pc:C:\\exe\\test.fdb\r\nUser=anzeige\r\nPassword=geheim\r\n"
                "[internet]\r\nVerzeichnis=C:\\Web\\M\xfcnster\r\nErstellen=1\r\n"
                "[Netz]\r\nAdresse=127.0.0.1\r\nPort=46001\r\n[Fremd]\r\nSchluessel=Wert\r\n");
    }
    // Sections and keys match regardless of case ("DATENBANK", "internet"). The absent Dateiname
    // falls back to "live".
    IniFile ini(path);
    VistrelSettings s = VistrelSettings::read(ini, home.path());
    QCOMPARE(s.pfad, QStringLiteral("speaker-pc:C:\\exe\\test.fdb"));
    QCOMPARE(s.verzeichnis, QStringLiteral("C:\\Web\\Münster"));
    QCOMPARE(s.dateiname, QStringLiteral("live"));
    QCOMPARE(s.erstellen, true);
    QCOMPARE(s.adresse, QStringLiteral("127.0.0.1"));
    QCOMPARE(s.port, 46001);
    QCOMPARE(s.login.user, QStringLiteral("anzeige"));
    QCOMPARE(s.login.password, QStringLiteral("geheim"));

    // Changed values go back through write, which returns false and fills the error text when it
    // fails.
    s.pfad = QStringLiteral("/srv/show/turnier.fdb");
    s.verzeichnis = QString();
    s.dateiname = QStringLiteral("springen");
    s.erstellen = false;
    s.login.password = QStringLiteral("anders");
    QString error;
    QVERIFY2(s.write(ini, &error), qPrintable(error));

    // A fresh IniFile rereads the file. An emptied folder stays empty, the port is kept, and the
    // foreign [Fremd] section survives the write.
    const VistrelSettings again = VistrelSettings::read(IniFile(path), home.path());
    QCOMPARE(again.pfad, s.pfad);
    QCOMPARE(again.verzeichnis, QString());
    QCOMPARE(again.dateiname, QStringLiteral("springen"));
    QCOMPARE(again.erstellen, false);
    QCOMPARE(again.port, 46001);
    // The password is only read: what the file holds stays.
    QCOMPARE(again.login.password, QStringLiteral("geheim"));
    QCOMPARE(ini.readString(QStringLiteral("Fremd"), QStringLiteral("Schluessel")), QStringLiteral("Wert"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The raw bytes show that a false boolean is written as "0", with the file's CRLF line ends.
    QVERIFY2(text.contains("Erstellen=0\r\n"), text.constData());
}

void TestDisplay::badSettingsAreNamed_data() {
    QTest::addColumn<QByteArray>("netz"); // the lines of section [Netz]
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<int>("port");
    // Each warning names the bad value and what is used instead; empty: no warning.
    QTest::addColumn<QStringList>("warning");
    QTest::newRow("good") << QByteArray("Adresse=127.0.0.1\r\nPort=46001") << "127.0.0.1" << 46001
                          << QStringList{};
    QTest::newRow("empty values are the defaults")
        << QByteArray("Adresse=\r\nPort=") << "0.0.0.0" << 45500 << QStringList{};
    QTest::newRow("port too high") << QByteArray("Port=99999") << "0.0.0.0" << 45500
                                   << QStringList{"„99999“", "Port 45500"};
    QTest::newRow("port negative") << QByteArray("Port=-1") << "0.0.0.0" << 45500
                                   << QStringList{"„-1“", "Port 45500"};
    QTest::newRow("port zero") << QByteArray("Port=0") << "0.0.0.0" << 45500
                               << QStringList{"„0“", "Port 45500"};
    QTest::newRow("port not a number")
        << QByteArray("Port=abc") << "0.0.0.0" << 45500 << QStringList{"„abc“", "Port 45500"};
    QTest::newRow("address with a letter l for a one")
        << QByteArray("Adresse=127.0.0.l\r\nPort=46002") << "0.0.0.0" << 46002
        << QStringList{"„127.0.0.l“", "allen Adressen", "0.0.0.0"};
}

void TestDisplay::badSettingsAreNamed() {
    QFETCH(QByteArray, netz);
    QFETCH(QString, adresse);
    QFETCH(int, port);
    QFETCH(QStringList, warning);
    QTemporaryDir home;
    const QString path = VistrelSettings::fileIn(home.path());
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The row's lines are wrapped with CRLF into a file holding nothing else.
        f.write("[Netz]\r\n" + netz + "\r\n");
    }
    const VistrelSettings s = VistrelSettings::read(IniFile(path), home.path());
    QCOMPARE(s.adresse, adresse);
    QCOMPARE(s.port, port);
    if (warning.isEmpty()) {
        QVERIFY2(s.warnings.isEmpty(), qPrintable(s.warnings.join(u'|')));
        return;
    }
    // A bad value yields exactly one warning. Only fragments are checked, so the wording may
    // change as long as it names the value and its replacement.
    QCOMPARE(s.warnings.size(), 1);
    for (const QString &part : warning)
        QVERIFY2(s.warnings.first().contains(part), qPrintable(s.warnings.first()));
}

void TestDisplay::unreadableSettings() {
    QTemporaryDir home;
    // A folder where the file should be: it is there, but nothing can read it.
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("vistrel.INI")));
    const VistrelSettings s =
        VistrelSettings::read(IniFile(VistrelSettings::fileIn(home.path())), home.path());
    QCOMPARE(s.port, 45500);
    QCOMPARE(s.warnings.size(), 1);
    QVERIFY2(s.warnings.first().contains(QStringLiteral("vistrel.INI")), qPrintable(s.warnings.first()));
    QVERIFY2(s.warnings.first().contains(QStringLiteral("Vorgaben")), qPrintable(s.warnings.first()));
}

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
