// bench_serial_stamp: how late the serial line stamps an impulse. One byte is written to the
// device side of a pseudo-terminal and the time of the write is compared with the stamp the line
// gives it; the floor is a bare blocking read on another pseudo-terminal in a thread of its own,
// measured in the same run. The line is measured once with an idle user-interface thread and once
// while that thread is blocked for 200 ms at a time: the stamps must not notice.
//
// "sparse" is the case of a show: impulses 300 to 700 ms apart, so that the reader has long gone
// back to sleep, while the user-interface thread is busy 200 ms of every 300 ms. Its floor is a
// bare blocking read that takes every other impulse of the same run, so that both see the same
// load at the same times.
//
// It runs three times: with the threads free to take any core; with the user-interface thread,
// the line and the bare reader kept to one core while the device is played from another; and the
// same with another program busy on that other core, where the kernel's worker that hands
// received bytes to any reader must wait for a core. Run it also as an ordinary user (or under
// `setpriv --inh-caps -sys_nice --bounding-set -sys_nice`), where the line gets no real-time slot.
//
// "journal" measures the stamp-to-handler path with a round behind the handler (each impulse a
// start or a finish and its confirmation), once without and once with the crash journal writing
// every step of the round: the journal may add no more than 50 us to the p99.
//
//   bench_serial_stamp [dense [count]] [sparse [count]] [journal [count]]
//                                          (no arguments: all three, 10000, 40 and 2000)

#include "bench/support/PtyLine.h"
#include "common/Clock.h"
#include "console/core/ConsoleContext.h"
#include "console/core/Round.h"
#include "console/line/SerialLine.h"
#include "console/safety/RideJournal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const SteadyClock &steady = SteadyClock::instance();

// The same real-time slot the line's reader asks for, so that the floor is a fair one.
void raisePriority() {
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Writes one impulse at a time and waits until it has been stamped before the next, with a pause
// so that the reader is back asleep in its wait, as it is between two real impulses.
std::vector<qint64> writeImpulses(int fd, int count, const std::function<quint64()> &stamped) {
    std::vector<qint64> written(static_cast<size_t>(count));
    const quint64 base = stamped();
    const char byte = 0;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        written[size_t(i)] = steady.nowNs();
        if (::write(fd, &byte, 1) != 1) {
            std::perror("write");
            std::exit(1);
        }
        while (stamped() < base + quint64(i) + 1)
            sched_yield();
    }
    return written;
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<qint64> latencies) {
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return double(latencies[size_t(q * double(latencies.size() - 1))]) / 1000.0;
    };
    return {at(0.5), at(0.99), double(latencies.back()) / 1000.0};
}

void print(const char *name, const Figures &f, const Figures &floor) {
    std::printf("%-34s median %8.1f us   p99 %8.1f us   max %9.1f us   p99/floor %5.2f\n", name, f.median,
                f.p99, f.max, f.p99 / floor.p99);
}

std::vector<qint64> measureFloor(int count) {
    bench::Pty pty;
    std::vector<qint64> stamps(static_cast<size_t>(count));
    std::atomic<quint64> done{0};
    std::thread reader([&] {
        raisePriority();
        char byte;
        for (int i = 0; i < count; ++i) {
            if (::read(pty.slave, &byte, 1) != 1) {
                std::perror("read");
                std::exit(1);
            }
            stamps[size_t(i)] = steady.nowNs();
            done.store(quint64(i) + 1, std::memory_order_release);
        }
    });
    const auto written =
        writeImpulses(pty.master, count, [&] { return done.load(std::memory_order_acquire); });
    reader.join();
    std::vector<qint64> latencies(static_cast<size_t>(count));
    for (size_t i = 0; i < latencies.size(); ++i)
        latencies[i] = stamps[i] - written[i];
    return latencies;
}

struct LineRun {
    std::vector<qint64> stampLatency;
    std::vector<qint64> deliveryLatency;
    int blocks = 0;
    bool inOrder = true;
};

