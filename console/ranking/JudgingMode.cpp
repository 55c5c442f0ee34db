/*
 * Gives each judging mode the exact text of its menu item and tells the three jump-off modes apart
 * from the others, including the winning round.
 */
#include "console/ranking/JudgingMode.h"

namespace ranking {

QString menuText(JudgingMode mode) {
    switch (mode) {
    case JudgingMode::NoStore:
        return QStringLiteral("Ohne Speichern");
    case JudgingMode::IdealTime:
        return QStringLiteral("Idealzeit");
    case JudgingMode::StyleMark:
        return QStringLiteral("Wertnote");
    case JudgingMode::FaultsOnly:
        return QStringLiteral("0 Fehler ohne Zeit");
    case JudgingMode::Round:
        return QStringLiteral("Umlauf");
    case JudgingMode::SecondRound:
        return QStringLiteral("2.Umlauf");
    case JudgingMode::JumpOff:
        // This item covers the winning round without carried points, and WinningRound is the
        // separate item whose points are carried.
        return QStringLiteral("Stechen o. Siegerrunde(Punkte werden nicht mitgenommen)");
    case JudgingMode::SecondJumpOff:
        return QStringLiteral("2.Stechen");
    case JudgingMode::ThirdJumpOff:
        return QStringLiteral("3.Stechen");
    case JudgingMode::WinningRound:
        return QStringLiteral("Siegerrunde(Punkte werden mitgenommen)");
    case JudgingMode::TwoPhases:
        return QStringLiteral("Zwei Phasen");
    case JudgingMode::TimeJumping:
        return QStringLiteral("Zeitspringen");
    case JudgingMode::PointsJumping:
        return QStringLiteral("Punktespringen");
    }
    // Reached only for a value outside the enumerators, for example one cast from an int, and it
    // then gives an empty text.
    return {};
}

bool isJumpOff(JudgingMode mode) {
    return mode == JudgingMode::JumpOff || mode == JudgingMode::SecondJumpOff ||
           mode == JudgingMode::ThirdJumpOff;
}

} // namespace ranking
