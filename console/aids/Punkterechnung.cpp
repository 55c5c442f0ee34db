/*
 * Turns the points calculator's inputs into points. obstacles() and visibleFences() check and
 * bound the typed obstacle count N. calculate() adds the cleared fences and the N-based terms into
 * P and adds refusalPenalty()'s R for the faults. It then formats faults plus time faults as text.
 */
#include "Punkterechnung.h"

#include "common/NumberText.h"

#include <algorithm>

namespace points {

std::optional<int> obstacles(const QString &text) {
    const std::optional<int> n = numtext::toInt(text);
    // Beyond a few dozen no course exists; the bound keeps 2N and the sum far from overflow.
    if (!n || *n < 1 || *n > 999)
        return std::nullopt;
    return n;
}

int visibleFences(int obstacles) {
    return std::clamp(obstacles - 1, 0, fenceBoxes);
}

double refusalPenalty(int refusals, const QString &perRefusal) {
    if (refusals <= 0)
        return 0;
    const std::optional<double> each = numtext::toDouble(perRefusal);
    if (!each)
        return 4;
    // Exactly two refusals triple the setting: with "4", one refusal costs 4 and two cost 12.
    const int multiplier = refusals == 2 ? 3 : refusals;
    return *each * multiplier;
}

Result calculate(const Input &input) {
    const int n = input.obstacles;
    int p = 0;
    // Cleared fences 1, 2 and 3 with N = 8 and the alternative give 1 + 2 + 3 + 8 = 14.
    for (int k = 1; k <= fenceBoxes; ++k) {
        if (input.fences[k - 1])
            p += k;
    }
    if (input.alternative)
        p += n;
    if (input.joker)
        p += 2 * n;
    if (input.jokerDown)
        p -= 2 * n;

    Result r;
    r.points = p;
    r.refusalPenalty = refusalPenalty(input.refusals, input.perRefusal);
    r.faults = float(r.refusalPenalty + p);
    r.faultsText = numtext::general(double(r.faults) + double(input.timeFaults));
    return r;
}

} // namespace points