LineRun measureLine(int count, bool blockUserInterface) {
    bench::Pty pty;
    SerialLine line;
    bench::oeffnen(line, pty);
    LineRun run;
    std::vector<qint64> stamps;
    std::vector<qint64> deliveredAt;
    stamps.reserve(size_t(count));
    deliveredAt.reserve(size_t(count));
    QEventLoop loop;
    QObject::connect(&line, &SerialLine::lineEvent, &line, [&](const SerialEvent &event) {
        const qint64 now = steady.nowNs();
        if (event.kind != SerialEvent::Kind::Bytes || event.data != QByteArray(1, '\0'))
            run.inOrder = false;
        stamps.push_back(event.stampNs);
        deliveredAt.push_back(now);
        if (int(stamps.size()) == count)
            loop.quit();
    });
    QTimer blocker;
    if (blockUserInterface) {
        blocker.setInterval(20);
        QObject::connect(&blocker, &QTimer::timeout, [&] {
            ++run.blocks;
            const qint64 until = steady.nowNs() + 200'000'000;
            while (steady.nowNs() < until) {
            }
        });
        blocker.start();
    }
    std::vector<qint64> written;
    std::thread writer([&] {
        // A byte is taken when the line's reader has read it off the device: nothing is left
        // to read on the terminal's side then, and the next byte comes in a read of its own.
        quint64 taken = 0;
        written = writeImpulses(pty.master, count, [&] {
            int waiting = 0;
            if (ioctl(pty.slave, FIONREAD, &waiting) == 0 && waiting == 0)
                ++taken;
            return taken;
        });
    });
    loop.exec();
    blocker.stop();
    writer.join();
    for (size_t i = 0; i < size_t(count); ++i) {
        run.stampLatency.push_back(stamps[i] - written[i]);
        run.deliveryLatency.push_back(deliveredAt[i] - stamps[i]);
        // Each stamp lies between its own write and the next one: the stamp was taken at arrival.
        if (stamps[i] < written[i] || (i + 1 < size_t(count) && stamps[i] > written[i + 1]))
            run.inOrder = false;
    }
    return run;
}

// Keeps the user-interface thread busy as a slow reload or a long paint would: 200 ms of work,
// then 100 ms in the event loop, for as long as it runs.
class BusyUserInterface {
public:
    BusyUserInterface() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_blocks;
            const qint64 until = steady.nowNs() + 200'000'000;
            while (steady.nowNs() < until) {
            }
            m_timer.start(100);
        });
        m_timer.start(0);
    }
    int blocks() const { return m_blocks; }

private:
    QTimer m_timer;
    int m_blocks = 0;
};

struct SparseRun {
    std::vector<qint64> floor;
    std::vector<qint64> line;
    int blocks = 0;
    bool inOrder = true;
};

// Restricts the calling thread, and every thread it starts from then on, to the given cores.
void keepToCores(std::initializer_list<int> cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores)
        CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void keepToAllCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int core = 0; core < CPU_SETSIZE; ++core)
        CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

enum class Placement {
    AnyCore,      // every thread free to take any core
    OneCore,      // the user-interface thread, the line and the bare reader share core 0; the
                  // device is played from core 1
    EveryCoreBusy // as OneCore, and another program keeps core 1 busy
};

// `count` impulses for each side, 300 to 700 ms apart, taken in turn by a bare reader (a plain
// thread in a blocking read, as any program would read) and by the line, while the
// user-interface thread is busy 200 ms of every 300 ms.
SparseRun measureSparse(int count, Placement placement) {
    const bool oneCore = placement != Placement::AnyCore;
    if (oneCore)
        keepToCores({0});
    std::atomic<bool> done{false};
    std::thread otherProgram([&] {
        if (placement != Placement::EveryCoreBusy)
            return;
        keepToCores({1});
        while (!done.load(std::memory_order_relaxed)) {
        }
    });
    bench::Pty barePty;
    bench::Pty linePty;
    SerialLine line;
    if (!line.open({QString::fromLocal8Bit(linePty.name), 2400, LineFraming::Bytes})) {
        std::fprintf(stderr, "%s\n", qPrintable(line.errorText()));
        std::exit(1);
    }
    SparseRun run;
    std::vector<qint64> bareStamps(static_cast<size_t>(count));
    std::thread bare([&] {
        char byte;
        for (int i = 0; i < count; ++i) {
            if (::read(barePty.slave, &byte, 1) != 1) {
                std::perror("read");
                std::exit(1);
            }
            bareStamps[size_t(i)] = steady.nowNs();
        }
    });

    std::vector<qint64> lineStamps;
    QEventLoop loop;
    QObject::connect(&line, &SerialLine::lineEvent, &line, [&](const SerialEvent &event) {
        if (event.kind != SerialEvent::Kind::Bytes || event.data != QByteArray(1, '\0'))
            run.inOrder = false;
        lineStamps.push_back(event.stampNs);
        if (int(lineStamps.size()) == count)
            loop.quit();
    });
    BusyUserInterface busy;

    std::vector<qint64> bareWritten(static_cast<size_t>(count));
    std::vector<qint64> lineWritten(static_cast<size_t>(count));
    std::thread writer([&] {
        if (oneCore)
            keepToCores({1});
        else
            keepToAllCores();
        std::srand(540);
        const char byte = 0;
        for (int i = 0; i < 2 * count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + std::rand() % 401));
            const bool toLine = i % 2 == 1;
            const qint64 at = steady.nowNs();
            if (::write(toLine ? linePty.master : barePty.master, &byte, 1) != 1) {
                std::perror("write");
                std::exit(1);
            }
            (toLine ? lineWritten : bareWritten)[size_t(i / 2)] = at;
        }
    });
    loop.exec();
    run.blocks = busy.blocks();
    writer.join();
    bare.join();
    done = true;
    otherProgram.join();
    keepToAllCores();
    for (size_t i = 0; i < size_t(count); ++i) {
        run.floor.push_back(bareStamps[i] - bareWritten[i]);
        run.line.push_back(lineStamps[i] - lineWritten[i]);
        if (lineStamps[i] < lineWritten[i])
            run.inOrder = false;
    }
    return run;
}

