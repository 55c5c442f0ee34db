// The live results pages in a real browser (headless Chromium): the page for phones and the
// overlay show a rider and a time sent by datagram, follow the server's pushes, fall back to
// polling and reconnect by themselves, show the stale banner, speak German or English as the
// browser asks, and fit a 360 px phone and a 1920 px screen.
#include "Chromium.h"
#include "WebClient.h"
#include "common/Clock.h"
#include "common/PrfRepository.h"
#include "common/Win1252.h"
#include "tests/support/TestDatabase.h"
#include "web/LiveService.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace webtest;

namespace {

// Every datagram in these tests passes through here, encoded with win1252::encode before it goes
// to the service's UDP port.
void send(quint16 port, const QString &message) {
    datagram(port, win1252::encode(message));
}

} // namespace

// Qt Test runs these slots in the order declared, and all of them share one database and one
// service. State left by one slot, such as the rider on course, is seen by the next, which is why
// overlay() clears the rider first.
class TestLiveBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dumpedPagesShowRiderAndTime();
    void pageFollowsThePushes();
    void staleBanner();
    void pollsWithoutWebSocketAndReconnects();
    void overlay();
    void englishForAnEnglishBrowser();
    void phoneAndWideScreen();

private:
    // Builds the address from the running service's HTTP port, so it may only be called while
    // m_service is set.
    QUrl url(const QString &path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_service->httpPort()).arg(path));
    }
    void startService(quint16 httpPort);
    // Re-evaluates the element's text on each pass of waitUntil, about every 5 ms, until it
    // matches or 15 s have passed.
    bool waitText(Chromium &browser, const QString &id, const QString &want, int timeoutMs = 15000) {
        return waitUntil([&] { return browser.text(id) == want; }, timeoutMs);
    }

    std::unique_ptr<TestDatabase> m_db;
    // The server's clock, moved by hand where an age matters.
    ManualClock m_clock;
    // Kept across restarts; startService() changes only webPort, so a restart reuses pfad, the
    // addresses and netzPort.
    LiveSettings m_settings;
    std::unique_ptr<LiveService> m_service;
    // Read back from the service by each startService().
    quint16 m_udp = 0;
};

void TestLiveBrowser::initTestCase() {
    // Fails the whole test at once when chromium is missing, since every slot needs it.
    QVERIFY2(!Chromium::binary().isEmpty(),
             "chromium fehlt: ./run.sh test installiert es (Debian-Paket chromium)");
    m_db = std::make_unique<TestDatabase>();
    QVERIFY(m_db->ok());
    m_db->addStarter(5, 1, 1, 21, QStringLiteral("Cörmac"), QStringLiteral("Jürgen Schäfer"));
    m_db->addStarter(5, 1, 2, 22, QStringLiteral("Quintero"), QStringLiteral("Anna-Lena Böhm"));
    m_db->addStarter(5, 1, 3, 23, QStringLiteral("Balou <du> Rouet"),
                     QStringLiteral("Christian <img src=x onerror=alert(1)> Müller"));
    // Starters 4 to 40 bring the start list to the 40 entries checked below and shown as "noch
    // 40".
    for (int i = 4; i <= 40; ++i)
        m_db->addStarter(5, 1, i, 20 + i, QStringLiteral("Pferd mit langem Namen %1").arg(i),
                         QStringLiteral("Maximiliane von Hohenzollern-Sigmaringen %1").arg(i));
    QVERIFY(PrfRepository(m_db->connection()).setDisplayedCompetition(5, 1, false));
    m_settings.pfad = m_db->path();
    m_settings.webAdresse = QHostAddress(QHostAddress::LocalHost);
    m_settings.netzAdresse = QHostAddress(QHostAddress::LocalHost);
    m_settings.netzPort = freeUdpPort();
    // Port 0 lets the first start take any free HTTP port. Later restarts pass the port read back
    // from the service, so pages already open keep a valid address.
    startService(0);
    // Waits up to 20 s until the served state lists all 40 starters, so every slot starts with a
    // loaded start list.
    QTRY_COMPARE_WITH_TIMEOUT(state(m_service->httpPort()).value("startList").toArray().size(), 40, 20000);
}

