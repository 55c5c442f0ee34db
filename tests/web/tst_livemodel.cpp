// The state the live results server publishes: the rider's phase from the time field, the
// revision, the silence of the broadcast, the next starters, the database's state, the JSON and
// the export folder's timing, the settings file.
#include "common/Clock.h"
#include "common/IniFile.h"
#include "web/core/ExportWriter.h"
#include "web/core/LiveJson.h"
#include "web/core/LiveModel.h"
#include "web/core/LiveSettings.h"
#include "web/core/Pages.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using live::Model;
using live::Moment;
using live::Phase;

namespace {

// A moment ms after 14:00:00 on a show day.
Moment at(qint64 ms) {
    // The first field keeps the milliseconds as given and the wall time is a fixed 14:00:00 plus
    // the same offset. So at(10000) shows as 14:00:10 and at(-60000) as 13:59:00, which is why
    // later checks compare clock texts directly.
    return {ms, QDateTime(QDate(2024, 6, 1), QTime(14, 0)).addMSecs(ms)};
}

// Starts from the initial state and passes each code and text to speaker::apply in the order
// given, so one call can set several broadcast fields. Texts are read as UTF-8 because the
// literals are.
speaker::State with(std::initializer_list<std::pair<int, const char *>> messages) {
    speaker::State s = speaker::State::initial();
    for (const auto &[code, text] : messages)
        speaker::apply(s, code, QString::fromUtf8(text));
    return s;
}

// The horse name is built from the rider name so rows stay distinguishable, and every row made
// here has boolStart set to 1.
speaker::StartRow starter(int startnum, int kopfnr, const QString &rider) {
    speaker::StartRow row;
    row.startnum = startnum;
    row.kopfnr = kopfnr;
    row.name = rider;
    row.pfnam = QStringLiteral("Pferd von ") + rider;
    row.boolStart = 1;
    return row;
}

// Start numbers count from 1 in the order of the head numbers passed, riders are named after their
// head number, the competition is 7 and readAt is the wall time of at(0). Later checks therefore
// expect competition 7 and a stand of 14:00:00.
speaker::Lists listsOf(std::initializer_list<int> kopfnrs) {
    speaker::Lists lists;
    lists.pruefung = 7;
    lists.abt = 1;
    int n = 0;
    for (int k : kopfnrs)
        lists.startList.append(starter(++n, k, QStringLiteral("Reiter %1").arg(k)));
    lists.readAt = at(0).wall;
    return lists;
}

// On a parse error it only warns with the first 200 bytes and still returns doc.object(), which is
// empty for an invalid document. A broken payload then fails the next comparison instead of
// stopping here.
QJsonObject parse(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString() << json.left(200);
    return doc.object();
}

// An absent head number shows as -1 rather than being dropped, so the lengths of the lists still
// match.
QStringList heads(const QList<speaker::StartRow> &rows) {
    QStringList out;
    for (const auto &row : rows)
        out << QString::number(row.kopfnr.value_or(-1));
    return out;
}

} // namespace

class TestLiveModel : public QObject {
    Q_OBJECT
private slots:
    void phase_data();
    void phase();
    void revisionOnlyGoesUp();
    void silentWhileOnCourse();
    void nextStartersSkipTheRiderShown();
    void databaseStates();
    void feedJoinsItsParts();
    void hostileTextsStayText();
    void vmixReadsOneFlatObject();
    void exportAtMostTwiceASecond();
    void exportSchedule();
    void exportWritesWholeFiles();
    void settings_data();
    void settings();
};

// The phase is told apart by the form of the text. "0.00" is a reset and reads as Ready, while a
// bare "0" is still countdown. One decimal means running, two decimals a net time, and the
// abbreviations for eliminated and retired count as finished. Blanks around the text are ignored,
// and any other text falls back to Ready.
void TestLiveModel::phase_data() {
    QTest::addColumn<QString>("time");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("onCourse");
    QTest::newRow("nothing yet") << "" << Phase::Ready << false;
    QTest::newRow("reset") << "0.00" << Phase::Ready << false;
    QTest::newRow("countdown") << "45" << Phase::Countdown << true;
    QTest::newRow("countdown ends") << "0" << Phase::Countdown << true;
    QTest::newRow("running time in tenths") << "12.3" << Phase::Running << true;
    QTest::newRow("over a minute") << "103.0" << Phase::Running << true;
    QTest::newRow("net time in hundredths") << "63.25" << Phase::Finished << false;
    QTest::newRow("eliminated") << "ele." << Phase::Finished << false;
    QTest::newRow("retired") << "ret." << Phase::Finished << false;
    QTest::newRow("blanks around") << " 12.3 " << Phase::Running << true;
    QTest::newRow("not a time") << "abc" << Phase::Ready << false;
}

