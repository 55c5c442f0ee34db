// What the speaker is told beside the lists: leader and result to beat, the place of the rider
// on course, clear rounds, starters to go with the estimated end, eliminated and retired, and
// why the time is shown as it is.
#include "display/core/DatabaseText.h"
#include "display/core/LiveReceiver.h"
#include "display/core/SpeakerInfo.h"

#include <QRegularExpression>
#include <QTest>

using livepage::RankingRow;
using speaker::RoundResults;

namespace {

// One round's result: "0/62.31", or "ele"/"ret"/"nA" for a status.
void addRide(RoundResults *r, int round, const QString &ride) {
    // A status word becomes a status code: "ele" gives 1, "ret" gives 2, "nA" gives 10. Anything
    // else gives 0 and is read as faults/time.
    const int status = ride == QStringLiteral("ele")   ? 1
                       : ride == QStringLiteral("ret") ? 2
                       : ride == QStringLiteral("nA")  ? 10
                                                       : 0;
    // Round 2 and later put the status into stechen, and rounds 0 and 1 put it into ausgrund. So
    // "U2ele" lands in the same field as a first-round "ele".
    if (status) {
        (round >= 2 ? r->stechen : r->ausgrund) = status;
        return;
    }
    // "4/58.1" gives fehler 4 and zeit 58.1 for that round. A part without a slash gets time 0
    // because value(1) is empty.
    const QStringList ft = ride.split(u'/');
    r->fehler[size_t(round)] = ft.value(0).toDouble();
    r->zeit[size_t(round)] = ft.value(1).toDouble();
}

// A starter written "12 r1 0/62.31 St0/38.44": head number, rank (r1, none without), the
// first round, "U2" before the second round's result, "St" before the first jump-off's.
struct Starter {
    // parse sets id to 1000 plus the head number, so head 12 gives id 1012.
    qint64 id = 0;
    std::optional<int> kopfnr, rang;
    RoundResults ergebnisse;
    QString summe;
};

Starter parse(const QString &zeile) {
    Starter s;
    const QStringList parts = zeile.split(u' ', Qt::SkipEmptyParts);
    s.kopfnr = parts.value(0).toInt();
    s.id = 1000 + *s.kopfnr;
    for (const QString &part : parts.mid(1)) {
        // A digit must follow the 'r', so "ret" is not taken as a rank; it falls through to
        // addRide as a status.
        if (part.size() > 1 && part.startsWith(u'r') && part.at(1).isDigit())
            s.rang = part.mid(1).toInt();
        else if (part.startsWith(QStringLiteral("U2")))
            addRide(&s.ergebnisse, 1, part.mid(2));
        else if (part.startsWith(QStringLiteral("St")))
            addRide(&s.ergebnisse, 2, part.mid(2));
        else if (part.startsWith(QStringLiteral("summe=")))
            s.summe = part.mid(6);
        else
            addRide(&s.ergebnisse, 0, part);
    }
    return s;
}

// Turns each written starter into a ranked row with made-up horse and rider names. Every row is in
// competition 7, the number info() is asked about.
QList<RankingRow> ranking(const QStringList &zeilen) {
    QList<RankingRow> rows;
    for (const QString &zeile : zeilen) {
        const Starter s = parse(zeile);
        RankingRow r;
        r.id = s.id;
        r.kopfnr = s.kopfnr;
        r.rang = s.rang;
        r.pfnam = QStringLiteral("Pferd %1").arg(*s.kopfnr);
        r.name = QStringLiteral("Reiter %1").arg(*s.kopfnr);
        r.summe = s.summe;
        r.ausgrund = s.ergebnisse.ausgrund;
        r.ergebnisse = s.ergebnisse;
        r.pruefung = 7;
        rows << r;
    }
    return rows;
}

// results and kopfnr are parallel lists, one entry per starter still to go. A starter can carry a
// result, as "20 0/61.02" does for a round stored but not confirmed.
struct ToGo {
    QList<RoundResults> results;
    QList<std::optional<int>> kopfnr;
};

ToGo toGo(const QStringList &zeilen) {
    ToGo t;
    for (const QString &zeile : zeilen) {
        const Starter s = parse(zeile);
        t.results << s.ergebnisse;
        t.kopfnr << s.kopfnr;
    }
    return t;
}

// Feeds each message to a fresh receiver as one Latin-1 datagram and returns the state those
// messages leave behind.
speaker::State live(const QStringList &messages) {
    LiveReceiver receiver;
    for (const QString &m : messages)
        receiver.receiveDatagram(m.toLatin1());
    return receiver.state();
}

// Two decimals when set, "-" when empty. This is the form the "zuSchlagen" and "übrig" checks
// compare against.
QString optionalText(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 2) : QStringLiteral("-");
}

} // namespace

