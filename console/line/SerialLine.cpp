#include "SerialLine.h"

#include "LineEvents.h"

#include "common/Logging.h"
#include "common/ThreadScheduling.h"

#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Speeds outside the classic termios table (the scoreboard's 14400) go through the kernel's
// termios2 with BOTHER, which glibc does not declare.
struct KernelTermios2 {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
constexpr unsigned long kTcGets2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kTcSets2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kCbaud = 0010017;
constexpr tcflag_t kBother = 0010000;

speed_t classicSpeed(qint32 baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

bool setOtherSpeed(int fd, qint32 baud) {
    KernelTermios2 t{};
    if (ioctl(fd, kTcGets2, &t) != 0)
        return false;
    t.c_cflag = (t.c_cflag & ~kCbaud) | kBother;
    t.c_ispeed = t.c_ospeed = speed_t(baud);
    return ioctl(fd, kTcSets2, &t) == 0;
}

bool configure(int fd, qint32 baud) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    // CLOCAL: carrier detect is the countdown button, its drop must not hang the line up.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | IGNBRK | BRKINT | IGNPAR | INPCK | ISTRIP);
    // Breaks and bad characters come marked in the stream (see ParmrkDecoder).
    t.c_iflag |= PARMRK;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = classicSpeed(baud);
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    return speed != B0 || setOtherSpeed(fd, baud);
}

std::optional<std::array<quint32, modemLineCount>> readEdges(int fd, LineErrorCounts *errors = nullptr) {
    serial_icounter_struct c{};
    if (ioctl(fd, TIOCGICOUNT, &c) != 0)
        return std::nullopt;
    if (errors)
        *errors = {quint32(c.frame), quint32(c.overrun), quint32(c.parity), quint32(c.brk),
                   quint32(c.buf_overrun)};
    std::array<quint32, modemLineCount> edges{};
    edges[int(ModemLine::Dsr)] = quint32(c.dsr);
    edges[int(ModemLine::Cts)] = quint32(c.cts);
    edges[int(ModemLine::Ring)] = quint32(c.rng);
    edges[int(ModemLine::Dcd)] = quint32(c.dcd);
    return edges;
}

std::optional<LineErrorCounts> readErrorCounts(int fd) {
    LineErrorCounts counts;
    if (!readEdges(fd, &counts))
        return std::nullopt;
    return counts;
}

// Levels and counters that belong together: an edge between the two reads would make the
// counters tell of an edge the levels do not show yet, so read again until they agree.
std::optional<ModemSnapshot> readModemSnapshot(int fd) {
    ModemSnapshot snapshot;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const auto edgesBefore = readEdges(fd);
        int bits = 0;
        if (ioctl(fd, TIOCMGET, &bits) != 0)
            return std::nullopt;
        const auto edgesAfter = readEdges(fd);
        snapshot.levels[int(ModemLine::Dsr)] = bits & TIOCM_DSR;
        snapshot.levels[int(ModemLine::Cts)] = bits & TIOCM_CTS;
        snapshot.levels[int(ModemLine::Ring)] = bits & TIOCM_RNG;
        snapshot.levels[int(ModemLine::Dcd)] = bits & TIOCM_CD;
        snapshot.edges = edgesAfter;
        if (edgesBefore == edgesAfter)
            break;
    }
    return snapshot;
}

bool isLossErrno(int error) {
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF;
}

// The serial component's event thread ran at time-critical priority. Where the system allows it
// (root, or a real-time limit for the timekeeper's account) the reader and the watcher get a
// real-time slot; they only ever block, so they take nothing from anyone. Otherwise they are
// ordinary threads with the shortest time slice, so that one woken on the core where the
// user-interface thread is busy takes it at once (see scheduling::kurzeZeitscheibe).
void raisePriority() {
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return;
    scheduling::kurzeZeitscheibe();
}

// TIOCMIWAIT only returns on a line change, a hang-up or a signal; closing the line sends this
// signal to the watcher. The handler does nothing: the interrupted wait is all that counts.
int wakeSignal() {
    return SIGRTMIN + 3;
}

void installWakeHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait must come back with EINTR
        sigaction(wakeSignal(), &action, nullptr);
    });
}

SerialEvent::Kind kindOf(LineError error) {
    switch (error) {
    case LineError::Break:
        return SerialEvent::Kind::Break;
    case LineError::Framing:
        return SerialEvent::Kind::FramingError;
    case LineError::Parity:
        return SerialEvent::Kind::ParityError;
    case LineError::Overrun:
        return SerialEvent::Kind::Overrun;
    case LineError::BufferOverflow:
        return SerialEvent::Kind::BufferOverflow;
    }
    return SerialEvent::Kind::FramingError;
}

SerialEvent makeEvent(SerialEvent::Kind kind, qint64 stamp) {
    SerialEvent event;
    event.kind = kind;
    event.stampNs = stamp;
    return event;
}

} // namespace

struct SerialLine::Session {
    int fd = -1;
    // Written once at close: every thread's wait sees it and ends.
    int wakeFd = -1;
    // Written for each queued write, read by the writer thread.
    int outputFd = -1;
    QString device;
    LineFraming framing = LineFraming::Bytes;
    std::thread reader;
    std::thread watcher;
    std::thread writer;
    std::atomic<bool> stop{false};
    std::atomic<bool> watcherDone{true};
    std::atomic<bool> lost{false};
    // Used by the reader thread only.
    ParmrkDecoder decoder;
    LineSplitter splitter;
    std::optional<LineErrorCounts> errorCounts;
    // Used by the watcher thread only, after open() has set it.
    ModemSnapshot modem;
    // Output not yet taken by the device, bytes in flight included; shared by the owner's
    // write() and the writer thread.
    std::mutex outputMutex;
    QByteArray output;
    bool dropReported = false;
};

SerialLine::SerialLine(const Clock &clock, QObject *parent)
    : Line(parent), m_clock(clock),
      m_events(new LineEvents([this](const SerialEvent &event) { deliver(event); }, this)) {}

SerialLine::~SerialLine() {
    close();
}

bool SerialLine::open(const SerialLineSettings &settings) {
    close();
    m_settings = settings;
    m_errorText.clear();
    if (settings.device.isEmpty()) {
        m_errorText = QStringLiteral("Keine Schnittstelle gewählt.");
        emit openFailed(m_errorText);
        return false;
    }
    auto fail = [this](int error, int fd) {
        m_errorText = QStringLiteral("Die Schnittstelle %1 kann nicht geöffnet werden: %2")
                          .arg(m_settings.device, QString::fromLocal8Bit(std::strerror(error)));
        qCWarning(lcSerial) << m_errorText;
        if (fd >= 0)
            ::close(fd);
        emit openFailed(m_errorText);
        return false;
    };
    const int fd =
        ::open(QFile::encodeName(settings.device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno, -1);
    if (!isatty(fd))
        return fail(ENOTTY, fd);
    if (!configure(fd, settings.baud))
        return fail(errno, fd);
    ioctl(fd, TIOCEXCL);
    // The driver raises DTR and RTS when a port opens; a line that must have them off drops
    // them at once. A pseudo-terminal has neither.
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, settings.dtrRts ? TIOCMBIS : TIOCMBIC, &bits);
    tcflush(fd, TCIFLUSH);

    auto session = std::make_unique<Session>();
    session->fd = fd;
    session->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    session->outputFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->wakeFd < 0 || session->outputFd < 0) {
        const int error = errno;
        for (const int event : {session->wakeFd, session->outputFd})
            if (event >= 0)
                ::close(event);
        return fail(error, fd);
    }
    session->device = settings.device;
    session->framing = settings.framing;
    session->errorCounts = readErrorCounts(fd);

    // A pseudo-terminal answers ENOTTY here: it has no modem lines, nothing to watch.
    const auto modem = readModemSnapshot(fd);
    m_watching = modem.has_value();
    m_levels = modem ? modem->levels : std::array<bool, modemLineCount>{};

    m_fd = fd;
    Session *s = session.get();
    m_session = std::move(session);
    s->reader = std::thread([this, s] { readerLoop(s); });
    s->writer = std::thread([this, s] { writerLoop(s); });
    if (modem) {
        installWakeHandler();
        s->modem = *modem;
        s->watcherDone = false;
        s->watcher = std::thread([this, s] { watcherLoop(s); });
    }
    emit opened();
    return true;
}