// In these rows only Countdown and Running count as on course.
void TestLiveModel::phase() {
    QFETCH(QString, time);
    QFETCH(Phase, phase);
    QFETCH(bool, onCourse);
    QCOMPARE(live::phaseOf(time), phase);
    QCOMPARE(live::onCourse(phase), onCourse);
}

void TestLiveModel::revisionOnlyGoesUp() {
    Model model;
    QCOMPARE(model.takeLive(with({{3, "Anna Beck"}}), at(0)), live::Parts(live::LivePart));
    const qint64 first = model.revision();
    // The revision is at least the wall time of the change in milliseconds.
    QVERIFY(first >= at(0).wall.toMSecsSinceEpoch());
    // Many changes in the same millisecond still count up one by one.
    qint64 last = first;
    for (int i = 0; i < 50; ++i) {
        // Each pass puts a different time under code 7 at the same moment at(0), so every pass is
        // a real change with no help from the clock.
        model.takeLive(with({{3, "Anna Beck"}, {7, qPrintable(QString::number(i) + ".1")}}), at(0));
        QCOMPARE(model.revision(), last + 1);
        last = model.revision();
    }
    // The same values again change nothing.
    QCOMPARE(model.takeLive(model.liveValues(), at(5)), live::Parts(live::NoPart));
    QCOMPARE(model.revision(), last);
    // Even when the clock stepped back, it goes up.
    model.takeLive(with({{3, "Ben Roth"}}), at(-60000));
    QVERIFY(model.revision() > last);

    // A server started again a second later is above everything the old one published.
    Model restarted;
    // The new model starts no lower than the wall time of 14:00:01. The old one rose by one per
    // change, 51 steps in all after the loop and the backward step. The margin rests on the 1000
    // ms between the two moments.
    restarted.takeLive(with({{3, "Ben Roth"}}), at(1000));
    QVERIFY(restarted.revision() > last);
}

void TestLiveModel::silentWhileOnCourse() {
    Model model;
    model.noteMessage(at(0));
    model.takeLive(with({{7, "12.3"}}), at(0));
    QVERIFY(model.onCourse());
    // At 2999 ms after the last message nothing changes. At 3000 ms the live part is published
    // again with a new revision and the silent flag, so the limit is exactly three seconds.
    QCOMPARE(model.tick(at(2999)), live::Parts(live::NoPart));
    QVERIFY(!model.liveSilent());
    const qint64 before = model.revision();
    QCOMPARE(model.tick(at(3000)), live::Parts(live::LivePart));
    QVERIFY(model.liveSilent());
    QVERIFY(model.revision() > before);
    QCOMPARE(live::liveObject(model).value("silent").toBool(), true);
    QCOMPARE(live::liveObject(model).value("lastMessageAt").toString(), QStringLiteral("14:00:00"));
    // Any message ends the silence, also one that changes no value.
    QCOMPARE(model.noteMessage(at(4000)), live::Parts(live::LivePart));
    QVERIFY(!model.liveSilent());

    // A finished round is quiet by nature: no silence however long nothing comes.
    model.takeLive(with({{7, "63.25"}}), at(4100));
    QCOMPARE(model.tick(at(600000)), live::Parts(live::NoPart));
    QVERIFY(!model.liveSilent());
}

void TestLiveModel::nextStartersSkipTheRiderShown() {
    Model model;
    QVERIFY(model.nextStarters().isEmpty());
    model.takeLists(listsOf({11, 12, 13, 14, 15}), at(0));
    QCOMPARE(heads(model.nextStarters()), (QStringList{"11", "12", "13"}));
    QCOMPARE(model.toGo(), 5);
    // The rider in the ring is still to go in the list until the result is saved.
    model.takeLive(with({{1, "12"}}), at(1));
    QCOMPARE(heads(model.nextStarters()), (QStringList{"11", "13", "14"}));
    QCOMPARE(model.toGo(), 5);
    // The list read again has only two left, so fewer than three can follow, and toGo follows the
    // list in the JSON too.
    model.takeLists(listsOf({14, 15}), at(2));
    QCOMPARE(heads(model.nextStarters()), (QStringList{"14", "15"}));
    const QJsonObject json = live::liveObject(model);
    QCOMPARE(json.value("toGo").toInt(), 2);
    QCOMPARE(json.value("next").toArray().at(1).toObject().value("rider").toString(),
             QStringLiteral("Reiter 15"));
}

