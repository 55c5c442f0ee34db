#pragma once

#include <QByteArrayView>
#include <QString>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

// Both ends of a pseudo-terminal: the test plays the device on the master side, the code under
// test opens the slave by name as it would open a serial port.
struct PtyPair {
    int master = -1;
    int slave = -1;
    QString name;

    PtyPair() {
        char buffer[256] = {};
        if (openpty(&master, &slave, buffer, nullptr, nullptr) != 0)
            return;
        name = QString::fromLocal8Bit(buffer);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~PtyPair() {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master >= 0; }
    bool write(QByteArrayView bytes) const {
        return ::write(master, bytes.data(), size_t(bytes.size())) == ssize_t(bytes.size());
    }
    void closeMaster() {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};
