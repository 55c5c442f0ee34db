#include "common/Clock.h"
#include "console/core/ConsoleContext.h"
#include "console/core/DatabaseWorker.h"
#include "console/core/Round.h"
#include "console/ranking/ResultKey.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"
#include "tests/display/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using ranking::JudgingMode;

namespace {

constexpr qint64 ms = 1'000'000;

// The console as the round sees it, without a window: the round's calls to the windows are
// recorded by name, every save that goes through records the entry as it stood, and the score-mark
// dialog records its preset and does not answer (the test plays the dialog's answer).
class RecordingConsole : public ConsoleContext, public RoundHost {
public:
    RecordingConsole(const QString &home, Clock &clock) : ConsoleContext(home, clock) {
        round().setHost(this);
        QObject::connect(&store(), &ResultStore::statuszeile, [this] {
            anfragen << QStringLiteral("speichern");
            gespeichert << entry().texts();
        });
    }

    QStringList anfragen;
    QList<ResultTexts> gespeichert;
    // One entry per score-mark question: its preset, or none.
    QList<std::optional<QString>> vorgaben;
    bool wertnoteOeffnet = true;
    bool wertnoteOffen = false;
    bool rechnerOffen = false;

    bool wertnoteEingeben(const QString *vorgabe) override {
        anfragen << QStringLiteral("wertnoteEingeben");
        vorgaben << (vorgabe ? std::optional<QString>(*vorgabe) : std::nullopt);
        return wertnoteOeffnet;
    }
    bool wertnoteSichtbar() const override { return wertnoteOffen; }
    bool punkterechnerSichtbar() const override { return rechnerOffen; }
    void mannschaftAktualisieren() override { anfragen << QStringLiteral("mannschaftAktualisieren"); }
    // The questions asked, each with its answer to be given by the test.
    QList<std::pair<QString, std::function<void(bool)>>> fragen_;
    void fragen(const QString &, const QString &text, std::function<void(bool)> antwort) override {
        anfragen << QStringLiteral("fragen");
        fragen_ << std::pair{text, std::move(antwort)};
    }
};

QString farbeText(ZeitFarbe f) {
    switch (f) {
    case ZeitFarbe::Fenster:
        return QStringLiteral("window");
    case ZeitFarbe::Schwarz:
        return QStringLiteral("black");
    case ZeitFarbe::Rot:
        return QStringLiteral("red");
    case ZeitFarbe::Grau:
        return QStringLiteral("grey");
    }
    return {};
}

// What a view of the round would show: the last value of each displayed field, and the events
// it reacts to.
struct Anzeige {
    QString zeit, fehler, zeitfehler, farbe;
    QStringList raenge;
    QList<bool> laufzeit;
    QList<int> wecken;
    QList<Round::CountdownKnopf> knoepfe;
    struct Impuls {
        bool ziel;
        QString name, marker;
        qint64 ticks;
    };
    QList<Impuls> impulse;
    QStringList verarbeitet;
    QStringList meldungen;

    explicit Anzeige(Round &r) {
        QObject::connect(&r, &Round::zeitAnzeige, [this](const QString &t) { zeit = t; });
        QObject::connect(&r, &Round::fehlerAnzeige, [this](const QString &t) { fehler = t; });
        QObject::connect(&r, &Round::zeitfehlerAnzeige, [this](const QString &t) { zeitfehler = t; });
        QObject::connect(&r, &Round::zeitFarbeAnzeige, [this](ZeitFarbe f) { farbe = farbeText(f); });
        QObject::connect(&r, &Round::rangAnzeige, [this](const QString &t) { raenge << t; });
        QObject::connect(&r, &Round::laufzeitAn, [this](bool an) { laufzeit << an; });
        QObject::connect(&r, &Round::countdownWecken, [this](int in) { wecken << in; });
        QObject::connect(&r, &Round::countdownAnzeige, [this](Round::CountdownKnopf k) { knoepfe << k; });
        QObject::connect(&r, &Round::impuls,
                         [this](bool ziel, const QString &name, const QString &marker, qint64 ticks) {
                             impulse << Impuls{ziel, name, marker, ticks};
                         });
        QObject::connect(&r, &Round::zielVerarbeitet, [this](const QString &f) { verarbeitet << f; });
        QObject::connect(&r, &Round::fehlerMeldung, [this](const QString &t) { meldungen << t; });
    }
};

// A console without windows on a fresh home folder, its round, and a clock moved by hand.
struct Rig {
    QTemporaryDir home;
    ManualClock clock;
    RecordingConsole console{home.path(), clock};
    Anzeige anzeige{console.round()};