void TestLiveModel::databaseStates() {
    Model model;
    QCOMPARE(model.database().state, live::DatabaseState::Connecting);
    // Never connected: failed, with the first moment it was said.
    QCOMPARE(model.databaseFailed(QStringLiteral("kein Server"), at(0)), live::Parts(live::StatusPart));
    QCOMPARE(model.database().state, live::DatabaseState::Failed);
    // The same failure reported again neither changes the state nor moves its moment, so nothing
    // is published.
    QCOMPARE(model.databaseFailed(QStringLiteral("kein Server"), at(3000)), live::Parts(live::NoPart));
    QVERIFY(!model.listsStale());

    // The lists come: online, fresh.
    QCOMPARE(model.takeLists(listsOf({11, 12}), at(4000)), live::Parts(live::ListsPart | live::StatusPart));
    QCOMPARE(model.database().state, live::DatabaseState::Online);
    QVERIFY(!model.listsStale());

    // Lost in the middle of the show: the lists stay, marked stale since the loss.
    model.databaseLost(QStringLiteral("Verbindung abgebrochen"), at(10000));
    QCOMPARE(model.database().state, live::DatabaseState::Lost);
    QCOMPARE(model.lists().startList.size(), 2);
    QVERIFY(model.listsStale());
    // A second loss keeps the moment of the first, 10000 ms (14:00:10 below), but takes the newer
    // message.
    model.databaseLost(QStringLiteral("Server antwortet nicht"), at(13000));
    QCOMPARE(model.database().since, at(10000).wall);
    QCOMPARE(model.database().message, QStringLiteral("Server antwortet nicht"));
    const QJsonObject status = live::statusObject(model);
    QCOMPARE(status.value("listsStale").toBool(), true);
    QCOMPARE(status.value("database").toObject().value("state").toString(), QStringLiteral("lost"));
    QCOMPARE(status.value("database").toObject().value("since").toString(), QStringLiteral("14:00:10"));

    // Coming back online is a status change and clears the stale mark before any new lists are
    // read.
    QCOMPARE(model.databaseOnline(at(20000)), live::Parts(live::StatusPart));
    QVERIFY(!model.listsStale());
}

void TestLiveModel::feedJoinsItsParts() {
    Model model;
    // The feed is built before any data arrives and still serves lists and live values taken
    // later, so it reads the model each time it is asked.
    live::Feed feed(model);
    model.takeLists(listsOf({11, 12, 13}), at(0));
    model.takeLive(with({{1, "11"}, {3, "Reiter 11"}, {7, "12.3"}}), at(1));
    const QJsonObject state = parse(feed.state(at(2)));
    QCOMPARE(state.value("type").toString(), QStringLiteral("state"));
    // JSON numbers arrive as doubles. A revision in milliseconds since the epoch is far below
    // 2^53, so it converts back exactly.
    QCOMPARE(qint64(state.value("revision").toDouble()), model.revision());
    QCOMPARE(state.value("stand").toString(), QStringLiteral("14:00:00"));
    QCOMPARE(state.value("competition").toObject().value("number").toInt(), 7);
    QCOMPARE(state.value("startList").toArray().size(), 3);
    QCOMPARE(state.value("live").toObject().value("rider").toString(), QStringLiteral("Reiter 11"));
    QCOMPARE(state.value("live").toObject().value("phase").toString(), QStringLiteral("running"));
    // Head number 11 is shown, so only 12 and 13 of the three remain as next starters.
    QCOMPARE(state.value("live").toObject().value("next").toArray().size(), 2);
    QCOMPARE(state.value("status").toObject().value("database").toObject().value("state").toString(),
             QStringLiteral("online"));

    const QJsonObject live = parse(feed.live(at(3)));
    QCOMPARE(live.value("type").toString(), QStringLiteral("live"));
    QVERIFY(!live.contains("startList"));
    QCOMPARE(live.value("live"), state.value("live"));

    // A new list changes the next starters in the live part, which is kept between messages.
    model.takeLists(listsOf({11, 13}), at(4));
    const QJsonArray next = parse(feed.live(at(5))).value("live").toObject().value("next").toArray();
    QCOMPARE(next.size(), 1);
    QCOMPARE(next.at(0).toObject().value("headNumber").toString(), QStringLiteral("13"));
    QCOMPARE(parse(feed.heartbeat(at(6))).value("type").toString(), QStringLiteral("hb"));
}

