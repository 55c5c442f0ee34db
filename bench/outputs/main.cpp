// bench_outputs: how long a displayed value of the timing window takes from the output hub to
// the wire, and what the outputs cost the user-interface thread.
//
// 1. Change to wire, network: a faults change announced on the hub until its datagram is read
//    from a socket on 127.0.0.1; floor: a bare sendto of the same bytes to the same socket.
// 2. Change to wire, scoreboard line: a faults change with "Alge (1) Fehler senden" on until the
//    first telegram is read at the other end of a pseudo-terminal; floor: a bare write of the
//    same 24 bytes to the pseudo-terminal.
// 3. One running-time refresh with every output on (network, the four ALGE items, Praeniteo and
//    Kestrada with all boxes): the time of the announce call itself, as a share of the 100 ms
//    refresh period. Readers on their own threads keep both media drained.
//
//   bench_outputs [count]     (default 10000)

#include "bench/support/Pty.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "console/broadcast/DisplaySender.h"
#include "console/broadcast/OutputRouter.h"
#include "console/line/SerialLine.h"
#include "console/scoreboards/AlgeBoards.h"
#include "console/scoreboards/BoardWiring.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const SteadyClock &steady = SteadyClock::instance();

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    Figures f;
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    f.max = us.back();
    return f;
}

void print(const char *name, const Figures &f, const Figures *floor = nullptr) {
    std::printf("%-40s median %8.1f us   p99 %8.1f us   max %9.1f us", name, f.median, f.p99, f.max);
    if (floor)
        std::printf("   p99/floor %5.2f", f.p99 / floor->p99);
    std::printf("\n");
}

// Reads exactly n bytes from fd, waiting as long as it takes.
bool readExactly(int fd, char *buffer, size_t n) {
    size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
        const ssize_t r = ::read(fd, buffer + got, n - got);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return true;
}

struct Receiver {
    int fd = -1;
    quint16 port = 0;
    Receiver() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Receiver() { ::close(fd); }
    bool receive() const {
        char buffer[1500];
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 5000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0;
    }
};

QString writeIni(const QTemporaryDir &dir, quint16 port) {
    IniFile ini(dir.filePath(QStringLiteral("parcoura.ini")));
    ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
    ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), port);
    return ini.path();
}

OutputChange faults(int i) {
    return OutputChange{OutputField::Faults, QString::number(i % 40), Laeuft, false};
}

void networkToWire(int count, const QTemporaryDir &dir) {
    Receiver receiver;
    DisplaySender sender{IniFile(writeIni(dir, receiver.port))};
    OutputHub hub;
    OutputRouter router(&hub);
    router.setNetwork(&sender);
    hub.announceNetworkSwitchedOn();
    receiver.receive();

    int raw = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(receiver.port);

    std::vector<double> change, floor;
    change.reserve(size_t(count));
    floor.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Alternate, so that both see the same state of the machine.
        const QByteArray bytes = "6:" + QByteArray::number(i % 40);
        qint64 t0 = steady.nowNs();
        ::sendto(raw, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr *>(&to),
                 sizeof to);
        if (!receiver.receive())
            std::exit(2);
        floor.push_back(double(steady.nowNs() - t0) / 1000.0);

        t0 = steady.nowNs();
        hub.announce(faults(i));
        if (!receiver.receive())
            std::exit(2);
        change.push_back(double(steady.nowNs() - t0) / 1000.0);
    }
    ::close(raw);
    const Figures f = figures(floor);
    print("network floor: bare sendto", f);
    print("network: faults change to datagram", figures(change), &f);
}

