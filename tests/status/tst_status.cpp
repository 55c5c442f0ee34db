/*
 * Checks the status strip's field texts, levels and details for the timing line, the display
 * board, the network, the robot queue, the database and the backup, each driven through its own
 * input calls. Each case gets a fresh strip from init, whose wall-clock callback reads the member
 * wand. That makes vor() the only way time passes, so every age in an expected text is the sum of
 * the vor steps since the event. Lines are FakeLine objects the strip is told to watch, and the
 * fields are read back through anzeige after each step. The last case reads thresholds from an INI
 * file and checks that unusable values are dropped.
 */
#include "common/Clock.h"
#include "common/IniFile.h"
#include "console/line/FakeLine.h"
#include "console/status/StatusLeiste.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Feld = StatusLeiste::Feld;
using Stufe = StatusLeiste::Stufe;

namespace {
// Fixed wall-clock start of every case; texts that show a time of day ("seit", "um") are compared
// against wand read at the moment of the event, not written out.
const QDateTime start(QDate(2026, 6, 14), QTime(9, 42, 13));
// Nanoseconds per second, the unit advanceNs and alterText take: 5 s is 5'000'000'000.
constexpr qint64 sek = 1'000'000'000;
} // namespace

class TestStatus : public QObject {
    Q_OBJECT

    ManualClock *clock = nullptr;
    // Wall-clock time handed to the strip through setWanduhr; it only changes in vor, in step with
    // the monotonic clock.
    QDateTime wand;
    StatusLeiste *leiste = nullptr;

    // The wall clock moves with the monotonic one.
    void vor(qint64 sekunden) {
        clock->advanceNs(sekunden * sek);
        wand = wand.addSecs(sekunden);
    }
    StatusLeiste::Anzeige feld(Feld f) const { return leiste->anzeige(f); }

private slots:
    // A new clock and strip per case, so no ages or counters carry over. The clock is made first
    // because the strip is built on a reference to it, and cleanup deletes in reverse order so the
    // strip never outlives the clock.
    void init() {
        clock = new ManualClock;
        wand = start;
        leiste = new StatusLeiste(*clock);
        // The lambda captures this and reads wand on each call, so later vor steps are seen
        // without setting the callback again.
        leiste->setWanduhr([this] { return wand; });
    }
    void cleanup() {
        delete leiste;
        delete clock;
    }

