#include "common/Clock.h"
#include "common/IniFile.h"
#include "console/core/ConsoleContext.h"
#include "console/core/Plausibility.h"
#include "console/core/Round.h"
#include "console/safety/RideJournal.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

constexpr qint64 ms = 1'000'000;
constexpr qint64 s = 1000 * ms;
// The monotonic reading at which every played ride starts, and the time of day that goes with it.
constexpr qint64 t0 = 50'000 * s;
constexpr qint64 wandT0 = 1'765'618'933'000; // 09:42:13 UTC
constexpr qint64 knockDowns = 2;

// The machine a journal runs on: its boot, and a time of day that moves with the clock.
RideJournal::Umgebung maschine(const Clock &clock, const QString &boot, qint64 wandBeiT0 = wandT0) {
    return {[&clock, wandBeiT0] { return wandBeiT0 + (clock.nowNs() - t0) / ms; }, [boot] { return boot; }};
}

// A console without windows with the starter 285 on the run, the settings of the ride (60 s
// allowed, a point per started second over) and its journal.
struct Konsole {
    ManualClock clock{t0};
    ConsoleContext console;
    RideJournal journal;

    Konsole(const QString &home, const QString &boot, qint64 wandBeiT0 = wandT0)
        : console(home, clock), journal(console, maschine(clock, boot, wandBeiT0)) {
        console.competition().setNumber(4, 0);
        console.competition().setWertung(ranking::JudgingMode::Round);
    }
    void vorbereiten() {
        TimingSettings st;
        st.erlaubteZeit = 60;
        st.erlaubteZeitText = QStringLiteral("60");
        st.strafPunkte = 1;
        st.juryTotzeitTicks = 200 * ms;
        console.setTimingSettings(st);
        console.starter().set(42, {{QStringLiteral("ID"), 42},
                                   {QStringLiteral("KOPFNR"), 285},
                                   {QStringLiteral("PFNAM"), QStringLiteral("Casall Ask")},
                                   {QStringLiteral("NAME"), QStringLiteral("Rolf-Göran Bengtsson")}});
    }
    Round &round() { return console.round(); }
    void at(qint64 ns) { clock.setNs(t0 + ns); }
};

// The states a ride is killed in, and how far it was played; the rest of the ride goes on from
// there after the restart. Every ride ends 63.456 s after its start on the clock, jury stops
// taken off.
enum class Bis { Countdown, Start, Fehler, Jurystopp, Ziel };

const char *name(Bis b) {
    switch (b) {
    case Bis::Start:
        return "start";
    case Bis::Countdown:
        return "countdown";
    case Bis::Fehler:
        return "fehler";
    case Bis::Jurystopp:
        return "jurystopp";
    case Bis::Ziel:
        return "ziel";
    }
    return "";
}

// The ride as the timekeeper plays it: a countdown of 45 s ends at the start (t0 + 45 s in the
// countdown's case, t0 otherwise), two knock-downs and a refusal at 20 s, a jury stop of 12.3 s
// from 30 s, the finish 63.456 s of running time after the start. Steps before `von` are
// skipped, the ones up to `bis` are played (all when none).
void spielen(Konsole &k, std::optional<Bis> von, std::optional<Bis> bis, Bis art) {
    const bool countdown = art == Bis::Countdown;
    const qint64 start = countdown ? 45 * s : 0;
    const bool jury = art == Bis::Jurystopp;
    auto spielt = [&](Bis b) {
        const int i = int(b);
        const bool ab = !von || i > int(*von);
        const bool vor = !bis || i <= int(*bis);
        return ab && vor;
    };
    if (countdown && spielt(Bis::Countdown)) {
        k.at(0);
        k.round().countdownTaste();
        k.at(10 * s);
        k.round().countdownSekunde();
    }
    if (spielt(Bis::Start)) {
        k.at(start);
        if (countdown)
            k.round().countdownSekunde();
        else
            k.round().starten(k.clock.nowNs(), Round::Quelle::Leitung);
    }
    if (spielt(Bis::Fehler)) {
        k.at(start + 20 * s);
        for (int i = 0; i < knockDowns; ++i)
            k.round().abwurf(false);
        k.round().verweigerung();
    }
    if (jury && spielt(Bis::Jurystopp)) {
        k.at(start + 30 * s);
        k.round().countdownTaste();
    }
    if (spielt(Bis::Ziel)) {
        if (jury) {
            k.at(start + 42'300 * ms);
            k.round().countdownTaste();
        }
        k.at(start + 63'456 * ms + (jury ? 12'300 * ms : 0));
        k.round().zielnehmen(k.clock.nowNs(), false);
    }
}