class TestSpeakerInfo : public QObject {
    Q_OBJECT
private slots:
    void info_data();
    void info();
    void lines();
    void estimatedEnd_data();
    void estimatedEnd();
    void paceFollowsTheCompetition();
    void timeReason_data();
    void timeReason();
    void databaseFailure_data();
    void databaseFailure();
};

// Each expected entry is either "key=value", compared as text, or a bare key, which means that
// flag must be set. Only the listed keys are checked in a row.
void TestSpeakerInfo::info_data() {
    QTest::addColumn<QStringList>("ranked");
    QTest::addColumn<QStringList>("toGo");
    QTest::addColumn<QStringList>("messages"); // the live values
    // "führend=12,15", "zuSchlagen=0/62.31", "platz=3", "übrig=22.31", "jede", "nie",
    // "null=2", "out=1/1" (eliminated/retired), "runde=0", "neu"
    QTest::addColumn<QStringList>("expected");

    // Two clear rounds, two with four faults, one eliminated, one retired and one nA. This gives
    // null=2 and out=1/1, so nA counts as neither eliminated nor retired.
    const QStringList round1{"12 r1 0/62.31", "15 r2 0/64.5", "11 r3 4/58.1", "14 r4 4/61",
                             "13 ele",        "17 ret",       "18 nA"};
    // With no ranked starter there is no leader and no round, so runde is -1 and every to-go line
    // counts: togo=3.
    QTest::newRow("no result yet") << QStringList{} << QStringList{"20", "21", "22"} << QStringList{}
                                   << QStringList{"führend=", "zuSchlagen=-/-", "platz=-", "null=0",
                                                  "out=0/0",  "togo=3",         "runde=-1"};
    QTest::newRow("first round: leader, clear rounds, statuses")
        << round1 << QStringList{"20", "21"} << QStringList{}
        << QStringList{"führend=12", "zuSchlagen=0.00/62.31", "platz=-", "null=2", "out=1/1", "togo=2",
                       "runde=0"};
    // Time left is the leader's time minus the live time: 62.31 − 40.0 = 22.31.
    QTest::newRow("on course, clear, before the leader's time")
        << round1 << QStringList{"20", "21"} << QStringList{"1:20", "6:0.00", "7:40.0"}
        << QStringList{"platz=1", "übrig=22.31", "null=2"};
    // Four faults at 59.0 beats 14 (4/61) but not 11 (4/58.1), so the rider sits behind 12, 15 and
    // 11 in place 4. With faults, no time can beat the clear leader, so übrig is empty and nie is
    // set.
    QTest::newRow("on course with a knock-down, slower than the fast four-faulter")
        << round1 << QStringList{"20", "21"} << QStringList{"1:20", "6:4.00", "7:59.0"}
        << QStringList{"platz=4", "übrig=-", "nie"};
    QTest::newRow("on course with a knock-down, fastest of the four-faulters")
        << round1 << QStringList{"20", "21"} << QStringList{"1:20", "6:4", "7:50.3"}
        << QStringList{"platz=3", "nie"};
    // One fault ranks behind the two clear rounds but ahead of every four-faulter, so place 3 even
    // at 70.5 s.
    QTest::newRow("time faults in the faults shown")
        << round1 << QStringList{"20"} << QStringList{"1:20", "6:1.00", "7:70.5"}
        << QStringList{"platz=3", "nie"};
    // Both 12 and 15 are leaders at 0/62.31. The same faults and time on course share place 1 with
    // exactly 0.00 left.
    QTest::newRow("tied leaders; equal faults and time share the place")
        << QStringList{"12 r1 0/62.31", "15 r1 0/62.31", "11 r3 4/58.1"} << QStringList{"20"}
        << QStringList{"1:20", "6:0", "7:62.31"}
        << QStringList{"führend=12,15", "zuSchlagen=0.00/62.31", "platz=1", "übrig=0.00"};
    QTest::newRow("the rider finished and confirmed stands in the ranking, not on course")
        << round1 << QStringList{"20"} << QStringList{"1:12", "6:0", "7:62.31"} << QStringList{"platz=-"};
    QTest::newRow("countdown: nobody on course yet")
        << round1 << QStringList{"20"} << QStringList{"1:20", "7:45"} << QStringList{"platz=-"};
    // The leader has 4 faults. Starter 20's stored 0/61.02 is still read from the to-go list and
    // beats him whatever the time, which sets jede and place 1.
    QTest::newRow("finished, stored but not yet confirmed: still to go with his own round")
        << QStringList{"11 r1 4/58.1"} << QStringList{"20 0/61.02", "21"}
        << QStringList{"1:20", "6:0.00", "7:61.02"}
        << QStringList{"führend=11", "runde=0", "platz=1", "jede"};
    // The jump-off results of 12, 15 and 16 make it round 2. Only 12's clear jump-off counts, so
    // null=1, and 16's jump-off "ele" gives out=1/0. Time left is 38.44 − 30.0 = 8.44.
    QTest::newRow("jump-off under way")
        << QStringList{"12 r1 0/62.31 St0/38.44", "15 r2 0/64.5 St4/36", "16 r3 0/65 Stele", "11 r4 4/58.1"}
        << QStringList{"19 0/66.1", "21 4/70"} << QStringList{"1:19", "6:0", "7:30.0"}
        << QStringList{"führend=12", "zuSchlagen=0.00/38.44", "runde=2", "platz=1", "übrig=8.44", "null=1",
                       "out=1/0"};
    // No ranked row has a jump-off result, yet two clear first rounds wait in the to-go list.
    // There is no leader and nothing to beat yet, neu is set, and the live rider is placed 1.
    QTest::newRow("jump-off set up, nobody has ridden it")
        << QStringList{"11 r3 4/58.1", "14 r4 4/61"} << QStringList{"12 0/62.31", "15 0/64.5"}
        << QStringList{"1:12", "6:0", "7:20.0"}
        << QStringList{"führend=", "zuSchlagen=-/-", "neu", "platz=1", "null=0", "togo=2"};
    // The second-round results make it round 1, and the result to beat is 12's 0/60.20 from that
    // round. Only 12 rode the second round clear, so null=1.
    QTest::newRow("second round") << QStringList{"12 r1 0/62.31 U20/60.2", "15 r2 4/64.5 U24/55",
                                                 "11 r3 4/58.1"}
                                  << QStringList{"20 0/61"} << QStringList{}
                                  << QStringList{"führend=12", "zuSchlagen=0.00/60.20", "runde=1", "null=1"};
    // With no faults or time, the summe text of the leader 12 is what is to beat, unchanged as
    // "70.056".
    QTest::newRow("score marks: the printed result is to beat")
        << QStringList{"12 r1 summe=70.056", "15 r2 summe=68.1"} << QStringList{} << QStringList{}
        << QStringList{"führend=12", "zuSchlagen=-/-", "ergebnis=70.056", "runde=-1"};
}