    // Unit boundaries of the age text: below 60 s in seconds, below 3600 s in whole minutes, then
    // hours, e.g. 7500 s = 2 h (7200 s) plus 300 s = 5 min.
    void alterText_data() {
        QTest::addColumn<qint64>("sekunden");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "vor 0 s";
        QTest::newRow("59") << qint64(59) << "vor 59 s";
        QTest::newRow("60") << qint64(60) << "vor 1 min";
        QTest::newRow("3599") << qint64(3599) << "vor 59 min";
        QTest::newRow("3600") << qint64(3600) << "vor 1 h";
        QTest::newRow("7500") << qint64(7500) << "vor 2 h 5 min";
    }
    void alterText() {
        QFETCH(qint64, sekunden);
        QFETCH(QString, text);
        // The added 999'999 ns must not push any row into the next step: 59 s still reads 59 s and
        // 3599 s reads 59 min, so parts are cut off, not rounded.
        QCOMPARE(StatusLeiste::alterText(sekunden * sek + 999'999), text);
    }

    // Never opened, open and silent, impulses by channel, line errors, lost, reopened.
    void zeitmessungLebenslauf() {
        // The strip watches a line that is not open yet, so the first state is the never-opened
        // one.
        FakeLine line(*clock);
        leiste->zeitLeitungBeobachten(&line);
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: nie geöffnet"));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Ruhe);

        SerialLineSettings settings;
        settings.device = QStringLiteral("/dev/ttyS0");
        // Spying from here on shows that opening the line makes the strip emit geaendert.
        QSignalSpy geaendert(leiste, &StatusLeiste::geaendert);
        QVERIFY(line.open(settings));
        QVERIFY(!geaendert.isEmpty());
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: offen · kein Impuls"));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Gut);

        // A rising edge is an impulse; the falling one is not.
        vor(3);
        QVERIFY(line.feedModemLine(ModemLine::Dsr, true));
        vor(2);
        QVERIFY(line.feedModemLine(ModemLine::Dsr, false));
        QVERIFY(line.feedModemLine(ModemLine::Cts, false));
        vor(10);
        // DSR rose at 3 s and it is now 15 s, so 12 s; its fall at 5 s and the falling CTS leave
        // no trace, so CTS is not shown yet.
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: offen · DSR vor 12 s"));
        QVERIFY(line.feedModemLine(ModemLine::Cts, true));
        vor(70);
        // CTS rose at 15 s and DSR at 3 s; at 85 s their ages, 70 s and 82 s, both read as 1 min,
        // and CTS is listed before DSR.
        QCOMPARE(feld(Feld::Zeitmessung).text,
                 QStringLiteral("Zeitmessung: offen · CTS vor 1 min · DSR vor 1 min"));

        // Silent past the threshold: still open, but a warning in words.
        vor(900);
        // 900 s more makes 970 s and 982 s, both 16 min; the word "still" and the Warnung level
        // mark silence past the default threshold while the line stays open.
        QCOMPARE(feld(Feld::Zeitmessung).text,
                 QStringLiteral("Zeitmessung: offen · CTS vor 16 min · DSR vor 16 min · still"));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Warnung);
        QVERIFY(line.feedBytes("1"));
        // A received byte counts as activity and ends the silence warning.
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Gut);

        // Line errors are counted; the last one is there in full.
        QVERIFY(line.feedError(SerialEvent::Kind::FramingError));
        QVERIFY(line.feedError(SerialEvent::Kind::Overrun));
        // Errors of different kinds are summed into one counter, and a count above zero lowers the
        // level to Warnung.
        QVERIFY(feld(Feld::Zeitmessung).text.endsWith(QStringLiteral(" · 2 Leitungsfehler")));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Warnung);
        // The details carry the later error, the overrun, with its time.
        QVERIFY(
            feld(Feld::Zeitmessung).details.startsWith(QStringLiteral("Zeichen verloren (Überlauf) um ")));

