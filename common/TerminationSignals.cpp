#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

int pipeFds[2] = {-1, -1};
std::atomic<int> signalsSeen{0};
std::atomic<bool> instanceLives{false};
struct sigaction previous[std::size(handled)];

void onSignal(int number) {
    // Only what is safe in a signal handler: a counter, write() and _exit().
    if (signalsSeen.fetch_add(1) > 0)
        ::_exit(128 + number);
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const auto written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

// Firebird's shutdown thread asks before it shuts the connections for SIGINT or SIGTERM; the
// program's own handler, which the library's handler chains to, ends the program instead.
int keepConnectionsOnSignal(const int reason, const int, void *) {
    return reason == fb_shutrsn_signal && instanceLives.load() ? 1 : 0;
}

QString systemText(const char *what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TerminationSignals::TerminationSignals(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent), m_deadline(deadline) {
    if (instanceLives.exchange(true)) {
        m_error = QStringLiteral("Die Signale des Systems werden schon abgefangen.");
        return;
    }
    m_owner = true;
    signalsSeen = 0;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = systemText("pipe2");
        return;
    }
    // The callback stays registered with the library for the life of the process; it only
    // refuses while an object of this class lives.
    static const bool callbackRegistered = [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, keepConnectionsOnSignal, fb_shut_confirmation, nullptr);
        return !(status[0] == 1 && status[1] != 0);
    }();
    if (!callbackRegistered)
        m_error = QStringLiteral("Firebird nimmt den Rückruf für das Programmende nicht an.");

    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : handled)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        if (::sigaction(handled[i], &action, &previous[i]) != 0 && m_error.isEmpty())
            m_error = systemText("sigaction");
    }
}

TerminationSignals::~TerminationSignals() {
    if (!m_owner)
        return;
    for (std::size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &previous[i], nullptr);
    delete m_notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    instanceLives = false;
}

bool TerminationSignals::installed(QString *error) const {
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

void TerminationSignals::readPipe() {
    char byte = 0;
    bool any = false;
    int number = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) {
        if (!any)
            number = byte;
        any = true;
    }
    if (!any)
        return;
    m_notifier->setEnabled(false);
    if (m_deadline.count() > 0) {
        // An orderly end that hangs (a database that does not answer) must not keep the
        // program from ending.
        std::thread([deadline = m_deadline, number] {
            std::this_thread::sleep_for(deadline);
            ::_exit(128 + number);
        }).detach();
    }
    emit received(number);
}