void runDense(int count) {
    std::printf("dense: %d impulses per run, 200 us apart, pseudo-terminals\n\n", count);
    const Figures floor = figures(measureFloor(count));
    const LineRun idle = measureLine(count, false);
    const LineRun blocked = measureLine(count, true);
    const Figures idleStamp = figures(idle.stampLatency);
    const Figures blockedStamp = figures(blocked.stampLatency);

    print("floor: blocking read in a thread", floor, floor);
    print("line stamp, idle UI thread", idleStamp, floor);
    print("line stamp, UI blocked 200 ms", blockedStamp, floor);
    const Figures idleDelivery = figures(idle.deliveryLatency);
    const Figures blockedDelivery = figures(blocked.deliveryLatency);
    std::printf("\nstamp to handler (for comparison, not the stamp):\n");
    std::printf("  idle UI thread:      median %8.1f us   p99 %9.1f us   max %9.1f us\n", idleDelivery.median,
                idleDelivery.p99, idleDelivery.max);
    std::printf("  UI blocked (%3d x):  median %8.1f us   p99 %9.1f us   max %9.1f us\n", blocked.blocks,
                blockedDelivery.median, blockedDelivery.p99, blockedDelivery.max);

    const bool under1ms = idleStamp.p99 < 1000.0 && blockedStamp.p99 < 1000.0;
    const bool within2x = idleStamp.p99 <= 2.0 * floor.p99 && blockedStamp.p99 <= 2.0 * floor.p99;
    std::printf("\nall impulses delivered in order, stamped between their write and the next: %s\n",
                idle.inOrder && blocked.inOrder ? "yes" : "NO");
    std::printf("p99 under 1 ms: %s;  p99 within 2x floor: %s;  blocked/idle p99: %.2f\n\n",
                under1ms ? "yes" : "NO", within2x ? "yes" : "NO", blockedStamp.p99 / idleStamp.p99);
}

void runSparse(int count) {
    std::printf("sparse: %d impulses each for a bare reader and the line, 300-700 ms apart, in turn;\n"
                "UI thread busy 200 ms of every 300 ms\n\n",
                count);
    const std::pair<Placement, const char *> placements[] = {
        {Placement::AnyCore, "any core:"},
        {Placement::OneCore, "UI thread, line and bare reader on one core, device played from another:"},
        {Placement::EveryCoreBusy, "the same, and another program busy on the other core:"}};
    for (const auto &[placement, title] : placements) {
        const SparseRun run = measureSparse(count, placement);
        const Figures floor = figures(run.floor);
        const Figures line = figures(run.line);
        std::printf("%s\n", title);
        print("  floor: bare blocking read", floor, floor);
        print("  line stamp, UI busy", line, floor);
        std::printf(
            "  UI blocks: %d;  stamped after their write, in order: %s;  median/floor median: %.2f\n\n",
            run.blocks, run.inOrder ? "yes" : "NO", line.median / floor.median);
    }
}

// Stamp to the end of the round's step in the handler, with or without the journal; the round
// alternates start and finish, each finish confirmed as the timekeeper does between two rides.
struct RoundRun {
    std::vector<qint64> latency; // stamp to the end of the step
    std::vector<qint64> step;    // the step alone
};