void TestSpeakerInfo::info() {
    QFETCH(QStringList, ranked);
    QFETCH(QStringList, toGo);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, expected);
    const QList<RankingRow> rows = ranking(ranked);
    const ToGo go = ::toGo(toGo);
    // Competition 7, section 0, no finish moments, and the current time as "now".
    const speaker::Info in =
        speaker::info(7, 0, rows, go.results, go.kopfnr, live(messages), {}, QDateTime::currentDateTime());
    QStringList leaders;
    for (const RankingRow &r : in.fuehrende)
        leaders << QString::number(*r.kopfnr);
    for (const QString &check : expected) {
        const QString key = check.section(u'=', 0, 0);
        const QString want = check.section(u'=', 1);
        QString got;
        if (key == QStringLiteral("führend"))
            got = leaders.join(u',');
        else if (key == QStringLiteral("zuSchlagen"))
            got = optionalText(in.fehlerZuSchlagen) + u'/' + optionalText(in.zeitZuSchlagen);
        else if (key == QStringLiteral("ergebnis"))
            got = in.ergebnisZuSchlagen;
        else if (key == QStringLiteral("platz"))
            got = in.platzJetzt ? QString::number(*in.platzJetzt) : QStringLiteral("-");
        else if (key == QStringLiteral("übrig"))
            got = optionalText(in.zeitUebrig);
        else if (key == QStringLiteral("jede"))
            got = in.schlaegtMitJederZeit ? key : QString();
        else if (key == QStringLiteral("nie"))
            got = in.nichtMehrZuSchlagen ? key : QString();
        else if (key == QStringLiteral("neu"))
            got = in.runde.nochOhneErgebnis ? key : QString();
        else if (key == QStringLiteral("null"))
            got = QString::number(in.nullrunden);
        else if (key == QStringLiteral("out"))
            got = QStringLiteral("%1/%2").arg(in.ausgeschieden).arg(in.aufgegeben);
        else if (key == QStringLiteral("togo"))
            got = QString::number(in.nochZuStarten);
        else if (key == QStringLiteral("runde"))
            got = QString::number(in.runde.index);
        else
            QFAIL(qPrintable(QStringLiteral("unbekannte Prüfung ") + key));
        // A bare key expects got to equal the key itself, which the flag branches give only when
        // the flag is set. Otherwise the text after '=' is compared.
        if (!check.contains(u'='))
            QVERIFY2(got == key, qPrintable(key + QStringLiteral(" fehlt")));
        else
            QVERIFY2(got == want, qPrintable(QStringLiteral("%1: \"%2\" statt \"%3\"").arg(key, got, want)));
    }
}

