// The speaker's display on the embedded engine, with 500 and with 5,000 starters:
//  1. from the commit of a result in another connection to the lists showing it (the event, the
//     read on the reader's thread, the live page, the grids), against the bare read of the same
//     rows in the same run and against isql's own run of the same two statements (what the
//     engine alone takes);
//  2. from a datagram sent on 127.0.0.1 to the label showing it, while the lists are read back
//     to back (each read with a starter moved between the lists), against the same with the
//     lists idle; and what the user-interface thread itself spends: processor time per datagram
//     and per read, and its longest single event, which does not depend on what else the
//     machine runs. What the datagrams wait beyond that is the wait for a processor.
//
// Usage: bench_vistrel [starters ...]   (default: 500 5000); BENCH_EVENTS=1 lists the events of the
// user-interface thread that took longer than 2 ms.
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "display/TfrmAnzeige.h"
#include "display/TfrmPfad.h"
#include "display/Vistrel.h"
#include "display/lists/DisplayLists.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {
constexpr int datagrams = 1000;

// Time this thread has spent on a processor: what the windows cost, whatever else the machine
// runs.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> ms) {
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    f.max = ms.back();
    return f;
}

void print(const char *what, const Figures &f) {
    std::printf("%-58s median %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, f.median, f.p99, f.max);
}

// The application, timing every event the user-interface thread handles while asked to: a
// long one holds every datagram behind it.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        if (!timing || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (depth++ > 0) {
            const bool result = QApplication::notify(receiver, event);
            --depth;
            return result;
        }
        const double cpuBegin = threadCpuMs();
        const qint64 begin = nowNs();
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const double ms = double(nowNs() - begin) / 1e6;
        const double cpu = threadCpuMs() - cpuBegin;
        events.push_back(ms);
        eventsCpu.push_back(cpu);
        // BENCH_EVENTS=1 names the long ones: event type, receiver, wall and processor time.
        if (listLong && ms > 2)
            std::fprintf(stderr, "event %d %s %.2f ms, processor %.2f ms\n", type, name.constData(), ms, cpu);
        return result;
    }
    bool timing = false;
    const bool listLong = qEnvironmentVariableIsSet("BENCH_EVENTS");
    std::vector<double> events, eventsCpu;

private:
    int depth = 0;
};

// Runs the event loop, sleeping until events come, until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000) {
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
    deadline.start(timeoutMs);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

bool failed(const QString &text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return false;
}

// isql's own run of the list's two statements on the same file: "set stats" gives the elapsed
// time of each statement inside the engine, without Qt or the driver. Empty when isql is not
// there.
std::vector<double> isqlMs(const QString &path, const db::Login &login, int starters) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        return {};
    // Counted inside the engine, so that no row crosses to a client: the engine's own work.
    QString script = QStringLiteral("set stats on;\n");
    const QString list = prf::listStatementLines(1, 0, speaker::readOrder).join(QString());
    const QString ranks = prf::rankStatement(1, 0);
    for (int i = 0; i < 8; ++i)
        script += QStringLiteral("select count(*) from (") + ranks +
                  QStringLiteral(");\nselect count(*) from (") + list + QStringLiteral(");\ncommit;\n");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), login.user,
                         QStringLiteral("-password"), login.password, path});
    if (!process.waitForStarted(30000))
        return {};
    process.write(script.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000 + starters * 100);
    const QString out = QString::fromLocal8Bit(process.readAll());
    // "Elapsed time = 0.012 sec" per statement: each ranks and list pair is one read.
    std::vector<double> seconds;
    const QRegularExpression elapsed(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)"));
    for (auto it = elapsed.globalMatch(out); it.hasNext();)
        seconds.push_back(it.next().captured(1).toDouble() * 1000);
    std::vector<double> reads;
    for (size_t i = 0; i + 1 < seconds.size(); i += 3) // ranks, list, commit
        reads.push_back(seconds[i] + seconds[i + 1]);
    // The first pair warms the cache, as the display's first read does.
    if (reads.size() > 1)
        reads.erase(reads.begin());
    return reads;
}