void TestLiveModel::hostileTextsStayText() {
    Model model;
    live::Feed feed(model);
    // Markup, an ampersand, quotes, a line separator and a non-ASCII letter, used as rider and
    // horse of a ranking row and as the live rider.
    const QString rider = QStringLiteral("</script><script>alert(1)</script> & \"Jo\" \u2028 Weiß");
    speaker::Lists lists = listsOf({11});
    livepage::RankingRow row;
    row.name = rider;
    row.pfnam = QStringLiteral("<img src=x onerror=alert(2)>");
    row.rang = 1;
    lists.ranking.append(row);
    model.takeLists(lists, at(0));
    model.takeLive(with({{3, "<b>fett</b>"}}), at(1));

    const QByteArray json = feed.state(at(2));
    // None of these raw bytes may remain, yet both texts parse to the same object. So scriptSafe
    // may only swap them for JSON escapes that read back as the same text.
    const QByteArray safe = live::scriptSafe(json);
    for (const char *bad : {"<", ">", "&", "\xE2\x80\xA8"})
        QVERIFY2(!safe.contains(bad), bad);
    // Read back, it is the same state.
    QCOMPARE(parse(safe), parse(json));
    QCOMPARE(parse(safe).value("ranking").toArray().at(0).toObject().value("rider").toString(), rider);

    // The page carries it inside its data element, which ends only where the page ends it.
    const QByteArray page = live::pages::page(live::pages::Page::Index, live::pages::Source::Server, json);
    const QByteArray open = "<script id=\"live-initial\" type=\"application/json\">";
    // If the opening tag were missing, indexOf would give -1 and start would be open.size() - 1,
    // which the next check rejects.
    const qsizetype start = page.indexOf(open) + open.size();
    QVERIFY(start > open.size());
    const qsizetype end = page.indexOf("</script>", start);
    // A rider text that closed the element early would bring its own script opening after the
    // first closing tag, making the count two.
    QCOMPARE(page.mid(end).count("<script"), 1); // only the page's own script follows
    QCOMPARE(parse(page.mid(start, end - start)).value("live").toObject().value("rider").toString(),
             QStringLiteral("<b>fett</b>"));
}

void TestLiveModel::vmixReadsOneFlatObject() {
    Model model;
    model.takeLists(listsOf({11, 12, 13, 14}), at(0));
    // Codes 1, 2, 3, 6, 7 and 8 set head number, horse, rider, faults, time and rank. "63.25"
    // makes the phase finished and onCourse "0".
    model.takeLive(with({{1, "12"}, {2, "Cörmac"}, {3, "Anna Beck"}, {6, "4"}, {7, "63.25"}, {8, "2"}}),
                   at(1));
    const QJsonDocument doc = QJsonDocument::fromJson(live::vmixJson(model, at(2)));
    QVERIFY(doc.isArray());
    QCOMPARE(doc.array().size(), 1);
    const QJsonObject row = doc.array().at(0).toObject();
    // Numbers and flags must come as strings too. The failure message names the key that is not a
    // string.
    for (auto it = row.begin(); it != row.end(); ++it)
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
    QCOMPARE(row.value("rider").toString(), QStringLiteral("Anna Beck"));
    QCOMPARE(row.value("horse").toString(), QStringLiteral("Cörmac"));
    QCOMPARE(row.value("time").toString(), QStringLiteral("63.25"));
    QCOMPARE(row.value("rank").toString(), QStringLiteral("2"));
    QCOMPARE(row.value("phase").toString(), QStringLiteral("finished"));
    QCOMPARE(row.value("onCourse").toString(), QStringLiteral("0"));
    // Head number 12 is shown, so the next two are 11 and 13.
    QCOMPARE(row.value("next1HeadNumber").toString(), QStringLiteral("11"));
    QCOMPARE(row.value("next2HeadNumber").toString(), QStringLiteral("13"));
    QCOMPARE(row.value("competition").toString(), QStringLiteral("7"));
    QCOMPARE(row.value("stand").toString(), QStringLiteral("14:00:00"));
}