void TestLiveBrowser::startService(quint16 httpPort) {
    m_settings.webPort = httpPort;
    // The new service is built before the previous one is released, so restarts on a fixed port
    // are preceded by an explicit m_service.reset() in the slots.
    m_service = std::make_unique<LiveService>(m_settings, m_clock);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    m_udp = m_service->udpPort();
}

void TestLiveBrowser::cleanupTestCase() {
    m_service.reset();
    m_db.reset();
}

void TestLiveBrowser::dumpedPagesShowRiderAndTime() {
    for (const char *m : {"1:23", "2:Balou <du> Rouet", "3:Christian <img src=x onerror=alert(1)> Müller",
                          "6:4", "7:63.25", "8:2"})
        send(m_udp, QString::fromUtf8(m));
    // Datagrams are handled asynchronously. Waiting until the state shows rank "2", the last value
    // sent, gives the service time to take in the others before the page is fetched.
    QTRY_COMPARE(state(m_service->httpPort()).value("live").toObject().value("rank").toString(),
                 QStringLiteral("2"));
    QString error;
    const QString page = Chromium::dumpDom(url(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // On failure the message shows 1500 characters from the main element onwards, to help locate
    // the difference.
    QVERIFY2(page.contains(QStringLiteral("<span id=\"cur-rider\" class=\"rider\">Christian &lt;img src=x "
                                          "onerror=alert(1)&gt; Müller</span>")),
             qPrintable(page.mid(page.indexOf("<main"), 1500)));
    QVERIFY(page.contains(QStringLiteral("<span id=\"cur-time\" class=\"value time\">63.25</span>")));
    QVERIFY(page.contains(QStringLiteral("<span id=\"cur-horse\">Balou &lt;du&gt; Rouet</span>")));
    QVERIFY(page.contains(QStringLiteral("<h1 id=\"competition\">Prüfung 5 · Abt. 1</h1>")));
    QVERIFY(page.contains(QStringLiteral("Starterliste – noch 40")));
    // A name is text, never markup.
    QVERIFY(!page.contains(QStringLiteral("<img")));

    // error is still empty here, because the check above passed.
    const QString overlay = Chromium::dumpDom(url(QStringLiteral("/overlay")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(overlay.contains(QStringLiteral("<span id=\"cur-time\" class=\"ov-value time\">63.25</span>")));
    QVERIFY(overlay.contains(QStringLiteral("<div id=\"overlay-bar\" class=\"overlay-bar\">")));
}

void TestLiveBrowser::pageFollowsThePushes() {
    Chromium browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    QVERIFY(browser.open(url()));
    // Waiting for mode "live" before anything is sent makes sure the updates reach the page over
    // its push connection.
    QVERIFY(waitUntil([&] { return browser.eval("document.body.dataset.mode").toString() == "live"; }));
    QCOMPARE(browser.text("connection"), QStringLiteral("live"));
    for (const char *m : {"1:22", "2:Quintero", "3:Anna-Lena Böhm", "5:GER", "6:0", "8:", "7:12.3"})
        send(m_udp, QString::fromUtf8(m));
    QVERIFY(waitText(browser, "cur-time", "12.3"));
    QCOMPARE(browser.text("cur-rider"), QStringLiteral("Anna-Lena Böhm"));
    QCOMPARE(browser.text("current-title"), QStringLiteral("Auf dem Parcours"));
    // The next three: without the rider in the ring.
    QCOMPARE(browser
                 .eval("Array.from(document.querySelectorAll('#next-list li .head')).map(e => "
                       "e.textContent).join(',')")
                 .toString(),
             QStringLiteral("21,23,24"));
    send(m_udp, QStringLiteral("7:12.4"));
    QVERIFY(waitText(browser, "cur-time", "12.4"));
    send(m_udp, QStringLiteral("7:80.1"));
    // "11:clRed" changes the time's class to "value time red" rather than its text, hence the
    // check on className.
    send(m_udp, QStringLiteral("11:clRed"));
    QVERIFY(waitUntil([&] {
        return browser.eval("document.getElementById('cur-time').className").toString() == "value time red";
    }));

    // Saved in the database: the ranking and the start list follow.
    const QList<QVariantMap> rows = m_db->rows(QStringLiteral("select ID from PRF where KOPFNR = 22"));
    // The columns and values go to writeResult as given. Once the row of KOPFNR 22 holds a result,
    // that rider leads the ranking and the start list drops from 40 to 39.
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    prf::ResultValues values;
    values.zeit = 80.12;
    values.fehler = 1;
    values.ergebnis = QStringLiteral("0100080120");
    values.boolStart = 0;
    QVERIFY(
        PrfRepository(m_db->connection()).writeResult(rows.at(0).value("ID").toLongLong(), columns, values));
    // Allowed 20 s because the change comes from the database, not from a datagram. Only the third
    // cell's first child is read, so further markup inside the cell does not affect the
    // comparison.
    QVERIFY(waitUntil(
        [&] {
            return browser
                       .eval(
                           "document.querySelector('#ranking tbody td:nth-child(3)') ? "
                           "document.querySelector('#ranking tbody td:nth-child(3)').firstChild.textContent "
                           ": ''")
                       .toString() == QStringLiteral("Anna-Lena Böhm");
        },
        20000));
    QCOMPARE(browser.text("start-title"), QStringLiteral("Starterliste – noch 39"));
}

void TestLiveBrowser::staleBanner() {
    Chromium browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    QVERIFY(browser.open(url()));
    const auto mode = [&] { return browser.eval("document.body.dataset.mode").toString(); };
    // Replaces Date.now in the page with one running ms ahead. Each call wraps the previous
    // replacement, so the offsets add up: the calls below with 4000, 4000 and 27000 leave the
    // page's clock 35 s ahead by the end.
    const auto later = [&](int ms) {
        browser.eval(QStringLiteral("(function(){var now = Date.now.bind(Date); "
                                    "Date.now = function(){ return now() + %1; };})()")
                         .arg(ms));
    };
    // The page looks every 100 ms: after a timer of 250 ms it has looked at least twice.
    const auto staleAfterTwoLooks = [&] {
        // awaitPromise makes the call return only after the 250 ms timer has fired, with the stale
        // flag read at that moment.
        return browser
            .evalAsync(
                "new Promise(function(r){ setTimeout(function(){ r(document.body.dataset.stale); }, 250); })")
            .toString();
    };
    QVERIFY(waitUntil([&] { return mode() == "live"; }));
    const quint16 port = m_service->httpPort();

    // A rider on course, then the server is gone: nothing arrives any more. With the page's
    // clock moved on by hand, 4 s without news are too many.
    send(m_udp, QStringLiteral("7:23.4"));
    QVERIFY(waitText(browser, "cur-time", "23.4"));
    QVERIFY(!browser.visible("banner"));
    // Destroying the service ends the push connection, which the mode check below waits for.
    m_service.reset();
    QVERIFY(waitUntil([&] { return mode() != "live"; }));
    // Losing the server alone, before the page's clock is moved, must not yet set the stale flag.
    QCOMPARE(staleAfterTwoLooks(), QStringLiteral("0"));
    later(4000);
    QVERIFY(waitUntil([&] { return browser.visible("banner"); }));
    const QString banner = browser.text("banner");
    QVERIFY2(QRegularExpression(QStringLiteral("^Veraltet: keine neuen Daten seit \\d\\d:\\d\\d:\\d\\d\\."))
                 .match(banner)
                 .hasMatch(),
             qPrintable(banner));
    QCOMPARE(browser.eval("document.body.dataset.stale").toString(), QStringLiteral("1"));
    QVERIFY(browser.text("stand").startsWith(QStringLiteral("Stand ")));

    // The server is back: news, and the banner goes.
    startService(port);
    QVERIFY(waitUntil([&] { return mode() == "live"; }, 30000));
    QVERIFY(waitUntil([&] { return !browser.visible("banner"); }));

    // Finished, then the server is gone again: 4 s of quiet are nothing, 31 s are.
    send(m_udp, QStringLiteral("7:63.25"));
    QVERIFY(waitText(browser, "cur-time", "63.25"));
    m_service.reset();
    QVERIFY(waitUntil([&] { return mode() != "live"; }));
    // Counted from the time just received, the page's clock is now 4 s ahead, and 31 s ahead after
    // the next call.
    later(4000);
    QCOMPARE(staleAfterTwoLooks(), QStringLiteral("0"));
    later(27000);
    QVERIFY(waitUntil([&] { return browser.visible("banner"); }));

    // With the server there, the broadcast falls silent while the rider is on course: said as
    // such, although the heartbeat goes on.
    startService(port);
    QVERIFY(waitUntil([&] { return mode() == "live"; }, 30000));
    send(m_udp, QStringLiteral("7:1.0"));
    QVERIFY(waitText(browser, "cur-time", "1.0"));
    QVERIFY(waitUntil([&] { return !browser.visible("banner"); }));
    // Moves the server's clock by exactly live::Model::onCourseSilenceMs after the time 1.0
    // arrived. beat() is then called so that the page still hears from the server, which is why
    // the banner text is checked rather than the mode.
    m_clock.advanceMs(live::Model::onCourseSilenceMs);
    m_service->beat();
    QVERIFY(waitUntil(
        [&] { return browser.text("banner").startsWith(QStringLiteral("Keine Live-Werte seit")); }));
    QVERIFY(browser.visible("banner"));
}

void TestLiveBrowser::pollsWithoutWebSocketAndReconnects() {
    Chromium polling;
    QString error;
    QVERIFY2(polling.start(&error), qPrintable(error));
    // A browser, or a network in between, that lets no WebSocket through.
    polling.call("Page.addScriptToEvaluateOnNewDocument", {{"source", "delete window.WebSocket;"}});
    QVERIFY(polling.open(url()));
    QVERIFY(waitUntil([&] { return polling.eval("document.body.dataset.mode").toString() == "polling"; }));
    // In polling mode the connection label reads "Abfrage", where push mode shows "live".
    QCOMPARE(polling.text("connection"), QStringLiteral("Abfrage"));
    send(m_udp, QStringLiteral("3:Über Abfrage"));
    QVERIFY(waitText(polling, "cur-rider", QStringLiteral("Über Abfrage")));

    // A second browser with WebSocket, open at the same time, so that one restart checks both
    // modes.
    Chromium pushed;
    QVERIFY2(pushed.start(&error), qPrintable(error));
    QVERIFY(pushed.open(url()));
    QVERIFY(waitUntil([&] { return pushed.eval("document.body.dataset.mode").toString() == "live"; }));

    // The server goes away and comes back on the same port: both pages carry on by themselves.
    const quint16 port = m_service->httpPort();
    m_service.reset();
    // Only the pushed page has a connection to lose, so only its mode is awaited; the polling
    // page's recovery is checked by the rider below.
    QVERIFY(waitUntil([&] { return pushed.eval("document.body.dataset.mode").toString() != "live"; }));
    startService(port);
    QVERIFY(waitUntil([&] { return pushed.eval("document.body.dataset.mode").toString() == "live"; }, 30000));
    send(m_udp, QStringLiteral("3:Nach dem Neustart"));
    QVERIFY(waitText(pushed, "cur-rider", QStringLiteral("Nach dem Neustart")));
    QVERIFY(waitText(polling, "cur-rider", QStringLiteral("Nach dem Neustart")));
}

void TestLiveBrowser::overlay() {
    Chromium browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    for (const char *m : {"1:", "3:"})
        send(m_udp, QString::fromUtf8(m));
    // Empties the start number and rider left by earlier slots and waits until the state shows no
    // rider, so the overlay opens with nobody announced.
    QTRY_COMPARE(state(m_service->httpPort()).value("live").toObject().value("rider").toString(), QString());
    QVERIFY(browser.open(url(QStringLiteral("/overlay"))));
    // The overlay's body is fully transparent, in the form getComputedStyle reports it.
    QCOMPARE(browser.eval("getComputedStyle(document.body).backgroundColor").toString(),
             QStringLiteral("rgba(0, 0, 0, 0)"));
    // Nobody announced: nothing on the picture.
    QVERIFY(!browser.visible("overlay-bar"));
    for (const char *m : {"1:21", "2:Cörmac", "3:Jürgen Schäfer", "6:4", "7:45.7"})
        send(m_udp, QString::fromUtf8(m));
    QVERIFY(waitText(browser, "cur-time", "45.7"));
    QVERIFY(browser.visible("overlay-bar"));
    QCOMPARE(browser.text("cur-rider"), QStringLiteral("Jürgen Schäfer"));
    QCOMPARE(browser.text("cur-horse"), QStringLiteral("Cörmac"));
    QCOMPARE(browser.text("cur-faults"), QStringLiteral("4"));
    // The rank field stays hidden until "8:1" delivers a rank.
    QVERIFY(!browser.visible("ov-rank"));
    send(m_udp, QStringLiteral("8:1"));
    QVERIFY(waitUntil([&] { return browser.visible("ov-rank"); }));
    QCOMPARE(browser.text("cur-rank"), QStringLiteral("1"));
}

void TestLiveBrowser::englishForAnEnglishBrowser() {
    Chromium browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    // Sent before open(), so the page loads with the English language setting. The override
    // applies to this browser only and replaces the de-DE given by flags().
    browser.call("Emulation.setUserAgentOverride",
                 {{"userAgent", "Mozilla/5.0 (Linux; Android 14) Mobile"}, {"acceptLanguage", "en-GB,en"}});
    QVERIFY(browser.open(url()));
    QCOMPARE(browser.eval("navigator.language").toString(), QStringLiteral("en-GB"));
    QCOMPARE(browser.eval("document.documentElement.lang").toString(), QStringLiteral("en"));
    QCOMPARE(browser.text("competition"), QStringLiteral("Competition 5 · Section 1"));
    QVERIFY(browser.text("start-title").endsWith(QStringLiteral(" to go")));
    QCOMPARE(browser.eval("document.querySelector('#ranking th').textContent").toString(),
             QStringLiteral("Rank"));
}

void TestLiveBrowser::phoneAndWideScreen() {
    Chromium browser;
    QString error;
    QVERIFY2(browser.start(&error), qPrintable(error));
    // A 360 × 740 phone at scale factor 3, set before the page loads.
    browser.call("Emulation.setDeviceMetricsOverride",
                 {{"width", 360}, {"height", 740}, {"deviceScaleFactor", 3}, {"mobile", true}});
    QVERIFY(browser.open(url()));
    // A long rider name is the text most likely to overflow the narrow width.
    send(m_udp, QStringLiteral("3:Reiterin Maximiliane von Hohenzollern-Sigmaringen-Altenstein"));
    QVERIFY(waitText(browser, "cur-rider", "Reiterin Maximiliane von Hohenzollern-Sigmaringen-Altenstein"));
    // Nothing wider than the phone: no sideways scrolling.
    QCOMPARE(browser.eval("window.innerWidth").toInt(), 360);
    // Equal scroll and client widths mean nothing sticks out sideways.
    QCOMPARE(browser.eval("document.documentElement.scrollWidth").toInt(),
             browser.eval("document.documentElement.clientWidth").toInt());
    // Readable at arm's length: the time in large type.
    QVERIFY(browser.eval("parseFloat(getComputedStyle(document.getElementById('cur-time')).fontSize)")
                .toDouble() >= 28);
    QVERIFY(browser.eval("parseFloat(getComputedStyle(document.querySelector('.list td')).fontSize)")
                .toDouble() >= 15);

    // Resized without reloading; the new width reaches the page later, so it is awaited.
    browser.call("Emulation.setDeviceMetricsOverride",
                 {{"width", 1920}, {"height", 1080}, {"deviceScaleFactor", 1}, {"mobile", false}});
    QVERIFY(waitUntil([&] { return browser.eval("window.innerWidth").toInt() == 1920; }));
    QCOMPARE(browser.eval("document.documentElement.scrollWidth").toInt(),
             browser.eval("document.documentElement.clientWidth").toInt());
    // Ranking and start list side by side.
    const QString tops = browser
                             .eval("Array.from(document.querySelectorAll('.lists > section')).map(e => "
                                   "e.getBoundingClientRect().top).join(',')")
                             .toString();
    // Exactly two sections with equal tops means they sit in one row; the tops are compared as the
    // strings the page printed.
    const QStringList both = tops.split(u',');
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[0], both[1]);
}

// Qt Test's main without a GUI application; the core event loop is enough for the sockets,
// processes and notifiers used here.
QTEST_GUILESS_MAIN(TestLiveBrowser)
#include "tst_livebrowser.moc"