void TestSpeakerInfo::lines() {
    const QList<RankingRow> rows = ranking({"12 r1 0/62.31", "15 r2 4/60.5", "13 ele"});
    const ToGo go = toGo({"20", "21"});
    const QDateTime now(QDate(2024, 6, 1), QTime(14, 0));
    const QList<QDateTime> finishes{now.addSecs(-180), now.addSecs(-90), now};
    // Section 1 and three finishes 90 s apart, with the live rider at 50.05 s on no faults.
    const speaker::Info in =
        speaker::info(7, 1, rows, go.results, go.kopfnr, live({"1:20", "6:0.00", "7:50.05"}), finishes, now);
    const QStringList text = speaker::texts(in);
    QCOMPARE(text.value(0), QStringLiteral("Prüfung 7 · Abteilung 1"));
    QCOMPARE(text.value(1),
             QStringLiteral("Führend: 12 Pferd 12 – Reiter 12 · zu schlagen: 0 Fehler / 62,31 s"));
    // 62.31 − 50.05 = 12.26 is shown as "12,2", so it is cut, not rounded, to one decimal, with a
    // decimal comma.
    QCOMPARE(text.value(2),
             QStringLiteral("Im Parcours: jetzt im Ziel Platz 1 · noch 12,2 s bis zur Bestzeit"));
    // The finish intervals are 90 and 90 s; two to go × 90 s = 180 s after 14:00 gives 14:03.
    QCOMPARE(text.value(3),
             QStringLiteral(
                 "Nullrunden: 1 · noch 2 zu starten, Ende etwa 14:03 · ausgeschieden: 1 · aufgegeben: 0"));
    // Faults use a decimal comma and as many decimals as the value needs.
    QCOMPARE(speaker::faultsText(4.5), QStringLiteral("4,5"));
    QCOMPARE(speaker::faultsText(0.25), QStringLiteral("0,25"));
}

// Starting with the first row: intervals 60, 60, 180 have median 60, and 5 to go × 60 = 300. Next,
// 60 and 100 have mean 80, and 2 × 80 = 160. In the third row the first gap of 1000 s is dropped,
// leaving ten gaps of 90, and 3 × 90 = 270.
void TestSpeakerInfo::estimatedEnd_data() {
    QTest::addColumn<QList<int>>("finishedAt"); // seconds
    QTest::addColumn<int>("toGo");
    QTest::addColumn<int>("endIn"); // seconds after the last finish; -1: none
    QTest::newRow("median of the intervals") << QList<int>{0, 60, 120, 300} << 5 << 300;
    QTest::newRow("even count: the mean of the middle two") << QList<int>{0, 60, 160} << 2 << 160;
    QTest::newRow("only the last ten intervals count")
        << QList<int>{0, 1000, 1090, 1180, 1270, 1360, 1450, 1540, 1630, 1720, 1810, 1900} << 3 << 270;
    QTest::newRow("one finish says nothing") << QList<int>{0} << 5 << -1;
    QTest::newRow("nobody to go") << QList<int>{0, 60, 120} << 0 << -1;
}

