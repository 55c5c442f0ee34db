// timing-sim: plays the timing line for rehearsals and tests. It writes impulse bytes or CP 540
// lines to a serial device, or to a pseudo-terminal it creates itself, on command from standard
// input or from a script of timed events.

#include "tools/timing-sim/SimLines.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QTime>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace timingsim;
using SteadyTime = std::chrono::steady_clock;

namespace {

// std::endl flushes, so a program reading the output through a pipe sees each line, such as the
// pseudo-terminal's name, at once.
void say(const QString &text) {
    std::cout << text.toLocal8Bit().constData() << std::endl;
}

void complain(const QString &text) {
    std::cerr << text.toLocal8Bit().constData() << std::endl;
}

// Only these eight rates are mapped; any other value, including 0 from an unreadable --baud, gives
// B0, which makeRaw takes as "leave the speed as it is".
speed_t speedFor(int baud) {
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

// cfmakeraw turns off echo, line editing and CR/LF translation; the flags then set 8 data bits,
// one stop bit, no parity and no hardware flow control, with CLOCAL ignoring the modem lines.
// Returns false only when reading or writing the attributes fails, never for an unknown rate.
bool makeRaw(int fd, int baud) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    if (const speed_t speed = speedFor(baud); speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Holds the simulated device clock and the CP 540 sequence number shared by impulses and "line"
// commands; the descriptor is closed by main, not here.
class Simulator {
public:
    // The device clock starts at the computer's current time of day until a "clock" command sets
    // another.
    Simulator(int fd, bool cp540) : m_fd(fd), m_cp540(cp540) {
        setClock(QTime::currentTime().msecsSinceStartOfDay());
    }

    // Runs one command; false when it asks to stop.
    bool run(const Command &command, SteadyTime::time_point scriptStart) {
        // atMs counts from scriptStart, not from the previous command; a time already passed does
        // not sleep, so out-of-order "@" lines run at once.
        if (command.atMs)
            std::this_thread::sleep_until(scriptStart + std::chrono::milliseconds(*command.atMs));
        switch (command.kind) {
        case Command::Kind::Impulse:
            if (m_cp540) {
                send(cp540Line(++m_sequence, command.channel, deviceTimeMs()));
            } else if (const QByteArray bytes = impulseBytes(command.channel); !bytes.isEmpty()) {
                send(bytes);
            } else {
                complain(QStringLiteral("Kanal %1 gibt es an der Impulsschnittstelle nicht (1, 2, 4).")
                             .arg(command.channel));
            }
            break;
        case Command::Kind::Line:
            // Uses the given time instead of the device clock but still advances the shared
            // sequence number.
            send(cp540Line(++m_sequence, command.channel, command.timeMs));
            break;
        case Command::Kind::Byte:
        case Command::Kind::Hex:
        case Command::Kind::Text:
            send(command.bytes);
            break;
        case Command::Kind::Clock:
            setClock(command.timeMs);
            say(QStringLiteral("Geräteuhr: %1").arg(formatTimeOfDay(deviceTimeMs())));
            break;
        case Command::Kind::Wait:
            // Blocks for the given time counted from now, unlike "@", which counts from the start
            // of the lines being read.
            std::this_thread::sleep_for(std::chrono::milliseconds(command.timeMs));
            break;
        case Command::Kind::Dtr:
        case Command::Kind::Rts: {
            int bit = command.kind == Command::Kind::Dtr ? TIOCM_DTR : TIOCM_RTS;
            // TIOCMBIS sets and TIOCMBIC clears the modem bits given in bit.
            if (ioctl(m_fd, command.on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
                complain(QStringLiteral("Steuerleitung nicht schaltbar: %1 (ein Pseudo-Terminal hat keine)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        case Command::Kind::Quit:
            return false;
        }
        return true;
    }

private:
    // Pairs the given time of day with a steady-clock instant, so later changes to the system
    // clock do not move the device clock.
    void setClock(qint64 timeOfDayMs) {
        m_clockBase = timeOfDayMs;
        m_clockSet = SteadyTime::now();
    }
    qint64 deviceTimeMs() const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(SteadyTime::now() - m_clockSet).count();
        // Wraps past midnight: a base of 23:59:59.000 plus 2000 ms elapsed gives 00:00:01.000.
        return (m_clockBase + elapsed) % dayMs;
    }
    // Loops because write may accept fewer bytes than asked; EINTR retries, while an error or a
    // zero result reports and drops the rest of the bytes.
    void send(const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                complain(QStringLiteral("Schreiben fehlgeschlagen: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
                return;
            }
            done += n;
        }
    }

    int m_fd;
    bool m_cp540;
    int m_sequence = 0;
    qint64 m_clockBase = 0;
    SteadyTime::time_point m_clockSet;
};

// Returns false when the simulator should stop.
bool runLines(Simulator &sim, QTextStream &in, bool echoErrorsWithLine) {
    // Taken when reading starts, so "@" offsets of the script count from its first line and those
    // typed on standard input count from the moment input is first read.
    const auto start = SteadyTime::now();
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counts every line, blank and comment lines too, so error messages name the line of the
        // file.
        ++number;
        const ParsedCommand parsed = parseCommand(line);
        // A bad line is reported and skipped; reading goes on.
        if (!parsed.error.isEmpty()) {
            complain(echoErrorsWithLine ? QStringLiteral("Zeile %1: %2").arg(number).arg(parsed.error)
                                        : parsed.error);
            continue;
        }
        if (parsed.command && !sim.run(*parsed.command, start))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("timing-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Zeitmessleitung simulieren: Impulsbytes oder Zeilen des "
                       "Tag Heuer CP 540 an eine serielle Schnittstelle senden."));
    parser.addHelpOption();
    const QCommandLineOption ptyOption(
        QStringLiteral("pty"), QStringLiteral("Ein Pseudo-Terminal anlegen und seinen Namen ausgeben."));
    const QCommandLineOption deviceOption(QStringLiteral("device"),
                                          QStringLiteral("Serielle Schnittstelle, z.B. /dev/ttyUSB0."),
                                          QStringLiteral("gerät"));
    const QCommandLineOption cp540Option(
        QStringLiteral("cp540"),
        QStringLiteral("Zeitmessmethode \"Tag Heuer CP 540\" (sonst \"Computer\")."));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("Geschwindigkeit (Vorgabe 2400, mit --cp540 9600)."),
                                        QStringLiteral("baud"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"), QStringLiteral("Skript mit Befehlen, vor den Befehlen der Eingabe."),
        QStringLiteral("datei"));
    parser.addOptions({ptyOption, deviceOption, cp540Option, baudOption, scriptOption});
    parser.process(app);

    const bool cp540 = parser.isSet(cp540Option);
    // Without --baud the rate follows the mode: 9600 with --cp540, 2400 otherwise.
    const int baud = parser.isSet(baudOption) ? parser.value(baudOption).toInt() : (cp540 ? 9600 : 2400);
    // Exactly one of the two is needed: both or neither end with code 2.
    if (parser.isSet(ptyOption) == parser.isSet(deviceOption)) {
        complain(QStringLiteral("Entweder --pty oder --device GERÄT angeben."));
        return 2;
    }

    int fd = -1;
    int ptySlave = -1;
    if (parser.isSet(ptyOption)) {
        char name[256] = {};
        // fd is the master end the simulator writes to; name receives the slave's path, which the
        // console opens.
        if (openpty(&fd, &ptySlave, name, nullptr, nullptr) != 0) {
            complain(
                QStringLiteral("Kein Pseudo-Terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
        // Raw from the start, so that nothing sent before the console opens the line is echoed
        // back or turned from CR into LF. The simulator keeps its own end of the slave open, so
        // that the console may close and reopen the line without the terminal going away.
        makeRaw(ptySlave, baud);
        say(QStringLiteral("Pseudo-Terminal: %1").arg(QString::fromLocal8Bit(name)));
        say(QStringLiteral("In parcoura.ini unter [ComPort]: Com=1 und Geraet=%1")
                .arg(QString::fromLocal8Bit(name)));
    } else {
        const QByteArray device = QFile::encodeName(parser.value(deviceOption));
        // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
        fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 || !makeRaw(fd, baud)) {
            complain(QStringLiteral("%1 kann nicht geöffnet werden: %2")
                         .arg(parser.value(deviceOption), QString::fromLocal8Bit(std::strerror(errno))));
            return 1;
        }
    }

    Simulator sim(fd, cp540);
    bool going = true;
    // The script runs first; standard input is read afterwards unless the script ended with quit.
    if (parser.isSet(scriptOption)) {
        QFile script(parser.value(scriptOption));
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
            complain(QStringLiteral("Skript %1 kann nicht gelesen werden.").arg(script.fileName()));
            return 1;
        }
        QTextStream in(&script);
        going = runLines(sim, in, true);
    }
    if (going) {
        QTextStream in(stdin);
        // The result is not needed: end of input and quit both lead to closing the descriptors.
        runLines(sim, in, false);
    }
    ::close(fd);
    if (ptySlave >= 0)
        ::close(ptySlave);
    return 0;
}