    explicit Rig(JudgingMode mode = JudgingMode::Round) {
        console.competition().setNumber(1, 0);
        console.competition().setWertung(mode);
        TimingSettings s;
        s.juryTotzeitTicks = 200 * ms;
        console.setTimingSettings(s);
    }
    Round &round() { return console.round(); }
    // The console's queued database work done and answered, as it is a moment later at a show.
    bool warten() { return console.datenbank().abwarten(30'000); }
    qint64 now() const { return clock.nowNs(); }
    void advance(qint64 milliseconds) { clock.advanceMs(milliseconds); }
    // Allowed time, penalty per unit and divisor of the first phase as OK takes them over.
    void settings(int allowed, double penalty = 0.25, int divisor = 1) {
        TimingSettings s = console.timingSettings();
        s.erlaubteZeit = allowed;
        s.erlaubteZeitText = QString::number(allowed);
        s.strafPunkte = penalty;
        s.proZeit = divisor;
        console.setTimingSettings(s);
    }
    void secondPhaseSettings(int allowed, double penalty = 0.25, int divisor = 1) {
        TimingSettings s = console.timingSettings();
        s.erlaubteZeit2 = allowed;
        s.erlaubteZeit2Text = QString::number(allowed);
        s.strafPunkte2 = penalty;
        s.proZeit2 = divisor;
        console.setTimingSettings(s);
    }
    // Start by the button, run, finish by the button.
    void ride(qint64 milliseconds) {
        round().starten(now(), Round::Quelle::Knopf);
        advance(milliseconds);
        round().zielnehmen(now(), true);
        warten();
    }
};

// A rig whose console has the repository open on a fresh database with two starters of
// competition 1, the first of them the current starter.
struct DbRig : Rig {
    TestDatabase database;
    qint64 first = 0, second = 0;

    ~DbRig() { console.connection().close(); }
    explicit DbRig(JudgingMode mode) : Rig(mode) {
        first = database.addStarter(1, 0, 1, 7, QStringLiteral("Horse 1"), QStringLiteral("Rider 1"));
        second = database.addStarter(1, 0, 2, 8, QStringLiteral("Horse 2"), QStringLiteral("Rider 2"));
        QString error;
        if (!console.connection().open(database.path(), db::Login{}, &error))
            qWarning() << error;
        console.starter().set(first, {{QStringLiteral("ID"), first}, {QStringLiteral("KOPFNR"), 7}});
        settings(80);
    }
    // What the robot of the tournament software was handed: the lines still queued and the line
    // of the file it has not taken yet.
    QStringList robotLines() {
        warten();
        QStringList lines;
        for (const RobotQueue::Entry &e : console.robot().pending())
            lines << e.line;
        QFile file(robot::resultFilePath(robot::resultFolder(console.ini()), 1, 0));
        if (file.open(QIODevice::ReadOnly))
            lines.prepend(QString::fromLatin1(file.readAll()).trimmed());
        return lines;
    }
    QVariantMap row(qint64 id) {
        warten();
        const auto rows = database.rows(
            QStringLiteral(
                "select ZEIT1UMLAUF, FEHLER1UMLAUF, DRE_H, AUSGRUND, ERGVISUMME from PRF where ID = :id"),
            {{QStringLiteral("id"), id}});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    bool untouched(qint64 id) {
        const QVariantMap r = row(id);
        return !r.isEmpty() && r.value("ZEIT1UMLAUF").isNull() && r.value("FEHLER1UMLAUF").isNull() &&
               r.value("DRE_H").isNull() && r.value("ERGVISUMME").isNull();
    }
    // What the score-mark dialog does at OK: the mark is announced, then the dialog closes.
    void markGiven(const QString &mark) {
        emit console.wertnoteUebernommen(mark, false);
        emit console.wertnoteGeschlossen();
    }
};

enum class Dazwischen { Nichts, Ziel, Zuruecksetzen, Rueckgaengig, AndererStarter, JuryStopp };

} // namespace

Q_DECLARE_METATYPE(Dazwischen)

class TestRound : public QObject {
    Q_OBJECT
private slots:
    void timedRound_data();
    void timedRound();
    void idealTimeWindow_data();
    void idealTimeWindow();
    void countdownCountsOnTheClockAndStartsTheRound();
    void refusalsAskAtTheThird();
    void thirdRefusalAnsweredNo_data();
    void thirdRefusalAnsweredNo();
    void statusWordAnsweredNo_data();
    void statusWordAnsweredNo();
    void scoreMarkAnswerContinuesTheFinish_data();
    void scoreMarkAnswerContinuesTheFinish();
    void scoreMarkAnswerAfterTheRoundMovedOn_data();
    void scoreMarkAnswerAfterTheRoundMovedOn();
    void finishWrittenWithoutWaiting_data();
    void finishWrittenWithoutWaiting();
    void statusKeysAskFirst_data();
    void statusKeysAskFirst();
    void failedConfirmationKeepsTheResult();
    void resetRevertsAnUnconfirmedFinish();
    void confirmationGoesThroughAfterAServerOutage();
    void clearFirstPhaseOffersTheSecond_data();
    void clearFirstPhaseOffersTheSecond();
    void secondPhase_data();
    void secondPhase();
};

// ---- timed rounds ------------------------------------------------------------------------------

void TestRound::timedRound_data() {
    QTest::addColumn<int>("allowed");
    QTest::addColumn<double>("penalty");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("penaltySeconds");
    QTest::addColumn<qint64>("juryStopMs"); // a jury stop of this length 30 s into the round
    QTest::addColumn<qint64>("runMs");      // start to finish on the clock
    QTest::addColumn<QString>("running");   // the refresh just before the finish
    QTest::addColumn<QString>("zeit");
    QTest::addColumn<float>("zeitfehler");
    QTest::addColumn<QString>("fehler");
    QTest::addColumn<QString>("farbe");

    // Net times are cut, never rounded: 63.456 s is 63.45, running 63.4.
    QTest::newRow("under the allowed time") << 80 << 0.25 << 1 << 0 << 0LL << 63456LL << "63.4"
                                            << "63.45" << 0.0f << "0.00"
                                            << "black";
    QTest::newRow("on the allowed time") << 60 << 0.25 << 1 << 0 << 0LL << 60000LL << "60.0"
                                         << "60.00" << 0.0f << "0.00"
                                         << "black";
    QTest::newRow("a hundredth over") << 60 << 0.25 << 1 << 0 << 0LL << 60010LL << "60.0"
                                      << "60.01" << 0.25f << "0.25"
                                      << "red";
    // 5.3 s over: 6 started seconds, 6 / 4 started units of 4 s, 1 point each.
    QTest::newRow("divisor counts started units") << 60 << 1.0 << 4 << 0 << 0LL << 65300LL << "65.3"
                                                  << "65.30" << 2.0f << "2.00"
                                                  << "red";
    QTest::newRow("penalty seconds put it over") << 60 << 0.25 << 1 << 2 << 0LL << 59000LL << "61.0"
                                                 << "61.00" << 0.25f << "0.25"
                                                 << "red";
    QTest::newRow("jury stop taken off") << 60 << 0.25 << 1 << 0 << 12345LL << 70000LL << "57.7"
                                         << "57.70" << 0.0f << "0.00"
                                         << "black";
    // The stop counts 5.9 s, not 6.0: 64.10 is 4.1 s over, 5 started seconds.
    QTest::newRow("jury stop cut to tenths") << 60 << 0.25 << 1 << 0 << 5999LL << 70000LL << "64.1"
                                             << "64.10" << 1.25f << "1.25"
                                             << "red";
}

void TestRound::timedRound() {
    QFETCH(int, allowed);
    QFETCH(double, penalty);
    QFETCH(int, divisor);
    QFETCH(int, penaltySeconds);
    QFETCH(qint64, juryStopMs);
    QFETCH(qint64, runMs);
    QFETCH(QString, running);
    QFETCH(QString, zeit);
    QFETCH(float, zeitfehler);
    QFETCH(QString, fehler);
    QFETCH(QString, farbe);
    Rig r;
    r.settings(allowed, penalty, divisor);
    Round &round = r.round();
    Anzeige &a = r.anzeige;

    const qint64 start = r.now();
    QVERIFY(!round.rittUnterwegs());
    round.starten(start, Round::Quelle::Knopf);
    QCOMPARE(round.zustand(), Laeuft);
    QVERIFY(round.laufzeitAktiv());
    QVERIFY(round.rittUnterwegs());
    QCOMPARE(a.impulse.size(), 1);
    QCOMPARE(a.impulse[0].ticks, start);
    QVERIFY(!a.impulse[0].ziel);
    round.strafsekundenAendern(penaltySeconds);

    qint64 gelaufen = 0;
    if (juryStopMs > 0) {
        r.advance(30000);
        round.countdownTaste();
        QCOMPARE(round.zustand(), Jurystopp);
        QVERIFY(!round.laufzeitAktiv());
        QVERIFY(round.rittUnterwegs());
        QCOMPARE(a.laufzeit.last(), false);
        QCOMPARE(a.farbe, QStringLiteral("grey"));
        // A second press within the dead time is a bounce of the button.
        r.advance(100);
        round.countdownTaste();
        QCOMPARE(round.zustand(), Jurystopp);
        r.advance(juryStopMs - 100);
        round.countdownTaste();
        QCOMPARE(round.zustand(), Laeuft);
        QVERIFY(round.laufzeitAktiv());
        QCOMPARE(round.juryPause(), double(juryStopMs / 100) / 10.0);
        gelaufen = 30000 + juryStopMs;
    }
    r.advance(runMs - gelaufen);
    round.laufzeitAktualisieren();
    QCOMPARE(a.zeit, running);

    const qint64 ziel = r.now();
    round.zielnehmen(ziel, true);
    QCOMPARE(round.zustand(), ImZiel);
    QVERIFY(!round.laufzeitAktiv());
    QVERIFY(!round.rittUnterwegs());
    QCOMPARE(a.laufzeit.last(), false);
    QCOMPARE(round.zeitText(), zeit);
    QCOMPARE(round.zeitfehler(), zeitfehler);
    QCOMPARE(round.fehlerText(), fehler);
    QCOMPARE(farbeText(round.zeitFarbe()), farbe);
    // The view shows what the round holds.
    QCOMPARE(a.zeit, zeit);
    QCOMPARE(a.fehler, fehler);
    QCOMPARE(a.farbe, farbe);
    QCOMPARE(a.zeitfehler.toFloat(), zeitfehler);
    const Anzeige::Impuls &stop = a.impulse.last();
    QVERIFY(stop.ziel);
    QCOMPARE(stop.name, QStringLiteral("Stopline"));
    QCOMPARE(stop.ticks, ziel);
    // The main window's entry holds the finish.
    QCOMPARE(r.console.entry().zeit().toDouble(), zeit.toDouble());
    QCOMPARE(r.console.entry().fehler().toDouble(), fehler.toDouble());
    QCOMPARE(a.verarbeitet, QStringList{fehler});
    QVERIFY(r.console.anfragen.isEmpty());

    // The reset shows the time at rest in the window's colour: the outputs hear of 0.00 as a
    // time that is not red, whatever the finish was.
    QSignalSpy ausgaben(&r.console.hub(), &OutputHub::valueChanged);
    round.zuruecksetzen();
    bool zeitGesehen = false;
    for (const QList<QVariant> &args : std::as_const(ausgaben)) {
        const OutputChange c = args.first().value<OutputChange>();
        if (c.field != OutputField::Time)
            continue;
        zeitGesehen = true;
        QCOMPARE(c.text, QStringLiteral("0.00"));
        QVERIFY(!c.timeRed);
    }
    QVERIFY(zeitGesehen);
}

// "Idealzeit": two seconds either side of the allowed time are free; beyond them the faults
// count from the window's edge, under the time as over it. The running time never shows faults.
void TestRound::idealTimeWindow_data() {
    QTest::addColumn<qint64>("runMs");
    QTest::addColumn<float>("zeitfehler");
    QTest::addColumn<QString>("farbe");
    QTest::newRow("far under") << 55000LL << 0.75f << "black";
    QTest::newRow("a hundredth before the window") << 57990LL << 0.25f << "black";
    QTest::newRow("window opens") << 58000LL << 0.0f << "black";
    QTest::newRow("inside, under") << 58500LL << 0.0f << "black";
    QTest::newRow("on the time") << 60000LL << 0.0f << "black";
    QTest::newRow("inside, over") << 61990LL << 0.0f << "red";
    QTest::newRow("window closes") << 62000LL << 0.0f << "red";
    QTest::newRow("a hundredth after the window") << 62010LL << 0.25f << "red";
    QTest::newRow("far over") << 65000LL << 0.75f << "red";
}

void TestRound::idealTimeWindow() {
    QFETCH(qint64, runMs);
    QFETCH(float, zeitfehler);
    QFETCH(QString, farbe);
    Rig r(JudgingMode::IdealTime);
    r.settings(60);
    Round &round = r.round();
    round.starten(r.now(), Round::Quelle::Leitung);
    r.advance(runMs);
    round.laufzeitAktualisieren();
    QCOMPARE(r.anzeige.zeitfehler, QStringLiteral("0.00"));
    QCOMPARE(round.zeitfehler(), 0.0f);
    round.zielnehmen(r.now(), false);
    QCOMPARE(round.zeitfehler(), zeitfehler);
    QCOMPARE(farbeText(round.zeitFarbe()), farbe);
    QCOMPARE(round.fehlerText().toDouble(), double(zeitfehler));
    QCOMPARE(r.anzeige.impulse.last().marker, QStringLiteral("*"));
}

// ---- countdown ---------------------------------------------------------------------------------

// The countdown aims each shot at the next whole second of the time it has counted, so a late
// timer or a halt in the middle of a second does not shift it; at 0 it starts the round.
void TestRound::countdownCountsOnTheClockAndStartsTheRound() {
    Rig r;
    TimingSettings s = r.console.timingSettings();
    s.countdownText = QStringLiteral("5");
    r.console.setTimingSettings(s);
    Round &round = r.round();
    Anzeige &a = r.anzeige;
    r.clock.setNs(7'777'777'777); // not on a whole second of the clock

    QVERIFY(!round.rittUnterwegs());
    round.countdownTaste();
    QCOMPARE(round.countdownZustand(), 1);
    QCOMPARE(round.zustand(), Bereit);
    QVERIFY(round.rittUnterwegs());
    QCOMPARE(a.zeit, QStringLiteral("5"));
    QCOMPARE(a.wecken, QList<int>{1000});
    QCOMPARE(a.knoepfe.last(), Round::CountdownKnopf::Halt);

    // The timer comes 300 ms late: the next shot is 700 ms on.
    r.advance(1300);
    round.countdownSekunde();
    QCOMPARE(a.zeit, QStringLiteral("4"));
    QCOMPARE(a.wecken.last(), 700);
    r.advance(700);
    round.countdownSekunde();
    QCOMPARE(a.zeit, QStringLiteral("3"));
    QCOMPARE(a.wecken.last(), 1000);

    // Halted 400 ms into the third second; the halt does not count.
    r.advance(400);
    round.countdownTaste();
    QCOMPARE(round.countdownZustand(), 2);
    QCOMPARE(a.knoepfe.last(), Round::CountdownKnopf::Weiter);
    QCOMPARE(a.farbe, QStringLiteral("red"));
    const int weckenVorher = a.wecken.size();
    r.advance(20250);
    round.countdownSekunde(); // a shot that was already due
    QCOMPARE(a.zeit, QStringLiteral("3"));
    QCOMPARE(a.wecken.size(), weckenVorher);
    round.countdownTaste();
    QCOMPARE(round.countdownZustand(), 1);
    QCOMPARE(a.wecken.last(), 600);

    r.advance(600);
    round.countdownSekunde();
    QCOMPARE(a.zeit, QStringLiteral("2"));
    r.advance(1000);
    round.countdownSekunde();
    QCOMPARE(a.zeit, QStringLiteral("1"));
    QCOMPARE(round.zustand(), Bereit);
    QVERIFY(a.impulse.isEmpty());

    r.advance(1000);
    round.countdownSekunde();
    QCOMPARE(round.zustand(), Laeuft);
    QCOMPARE(round.countdownZustand(), 0);
    QCOMPARE(round.startTicks(), r.now());
    QVERIFY(round.laufzeitAktiv());
    QCOMPARE(a.laufzeit.last(), true);
    QCOMPARE(a.impulse.size(), 1);
    QVERIFY(!a.impulse[0].ziel);
    QCOMPARE(a.impulse[0].name, QStringLiteral("Startline"));
    QCOMPARE(a.impulse[0].marker, QStringLiteral("*."));
    QCOMPARE(a.impulse[0].ticks, r.now());
    // The button turns into the jury stop.
    QCOMPARE(a.knoepfe.last(), Round::CountdownKnopf::Halt);
    r.advance(10000);
    round.laufzeitAktualisieren();
    QCOMPARE(a.zeit, QStringLiteral("10.0"));
}

// ---- refusals and status words -----------------------------------------------------------------

void TestRound::refusalsAskAtTheThird() {
    // On a database, so that a save would go through and be seen.
    DbRig r(JudgingMode::Round);
    Round &round = r.round();
    QSignalSpy angezeigt(&round, &Round::verweigerungAnzeige);
    round.starten(r.now(), Round::Quelle::Knopf);
    QVERIFY(!round.verweigerung());
    QVERIFY(!round.verweigerung());
    // The second counts twice the setting: 4 + 8.
    QCOMPARE(round.fehlerpunkte(), 12.0f);
    QCOMPARE(r.anzeige.fehler, QStringLiteral("12"));
    QVERIFY(round.verweigerung());
    QCOMPARE(round.fehlerpunkte(), 12.0f);
    QCOMPARE(angezeigt.size(), 2);
    QCOMPARE(angezeigt.last().first().toInt(), 2);
    QVERIFY(r.console.gespeichert.isEmpty());
}

// No to "eliminated?" after the third refusal: two refusals stand and the next one asks again.
// A No that comes after the round was reset belongs to no round: the next rider's first refusal
// must count as the first.
void TestRound::thirdRefusalAnsweredNo_data() {
    QTest::addColumn<Dazwischen>("dazwischen");
    QTest::addColumn<int>("verweigerungen");
    QTest::newRow("at once") << Dazwischen::Nichts << 2;
    QTest::newRow("finish undone before the answer") << Dazwischen::Rueckgaengig << 2;
    QTest::newRow("reset before the answer") << Dazwischen::Zuruecksetzen << 0;
}

void TestRound::thirdRefusalAnsweredNo() {
    QFETCH(Dazwischen, dazwischen);
    QFETCH(int, verweigerungen);
    Rig r;
    Round &round = r.round();
    round.starten(r.now(), Round::Quelle::Knopf);
    round.verweigerung();
    round.verweigerung();
    QVERIFY(round.verweigerung());
    const Round::Unterbrechung u = round.statuswortZeigen(QStringLiteral("ele."));
    if (dazwischen == Dazwischen::Rueckgaengig) {
        r.advance(30000);
        round.zielnehmen(r.now(), true);
        round.rueckgaengig();
    } else if (dazwischen == Dazwischen::Zuruecksetzen) {
        round.zuruecksetzen();
        round.starten(r.now(), Round::Quelle::Knopf); // the next rider is on course
    }
    round.dritteVerweigerungVerworfen(u);
    QCOMPARE(round.verweigerungen(), verweigerungen);
    QVERIFY(round.laufzeitAktiv());
    // The next refusal: the third again, or the first of the new round.
    QCOMPARE(round.verweigerung(), verweigerungen == 2);
    if (verweigerungen == 0) {
        QCOMPARE(round.fehlerpunkte(), 4.0f);
        QCOMPARE(r.anzeige.fehler, QStringLiteral("4"));
    }
}

// While the question waits the time shows its word; No gives back the running refresh or the
// time that stood there, but only while the round is where it was asked: a late No must not
// start a finished round's refresh again or put an old time over a new one.
void TestRound::statusWordAnsweredNo_data() {
    QTest::addColumn<bool>("gestartet");
    QTest::addColumn<bool>("imZiel");
    QTest::addColumn<Dazwischen>("dazwischen");
    QTest::addColumn<QList<bool>>("laufzeitDanach"); // what the answer switches
    QTest::addColumn<QString>("zeit");               // after the answer and, when it runs, 5 s on
    QTest::addColumn<bool>("gleicherStarter");
    QTest::newRow("running") << true << false << Dazwischen::Nichts << QList<bool>{true} << "45.0" << true;
    QTest::newRow("finished") << true << true << Dazwischen::Nichts << QList<bool>{} << "40.00" << true;
    QTest::newRow("before the start")
        << false << false << Dazwischen::Nichts << QList<bool>{} << "0.00" << true;
    QTest::newRow("finish before the answer")
        << true << false << Dazwischen::Ziel << QList<bool>{} << "41.50" << true;
    QTest::newRow("reset before the answer")
        << true << false << Dazwischen::Zuruecksetzen << QList<bool>{} << "0.00" << true;
    QTest::newRow("finish undone before the answer")
        << true << true << Dazwischen::Rueckgaengig << QList<bool>{} << "45.0" << true;
    // The jury stop holds the time: the word gives way to the time that stood there.
    QTest::newRow("jury stop before the answer")
        << true << false << Dazwischen::JuryStopp << QList<bool>{} << "40.0" << true;
    QTest::newRow("another starter before the answer")
        << true << false << Dazwischen::AndererStarter << QList<bool>{true} << "45.0" << false;
}

void TestRound::statusWordAnsweredNo() {
    QFETCH(bool, gestartet);
    QFETCH(bool, imZiel);
    QFETCH(Dazwischen, dazwischen);
    QFETCH(QList<bool>, laufzeitDanach);
    QFETCH(QString, zeit);
    QFETCH(bool, gleicherStarter);
    Rig r;
    r.settings(80);
    r.console.starter().set(11, {{QStringLiteral("ID"), 11}});
    Round &round = r.round();
    round.zuruecksetzen();
    if (gestartet) {
        round.starten(r.now(), Round::Quelle::Knopf);
        r.advance(40000);
        if (imZiel)
            round.zielnehmen(r.now(), true);
        else
            round.laufzeitAktualisieren();
    }
    const Round::Unterbrechung u = round.statuswortZeigen(QStringLiteral("ele."));
    QCOMPARE(round.zeitText(), QStringLiteral("ele."));
    QCOMPARE(r.anzeige.zeit, QStringLiteral("ele."));
    QVERIFY(!round.laufzeitAktiv());

    switch (dazwischen) {
    case Dazwischen::Nichts:
        break;
    case Dazwischen::Ziel:
        r.advance(1500);
        round.zielnehmen(r.now(), false);
        break;
    case Dazwischen::Zuruecksetzen:
        round.zuruecksetzen();
        break;
    case Dazwischen::Rueckgaengig:
        round.rueckgaengig();
        break;
    case Dazwischen::AndererStarter:
        r.console.starter().set(12, {{QStringLiteral("ID"), 12}});
        break;
    case Dazwischen::JuryStopp:
        r.advance(1000);
        round.countdownTaste();
        QCOMPARE(round.zustand(), Jurystopp);
        break;
    }
    const bool laufVorher = round.laufzeitAktiv();
    r.anzeige.laufzeit.clear();
    round.statuswortZuruecknehmen(u);
    QCOMPARE(r.anzeige.laufzeit, laufzeitDanach);
    QCOMPARE(round.laufzeitAktiv(), laufVorher || laufzeitDanach.contains(true));
    QCOMPARE(round.gleicherStarter(u), gleicherStarter);
    r.advance(5000);
    // What the running-time refresh would do now.
    if (round.laufzeitAktiv())
        round.laufzeitAktualisieren();
    QCOMPARE(round.zeitText(), zeit);
    QCOMPARE(r.anzeige.zeit, zeit);
    if (dazwischen == Dazwischen::Ziel) {
        QCOMPARE(round.zustand(), ImZiel);
        QVERIFY(!round.laufzeitAktiv());
    }
}

// ---- score mark --------------------------------------------------------------------------------

// "Wertnote", "Zeitspringen" and "Punktespringen" (calculator closed) ask for the mark at the
// finish and end there: nothing is written until the dialog closes, then the result is written
// with the mark and the rank shown.
void TestRound::scoreMarkAnswerContinuesTheFinish_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mitVorgabe");
    QTest::addColumn<QString>("vorgabe");
    QTest::addColumn<QString>("fehlerSpalte");
    QTest::addColumn<QVariant>("fehler");
    QTest::addColumn<double>("zeit");
    QTest::addColumn<QString>("zeitText");
    QTest::addColumn<QString>("fehlerText");
    QTest::newRow("Wertnote") << int(JudgingMode::StyleMark) << false << ""
                              << "DRE_H" << QVariant(7.5) << 61.0 << "61.00"
                              << "7.5";
    // The mark is seconds of the time: 61 + 7.5, no faults stored.
    QTest::newRow("Zeitspringen") << int(JudgingMode::TimeJumping) << true << "0.00"
                                  << "FEHLER1UMLAUF" << QVariant() << 68.5 << "68.5"
                                  << "0";
    QTest::newRow("Punktespringen") << int(JudgingMode::PointsJumping) << false << ""
                                    << "FEHLER1UMLAUF" << QVariant(7.5) << 61.0 << "61.00"
                                    << "7.5";
}

void TestRound::scoreMarkAnswerContinuesTheFinish() {
    QFETCH(int, mode);
    QFETCH(bool, mitVorgabe);
    QFETCH(QString, vorgabe);
    QFETCH(QString, fehlerSpalte);
    QFETCH(QVariant, fehler);
    QFETCH(double, zeit);
    QFETCH(QString, zeitText);
    QFETCH(QString, fehlerText);
    DbRig r{JudgingMode(mode)};
    Round &round = r.round();
    r.ride(61000);
    QCOMPARE(r.console.anfragen, QStringList{"wertnoteEingeben"});
    QCOMPARE(r.console.vorgaben.size(), 1);
    QCOMPARE(r.console.vorgaben[0].has_value(), mitVorgabe);
    if (mitVorgabe)
        QCOMPARE(*r.console.vorgaben[0], vorgabe);
    QVERIFY(round.wartetAufWertnote());
    QCOMPARE(round.zustand(), ImZiel);
    QVERIFY(r.untouched(r.first));
    QVERIFY(!r.anzeige.raenge.contains(QStringLiteral("1")));
    QVERIFY(r.anzeige.verarbeitet.isEmpty());

    r.markGiven(QStringLiteral("7.5"));

    QVERIFY(r.warten());
    QVERIFY(!round.wartetAufWertnote());
    QVERIFY2(r.anzeige.meldungen.isEmpty(), qPrintable(r.anzeige.meldungen.join(u'\n')));
    const QVariantMap row = r.row(r.first);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), zeit);
    if (fehler.isNull())
        QVERIFY(row.value(fehlerSpalte).isNull());
    else
        QCOMPARE(row.value(fehlerSpalte).toDouble(), fehler.toDouble());
    const QString key = row.value("ERGVISUMME").toString().trimmed();
    QVERIFY(!key.isEmpty());
    QCOMPARE(key, r.console.entry().ergebnis());
    if (mode == int(JudgingMode::StyleMark))
        QCOMPARE(key, ranking::MarkKey(QStringLiteral("7.5")));
    QCOMPARE(round.zeitText(), zeitText);
    QCOMPARE(round.fehlerText(), fehlerText);
    QCOMPARE(r.anzeige.raenge.value(r.anzeige.raenge.size() - 1), QStringLiteral("1"));
    QCOMPARE(r.anzeige.verarbeitet, QStringList{fehlerText});
    QVERIFY(r.untouched(r.second));
    // Only one question, and the answer asks nothing more.
    QCOMPARE(r.console.anfragen, QStringList{"wertnoteEingeben"});
}

// The mark belongs to the finish it was asked for: a reset, an undo or another starter before
// the dialog closes drops the continuation, and nothing is written for anyone.
void TestRound::scoreMarkAnswerAfterTheRoundMovedOn_data() {
    QTest::addColumn<Dazwischen>("dazwischen");
    QTest::addColumn<int>("zustand");
    QTest::newRow("reset") << Dazwischen::Zuruecksetzen << int(Bereit);
    QTest::newRow("undo") << Dazwischen::Rueckgaengig << int(Laeuft);
    QTest::newRow("another starter") << Dazwischen::AndererStarter << int(Bereit);
}

void TestRound::scoreMarkAnswerAfterTheRoundMovedOn() {
    QFETCH(Dazwischen, dazwischen);
    QFETCH(int, zustand);
    DbRig r{JudgingMode::StyleMark};
    Round &round = r.round();
    r.ride(61000);
    QVERIFY(round.wartetAufWertnote());
    switch (dazwischen) {
    case Dazwischen::Zuruecksetzen:
        round.zuruecksetzen();
        QVERIFY(!round.wartetAufWertnote());
        break;
    case Dazwischen::Rueckgaengig:
        round.rueckgaengig();
        break;
    case Dazwischen::AndererStarter:
        r.console.starter().set(r.second, {{QStringLiteral("ID"), r.second}});
        break;
    default:
        QFAIL("not a step of this test");
    }
    QCOMPARE(int(round.zustand()), zustand);
    const QString fehlerVorher = round.fehlerText();
    r.markGiven(QStringLiteral("7.5"));
    QVERIFY(r.warten());
    QVERIFY(!round.wartetAufWertnote());
    QVERIFY(r.untouched(r.first));
    QVERIFY(r.untouched(r.second));
    QVERIFY(r.anzeige.verarbeitet.isEmpty());
    QVERIFY(!r.anzeige.raenge.contains(QStringLiteral("1")));
    QCOMPARE(r.console.anfragen, QStringList{"wertnoteEingeben"});
    QCOMPARE(int(round.zustand()), zustand);
    // Nor is the dropped mark shown or entered: a confirmation would store it for this round.
    QCOMPARE(round.fehlerText(), fehlerVorher);
    QVERIFY(r.console.entry().fehler() != QStringLiteral("7.5"));
}

// Where no question is asked or none can be, the finish is written at once.
void TestRound::finishWrittenWithoutWaiting_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dialogOeffnet");
    QTest::addColumn<bool>("rechnerOffen");
    QTest::addColumn<bool>("dialogOffen");
    QTest::addColumn<QStringList>("anfragen");
    QTest::newRow("Umlauf") << int(JudgingMode::Round) << true << false << false << QStringList{};
    // The rank waits while the timekeeper types a mark.
    QTest::newRow("Umlauf, mark dialog open")
        << int(JudgingMode::Round) << true << false << true << QStringList{};
    QTest::newRow("Wertnote, dialog cannot open")
        << int(JudgingMode::StyleMark) << false << false << false << QStringList{"wertnoteEingeben"};
    QTest::newRow("Punktespringen, calculator open")
        << int(JudgingMode::PointsJumping) << true << true << false << QStringList{};
}