bool run(TimedApplication &app, int starters, int commits) {
    const int finished = starters / 2;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.fdb"));
    const db::Login login;
    QString error;
    if (!db::createDatabase(path, db::schemaFile(), login, &error))
        return failed(error);
    QSqlDatabase con = db::open(path, login, &error, QStringLiteral("konsole"));
    if (!con.isOpen())
        return failed(error);

    // The starters of competition 1, the first half finished.
    {
        db::Transaction tx(con);
        for (int i = 1; i <= starters; ++i) {
            db::Statement insert(con);
            insert
                .add(
                    QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, TEAM,"))
                .add(QStringLiteral(" FEHLER1UMLAUF, ZEIT1UMLAUF, ERGVISUMME, BOOL_START)"))
                .add(QStringLiteral("values (1, 0, :s, :k, :p, :n, 'GER', :f, :z, :e, :b)"));
            const bool done = i <= finished;
            insert.set(QStringLiteral("s"), i)
                .set(QStringLiteral("k"), 100 + i % 30000)
                .set(QStringLiteral("p"), QStringLiteral("Cöeur de Lion %1").arg(i))
                .set(QStringLiteral("n"), QStringLiteral("Jürgen Weiß %1").arg(i))
                .set(QStringLiteral("b"), done ? 0 : 1);
            if (done)
                insert.set(QStringLiteral("f"), (i % 3) * 4)
                    .set(QStringLiteral("z"), 60.0 + i % 17)
                    .set(QStringLiteral("e"),
                         QStringLiteral("%1").arg(i * 7919 % 100000, 10, 10, QLatin1Char('0')));
            if (!insert.execInTransaction(&error))
                return failed(error);
        }
        if (!tx.commit(&error))
            return failed(error);
    }
    QList<qint64> toGo;
    {
        db::Statement ids(con);
        ids.add(QStringLiteral("select ID from PRF where BOOL_START = 1 order by STARTNUM"));
        QList<QVariantMap> rows;
        if (!ids.select(&rows, &error))
            return failed(error);
        for (const QVariantMap &row : rows)
            toGo << row.value(QStringLiteral("ID")).toLongLong();
    }
    if (!PrfRepository(con).setDisplayedCompetition(1, 0, false, &error))
        return failed(error);

    QTemporaryDir home;
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    {
        IniFile ini(VistrelSettings::fileIn(home.path()));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), path);
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), port);
        // Every read writes the live page as well, as at a show with "Internet live".
        ini.writeString(QStringLiteral("Internet"), QStringLiteral("Verzeichnis"), dir.path());
        ini.writeBool(QStringLiteral("Internet"), QStringLiteral("Erstellen"), true);
    }
    Vistrel vistrel(home.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    const auto title = [](int n) { return QStringLiteral("Starterliste/Starting Order (%1 to go)").arg(n); };
    if (!waitFor([&] { return anzeige->Label4->text() == title(int(toGo.size())); }, 120000))
        return failed(QStringLiteral("die Listen kommen nicht"));
    // The window as at a show: a 1366 by 768 screen.
    anzeige->showNormal();
    anzeige->resize(1366, 742);

    // ---- 1. commit to lists ------------------------------------------------------------
    // Connected after the window, so it runs once the grids hold the new rows.
    QString expected;
    qint64 shownAt = 0;
    const QMetaObject::Connection shown = QObject::connect(anzeige, &TfrmAnzeige::listenAngezeigt, &app, [&] {
        if (!shownAt && anzeige->Label4->text() == expected)
            shownAt = nowNs();
    });
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    PrfRepository writer(con);
    std::vector<double> commitToLists;
    for (int i = 0; i < commits; ++i) {
        prf::ResultValues values;
        values.fehler = 4;
        values.zeit = 61.5 + i % 9;
        values.ergebnis = QStringLiteral("%1").arg(50000 + i, 10, 10, QLatin1Char('0'));
        values.boolStart = 0;
        expected = title(int(toGo.size()) - i - 1);
        shownAt = 0;
        if (!writer.writeResult(toGo[i], columns, values, &error))
            return failed(error);
        const qint64 committed = nowNs();
        if (!waitFor([&] { return shownAt != 0; }, 60000))
            return failed(QStringLiteral("das Ergebnis erscheint nicht"));
        commitToLists.push_back(double(shownAt - committed) / 1e6);
    }
    QObject::disconnect(shown);
    // The bare read of the same rows: the competition, the starters and their ranks.
    std::vector<double> bareRead;
    for (int i = 0; i < commits; ++i) {
        const qint64 begin = nowNs();
        con.transaction();
        int pruefung = 0, abt = 0;
        prf::ListRows list;
        if (!writer.displayedCompetition(&pruefung, &abt, &error) ||
            !writer.readList(1, 0, speaker::readOrder, &list, &error))
            return failed(error);
        con.commit();
        bareRead.push_back(double(nowNs() - begin) / 1e6);
    }
    const std::vector<double> engine = isqlMs(path, login, starters);

    // ---- 2. datagram to label, with the lists idle (baseline) and read back to back ------
    // Back to back, and every read with a change to show: a second connection on a thread of
    // its own moves one starter between the start list and the ranking whenever the lists have
    // shown the last move, so that each commit raises the event for the next read.
    QThread writerThread;
    QObject writerContext;
    writerContext.moveToThread(&writerThread);
    writerThread.start();
    QSqlDatabase mover;
    const qint64 moved = toGo.last();
    bool movedDone = false;
    QMetaObject::invokeMethod(
        &writerContext, [&] { mover = db::open(path, login, &error, QStringLiteral("umsetzer")); },
        Qt::BlockingQueuedConnection);
    const auto move = [&] {
        movedDone = !movedDone;
        const bool done = movedDone;
        QMetaObject::invokeMethod(&writerContext, [&, done] {
            prf::ResultValues values;
            values.boolStart = done ? 0 : 1;
            if (done) {
                values.fehler = 8;
                values.zeit = 75.25;
                values.ergebnis = QStringLiteral("0800075250");
            }
            QString why;
            if (!PrfRepository(mover).writeResult(moved, columns, values, &why))
                std::fprintf(stderr, "%s\n", qPrintable(why));
        });
    };
    int reads = 0;
    bool backToBack = false;
    const QMetaObject::Connection counted =
        QObject::connect(&vistrel.daten, &ListService::listsRead, &app, [&] {
            ++reads;
            if (backToBack)
                move();
        });
    std::vector<std::atomic<qint64>> sentAt(datagrams);
    std::vector<qint64> seenAt(datagrams, 0);
    int round = 0; // the texts of each round differ from the last, so that every one redraws
    const QMetaObject::Connection seen = QObject::connect(&vistrel.live, &LiveReceiver::changed, &app, [&] {
        bool ok = false;
        const int seq = anzeige->labZeit->text().toInt(&ok) - round * datagrams;
        if (ok && seq >= 0 && seq < datagrams && !seenAt[size_t(seq)])
            seenAt[size_t(seq)] = nowNs();
    });
    struct Run {
        std::vector<double> ms;
        int lost = 0, reads = 0;
        double seconds = 0;
    };
    const auto datagramRun = [&]() {
        std::fill(seenAt.begin(), seenAt.end(), 0);
        const int readsBefore = reads;
        const qint64 begin = nowNs();
        std::thread sender([&] {
            QUdpSocket socket;
            for (int seq = 0; seq < datagrams; ++seq) {
                const QByteArray message = "7:" + QByteArray::number(round * datagrams + seq);
                sentAt[size_t(seq)] = nowNs();
                socket.writeDatagram(message, QHostAddress::LocalHost, port);
                // A running time comes ten times a second; faster here for more samples.
                std::this_thread::sleep_for(std::chrono::milliseconds(7));
            }
        });
        waitFor([&] { return seenAt[datagrams - 1] != 0; }, 60000);
        sender.join();
        Run run;
        run.seconds = double(nowNs() - begin) / 1e9;
        run.reads = reads - readsBefore;
        for (int seq = 0; seq < datagrams; ++seq) {
            if (seenAt[size_t(seq)])
                run.ms.push_back(double(seenAt[size_t(seq)] - sentAt[size_t(seq)]) / 1e6);
            else
                ++run.lost;
        }
        ++round;
        return run;
    };
    const double idleCpu = threadCpuMs();
    const Run idle = datagramRun();
    const double idleCpuUsed = threadCpuMs() - idleCpu;
    backToBack = true;
    move();
    const int readsBefore = reads;
    waitFor([&] { return reads > readsBefore; });
    const double busyCpu = threadCpuMs();
    app.events.clear();
    app.eventsCpu.clear();
    app.timing = true;
    const Run busy = datagramRun();
    app.timing = false;
    const double busyCpuUsed = threadCpuMs() - busyCpu;
    backToBack = false;
    waitFor([] { return false; }, 500);
    QObject::disconnect(counted);
    QObject::disconnect(seen);
    QMetaObject::invokeMethod(
        &writerContext, [&] { db::close(mover); }, Qt::BlockingQueuedConnection);
    writerThread.quit();
    writerThread.wait();

    std::printf("\nvistrel, %d starters (%d finished, %d to go), embedded engine, live page on\n", starters,
                finished, int(toGo.size()));
    const Figures bare = figures(bareRead);
    print("bare read of the lists' rows through Qt (baseline)", bare);
    if (!engine.empty())
        print("the same statements in isql: the engine alone", figures(engine));
    else
        std::printf("%-58s isql-fb not found\n", "the same statements in isql: the engine alone");
    const Figures c = figures(commitToLists);
    print("commit in another connection -> lists shown", c);
    std::printf("%-58s %8.2f (median to baseline median)\n", "ratio", c.median / bare.median);
    print("datagram on 127.0.0.1 -> label, lists idle (baseline)", figures(idle.ms));
    const Figures d = figures(busy.ms);
    print("datagram on 127.0.0.1 -> label, lists read back to back", d);
    std::printf("%-58s %d reads in %.1f s (%.1f ms each); datagrams not shown: %d idle, %d busy of %d\n",
                "during that", busy.reads, busy.seconds, busy.reads ? busy.seconds * 1000 / busy.reads : 0.0,
                idle.lost, busy.lost, datagrams);
    // The processor time of the user-interface thread, which does not depend on what else runs.
    const double perDatagram = idleCpuUsed / datagrams;
    std::printf("%-58s %8.3f ms per datagram, %8.3f ms per read of the lists\n", "user-interface thread busy",
                perDatagram, busy.reads ? (busyCpuUsed - perDatagram * datagrams) / busy.reads : 0.0);
    print("one event of the user-interface thread, lists read", figures(app.events));
    const Figures own = figures(app.eventsCpu);
    print("  the same in processor time: the thread's own part", own);
    // What a datagram waits beyond the longest event is the wait for a processor, which other
    // programs on the machine decide.
    std::printf("targets (%d starters): datagram -> label p99 < 5 ms: %s (the thread's own part, one event "
                "p99 %.2f ms: %s)",
                starters, d.p99 < 5 ? "met" : "NOT MET", own.p99, own.p99 < 5 ? "met" : "NOT MET");
    if (starters <= 500)
        std::printf("; commit -> lists p99 < 100 ms: %s\n", c.p99 < 100 ? "met" : "NOT MET");
    else
        std::printf("; commit -> lists: no target here, %.1f ms median beyond the bare read\n",
                    c.median - bare.median);
    db::close(con);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    dialogs::setScripted(true);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (const int n = QString::fromLocal8Bit(argv[i]).toInt(); n > 1)
            sizes << n;
    if (sizes.isEmpty())
        sizes = {500, 5000};
    for (const int starters : sizes) {
        // Fewer commits for a large field: each read of it takes the engine a while.
        const int commits = starters <= 1000 ? 200 : 30;
        if (!run(app, starters, commits))
            return 1;
    }
    return 0;
}
