/*
 * Derives timing rules from TimingSettings. Allowed times are read from their typed texts, and
 * time faults come from comparing a time with them. Knock-down and refusal points and the
 * countdown length fall back to fixed values when the text is no number.
 */
#include "TimingSettings.h"

#include "common/NumberText.h"
#include "console/core/TimingMath.h"

namespace timingrules {

int erlaubteZeit(const TimingSettings &s, int phase) {
    return numtext::toInt(phase == 2 ? s.erlaubteZeit2Text : s.erlaubteZeitText, 0);
}

float zeitfehler(const TimingSettings &s, int phase, bool idealzeit, float c) {
    if (phase == 2) {
        // The comparison uses the typed allowed time, but the amount over uses the value taken at
        // OK, so the two can differ until the next OK.
        if (double(c) > erlaubteZeit(s, 2))
            return timing::timeFaults(double(c) - s.erlaubteZeit2, s.proZeit2, s.strafPunkte2);
        return 0;
    }
    const int a = erlaubteZeit(s, phase);
    if (double(c) > a)
        return timing::timeFaults(double(c) - s.erlaubteZeit, s.proZeit, s.strafPunkte);
    if (double(c) < a && idealzeit)
        return timing::timeFaults(double(s.erlaubteZeit) - double(c), s.proZeit, s.strafPunkte);
    return 0;
}

double abwurfPunkte(const TimingSettings &s) {
    return numtext::toDouble(s.fehlerText, 0);
}

double verweigerungPunkte(const TimingSettings &s, int nummer) {
    const std::optional<double> wert = numtext::toDouble(s.verweigernText);
    // Example: setting 4 and refusal 2 gives 8. An unreadable setting gives a flat 4, not
    // multiplied by the number.
    return wert ? *wert * nummer : 4.0;
}

int countdownSekunden(const TimingSettings &s) {
    return numtext::toInt(s.countdownText, 45);
}

} // namespace timingrules