void TestRound::finishWrittenWithoutWaiting() {
    QFETCH(int, mode);
    QFETCH(bool, dialogOeffnet);
    QFETCH(bool, rechnerOffen);
    QFETCH(bool, dialogOffen);
    QFETCH(QStringList, anfragen);
    DbRig r{JudgingMode(mode)};
    r.console.wertnoteOeffnet = dialogOeffnet;
    r.console.rechnerOffen = rechnerOffen;
    r.console.wertnoteOffen = dialogOffen;
    Round &round = r.round();
    r.ride(61000);
    QVERIFY(!round.wartetAufWertnote());
    QCOMPARE(r.console.anfragen, anfragen);
    QVERIFY2(r.anzeige.meldungen.isEmpty(), qPrintable(r.anzeige.meldungen.join(u'\n')));
    const QVariantMap row = r.row(r.first);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 61.0);
    QVERIFY(!row.value("ERGVISUMME").toString().trimmed().isEmpty());
    QCOMPARE(r.anzeige.raenge.contains(QStringLiteral("1")), !dialogOffen);
    QCOMPARE(r.anzeige.verarbeitet.size(), 1);
    QCOMPARE(r.console.store().vorlaeufigID(), r.first);
    // A closing that comes later (the dialog of another path) writes nothing twice.
    r.database.exec(QStringLiteral("update PRF set ZEIT1UMLAUF = NULL where ID = :id"),
                    {{QStringLiteral("id"), r.first}});
    emit r.console.wertnoteGeschlossen();
    QVERIFY(r.row(r.first).value("ZEIT1UMLAUF").isNull());
    QCOMPARE(r.anzeige.verarbeitet.size(), 1);
}