void TestLiveModel::exportAtMostTwiceASecond() {
    // A change every 10 ms for five seconds, each write taking 30 ms.
    live::ExportSchedule schedule(live::ExportWriter::minIntervalMs, live::ExportWriter::heartbeatMs);
    QList<qint64> starts;
    qint64 busyUntil = -1;
    // One pass per simulated millisecond. A running write is finished first, then a change is
    // noted, then a due write starts, so a write can begin in the same pass in which the one
    // before it ended.
    for (qint64 t = 0; t <= 5000; ++t) {
        if (busyUntil == t)
            schedule.finished();
        if (t % 10 == 0 && t < 5000)
            schedule.changed();
        const auto due = schedule.dueAt();
        if (due && *due <= t) {
            schedule.started(t);
            starts << t;
            busyUntil = t + 30;
        }
    }
    // The first change is due at once. Each later start comes 500 ms after the one before: 0, 500
    // and so on up to 5000, eleven in all. The start at 5000 carries the change made at 4990.
    QCOMPARE(starts.first(), 0);
    for (int i = 1; i < starts.size(); ++i)
        QVERIFY2(starts[i] - starts[i - 1] >= 500, qPrintable(QString::number(starts[i])));
    // Nothing is left out: the last change is written within half a second.
    QCOMPARE(starts.last(), 5000);
    QCOMPARE(starts.size(), 11);
}

void TestLiveModel::exportSchedule() {
    live::ExportSchedule schedule(500, 10000);
    QVERIFY(!schedule.dueAt());
    schedule.changed();
    // Nothing has been written yet, so the first change is due at once, at 0.
    QCOMPARE(schedule.dueAt(), std::optional<qint64>(0));
    schedule.started(1000);
    // While a write runs nothing is due, whatever changes.
    schedule.changed();
    QVERIFY(!schedule.dueAt());
    schedule.finished();
    // The change made during the write is kept. It becomes due 500 ms after that write started:
    // 1000 + 500.
    QCOMPARE(schedule.dueAt(), std::optional<qint64>(1500));
    schedule.started(1500);
    // With no change left, only the heartbeat is due, 10000 ms after the start at 1500, hence
    // 11500.
    schedule.finished();
    // Without a change: the heartbeat, so that a mirror shows how fresh it is.
    QCOMPARE(schedule.dueAt(), std::optional<qint64>(11500));
}

void TestLiveModel::exportWritesWholeFiles() {
    QTemporaryDir parent;
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("export"));
    // A manual clock lets the test step past the 500 ms minimum instead of sleeping.
    ManualClock clock;
    int version = 0;
    // The producer counts its own calls in version, so the number in state.json shows how many
    // times files were produced. withStatic adds live.js to the files.
    live::ExportWriter writer(
        folder,
        [&version](bool withStatic) {
            live::ExportFiles files{{QStringLiteral("api/state.json"),
                                     QByteArray("{\"v\":") + QByteArray::number(++version) + '}'},
                                    {QStringLiteral("index.html"), QByteArray("<p>seite</p>")}};
            if (withStatic)
                files.append({QStringLiteral("live.js"), QByteArray("// js")});
            return files;
        },
        clock);
    QSignalSpy written(&writer, &live::ExportWriter::written);
    QSignalSpy failed(&writer, &live::ExportWriter::failed);
    QSignalSpy recovered(&writer, &live::ExportWriter::recovered);

    // The folder is not there (a share not mounted): said once, and never created here.
    writer.changed();
    writer.writeDue();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(QStringLiteral("fehlt")));
    QVERIFY(!QDir(folder).exists());
    // 600 ms is past the 500 ms minimum, so the second change starts a write at once.
    clock.advanceMs(600);
    writer.changed();
    writer.writeDue();
    QCOMPARE(writer.writesStarted(), 2);
    // Waiting for that write to end makes sure its failure would already have been reported when
    // failed is counted.
    QTRY_VERIFY(!writer.writing());
    // The same cause is not said again.
    QCOMPARE(failed.size(), 1);

    QVERIFY(QDir().mkpath(folder));
    clock.advanceMs(600);
    writer.changed();
    writer.writeDue();
    // Now that the folder exists, the third write succeeds and recovery is reported once.
    // state.json holds 3, so the producer had been called three times by this write.
    QTRY_COMPARE(written.size(), 1);
    QCOMPARE(recovered.size(), 1);
    QFile state(QDir(folder).filePath(QStringLiteral("api/state.json")));
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(state.readAll(), QByteArray("{\"v\":3}"));
    QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("live.js"))));
    // Each file went in through a rename: nothing else lies in the folders.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"index.html", "live.js"}));
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"api"});
    QCOMPARE(QDir(folder + "/api").entryList(QDir::Files | QDir::Hidden), QStringList{"state.json"});

    // Too soon after the last write: it waits for its turn.
    clock.advanceMs(100);
    writer.changed();
    writer.writeDue();
    QCOMPARE(writer.writesStarted(), 3);
    clock.advanceMs(400);
    writer.writeDue();
    QCOMPARE(writer.writesStarted(), 4);
    QTRY_COMPARE(written.size(), 2);
}

