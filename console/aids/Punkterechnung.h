#pragma once

#include <QString>
#include <array>
#include <optional>

// The arithmetic of the points calculator in points jumping: fence k is worth k points, the last
// obstacle taken as the alternative is worth N, the joker 2N, and a knocked-down joker costs 2N.
namespace points {

// The fence boxes the calculator offers.
constexpr int fenceBoxes = 10;

// The number of obstacles as typed: a whole number from 1 to 999; nothing for any other text.
std::optional<int> obstacles(const QString &text);

// How many fence boxes "set" shows for N obstacles: every fence before the last, at most ten.
int visibleFences(int obstacles);

struct Input {
    int obstacles = 8;                        // N
    std::array<bool, fenceBoxes> fences = {}; // fences[k - 1]: fence k cleared
    bool alternative = false;                 // "Alternative überwunden"
    bool joker = false;                       // "Joker überwunden"
    bool jokerDown = false;                   // "Joker gerissen"
    int refusals = 0;                         // the round's refusal count
    QString perRefusal;                       // the timing settings' points per refusal, as typed
    float timeFaults = 0;                     // the round's time faults
};

struct Result {
    int points = 0;            // P, shown in the calculator
    double refusalPenalty = 0; // R
    float faults = 0;          // R + P, the round's faults value
    QString faultsText;        // faults plus time faults, as the faults field shows it
};

// The refusal penalty R: points per refusal times the count, times 3 at exactly two refusals,
// which is what the timing window has added by then (once, then twice the setting). A setting
// that is not a number counts 4, as the timing window's refusal key does; no refusal costs
// nothing.
double refusalPenalty(int refusals, const QString &perRefusal);

Result calculate(const Input &input);

} // namespace points