// F3 at the third refusal, F8 and F9 ask first; the answer stores the status (or gives back
// what was shown), but not for a starter other than the one asked about.
void TestRound::statusKeysAskFirst_data() {
    QTest::addColumn<int>("taste"); // 3: third refusal, 1: F8, 2: F9
    QTest::addColumn<bool>("ja");
    QTest::addColumn<bool>("andererStarter");
    QTest::addColumn<int>("ausgrund"); // stored; 0 for nothing stored
    QTest::newRow("third refusal, Yes") << 3 << true << false << 1;
    QTest::newRow("third refusal, No") << 3 << false << false << 0;
    QTest::newRow("F8, Yes") << 1 << true << false << 1;
    QTest::newRow("F9, Yes") << 2 << true << false << 2;
    QTest::newRow("F9, No") << 2 << false << false << 0;
    QTest::newRow("F8, Yes for a starter gone") << 1 << true << true << 0;
}

void TestRound::statusKeysAskFirst() {
    QFETCH(int, taste);
    QFETCH(bool, ja);
    QFETCH(bool, andererStarter);
    QFETCH(int, ausgrund);
    DbRig r(JudgingMode::Round);
    Round &round = r.round();
    QSignalSpy hinweise(&round, &Round::hinweis);
    round.starten(r.now(), Round::Quelle::Knopf);
    r.advance(20000);
    if (taste == 3) {
        round.verweigerungTaste();
        round.verweigerungTaste();
        QVERIFY(r.console.fragen_.isEmpty());
        round.verweigerungTaste();
    } else {
        round.ausscheidenTaste(taste);
    }
    QCOMPARE(r.console.fragen_.size(), 1);
    QCOMPARE(r.console.fragen_[0].first,
             taste == 2 ? QStringLiteral("Wirklich Aufgegeben?") : QStringLiteral("Wirklich Ausgeschieden?"));
    QCOMPARE(round.zeitText(), taste == 2 ? QStringLiteral("ret.") : QStringLiteral("ele."));
    QVERIFY(!round.laufzeitAktiv());
    if (andererStarter)
        r.console.starter().set(r.second, {{QStringLiteral("ID"), r.second}});
    r.console.fragen_[0].second(ja);
    QVERIFY(r.warten());

    const QVariantMap first =
        r.database.rows(QStringLiteral("select * from PRF where ID = :id"), {{QStringLiteral("id"), r.first}})
            .value(0);
    QCOMPARE(first.value("AUSGRUND").toInt(), ausgrund);
    QCOMPARE(first.value("BOOL_START").toInt(), ausgrund ? -ausgrund : 1);
    QVERIFY(r.untouched(r.second));
    QCOMPARE(hinweise.size(), andererStarter ? 1 : 0);
    if (ausgrund) {
        QCOMPARE(round.zustand(), Bereit);
    } else if (!andererStarter) {
        // No: the time runs on.
        QVERIFY(round.laufzeitAktiv());
        QCOMPARE(round.verweigerungen(), taste == 3 ? 2 : 0);
    }
}

