/*
 * Turns a port number from the selectors and a timing method into the device, speed and framing a
 * serial line is opened with. The device depends on the platform and an optional configured name,
 * while the timing line's speed and framing follow the method.
 */
#include "SerialSettings.h"

namespace {
constexpr int highestPort = 9;
}

QStringList serialPortItems() {
    // Item 0 is the no-port entry, so item n reads "COM n" for n from 1 to 9, ten items in all.
    QStringList items{QStringLiteral("keine")};
    for (int n = 1; n <= highestPort; ++n)
        items << QStringLiteral("COM %1").arg(n);
    return items;
}

QString serialDeviceForPort(int portIndex, const QString &configuredDevice) {
    if (portIndex < 1 || portIndex > highestPort)
        return {};
#ifdef Q_OS_WIN
    Q_UNUSED(configuredDevice);
    return QStringLiteral("COM%1").arg(portIndex);
#else
    const QString named = configuredDevice.trimmed();
    if (!named.isEmpty())
        return named;
    // Port 1 gives /dev/ttyS0 and port 9 gives /dev/ttyS8.
    return QStringLiteral("/dev/ttyS%1").arg(portIndex - 1);
#endif
}

qint32 timingLineSpeed(TimingMethod method) {
    // The CP 540 runs at 9600 baud and sends device lines, and the computer method reads blocks at
    // 2400.
    return method == TimingMethod::TagHeuerCp540 ? 9600 : 2400;
}

LineFraming timingLineFraming(TimingMethod method) {
    return method == TimingMethod::TagHeuerCp540 ? LineFraming::DeviceLines : LineFraming::Bytes;
}

SerialLineSettings timingLineSettings(int portIndex, const QString &configuredDevice, TimingMethod method) {
    return {serialDeviceForPort(portIndex, configuredDevice), timingLineSpeed(method),
            timingLineFraming(method)};
}

SerialLineSettings scoreboardLineSettings(int portIndex, const QString &configuredDevice, qint32 baud) {
    // The trailing false keeps DTR and RTS low on this line.
    return {serialDeviceForPort(portIndex, configuredDevice), baud, LineFraming::Bytes, false};
}