RoundRun measureRound(int count, bool journal) {
    QTemporaryDir home;
    ConsoleContext console(home.path(), SteadyClock::instance());
    console.competition().setNumber(1, 0);
    console.competition().setWertung(ranking::JudgingMode::Round);
    console.starter().set(1, {{QStringLiteral("ID"), 1}, {QStringLiteral("KOPFNR"), 285}});
    RideJournal *ridejournal = nullptr;
    if (journal) {
        ridejournal = new RideJournal(console, RideJournal::system(), &console);
        ridejournal->beginnen();
    }
    Round &round = console.round();
    bench::Pty pty;
    SerialLine line;
    bench::oeffnen(line, pty);
    RoundRun run;
    std::vector<qint64> &latency = run.latency;
    latency.reserve(size_t(count));
    int bytes = 0;
    QEventLoop loop;
    QObject::connect(&line, &SerialLine::lineEvent, &line, [&](const SerialEvent &event) {
        const qint64 begin = steady.nowNs();
        if (round.zustand() == Bereit) {
            round.starten(event.stampNs, Round::Quelle::Leitung);
        } else {
            round.zielnehmen(event.stampNs, false);
            round.zuruecksetzen();
        }
        const qint64 end = steady.nowNs();
        latency.push_back(end - event.stampNs);
        run.step.push_back(end - begin);
        // Bytes the line took in one read come as one event: each counts as written.
        bytes += int(event.data.size());
        if (bytes >= count)
            loop.quit();
    });
    std::thread writer([&] {
        quint64 taken = 0;
        writeImpulses(pty.master, count, [&] {
            int waiting = 0;
            if (ioctl(pty.slave, FIONREAD, &waiting) == 0 && waiting == 0)
                ++taken;
            return taken;
        });
    });
    loop.exec();
    writer.join();
    if (ridejournal)
        ridejournal->warten();
    return run;
}

void runJournal(int count) {
    std::printf("journal: %d impulses, stamp to the end of the round's step in the handler\n\n", count);
    // Warm up both paths once, then measure them in turn, in blocks, so that both see the same
    // machine.
    measureRound(std::min(count, 200), true);
    std::vector<qint64> ohne, mit, schrittOhne, schrittMit;
    constexpr int blocks = 5;
    for (int b = 0; b < blocks; ++b) {
        const RoundRun a = measureRound(std::max(100, count / blocks), false);
        ohne.insert(ohne.end(), a.latency.begin(), a.latency.end());
        schrittOhne.insert(schrittOhne.end(), a.step.begin(), a.step.end());
        const RoundRun j = measureRound(std::max(100, count / blocks), true);
        mit.insert(mit.end(), j.latency.begin(), j.latency.end());
        schrittMit.insert(schrittMit.end(), j.step.begin(), j.step.end());
    }
    const Figures without = figures(ohne);
    const Figures with = figures(mit);
    print("round, no journal", without, without);
    print("round, journal written", with, without);
    const Figures stepWithout = figures(schrittOhne);
    print("the round's step alone, no journal", stepWithout, stepWithout);
    print("the round's step alone, journal", figures(schrittMit), stepWithout);
    const double added = with.p99 - without.p99;
    std::printf("p99 added by the journal: %.1f us (target at most 50 us: %s);  p99 ratio %.2f\n\n", added,
                added <= 50.0 ? "met" : "NOT MET", with.p99 / without.p99);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::printf("bench_serial_stamp: how late the serial line stamps an impulse\n\n");
    const auto countAfter = [&](const QString &name, int fallback, int least) {
        const qsizetype at = args.indexOf(name);
        if (at < 0)
            return -1;
        bool ok = false;
        const int n = at + 1 < args.size() ? args.at(at + 1).toInt(&ok) : 0;
        return ok ? std::max(least, n) : fallback;
    };
    int dense = countAfter(QStringLiteral("dense"), 10'000, 100);
    int sparse = countAfter(QStringLiteral("sparse"), 40, 10);
    int journal = countAfter(QStringLiteral("journal"), 2000, 100);
    if (dense < 0 && sparse < 0 && journal < 0) {
        dense = 10'000;
        sparse = 40;
        journal = 2000;
    }
    if (dense > 0)
        runDense(dense);
    if (sparse > 0)
        runSparse(sparse);
    if (journal > 0)
        runJournal(journal);
    return 0;
}