// A confirmation that cannot be stored leaves the round finished with its result shown, to be
// confirmed again; the second confirmation stores it once and resets.
void TestRound::failedConfirmationKeepsTheResult() {
    DbRig r(JudgingMode::Round);
    Round &round = r.round();
    QSignalSpy fehler(&round, &Round::fehlerMeldung);
    QSignalSpy behoben(&round, &Round::fehlerBehoben);
    r.ride(61230);
    QCOMPARE(r.console.store().vorlaeufigID(), r.first);
    QCOMPARE(behoben.size(), 1);
    const QString pfad = r.console.connection().databaseName();
    r.console.connection().close();

    round.bestaetigen();

    QVERIFY(r.warten());
    QCOMPARE(fehler.size(), 1);
    QVERIFY2(fehler.last().first().toString().contains(QStringLiteral("nicht gespeichert")),
             qPrintable(fehler.last().first().toString()));
    QCOMPARE(round.zustand(), ImZiel);
    QCOMPARE(round.zeitText(), QStringLiteral("61.23"));
    QCOMPARE(r.console.store().vorlaeufigID(), r.first);
    // The robot hears of a result only once it is stored.
    QVERIFY(r.robotLines().isEmpty());

    QString error;
    QVERIFY2(r.console.connection().open(pfad, db::Login{}, &error), qPrintable(error));
    round.bestaetigen();
    QVERIFY(r.warten());
    QCOMPARE(behoben.size(), 2);
    QCOMPARE(round.zustand(), Bereit);
    const QVariantMap row =
        r.database.rows(QStringLiteral("select * from PRF where ID = :id"), {{QStringLiteral("id"), r.first}})
            .value(0);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 61.23);
    QCOMPARE(row.value("BOOL_START").toInt(), 0);
    QCOMPARE(r.console.store().vorlaeufigID(), 0);
    QCOMPARE(r.robotLines(), QStringList{"SP,0007,1,0,0.00,61.23,"});
}