        // Lost reads differently from never opened, with the time of day it happened.
        vor(5);
        // The loss time is taken before loseDevice; the 30 s that follow show the text keeps that
        // time instead of the current one.
        const QString seit = wand.toString(QStringLiteral("HH:mm:ss"));
        QVERIFY(line.loseDevice());
        vor(30);
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: verloren seit ") + seit);
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Fehler);
        QCOMPARE(feld(Feld::Zeitmessung).details, Line::lostText(QStringLiteral("/dev/ttyS0")));

        // Opened again: a fresh start, errors and impulses of the old line are gone.
        QVERIFY(line.open(settings));
        // Reopening with the same settings drops the loss, the error count and all impulse ages.
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: offen · kein Impuls"));

        // Closed on purpose, and a failed open.
        line.close();
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: geschlossen"));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Ruhe);
        line.failNextOpen(
            QStringLiteral("Die Schnittstelle /dev/ttyS0 kann nicht geöffnet werden: Zugriff verweigert"));
        QVERIFY(!line.open(settings));
        // The failed open gives Fehler with its time in the text and the open error's message at
        // the end of the details.
        QVERIFY(feld(Feld::Zeitmessung).text.startsWith(QStringLiteral("Zeitmessung: nicht geöffnet seit ")));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Fehler);
        QVERIFY(feld(Feld::Zeitmessung).details.endsWith(QStringLiteral("Zugriff verweigert")));

        // No device chosen is not a fault.
        line.failNextOpen(QStringLiteral("Keine Schnittstelle gewählt."));
        QVERIFY(!line.open(SerialLineSettings{}));
        // A failed open whose message says no device was chosen stays at Ruhe and carries no time.
        QCOMPARE(feld(Feld::Zeitmessung).text, QStringLiteral("Zeitmessung: keine Schnittstelle gewählt"));
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Ruhe);
    }

    // Device lines and raw bytes get separate ages: the device line came at 0 s, the byte "2" at 4
    // s, and the raw part names the character received.
    void zeitmessungGeraetUndZeichen() {
        FakeLine line(*clock);
        SerialLineSettings settings;
        settings.device = QStringLiteral("/dev/ttyUSB0");
        QVERIFY(line.open(settings));
        // Watching a line that is already open.
        leiste->zeitLeitungBeobachten(&line);
        QVERIFY(line.feedDeviceLine("0001 S 09:42:13.1234"));
        vor(4);
        QVERIFY(line.feedBytes("2"));
        vor(1);
        // The text starts from "offen" although the line was opened before it was watched, so
        // watching takes over the line's current state.
        QCOMPARE(feld(Feld::Zeitmessung).text,
                 QStringLiteral("Zeitmessung: offen · Gerät vor 5 s · Zeichen 2 vor 1 s"));
    }

    void tafel() {
        FakeLine line(*clock);
        leiste->tafelLeitungBeobachten(&line);
        QCOMPARE(feld(Feld::Tafel).text, QStringLiteral("Anzeigetafel: nie geöffnet"));
        SerialLineSettings settings;
        settings.device = QStringLiteral("/dev/ttyS1");
        QVERIFY(line.open(settings));
        QCOMPARE(feld(Feld::Tafel).text, QStringLiteral("Anzeigetafel: offen · noch nichts gesendet"));
        vor(1);
        QVERIFY(line.write("telegram"));
        vor(7);
        // The write at 1 s is 7 s old at 8 s.
        QCOMPARE(feld(Feld::Tafel).text, QStringLiteral("Anzeigetafel: offen · Telegramm vor 7 s"));
        QCOMPARE(feld(Feld::Tafel).stufe, Stufe::Gut);
        vor(200);
        // At 207 s since the last telegram the board falls to Warnung.
        QCOMPARE(feld(Feld::Tafel).stufe, Stufe::Warnung);

        // The other end takes nothing: the dropped output is said with its time.
        line.setFull(true);
        const QByteArray block(Line::maxPendingOutput, 'x');
        // A block of exactly maxPendingOutput bytes is still accepted while the far end takes
        // nothing; only the next write is refused.
        QVERIFY(line.write(block));
        // Taken after the accepted block and before the refused write, so the drop time and the
        // telegram age (3 s later) both refer to this moment.
        const QString seit = wand.toString(QStringLiteral("HH:mm:ss"));
        QVERIFY(!line.write("more"));
        vor(3);
        const auto a = feld(Feld::Tafel);
        QCOMPARE(a.text,
                 QStringLiteral("Anzeigetafel: offen · Telegramm vor 3 s · Ausgabe verworfen seit ") + seit);
        // Dropped output outranks a recent telegram: the level is Fehler and the details name the
        // device.
        QCOMPARE(a.stufe, Stufe::Fehler);
        QCOMPARE(a.details, Line::outputDroppedText(QStringLiteral("/dev/ttyS1")));
    }

    void netz() {
        QCOMPARE(feld(Feld::Netz).text, QStringLiteral("Netz: nichts gesendet"));
        QCOMPARE(feld(Feld::Netz).stufe, Stufe::Ruhe);
        leiste->netzGesendet();
        vor(4);
        QCOMPARE(feld(Feld::Netz).text, QStringLiteral("Netz: gesendet vor 4 s"));
        QCOMPARE(feld(Feld::Netz).stufe, Stufe::Gut);
        // The fault time is taken before the first error; the second error 2 s later only raises
        // the count to 2 and leaves the time.
        const QString seit = wand.toString(QStringLiteral("HH:mm:ss"));
        leiste->netzFehler(QStringLiteral("Network unreachable"));
        vor(2);
        leiste->netzFehler(QStringLiteral("Network unreachable"));
        QCOMPARE(feld(Feld::Netz).text, QStringLiteral("Netz: Fehler seit %1 · 2 Sendefehler").arg(seit));
        QCOMPARE(feld(Feld::Netz).stufe, Stufe::Fehler);
        QVERIFY(feld(Feld::Netz).details.startsWith(QStringLiteral("Network unreachable")));
        // Sending again: good, but the failures stay counted.
        leiste->netzGesendet();
        // A success after failures keeps the count and shows Warnung instead of Gut.
        QCOMPARE(feld(Feld::Netz).text, QStringLiteral("Netz: gesendet vor 0 s · 2 Sendefehler"));
        QCOMPARE(feld(Feld::Netz).stufe, Stufe::Warnung);
    }

    void roboter() {
        QCOMPARE(feld(Feld::Roboter).text, QStringLiteral("Roboter: nichts wartet"));
        leiste->roboterWartend(1);
        vor(10);
        leiste->roboterWartend(3);
        vor(5);
        // The oldest age counts from the first call that made the queue non-empty at 0 s, not from
        // the raise to 3 at 10 s, so it reads 15 s at 15 s.
        QCOMPARE(feld(Feld::Roboter).text, QStringLiteral("Roboter: 3 warten · ältestes vor 15 s"));
        QCOMPARE(feld(Feld::Roboter).stufe, Stufe::Gut);
        // The oldest is taken: the next one's age shows.
        leiste->roboterWartend(2);
        vor(1);
        // The drop from 3 to 2 at 15 s is a hand-over; the oldest now dates from 10 s, so 6 s at
        // 16 s, and the hand-over is 1 s old.
        QCOMPARE(feld(Feld::Roboter).text,
                 QStringLiteral("Roboter: 2 warten · ältestes vor 6 s · zuletzt übergeben vor 1 s"));
        vor(60);
        // At 66 s the oldest waiting item is past its threshold and the level drops to Warnung.
        QCOMPARE(feld(Feld::Roboter).stufe, Stufe::Warnung);
        leiste->roboterStoerung(QStringLiteral("Der Roboterordner /srv/robot fehlt."));
        // A fault message sets Fehler and becomes the details word for word.
        QCOMPARE(feld(Feld::Roboter).stufe, Stufe::Fehler);
        QCOMPARE(feld(Feld::Roboter).details, QStringLiteral("Der Roboterordner /srv/robot fehlt."));
        // An empty message clears the fault; after the count falls to 0 the text still shows the
        // last hand-over.
        leiste->roboterStoerung({});
        leiste->roboterWartend(0);
        QCOMPARE(feld(Feld::Roboter).text,
                 QStringLiteral("Roboter: nichts wartet · zuletzt übergeben vor 0 s"));
        QCOMPARE(feld(Feld::Roboter).stufe, Stufe::Gut);
    }

    void datenbank() {
        QCOMPARE(feld(Feld::Datenbank).text, QStringLiteral("Datenbank: noch nichts gespeichert"));
        leiste->datenbankGeschrieben();
        vor(12);
        // Saved at 09:42:13 and read at 09:42:25.
        QCOMPARE(feld(Feld::Datenbank).text, QStringLiteral("Datenbank: gespeichert vor 12 s"));
        QCOMPARE(feld(Feld::Datenbank).stufe, Stufe::Gut);
        leiste->datenbankHaengt(QDateTime(start.date(), QTime(9, 42, 20)));
        // The time shown is the one passed in, 09:42:20, not the current wall clock 09:42:25.
        QCOMPARE(feld(Feld::Datenbank).text, QStringLiteral("Datenbank: antwortet nicht seit 09:42:20"));
        QCOMPARE(feld(Feld::Datenbank).stufe, Stufe::Fehler);
        leiste->datenbankAntwortet();
        QCOMPARE(feld(Feld::Datenbank).stufe, Stufe::Gut);
        const QString um = wand.toString(QStringLiteral("HH:mm:ss"));
        leiste->datenbankFehler(QStringLiteral("lock conflict on no wait transaction"));
        QCOMPARE(feld(Feld::Datenbank).text, QStringLiteral("Datenbank: Fehler um ") + um);
        QCOMPARE(feld(Feld::Datenbank).details, QStringLiteral("lock conflict on no wait transaction"));
        // The next commit clears the fault.
        leiste->datenbankGeschrieben();
        // A new commit replaces the error text with a fresh age of 0 s.
        QCOMPARE(feld(Feld::Datenbank).text, QStringLiteral("Datenbank: gespeichert vor 0 s"));
    }

    void sicherung() {
        QCOMPARE(feld(Feld::Sicherung).text, QStringLiteral("Sicherung: keine Sicherung"));
        QCOMPARE(feld(Feld::Sicherung).stufe, Stufe::Ruhe);
        leiste->backupGesichert(wand, QStringLiteral("/home/zeitnahme/sicherung/show-0942.fbk"));
        vor(29 * 60);
        // Backed up at 09:42:13 with the wall time passed in; Gut at 29 min and "zu alt" with
        // Warnung at 31 min, so the default age limit lies between them.
        QCOMPARE(feld(Feld::Sicherung).text, QStringLiteral("Sicherung: vor 29 min"));
        QCOMPARE(feld(Feld::Sicherung).stufe, Stufe::Gut);
        vor(2 * 60);
        QCOMPARE(feld(Feld::Sicherung).text, QStringLiteral("Sicherung: vor 31 min · zu alt"));
        QCOMPARE(feld(Feld::Sicherung).stufe, Stufe::Warnung);
        leiste->backupGesichert(wand, QStringLiteral("b.fbk"));
        const QString um = wand.toString(QStringLiteral("HH:mm:ss"));
        leiste->backupFehlgeschlagen(QStringLiteral("Kein Platz auf dem Datenträger"));
        // A failed attempt right after a good backup keeps the backup's age, adds the failure time
        // and only lowers the level to Warnung.
        QCOMPARE(feld(Feld::Sicherung).text, QStringLiteral("Sicherung: vor 0 s · fehlgeschlagen um ") + um);
        QCOMPARE(feld(Feld::Sicherung).stufe, Stufe::Warnung);
        QCOMPARE(feld(Feld::Sicherung).details, QStringLiteral("Kein Platz auf dem Datenträger"));
    }

    void schwellenAusDerIni() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("parcoura.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 0 and 30 are taken; "x" is not a number and -4 is negative, so both are dropped and
        // their defaults stay, which is why erwartet sets only two members.
        f.write("[Statusleiste]\nZeitmessungStillSekunden=0\nTafelStillSekunden=30\nRoboterWartetSekunden=x\n"
                "SicherungAlterMinuten=-4\n");
        f.close();
        const IniFile ini(path);
        StatusLeiste::Schwellen erwartet;
        erwartet.zeitmessungStillSek = 0;
        erwartet.tafelStillSek = 30;
        QCOMPARE(StatusLeiste::schwellenLesen(ini), erwartet);

        // 0 switches the silence warning off.
        leiste->setSchwellen(erwartet);
        FakeLine line(*clock);
        leiste->zeitLeitungBeobachten(&line);
        SerialLineSettings settings;
        settings.device = QStringLiteral("/dev/ttyS0");
        QVERIFY(line.open(settings));
        // 10'000 s of silence still leaves the line Gut, so a threshold of 0 turns the check off
        // instead of warning at once.
        vor(10'000);
        QCOMPARE(feld(Feld::Zeitmessung).stufe, Stufe::Gut);
    }
};

QTEST_GUILESS_MAIN(TestStatus)
#include "tst_status.moc"