void TestLiveModel::settings_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("want");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("defaults") << "[Datenbank]\r\nPfad=/show/db/show.fdb\r\n"
                              << "/show/db/show.fdb 0.0.0.0:8080 0.0.0.0:45500 export= ->" << QStringList{};
    // Targets are split at commas and the blanks around them are dropped, as the joined result
    // shows.
    QTest::newRow("all set") << "[Datenbank]\r\nPfad=srv:/x.fdb\r\nUser=u\r\nPassword=p\r\n"
                                "[Web]\r\nAdresse=127.0.0.1\r\nPort=8081\r\nExportverzeichnis=/srv/www\r\n"
                                "[Netz]\r\nAdresse=127.0.0.1\r\nPort=45600\r\nWeiterleiten=127.0.0.1:45501, "
                                "127.0.0.1:45502\r\n"
                             << "srv:/x.fdb 127.0.0.1:8081 127.0.0.1:45600 export=/srv/www "
                                "->127.0.0.1:45501,127.0.0.1:45502"
                             << QStringList{};
    QTest::newRow("no database") << "[Web]\r\nPort=8080\r\n"
                                 << " 0.0.0.0:8080 0.0.0.0:45500 export= ->"
                                 << QStringList{
                                        "[Datenbank] Pfad nennt keine Datenbank; gezeigt werden nur die "
                                        "Live-Werte."};
    QTest::newRow("bad values")
        << "[Datenbank]\r\nPfad=/x.fdb\r\n[Web]\r\nAdresse=Halle 3\r\nPort=80a\r\n"
           "[Netz]\r\nPort=70000\r\nWeiterleiten=127.0.0.1, 127.0.0.1:45500, :1\r\n"
        << "/x.fdb 0.0.0.0:8080 0.0.0.0:45500 export= ->"
        << QStringList{"[Web] Adresse „Halle 3“ ist keine IPv4-Adresse; verwendet wird 0.0.0.0.",
                       "[Web] Port „80a“ ist keine Portnummer (1 bis 65535); verwendet wird 8080.",
                       "[Netz] Port „70000“ ist keine Portnummer (1 bis 65535); verwendet wird "
                       "45500.",
                       "[Netz] Weiterleiten „127.0.0.1“ ist nicht Adresse:Port (etwa "
                       "127.0.0.1:45501); dorthin wird nichts weitergeleitet.",
                       "[Netz] Weiterleiten „127.0.0.1:45500“ ist die eigene Empfangsadresse; "
                       "dorthin wird nichts weitergeleitet.",
                       "[Netz] Weiterleiten „:1“ ist nicht Adresse:Port (etwa 127.0.0.1:45501); "
                       "dorthin wird nichts weitergeleitet."};
}

void TestLiveModel::settings() {
    QFETCH(QString, ini);
    QFETCH(QString, want);
    QFETCH(QStringList, problems);
    QTemporaryDir dir;
    // The file is placed where LiveSettings::fileIn puts it inside a fresh temporary folder, and
    // the row's text is written as UTF-8.
    QFile file(LiveSettings::fileIn(dir.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    QStringList said;
    const LiveSettings s = LiveSettings::read(IniFile(file.fileName()), QStringLiteral("/show"), &said);
    QStringList targets;
    for (const auto &t : s.weiterleiten)
        targets << t.address.toString() + u':' + QString::number(t.port);
    // Renders the result in the shape of the want column, with each target as address:port and the
    // targets joined by commas.
    const QString got = QStringLiteral("%1 %2:%3 %4:%5 export=%6 ->%7")
                            .arg(s.pfad, s.webAdresse.toString())
                            .arg(s.webPort)
                            .arg(s.netzAdresse.toString())
                            .arg(s.netzPort)
                            .arg(s.exportVerzeichnis, targets.join(u','));
    QCOMPARE(got, want);
    QCOMPARE(said, problems);
}

// The macro provides main with a QCoreApplication and no GUI. The moc output is included because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestLiveModel)
#include "tst_livemodel.moc"