// The timekeeper's reset after a finish that was not confirmed: the row gets its earlier values
// back (it must not stay ranked while the starter is still to start); a revert that cannot be
// written leaves the round as it was, said.
void TestRound::resetRevertsAnUnconfirmedFinish() {
    DbRig r(JudgingMode::Round);
    Round &round = r.round();
    r.database.exec(QStringLiteral("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 70.5, ERGVISUMME = '555' "
                                   "where ID = :id"),
                    {{QStringLiteral("id"), r.first}});
    r.console.entry().setTexts({"4", "70.5", "0", "555", {}, {}, {}});
    r.ride(61230);
    QCOMPARE(r.row(r.first).value("ZEIT1UMLAUF").toDouble(), 61.23);
    QSignalSpy fehler(&round, &Round::fehlerMeldung);

    const QString pfad = r.console.connection().databaseName();
    r.console.connection().close();
    round.abbrechen();
    QVERIFY(r.warten());
    QCOMPARE(fehler.size(), 1);
    QCOMPARE(round.zustand(), ImZiel);
    QString error;
    QVERIFY2(r.console.connection().open(pfad, db::Login{}, &error), qPrintable(error));

    round.abbrechen();

    QVERIFY(r.warten());
    QCOMPARE(round.zustand(), Bereit);
    const QVariantMap row = r.row(r.first);
    QCOMPARE(row.value("FEHLER1UMLAUF").toDouble(), 4.0);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 70.5);
    QCOMPARE(row.value("ERGVISUMME").toString().trimmed(), QStringLiteral("555"));
    QCOMPARE(r.console.entry().zeit(), QStringLiteral("70.5"));
    QCOMPARE(r.console.store().vorlaeufigID(), 0);
    // A reset with nothing provisional writes nothing.
    r.database.exec(QStringLiteral("update PRF set ZEIT1UMLAUF = 80 where ID = :id"),
                    {{QStringLiteral("id"), r.first}});
    round.abbrechen();
    QVERIFY(r.warten());
    QCOMPARE(r.row(r.first).value("ZEIT1UMLAUF").toDouble(), 80.0);
}

