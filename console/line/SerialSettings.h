#pragma once

#include <QString>
#include <QStringList>

// How a line hands its received bytes on: as blocks (impulse interface) or as device lines that
// end in a line feed (CP 540).
enum class LineFraming { Bytes, DeviceLines };

// Index of the timing method in the serial settings and the INI file.
enum class TimingMethod { Computer = 0, TagHeuerCp540 = 1 };

struct SerialLineSettings {
    QString device;
    qint32 baud = 2400;
    LineFraming framing = LineFraming::Bytes;
    // DTR and RTS raised while the line is open: they can feed the light barriers' contacts on
    // the timing line. The scoreboard line has them off.
    bool dtrRts = true;
};

// Items of the port selectors; the index of an item is its port number (0 = no port).
QStringList serialPortItems();

// The device a port number stands for. On Linux a device named in the INI key "Geraet" of the
// line's section wins (a USB adapter or a pseudo-terminal), else port n is /dev/ttyS(n-1).
// Empty for port 0 ("keine") and for numbers outside the selector's range.
QString serialDeviceForPort(int portIndex, const QString &configuredDevice);

qint32 timingLineSpeed(TimingMethod method);
LineFraming timingLineFraming(TimingMethod method);

// Everything the timing line needs to be opened; an empty device means the line stays closed.
SerialLineSettings timingLineSettings(int portIndex, const QString &configuredDevice, TimingMethod method);
// The scoreboard line: output only, no handshake, DTR and RTS off.
SerialLineSettings scoreboardLineSettings(int portIndex, const QString &configuredDevice, qint32 baud);