void SerialLine::stopThreads() {
    Session *s = m_session.get();
    if (!s)
        return;
    s->stop = true;
    const quint64 one = 1;
    [[maybe_unused]] const auto written = ::write(s->wakeFd, &one, sizeof one);
    if (s->reader.joinable())
        s->reader.join();
    if (s->writer.joinable())
        s->writer.join();
    if (s->watcher.joinable()) {
        // The signal may land just before the watcher enters its wait; repeat until it is out.
        while (!s->watcherDone.load()) {
            pthread_kill(s->watcher.native_handle(), wakeSignal());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        s->watcher.join();
    }
}

void SerialLine::close() {
    if (!m_session)
        return;
    stopThreads();
    ioctl(m_session->fd, TIOCNXCL);
    ::close(m_session->fd);
    ::close(m_session->wakeFd);
    ::close(m_session->outputFd);
    m_session.reset();
    m_fd = -1;
    m_watching = false;
    m_events->clear();
    emit closed();
}

bool SerialLine::write(QByteArrayView bytes) {
    Session *s = m_session.get();
    if (!s)
        return false;
    if (bytes.isEmpty())
        return true;
    bool report = false;
    bool queued = false;
    {
        std::lock_guard lock(s->outputMutex);
        if (s->output.size() + bytes.size() > maxPendingOutput) {
            report = !s->dropReported;
            s->dropReported = true;
        } else {
            s->output.append(bytes.data(), bytes.size());
            const quint64 one = 1;
            [[maybe_unused]] const auto signalled = ::write(s->outputFd, &one, sizeof one);
            queued = true;
        }
    }
    if (queued) {
        emit outputQueued();
        return true;
    }
    if (report) {
        SerialEvent event = makeEvent(SerialEvent::Kind::OutputDropped, m_clock.nowNs());
        event.text = outputDroppedText(s->device);
        post({event});
    }
    return false;
}

qsizetype SerialLine::pendingOutput() const {
    Session *s = m_session.get();
    if (!s)
        return 0;
    std::lock_guard lock(s->outputMutex);
    return s->output.size();
}

void SerialLine::readerLoop(Session *s) {
    raisePriority();
    char buffer[4096];
    pollfd fds[2] = {{s->fd, POLLIN, 0}, {s->wakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        const qint64 stamp = m_clock.nowNs();
        if (s->stop.load())
            return;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            reportLost(s, stamp);
            return;
        }
        const short revents = fds[0].revents;
        if (revents & POLLIN) {
            const ssize_t n = ::read(s->fd, buffer, sizeof buffer);
            if (n > 0) {
                handleRead(s, QByteArrayView(buffer, n), stamp);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // End of file or an error: a hung-up terminal reads like this.
            reportLost(s, stamp);
            return;
        }
        if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
            reportLost(s, stamp);
            return;
        }
    }
}

void SerialLine::handleRead(Session *s, QByteArrayView raw, qint64 stamp) {
    auto decoded = s->decoder.feed(raw);
    std::optional<LineErrorCounts> counts;
    if (s->errorCounts)
        counts = readErrorCounts(s->fd);
    QList<SerialEvent> events;
    for (const LineError error : lineErrors(decoded.marks, s->errorCounts, counts))
        events.append(makeEvent(kindOf(error), stamp));
    if (counts)
        s->errorCounts = counts;

    if (s->framing == LineFraming::Bytes) {
        if (!decoded.data.isEmpty()) {
            SerialEvent event = makeEvent(SerialEvent::Kind::Bytes, stamp);
            event.data = std::move(decoded.data);
            events.append(std::move(event));
        }
    } else {
        for (auto &piece : s->splitter.feed(decoded.data)) {
            if (piece.dropped) {
                SerialEvent event = makeEvent(SerialEvent::Kind::LineTooLong, stamp);
                event.text = lineTooLongText();
                events.append(std::move(event));
            } else {
                SerialEvent event = makeEvent(SerialEvent::Kind::DeviceLine, stamp);
                event.data = std::move(piece.line);
                events.append(std::move(event));
            }
        }
    }
    post(std::move(events));
}

void SerialLine::reportLost(Session *s, qint64 stamp) {
    if (s->lost.exchange(true))
        return;
    SerialEvent event = makeEvent(SerialEvent::Kind::PortLost, stamp);
    event.text = lostText(s->device);
    qCWarning(lcSerial) << event.text;
    post({event});
}

void SerialLine::watcherLoop(Session *s) {
    raisePriority();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, wakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ModemSnapshot previous = s->modem;
    const int mask = TIOCM_DSR | TIOCM_CTS | TIOCM_RNG | TIOCM_CD;
    while (!s->stop.load()) {
        const int result = ioctl(s->fd, TIOCMIWAIT, mask);
        qint64 stamp = m_clock.nowNs();
        if (s->stop.load())
            break;
        if (result != 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (isLossErrno(error))
                reportLost(s, stamp);
            // Anything else (ENOTTY, EINVAL): the driver cannot wait for modem lines.
            m_watching = false;
            break;
        }
        // An edge between our last read and the next wait would not end that wait, so look
        // again after each round until the counters stand still.
        for (int round = 0; round < 8; ++round) {
            const auto now = readModemSnapshot(s->fd);
            if (!now) {
                if (isLossErrno(errno))
                    reportLost(s, stamp);
                s->watcherDone = true;
                return;
            }
            QList<SerialEvent> events;
            for (const ModemChange &change : modemChanges(previous, *now)) {
                SerialEvent event = makeEvent(SerialEvent::Kind::ModemLine, stamp);
                event.line = change.line;
                event.level = change.level;
                events.append(std::move(event));
            }
            previous = *now;
            post(std::move(events));
            const auto edges = readEdges(s->fd);
            if (!edges || edges == previous.edges)
                break;
            stamp = m_clock.nowNs();
        }
    }
    s->watcherDone = true;
}

void SerialLine::writerLoop(Session *s) {
    pollfd queued[2] = {{s->outputFd, POLLIN, 0}, {s->wakeFd, POLLIN, 0}};
    pollfd room[2] = {{s->fd, POLLOUT, 0}, {s->wakeFd, POLLIN, 0}};
    while (!s->stop.load()) {
        QByteArray chunk;
        {
            std::lock_guard lock(s->outputMutex);
            chunk = s->output;
        }
        if (chunk.isEmpty()) {
            if (poll(queued, 2, -1) > 0 && (queued[0].revents & POLLIN)) {
                quint64 count = 0;
                [[maybe_unused]] const auto drained = ::read(s->outputFd, &count, sizeof count);
            }
            continue;
        }
        const ssize_t n = ::write(s->fd, chunk.constData(), size_t(chunk.size()));
        if (n > 0) {
            std::lock_guard lock(s->outputMutex);
            s->output.remove(0, n);
            // The other end has caught up: the next drop is news again.
            if (s->output.isEmpty())
                s->dropReported = false;
            continue;
        }
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error == EAGAIN) {
            // A full device (nobody reading, a board that holds the line) is waited for here,
            // never in write().
            poll(room, 2, -1);
            if (room[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                reportLost(s, m_clock.nowNs());
                return;
            }
            continue;
        }
        if (isLossErrno(error)) {
            reportLost(s, m_clock.nowNs());
            return;
        }
        // The device refuses these bytes for good; keep taking new ones.
        std::lock_guard lock(s->outputMutex);
        s->output.clear();
        s->dropReported = false;
    }
}

void SerialLine::post(QList<SerialEvent> events) {
    m_events->post(std::move(events));
}

void SerialLine::deliver(const SerialEvent &event) {
    if (event.kind == SerialEvent::Kind::PortLost)
        close();
    else if (event.kind == SerialEvent::Kind::ModemLine)
        m_levels[int(event.line)] = event.level;
    emit lineEvent(event);
}
