#pragma once

#include <QString>
#include <QtGlobal>

// The timing settings as values. Allowed times, penalties and divisors count from the moment
// they are taken over ("OK"); the other fields are the settings as they are typed, as the
// timekeeper changes them between rides.
struct TimingSettings {
    // Taken over at OK.
    int erlaubteZeit = 0;
    int erlaubteZeit2 = 0;
    int proZeit = 1;
    int proZeit2 = 1;
    double strafPunkte = 0.25;
    double strafPunkte2 = 0.25;
    // As typed.
    QString erlaubteZeitText = QStringLiteral("0");
    QString erlaubteZeit2Text = QStringLiteral("0");
    QString fehlerText = QStringLiteral("4");
    QString verweigernText = QStringLiteral("4");
    QString countdownText = QStringLiteral("45");
    QString sicherheitText = QStringLiteral("0.2");
    bool roboToris = true;
    // Dead times in Clock ticks, taken over at OK.
    qint64 totzeitTicks = 500'000'000;
    qint64 juryTotzeitTicks = 500'000'000;
};

namespace timingrules {

// The allowed time of a phase as the running time compares it: the field's text as a whole
// number, 0 when it is none.
int erlaubteZeit(const TimingSettings &s, int phase);

// Time faults of a time c under the settings of its phase, the ideal-time rule in its
// first phase.
float zeitfehler(const TimingSettings &s, int phase, bool idealzeit, float c);

// Points of a knock-down: the "Fehler" setting as a number, 0 when it is none.
double abwurfPunkte(const TimingSettings &s);

// Points of the refusal with this number: the setting times the number, 4 when the setting is
// no number.
double verweigerungPunkte(const TimingSettings &s, int nummer);

// Seconds of the countdown, 45 when the setting is no whole number.
int countdownSekunden(const TimingSettings &s);

} // namespace timingrules
