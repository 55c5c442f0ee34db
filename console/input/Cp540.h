#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// One line of the TAG Heuer CP 540 as the timing line hands it on (without its line feed).
// Positions are 1-based: channel at 15, time of day "HH:MM:SS.mmm..." at 17 to 30.
struct Cp540Impulse {
    // An impulse on channel 1, 2, 3 or 4 (4 is the countdown button).
    bool valid = false;
    int channel = 0;
    // Device time of day in milliseconds; 0 when the line carries no readable time, which makes the
    // console fall back to its own measurement.
    qint64 deviceMs = 0;
    // Why there is no impulse, or why its time is 0; empty for a complete line.
    QString reason;
};

Cp540Impulse parseCp540Line(QByteArrayView line);

// The time-of-day field T in milliseconds, or 0 when it is incomplete or not a time of day.
qint64 cp540TimeOfDayMs(QByteArrayView field);

// Net time of a device round in milliseconds. The device's clock runs through midnight, so a
// finish earlier in the day than the start lies on the next day. Nothing when either time is 0.
std::optional<qint64> cp540NetMs(qint64 startMs, qint64 finishMs);

// Net time in seconds as the console shows it: truncated towards zero to hundredths.
double cp540NetSeconds(qint64 netMs);
