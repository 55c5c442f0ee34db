#pragma once

#include <array>
#include <optional>

// What a starter has ridden: faults and time of the two rounds and the four jump-offs, as the
// judging modes store them, and the two status codes (AUSGRUND for the rounds, STECHEN for the
// jump-offs).
namespace speaker {

struct RoundResults {
    // Index 0 and 1: the first and second round (FEHLER1UMLAUF/ZEIT1UMLAUF, FEHLER2UMLAUF/
    // ZEIT2UMLAUF); 2 to 5: the first to fourth jump-off (FEHLERnSTECHEN/ZEITnSTECHEN), where
    // the second phase of "Zwei Phasen" and the winning round are stored as well.
    static constexpr int count = 6;
    std::array<std::optional<double>, count> fehler{};
    std::array<std::optional<double>, count> zeit{};
    std::optional<int> ausgrund; // status of the rounds
    std::optional<int> stechen;  // status of the jump-offs

    // A round counts as ridden when its faults or its time is other than 0, as the printable
    // result SUMME counts it: the store writes a ride of 0 faults in 0 seconds as NULL.
    bool ridden(int round) const;
    // The furthest round ridden; -1 when none.
    int lastRidden() const;
    // The status code that applies to the round (0 for none).
    int status(int round) const;

    bool operator==(const RoundResults &) const = default;
};

} // namespace speaker