void TestSpeakerInfo::estimatedEnd() {
    QFETCH(QList<int>, finishedAt);
    QFETCH(int, toGo);
    QFETCH(int, endIn);
    const QDateTime start(QDate(2024, 6, 1), QTime(10, 0));
    QList<QDateTime> finishes;
    for (int s : finishedAt)
        finishes << start.addSecs(s);
    // "Now" is the last finish, so endIn is measured from it.
    const QDateTime now = finishes.last();
    const auto end = speaker::estimatedEnd(finishes, toGo, now);
    if (endIn < 0) {
        QVERIFY(!end);
        return;
    }
    QVERIFY(end);
    QCOMPARE(now.secsTo(*end), endIn);
}

// The first observe only records who is there. A starter new since the last observe is given that
// moment as a finish, so 11 gives +90 and 16 gives +180, while the unchanged list at +100 adds
// nothing.
void TestSpeakerInfo::paceFollowsTheCompetition() {
    const QDateTime t(QDate(2024, 6, 1), QTime(10, 0));
    speaker::Pace pace;
    // The starters found at the first read have no moment.
    pace.observe(7, 0, ranking({"12 r1 0/62.31", "15 r2 4/60"}), t);
    QVERIFY(pace.finishes().isEmpty());
    pace.observe(7, 0, ranking({"12 r1 0/62.31", "15 r2 4/60", "11 r3 8/70"}), t.addSecs(90));
    pace.observe(7, 0, ranking({"12 r1 0/62.31", "15 r2 4/60", "11 r3 8/70"}), t.addSecs(100));
    pace.observe(7, 0, ranking({"12 r1 0/62.31", "16 r2 0/63", "15 r3 4/60", "11 r4 8/70"}), t.addSecs(180));
    QCOMPARE(pace.finishes(), (QList<QDateTime>{t.addSecs(90), t.addSecs(180)}));
    // Another competition starts afresh; so does another section.
    pace.observe(8, 0, ranking({"31 r1 0/50"}), t.addSecs(200));
    QVERIFY(pace.finishes().isEmpty());
    pace.observe(8, 0, ranking({"31 r1 0/50", "32 r2 0/51"}), t.addSecs(260));
    QCOMPARE(pace.finishes().size(), 1);
    pace.observe(8, 1, ranking({"31 r1 0/50", "32 r2 0/51", "33 r3 0/52"}), t.addSecs(300));
    QVERIFY(pace.finishes().isEmpty());
}

// msSinceTime is passed to timeReason as the milliseconds since the time value. The same "7:12.3"
// gives "" at 100 ms but jury stop at 2000 ms. The rows for running and standing times differ in
// form, one decimal against two.
void TestSpeakerInfo::timeReason_data() {
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("msSinceTime");
    QTest::addColumn<QString>("reason");
    QTest::newRow("countdown counting") << QStringList{"7:45", "17:45.00"} << 200 << "Countdown";
    QTest::newRow("countdown standing") << QStringList{"7:44"} << 2000 << "Countdown angehalten";
    QTest::newRow("countdown shown red") << QStringList{"7:44", "11:clRed"} << 0 << "Countdown angehalten";
    QTest::newRow("running in time") << QStringList{"7:12.3"} << 100 << "";
    QTest::newRow("over the allowed time")
        << QStringList{"7:61.2", "11:clRed"} << 100 << "Zeit überschritten";
    QTest::newRow("finished over time")
        << QStringList{"7:61.27", "11:clRed", "17:61.27"} << 9000 << "Zeit überschritten";
    QTest::newRow("a running time that stops coming: jury stop")
        << QStringList{"7:12.3"} << 2000 << "Jurystopp – die Zeit steht";
    QTest::newRow("a finished time stands by nature") << QStringList{"7:63.25"} << 9000 << "";
    // For the same starter, a time that starts again near zero after "35.27" counts as a second
    // phase. A different starter, or a "0.00" before the restart, resets it.
    QTest::newRow("second phase after the first phase's time")
        << QStringList{"1:20", "7:35.2", "7:35.27", "7:0.1"} << 100 << "2. Phase";
    QTest::newRow("second phase over its allowed time")
        << QStringList{"1:20", "7:35.27", "7:0.1", "7:30.4", "11:clRed"} << 100
        << "2. Phase – Zeit überschritten";
    QTest::newRow("a new starter is no second phase")
        << QStringList{"1:20", "7:35.27", "1:21", "7:0.1"} << 100 << "";
    QTest::newRow("nor is a reset and a new start")
        << QStringList{"1:20", "7:35.27", "7:0.00", "7:0.1"} << 100 << "";
}

