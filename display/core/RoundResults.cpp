/*
 * Answers per-round questions about a starter's stored results: whether a round index holds a
 * ride, the furthest such round, and which status field applies to it.
 */
#include "RoundResults.h"

namespace speaker {

bool RoundResults::ridden(int round) const {
    if (round < 0 || round >= count)
        return false;
    return fehler[size_t(round)].value_or(0) != 0 || zeit[size_t(round)].value_or(0) != 0;
}

int RoundResults::lastRidden() const {
    for (int round = count - 1; round >= 0; --round)
        if (ridden(round))
            return round;
    return -1;
}

int RoundResults::status(int round) const {
    return (round >= 2 ? stechen : ausgrund).value_or(0);
}

} // namespace speaker