// The server goes away between the finish and the confirmation: the confirmation fails, said,
// with the result kept; once the server is back the next confirmation reconnects and stores it,
// once, and the robot hears of it once.
void TestRound::confirmationGoesThroughAfterAServerOutage() {
    QVERIFY2(FirebirdServer::unusable().isEmpty(), qPrintable(FirebirdServer::unusable()));
    const db::Login login;
    FirebirdServer server;
    QString error;
    QVERIFY2(server.prepare(login.password, &error), qPrintable(error));
    QVERIFY2(server.start(&error), qPrintable(error));
    const QString pfad = server.databaseName(QStringLiteral("show.fdb"));
    QVERIFY2(db::createDatabase(pfad, db::schemaFile(), login, &error), qPrintable(error));
    qint64 id = 0;
    {
        QSqlDatabase con = db::open(pfad, login, &error, QStringLiteral("outage-setup"));
        QVERIFY2(con.isOpen(), qPrintable(error));
        db::Statement insert(con);
        insert.add(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME) "
                                  "values (1, 0, 1, 7, 'Horse', 'Rider')"));
        QVERIFY2(insert.exec(&error), qPrintable(error));
        db::Statement select(con);
        select.add(QStringLiteral("select ID from PRF"));
        QList<QVariantMap> rows;
        QVERIFY2(select.select(&rows, &error), qPrintable(error));
        id = rows.value(0).value(QStringLiteral("ID")).toLongLong();
        db::close(con);
    }
    Rig r(JudgingMode::Round);
    r.settings(80);
    QVERIFY2(r.console.connection().open(pfad, login, &error), qPrintable(error));
    r.console.starter().set(id, {{QStringLiteral("ID"), id}, {QStringLiteral("KOPFNR"), 7}});
    Round &round = r.round();
    QSignalSpy fehler(&round, &Round::fehlerMeldung);
    r.ride(61230);
    QCOMPARE(fehler.size(), 0);

    server.stop();
    round.bestaetigen();
    QVERIFY(r.warten());
    QCOMPARE(fehler.size(), 1);
    QCOMPARE(round.zustand(), ImZiel);
    QVERIFY(r.console.robot().pending().isEmpty());

    QVERIFY2(server.start(&error), qPrintable(error));
    round.bestaetigen();
    QVERIFY(r.warten());
    QCOMPARE(fehler.size(), 1);
    QCOMPARE(round.zustand(), Bereit);
    r.console.connection().close();
    QSqlDatabase con = db::open(pfad, login, &error, QStringLiteral("outage-check"));
    QVERIFY2(con.isOpen(), qPrintable(error));
    db::Statement read(con);
    read.add(QStringLiteral("select ZEIT1UMLAUF, BOOL_START from PRF"));
    QList<QVariantMap> rows;
    QVERIFY2(read.select(&rows, &error), qPrintable(error));
    db::close(con);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(QStringLiteral("ZEIT1UMLAUF")).toDouble(), 61.23);
    QCOMPARE(rows[0].value(QStringLiteral("BOOL_START")).toInt(), 0);
    QCOMPARE(r.console.robot().pending().size() +
                 QDir(robot::resultFolder(r.console.ini())).entryList(QDir::Files).size(),
             1);
}