// The child: plays the ride up to its state, waits until the journal is on the disk, says so on
// stdout and waits to be killed.
int kindSpielen(const QString &home, const QString &zustand) {
    Konsole k(home, QStringLiteral("boot-1"));
    k.vorbereiten();
    k.journal.beginnen();
    for (Bis b : {Bis::Start, Bis::Countdown, Bis::Fehler, Bis::Jurystopp, Bis::Ziel})
        if (zustand == QLatin1String(name(b)))
            spielen(k, std::nullopt, b, b);
    k.journal.warten();
    std::fputs("bereit\n", stdout);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

Q_DECLARE_METATYPE(Bis)

class TestSafety : public QObject {
    Q_OBJECT
private slots:
    void killedRideGoesOn_data();
    void killedRideGoesOn();
    void rebootReconstructsFromTheTimeOfDay();
    void restOrEndLeavesTheJournal();
    void confirmedRideIsNotOfferedAgain_data();
    void confirmedRideIsNotOfferedAgain();
    void unreadableJournalIsSetAside_data();
    void unreadableJournalIsSetAside();

    void finishQuestion_data();
    void finishQuestion();
    void timeLimit_data();
    void timeLimit();
    void rulesFromTheIni();
    void heldFinishWaitsForTheAnswer();
    void runningPastTheLimitIsFlaggedOnce();
};

// ---- the crash journal -------------------------------------------------------------------------

void TestSafety::killedRideGoesOn_data() {
    QTest::addColumn<Bis>("bis");
    for (Bis b : {Bis::Start, Bis::Countdown, Bis::Fehler, Bis::Jurystopp, Bis::Ziel})
        QTest::newRow(name(b)) << b;
}

void TestSafety::killedRideGoesOn() {
    QFETCH(Bis, bis);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcess kind;
    kind.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--ritt"), home.path(), QString::fromLatin1(name(bis))});
    QVERIFY2(kind.waitForStarted(), qPrintable(kind.errorString()));
    QByteArray gesagt;
    while (!gesagt.contains("bereit\n") && kind.waitForReadyRead(60'000))
        gesagt += kind.readAllStandardOutput();
    QVERIFY2(gesagt.contains("bereit\n"), gesagt.constData());
    ::kill(pid_t(kind.processId()), SIGKILL);
    QVERIFY(kind.waitForFinished());
    QCOMPARE(kind.exitStatus(), QProcess::CrashExit);

    // The next start, on the same boot: the clock went on meanwhile (the countdown's 10 s
    // become 15 s, nothing else has reached its next step yet).
    Konsole k(home.path(), QStringLiteral("boot-1"));
    const RideJournal::Fund fund = k.journal.lesen();
    QCOMPARE(fund.art, RideJournal::Fund::Fahrt);
    const QString seit = bis == Bis::Countdown ? QStringLiteral("Countdown von 285 Casall Ask läuft seit ")
                         : bis == Bis::Ziel    ? QStringLiteral("Ritt von 285 Casall Ask (Start ")
                                               : QStringLiteral("Ritt von 285 Casall Ask läuft seit ");
    QVERIFY2(fahrtjournal::frage(fund.eintrag).startsWith(seit),
             qPrintable(fahrtjournal::frage(fund.eintrag)));
    QVERIFY2(fahrtjournal::frage(fund.eintrag)
                 .contains(QDateTime::fromMSecsSinceEpoch(wandT0).toString(QStringLiteral("HH:mm:ss"))),
             qPrintable(fahrtjournal::frage(fund.eintrag)));
    QCOMPARE(fund.eintrag.starterId, 42);

    k.at(bis == Bis::Countdown   ? 15 * s
         : bis == Bis::Start     ? 5 * s
         : bis == Bis::Fehler    ? 25 * s
         : bis == Bis::Jurystopp ? 35 * s
                                 : 70 * s);
    k.console.starter().set(42, {{QStringLiteral("ID"), 42}, {QStringLiteral("KOPFNR"), 285}});
    QVERIFY(k.journal.fortsetzen(fund.eintrag).isEmpty());
    QVERIFY(!k.round().rekonstruiert());
    QCOMPARE(k.console.timingSettings().erlaubteZeit, 60);
    k.journal.beginnen();
    spielen(k, bis, std::nullopt, bis);

    // The same ride without a crash.
    QTemporaryDir andererHome;
    Konsole ref(andererHome.path(), QStringLiteral("boot-1"));
    ref.vorbereiten();
    spielen(ref, std::nullopt, std::nullopt, bis);

    QCOMPARE(k.round().zustand(), ImZiel);
    // 63.456 s on the stamps is 63.45; four started seconds over 60 s at a point each.
    QCOMPARE(k.round().zeitText(), QStringLiteral("63.45"));
    QCOMPARE(k.round().fehlerText(), ref.round().fehlerText());
    QCOMPARE(k.round().fehlerText(), QStringLiteral("16.00")); // 2 × 4 + 4 + 4 time faults
    QCOMPARE(k.console.entry().texts().zeit, QStringLiteral("63.45"));
    QCOMPARE(k.console.entry().texts().fehler, QStringLiteral("16"));
    QCOMPARE(k.round().stand().verweigerungen, 1);
}

void TestSafety::rebootReconstructsFromTheTimeOfDay() {
    // The ride started at 09:42:13 on the last boot; the machine came up again and the console
    // started 40 s later by the time of day, its monotonic clock counting from somewhere else.
    QTemporaryDir home;
    {
        Konsole k(home.path(), QStringLiteral("boot-1"));
        k.vorbereiten();
        k.journal.beginnen();
        spielen(k, std::nullopt, Bis::Fehler, Bis::Fehler);
        k.at(25 * s); // the journal was last written at the faults
        k.journal.warten();
    }
    Konsole k(home.path(), QStringLiteral("boot-2"), wandT0 + 7'777'000);
    k.clock.setNs(t0 - 7777 * s + 40 * s); // the time of day is wandT0 + 40 s
    const RideJournal::Fund fund = k.journal.lesen();
    QCOMPARE(fund.art, RideJournal::Fund::Fahrt);
    QVERIFY(!k.journal.fortsetzen(fund.eintrag).isEmpty());
    QVERIFY(k.round().rekonstruiert());
    // The finish 63.456 s after the start by the time of day.
    k.clock.setNs(t0 - 7777 * s + 63'456 * ms);
    k.round().zielnehmen(k.clock.nowNs(), false);
    QCOMPARE(k.round().zeitText(), QStringLiteral("63.45"));
    QCOMPARE(k.round().fehlerText(), QStringLiteral("16.00"));
}

void TestSafety::restOrEndLeavesTheJournal() {
    QTemporaryDir home;
    Konsole k(home.path(), QStringLiteral("boot-1"));
    k.vorbereiten();
    k.journal.beginnen();
    // Armed only: nothing of a ride for the next start to offer.
    k.round().startBewaffnen();
    k.journal.warten();
    QCOMPARE(Konsole(home.path(), QStringLiteral("boot-1")).journal.lesen().art, RideJournal::Fund::Nichts);
    k.round().startBewaffnen();
    spielen(k, std::nullopt, Bis::Fehler, Bis::Fehler);
    k.journal.warten();
    QVERIFY(QFile::exists(k.journal.datei()));
    // A reset clears it.
    k.round().zuruecksetzen();
    k.journal.warten();
    QVERIFY(!QFile::exists(k.journal.datei()));
    // The orderly end keeps the ride in progress, whatever the closing windows do to the round.
    spielen(k, std::nullopt, Bis::Start, Bis::Start);
    k.journal.anhalten();
    k.round().zuruecksetzen();
    k.journal.warten();
    QVERIFY(QFile::exists(k.journal.datei()));
    Konsole wieder(home.path(), QStringLiteral("boot-1"));
    QCOMPARE(wieder.journal.lesen().art, RideJournal::Fund::Fahrt);
}

// A ride confirmed while the database did not answer: the console ended (or was killed) with the
// confirmation in its queue file. The next start writes it from there; offered again, a second
// confirmation would store the ride twice.
void TestSafety::confirmedRideIsNotOfferedAgain_data() {
    QTest::addColumn<Bis>("bis");
    QTest::addColumn<qint64>("zeile");
    QTest::addColumn<bool>("bestaetigt");
    QTest::addColumn<qint64>("gegebenMs"); // after the ride's start by the time of day
    QTest::addColumn<bool>("angeboten");
    QTest::newRow("confirmed after the finish") << Bis::Ziel << qint64(42) << true << qint64(70'000) << false;
    QTest::newRow("a write that confirms nothing")
        << Bis::Ziel << qint64(42) << false << qint64(70'000) << true;
    QTest::newRow("another starter's result") << Bis::Ziel << qint64(43) << true << qint64(70'000) << true;
    QTest::newRow("confirmed before this ride") << Bis::Ziel << qint64(42) << true << qint64(-90'000) << true;
    QTest::newRow("ride still on course") << Bis::Fehler << qint64(42) << true << qint64(70'000) << true;
}

void TestSafety::confirmedRideIsNotOfferedAgain() {
    QFETCH(Bis, bis);
    QFETCH(qint64, zeile);
    QFETCH(bool, bestaetigt);
    QFETCH(qint64, gegebenMs);
    QFETCH(bool, angeboten);
    QTemporaryDir home;
    Schreibauftrag auftrag;
    QString warteschlange;
    {
        Konsole k(home.path(), QStringLiteral("boot-1"));
        // No database is there: the write waits in the queue file for the next start, as it
        // does when the database does not answer.
        k.console.competition().setDatabaseName(QDir(home.path()).filePath(QStringLiteral("show.fdb")));
        k.vorbereiten();
        k.journal.beginnen();
        spielen(k, std::nullopt, bis, bis);
        k.journal.warten();
        auftrag.datenbank = k.console.competition().databaseName();
        warteschlange = k.console.wartendeDatei();
    }
    auftrag.id = QStringLiteral("a1");
    auftrag.zeile = zeile;
    auftrag.werte.fehler = 16;
    auftrag.werte.zeit = 63.45;
    if (bestaetigt)
        auftrag.werte.boolStart = 0;
    auftrag.gegeben = QDateTime::fromMSecsSinceEpoch(wandT0 + gegebenMs);
    QString error;
    QVERIFY2(DatabaseWorker::inDatei({auftrag}, warteschlange, &error), qPrintable(error));

    Konsole k(home.path(), QStringLiteral("boot-1"));
    QCOMPARE(k.console.ausLetzterSitzung().size(), 1);
    const RideJournal::Fund fund = k.journal.lesen();
    if (angeboten) {
        QCOMPARE(fund.art, RideJournal::Fund::Fahrt);
        return;
    }
    QCOMPARE(fund.art, RideJournal::Fund::Bestaetigt);
    QCOMPARE(fund.text,
             QStringLiteral("Der Ritt von 285 Casall Ask wurde in der letzten Sitzung bestätigt; sein "
                            "Ergebnis wird nachgetragen."));
    // Set aside, not offered at the start after this one either.
    QVERIFY(!QFile::exists(k.journal.datei()));
    QVERIFY(QFile::exists(k.journal.datei() + QStringLiteral(".bestaetigt")));
}

void TestSafety::unreadableJournalIsSetAside_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray ganz;
    {
        QTemporaryDir home;
        Konsole k(home.path(), QStringLiteral("boot-1"));
        k.vorbereiten();
        k.journal.beginnen();
        spielen(k, std::nullopt, Bis::Fehler, Bis::Fehler);
        k.journal.warten();
        QFile f(k.journal.datei());
        QVERIFY(f.open(QIODevice::ReadOnly));
        ganz = f.readAll();
    }
    QVERIFY(ganz.size() > 100);
    QTest::newRow("half written") << ganz.left(ganz.size() / 2);
    QTest::newRow("not JSON") << QByteArray("Start 09:42:13\n");
    QTest::newRow("another format") << QByteArray(ganz).replace("parcoura-fahrtjournal", "parcoura-anderes");
    QTest::newRow("a field missing") << QByteArray(ganz).replace("\"startAktiv\"", "\"startaktiv\"");
    QTest::newRow("running without its start")
        << QByteArray(ganz).replace("\"start\": \"" + QByteArray::number(t0) + '"', "\"start\": \"0\"");
}

void TestSafety::unreadableJournalIsSetAside() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir home;
    Konsole k(home.path(), QStringLiteral("boot-1"));
    {
        QFile f(k.journal.datei());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const RideJournal::Fund fund = k.journal.lesen();
    QCOMPARE(fund.art, RideJournal::Fund::Unlesbar);
    QVERIFY2(fund.text.contains(QStringLiteral("nicht lesbar")) && fund.text.contains(k.journal.datei()),
             qPrintable(fund.text));
    QCOMPARE(fund.eintrag.starterId, 0);
    QVERIFY(!QFile::exists(k.journal.datei()));
    QFile beiseite(k.journal.datei() + QStringLiteral(".defekt"));
    QVERIFY(beiseite.open(QIODevice::ReadOnly));
    QCOMPARE(beiseite.readAll(), bytes);
    QVERIFY(k.round().inRuhe());
}

// ---- plausibility ------------------------------------------------------------------------------

void TestSafety::finishQuestion_data() {
    QTest::addColumn<bool>("mindestzeit");
    QTest::addColumn<bool>("prellen");
    QTest::addColumn<double>("netto");
    QTest::addColumn<double>("abstand");
    QTest::addColumn<bool>("gleicherKanal");
    QTest::addColumn<QString>("frage"); // empty: plausible

    const QString q = QStringLiteral("Zeit %1 s unplausibel – übernehmen? (J/N)");
    QTest::newRow("a ride") << true << true << 63.45 << 63.456 << true << QString();
    QTest::newRow("on the minimum") << true << true << 5.0 << 5.0 << false << QString();
    QTest::newRow("a hundredth under")
        << true << true << 4.99 << 4.999 << false << q.arg(QStringLiteral("4,99"));
    QTest::newRow("0.21 s") << true << true << 0.21 << 0.219 << false << q.arg(QStringLiteral("0,21"));
    QTest::newRow("minimum off") << false << true << 0.21 << 0.219 << false << QString();
    // Penalty seconds and jury stops count in the net time, not in the stamps' distance.
    QTest::newRow("short stamps, long net time") << true << true << 12.25 << 0.25 << false << QString();
    QTest::newRow("bounce on one channel")
        << false << true << 12.25 << 0.25 << true << q.arg(QStringLiteral("0,25"));
    QTest::newRow("no bounce on two channels") << false << true << 0.25 << 0.25 << false << QString();
    QTest::newRow("bounce at 0.3 s") << false << true << 0.3 << 0.3 << true << QString();
    QTest::newRow("bounce check off") << false << false << 0.1 << 0.1 << true << QString();
}

void TestSafety::finishQuestion() {
    QFETCH(bool, mindestzeit);
    QFETCH(bool, prellen);
    QFETCH(double, netto);
    QFETCH(double, abstand);
    QFETCH(bool, gleicherKanal);
    QFETCH(QString, frage);
    plausibel::Regeln r;
    r.mindestzeit = mindestzeit;
    r.prellen = prellen;
    QCOMPARE(plausibel::zielFrage(r, netto, abstand, gleicherKanal).value_or(QString()), frage);
}

void TestSafety::timeLimit_data() {
    QTest::addColumn<bool>("an");
    QTest::addColumn<int>("limitSekunden"); // the INI's, 0: twice the allowed time
    QTest::addColumn<int>("erlaubt");
    QTest::addColumn<double>("laufzeit");
    QTest::addColumn<bool>("ueber");
    QTest::newRow("twice the allowed time") << true << 0 << 60 << 120.0 << false;
    QTest::newRow("past twice") << true << 0 << 60 << 120.1 << true;
    QTest::newRow("no allowed time, no limit") << true << 0 << 0 << 900.0 << false;
    QTest::newRow("the INI's limit") << true << 90 << 60 << 90.1 << true;
    QTest::newRow("the INI's limit, under") << true << 90 << 60 << 89.9 << false;
    QTest::newRow("switched off") << false << 0 << 60 << 500.0 << false;
}

void TestSafety::timeLimit() {
    QFETCH(bool, an);
    QFETCH(int, limitSekunden);
    QFETCH(int, erlaubt);
    QFETCH(double, laufzeit);
    QFETCH(bool, ueber);
    plausibel::Regeln r;
    r.zeitlimit = an;
    r.zeitlimitSekunden = limitSekunden;
    QCOMPARE(plausibel::zeitlimitUeberschritten(r, laufzeit, erlaubt), ueber);
}

void TestSafety::rulesFromTheIni() {
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("p.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Plausibilitaet]\r\nMindestzeit=3,5\r\nPrellenPruefen=0\r\nZeitlimit=abc\r\n");
    }
    const plausibel::Regeln r = plausibel::ausIni(IniFile(path));
    QVERIFY(r.mindestzeit);
    QCOMPARE(r.mindestSekunden, 3.5);
    QVERIFY(!r.prellen);
    QCOMPARE(r.zeitlimitSekunden, 0); // no number: the default
    const plausibel::Regeln standard = plausibel::ausIni(IniFile(home.filePath(QStringLiteral("fehlt.ini"))));
    QVERIFY(standard.mindestzeit && standard.prellen && standard.zeitlimit);
    QCOMPARE(standard.mindestSekunden, 5.0);
}

void TestSafety::heldFinishWaitsForTheAnswer() {
    QTemporaryDir home;
    Konsole k(home.path(), QStringLiteral("boot-1"));
    k.vorbereiten();
    QSignalSpy fragen(&k.round(), &Round::plausibelFrage);
    QSignalSpy hinweise(&k.round(), &Round::hinweis);
    k.at(0);
    k.round().starten(k.clock.nowNs(), Round::Quelle::Leitung);
    // A finish 0.219 s after the start: held, the time runs on.
    k.at(219 * ms);
    k.round().zielnehmen(k.clock.nowNs(), false);
    QCOMPARE(k.round().zustand(), Laeuft);
    QVERIFY(k.round().plausibelFrageOffen());
    QCOMPARE(fragen.last().first().toString(), QStringLiteral("Zeit 0,21 s unplausibel – übernehmen? (J/N)"));
    // N: dropped, said, the round goes on.
    k.round().plausibelAntwort(false);
    QCOMPARE(k.round().zustand(), Laeuft);
    QCOMPARE(fragen.last().first().toString(), QString());
    QVERIFY(hinweise.last().first().toString().contains(QStringLiteral("verworfen")));
    // A second one held, and a plausible finish meanwhile: taken, the question gone, its late
    // answer is none.
    k.at(1 * s);
    k.round().zielnehmen(k.clock.nowNs(), false);
    QVERIFY(k.round().plausibelFrageOffen());
    k.at(63'456 * ms);
    k.round().zielnehmen(k.clock.nowNs(), false);
    QCOMPARE(k.round().zustand(), ImZiel);
    QVERIFY(!k.round().plausibelFrageOffen());
    QCOMPARE(fragen.last().first().toString(), QString());
    k.round().plausibelAntwort(true);
    QCOMPARE(k.round().zeitText(), QStringLiteral("63.45"));
    // J takes the finish as it came, on its own stamp.
    k.round().zuruecksetzen();
    k.at(100 * s);
    k.round().starten(k.clock.nowNs(), Round::Quelle::Leitung);
    k.at(104'321 * ms);
    k.round().zielnehmen(k.clock.nowNs(), false);
    k.at(110 * s);
    k.round().plausibelAntwort(true);
    QCOMPARE(k.round().zustand(), ImZiel);
    QCOMPARE(k.round().zeitText(), QStringLiteral("4.32"));
    // A bounce on the start's channel, with the minimum switched off; the same on another
    // channel is taken.
    plausibel::Regeln ohneMindest;
    ohneMindest.mindestzeit = false;
    k.round().setPlausibel(ohneMindest);
    for (const bool gleicherKanal : {true, false}) {
        k.round().zuruecksetzen();
        QVERIFY(!k.round().plausibelFrageOffen()); // a reset drops the question
        k.at(200 * s);
        k.round().starten(k.clock.nowNs(), Round::Quelle::Leitung);
        k.at(200'250 * ms);
        k.round().zielnehmenVonLeitung(k.clock.nowNs(), gleicherKanal);
        QCOMPARE(k.round().zustand(), gleicherKanal ? Laeuft : ImZiel);
        QCOMPARE(k.round().plausibelFrageOffen(), gleicherKanal);
    }
}

void TestSafety::runningPastTheLimitIsFlaggedOnce() {
    QTemporaryDir home;
    Konsole k(home.path(), QStringLiteral("boot-1"));
    k.vorbereiten(); // 60 s allowed: the limit is 120 s
    QSignalSpy marken(&k.round(), &Round::zeitlimitAnzeige);
    k.at(0);
    k.round().starten(k.clock.nowNs(), Round::Quelle::Leitung);
    k.at(119'900 * ms);
    k.round().laufzeitAktualisieren();
    QVERIFY(!k.round().zeitlimitUeberschritten());
    k.at(120'100 * ms);
    k.round().laufzeitAktualisieren();
    k.at(130 * s);
    k.round().laufzeitAktualisieren();
    QVERIFY(k.round().zeitlimitUeberschritten());
    QCOMPARE(marken.size(), 1);
    QVERIFY2(marken.first().first().toString().startsWith(QStringLiteral("Zeitlimit 120 s überschritten")),
             qPrintable(marken.first().first().toString()));
    k.round().zuruecksetzen();
    QVERIFY(!k.round().zeitlimitUeberschritten());
    QCOMPARE(marken.last().first().toString(), QString());
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--ritt")
        return kindSpielen(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safety.moc"
