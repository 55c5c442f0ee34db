#pragma once

#include <QString>
#include <array>

// The judging modes of the menu "Springen-Wertung". The mode decides the result columns, the
// grid layout, the penalty defaults and the key builder (ResultKey.h).
namespace ranking {

enum class JudgingMode {
    NoStore,       // "Ohne Speichern": no key, nothing stored
    IdealTime,     // "Idealzeit"
    StyleMark,     // "Wertnote"
    FaultsOnly,    // "0 Fehler ohne Zeit"
    Round,         // "Umlauf"
    SecondRound,   // "2.Umlauf"
    JumpOff,       // "Stechen o. Siegerrunde(Punkte werden nicht mitgenommen)"
    SecondJumpOff, // "2.Stechen"
    ThirdJumpOff,  // "3.Stechen"
    WinningRound,  // "Siegerrunde(Punkte werden mitgenommen)"
    TwoPhases,     // "Zwei Phasen"
    TimeJumping,   // "Zeitspringen"
    PointsJumping, // "Punktespringen"
};

// In menu order.
inline constexpr std::array<JudgingMode, 13> allJudgingModes{
    JudgingMode::NoStore,       JudgingMode::IdealTime,    JudgingMode::StyleMark, JudgingMode::FaultsOnly,
    JudgingMode::Round,         JudgingMode::SecondRound,  JudgingMode::JumpOff,   JudgingMode::SecondJumpOff,
    JudgingMode::ThirdJumpOff,  JudgingMode::WinningRound, JudgingMode::TwoPhases, JudgingMode::TimeJumping,
    JudgingMode::PointsJumping,
};

// The exact text of the mode's menu item.
QString menuText(JudgingMode mode);

// The three "Stechen" items. The winning round is not one: its status keys behave as in the
// rounds, although its key builder applies the status rule like the first jump-off.
bool isJumpOff(JudgingMode mode);

} // namespace ranking