void TestSpeakerInfo::timeReason() {
    QFETCH(QStringList, messages);
    QFETCH(int, msSinceTime);
    QFETCH(QString, reason);
    QCOMPARE(speaker::timeReason(live(messages), msSinceTime), reason);
}

// The path form decides the wording. "host/port:path" names a server and port, "host:path" names a
// server, and a plain path is local. So "No such file" reads differently for the local and the
// server rows.
void TestSpeakerInfo::databaseFailure_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("german"); // the first line
    QTest::newRow("server down")
        << "turnier/3051:/srv/show.fdb"
        << "Die Datenbank turnier/3051:/srv/show.fdb kann nicht geöffnet werden: Unable to "
           "complete network request to host \"turnier\". Failed to establish a connection."
        << "Der Datenbankserver „turnier/3051“ ist nicht erreichbar: läuft er, und stimmen "
           "Name und Port?";
    QTest::newRow("no such file here")
        << "/srv/show.fdb"
        << "I/O error during \"open\" operation for file \"/srv/show.fdb\" Error while trying to open file "
           "No "
           "such file or directory"
        << "Die Datenbankdatei /srv/show.fdb gibt es auf diesem Rechner nicht.";
    QTest::newRow("no such file on the server")
        << "turnier:/srv/show.fdb"
        << "I/O error ... No such file or directory"
        << "Die Datenbankdatei turnier:/srv/show.fdb gibt es auf dem Server „turnier“ nicht.";
    QTest::newRow("password")
        << "turnier:/srv/show.fdb"
        << "Your user name and password are not defined. Ask your database administrator to "
           "set up a Firebird login."
        << "Benutzer oder Passwort für die Datenbank stimmen nicht (vistrel.INI, Abschnitt "
           "[Datenbank], User und Password).";
    QTest::newRow("held by a server")
        << "/srv/show.fdb"
        << "Database already opened with engine instance, incompatible with current"
        << "Die Datei /srv/show.fdb hält ein Datenbankserver: bitte über ihn öffnen "
           "(Server:Pfad).";
    QTest::newRow("not a database") << "/srv/x.fdb"
                                    << "I/O error during \"read\" ... File size is less than expected"
                                    << "Die Datei /srv/x.fdb ist keine Datenbank dieses Programms.";
    QTest::newRow("connection lost") << "turnier:/srv/show.fdb"
                                     << "Error writing data to the connection."
                                     << "Die Verbindung zur Datenbank turnier:/srv/show.fdb ist abgebrochen.";
    QTest::newRow("anything else") << "/srv/show.fdb"
                                   << "internal gds software consistency check"
                                   << "Die Datenbank /srv/show.fdb ist nicht erreichbar.";
    QTest::newRow("no path at all")
        << ""
        << "I/O error during \"open\""
        << "Es ist noch keine Datenbank eingetragen: bitte den Pfad eingeben und OK "
           "drücken.";
}

// The German sentence comes first. After the first line break, the engine's text follows behind
// "Meldung der Datenbank: ", without the "kann nicht geöffnet werden" lead-in that the server-down
// row brings.
void TestSpeakerInfo::databaseFailure() {
    QFETCH(QString, path);
    QFETCH(QString, engine);
    QFETCH(QString, german);
    const QString text = speaker::databaseFailure(path, engine);
    QCOMPARE(speaker::firstLine(text), german);
    // The engine's own words follow for whoever looks into it, without the programs' lead-in.
    const QString detail = text.section(u'\n', 1);
    QVERIFY2(detail.startsWith(QStringLiteral("Meldung der Datenbank: ")), qPrintable(text));
    QVERIFY2(!detail.contains(QStringLiteral("kann nicht geöffnet werden")), qPrintable(detail));
}

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSpeakerInfo)
#include "tst_speakerinfo.moc"