// ---- second phase ------------------------------------------------------------------------------

void TestRound::clearFirstPhaseOffersTheSecond_data() {
    QTest::addColumn<bool>("abwurf");
    QTest::addColumn<qint64>("runMs");
    QTest::addColumn<bool>("angeboten");
    QTest::newRow("clear") << false << 40000LL << true;
    QTest::newRow("on the allowed time") << false << 50000LL << true;
    QTest::newRow("knock-down") << true << 40000LL << false;
    QTest::newRow("time faults") << false << 50010LL << false;
}

void TestRound::clearFirstPhaseOffersTheSecond() {
    QFETCH(bool, abwurf);
    QFETCH(qint64, runMs);
    QFETCH(bool, angeboten);
    Rig r(JudgingMode::TwoPhases);
    r.settings(50);
    Round &round = r.round();
    QSignalSpy bereit(&round, &Round::zweitePhaseBereit);
    round.starten(r.now(), Round::Quelle::Knopf);
    QCOMPARE(round.phase(), 1);
    if (abwurf)
        round.abwurf(false);
    r.advance(runMs);
    round.zielnehmen(r.now(), true);
    QCOMPARE(bereit.size(), angeboten ? 1 : 0);
    QCOMPARE(r.anzeige.verarbeitet.size(), 1);
}

// "2.Phase" counts the second phase from the first phase's finish; with "Amerikanisch" it waits
// for a start of its own. Either way the first phase stays in the entry and the second gets the
// second phase's allowed time.
void TestRound::secondPhase_data() {
    QTest::addColumn<bool>("amerikanisch");
    QTest::newRow("straight on") << false;
    QTest::newRow("Amerikanisch") << true;
}

void TestRound::secondPhase() {
    QFETCH(bool, amerikanisch);
    DbRig r(JudgingMode::TwoPhases);
    r.settings(50);
    r.secondPhaseSettings(15);
    Round &round = r.round();
    QSignalSpy gestartet(&round, &Round::zweitePhaseGestartet);
    QSignalSpy wartet(&round, &Round::zweitePhaseWartet);
    QSignalSpy bereit(&round, &Round::zweitePhaseBereit);

    // Before a first phase has finished the button does nothing.
    round.zweitePhase(amerikanisch);
    QCOMPARE(round.zustand(), Bereit);
    QCOMPARE(round.phase(), 0);
    QCOMPARE(gestartet.size(), 0);

    r.ride(40000);
    QCOMPARE(bereit.size(), 1);
    const qint64 ersterZiel = r.now();
    r.advance(1500); // "2.Phase" is pressed a moment after the finish
    round.zweitePhase(amerikanisch);
    QCOMPARE(round.phase(), 2);
    QCOMPARE(gestartet.size(), 1);
    QCOMPARE(r.console.entry().zeit(), QStringLiteral("40.00"));
    QCOMPARE(r.console.entry().fehler(), QStringLiteral("0.00"));
    // The robot hears of the first phase as the second begins.
    QCOMPARE(r.robotLines(), QStringList{"SP,0007,1,0,0.00,40.00,"});
    if (amerikanisch) {
        QCOMPARE(round.zustand(), Bereit);
        QVERIFY(!round.laufzeitAktiv());
        QCOMPARE(r.anzeige.laufzeit.last(), false);
        QCOMPARE(wartet.size(), 1);
        r.advance(30000); // the pause between the phases does not count
        round.starten(r.now(), Round::Quelle::Leitung);
        QCOMPARE(round.phase(), 2);
        r.advance(20000);
    } else {
        QCOMPARE(round.zustand(), Laeuft);
        QVERIFY(round.laufzeitAktiv());
        QCOMPARE(round.startTicks(), ersterZiel);
        QCOMPARE(wartet.size(), 0);
        r.advance(18500);
    }
    round.laufzeitAktualisieren();
    QCOMPARE(r.anzeige.zeit, QStringLiteral("20.0"));
    round.zielnehmen(r.now(), false);
    // 20 s against 15 s: 5 started seconds at 0.25.
    QCOMPARE(round.zeitText(), QStringLiteral("20.00"));
    QCOMPARE(round.zeitfehler(), 1.25f);
    QCOMPARE(farbeText(round.zeitFarbe()), QStringLiteral("red"));
    QCOMPARE(r.console.entry().zeit2(), QStringLiteral("20"));
    QCOMPARE(r.console.entry().fehler2(), QStringLiteral("1.25"));
    QCOMPARE(r.console.entry().zeit(), QStringLiteral("40.00"));
    QCOMPARE(bereit.size(), 1);

    // The confirmation stores both phases and ends the round.
    round.bestaetigen();
    QVERIFY(r.warten());
    QCOMPARE(r.console.gespeichert.size(), 1);
    QCOMPARE(r.console.gespeichert[0].zeit, QStringLiteral("40.00"));
    QCOMPARE(r.console.gespeichert[0].zeit2, QStringLiteral("20.00"));
    QCOMPARE(r.console.gespeichert[0].fehler2, QStringLiteral("1.25"));
    const QVariantMap row =
        r.database.rows(QStringLiteral("select * from PRF where ID = :id"), {{QStringLiteral("id"), r.first}})
            .value(0);
    QCOMPARE(row.value("ZEIT1UMLAUF").toDouble(), 40.0);
    QCOMPARE(row.value("ZEIT1STECHEN").toDouble(), 20.0);
    QCOMPARE(row.value("FEHLER1STECHEN").toDouble(), 1.25);
    QCOMPARE(row.value("BOOL_START").toInt(), 0);
    QCOMPARE(round.phase(), 0);
    QCOMPARE(round.zustand(), Bereit);
}

QTEST_GUILESS_MAIN(TestRound)
#include "tst_round.moc"