void lineToWire(int count) {
    bench::Pty pty;
    SerialLine line;
    if (!line.open(SerialLineSettings{QString::fromLocal8Bit(pty.name), 2400, LineFraming::Bytes})) {
        std::fprintf(stderr, "%s\n", qPrintable(line.errorText()));
        std::exit(1);
    }
    OutputHub hub;
    OutputRouter router(&hub);
    AlgeBoards alge;
    attachBoards(router, &line, &alge, nullptr, nullptr);
    alge.setFehlerSenden(true);

    // A second slave descriptor of our own, for the floor: the same device, the same reader.
    const int raw = ::open(pty.name, O_WRONLY | O_NOCTTY);
    const QByteArray telegram(24, 'x');
    char buffer[48];
    std::vector<double> change, queued, floor;
    change.reserve(size_t(count));
    queued.reserve(size_t(count));
    floor.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        qint64 t0 = steady.nowNs();
        if (::write(raw, telegram.constData(), 24) != 24 || !readExactly(pty.master, buffer, 24))
            std::exit(3);
        floor.push_back(double(steady.nowNs() - t0) / 1000.0);

        t0 = steady.nowNs();
        hub.announce(faults(i));
        queued.push_back(double(steady.nowNs() - t0) / 1000.0);
        if (!readExactly(pty.master, buffer, 24))
            std::exit(3);
        change.push_back(double(steady.nowNs() - t0) / 1000.0);
        // The second copy of the telegram.
        if (!readExactly(pty.master, buffer, 24))
            std::exit(3);
    }
    ::close(raw);
    const Figures f = figures(floor);
    print("line floor: bare write", f);
    print("line: faults change to first telegram", figures(change), &f);
    // The part of it on the user-interface thread: until both telegrams are queued for the
    // line's writer thread.
    print("line: faults change until queued", figures(queued));
}

void runningTimeRefresh(int count, const QTemporaryDir &dir) {
    Receiver receiver;
    bench::Pty pty;
    SerialLine line;
    if (!line.open(SerialLineSettings{QString::fromLocal8Bit(pty.name), 57600, LineFraming::Bytes}))
        std::exit(1);
    std::atomic<bool> stop{false};
    std::thread drainLine([&] {
        char buffer[4096];
        while (!stop) {
            pollfd p{pty.master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::read(pty.master, buffer, sizeof buffer) <= 0)
                break;
        }
    });
    std::thread drainNet([&] {
        char buffer[1500];
        while (!stop) {
            pollfd p{receiver.fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                ::recv(receiver.fd, buffer, sizeof buffer, 0);
        }
    });

    DisplaySender sender{IniFile(writeIni(dir, receiver.port))};
    OutputHub hub;
    OutputRouter router(&hub);
    router.setNetwork(&sender);
    AlgeBoards alge;
    TfrmTafelPraeniteo praeniteo;
    TfrmScoreboardKestrada kestrada;
    attachBoards(router, &line, &alge, &praeniteo, &kestrada);
    alge.setFehlerSenden(true);
    alge.setKopfNrFehlerSenden(true);
    alge.setZeitSenden(true);
    alge.setKopfNrRangSenden(true);
    praeniteo.cbSend->setChecked(true);
    for (QCheckBox *box : {kestrada.cbFehler, kestrada.cbZeit, kestrada.cbK_No, kestrada.cbRang})
        box->setChecked(true);
    hub.announceNetworkSwitchedOn();
    hub.announceStarter(StarterInfo{"123", "Quidam", "Hans", "RV", "GER"});

    std::vector<double> cost;
    cost.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Tenths as the refresh shows them: a new whole second every tenth refresh.
        const OutputChange change{OutputField::Time, QString::number(i / 10.0, 'f', 1), Laeuft, false};
        const qint64 t0 = steady.nowNs();
        hub.announce(change);
        cost.push_back(double(steady.nowNs() - t0) / 1000.0);
        // Let the line's writer keep up, as 100 ms between refreshes would.
        if (i % 10 == 9) {
            for (int wait = 0; wait < 1000 && line.pendingOutput() > 0; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    stop = true;
    drainLine.join();
    drainNet.join();
    const Figures f = figures(cost);
    print("running-time refresh, every output on", f);
    std::printf("%-40s median %8.4f %%   p99 %8.4f %%\n", "share of the 100 ms period", f.median / 1000.0,
                f.p99 / 1000.0);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    std::printf("%d changes each\n", count);
    networkToWire(count, dir);
    lineToWire(count);
    runningTimeRefresh(count, dir);
    return 0;
}
