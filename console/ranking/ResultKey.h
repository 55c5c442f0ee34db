#pragma once

#include "console/ranking/JudgingMode.h"

#include <QString>
#include <optional>

// The result sort key ERGVISUMME: a digit text whose ascending order is the ranking across all
// judging modes. A standard key is 82 characters: b nines, the fault field (8), "0", the time
// field (8), 65 - b nines, where b is 65 for a first round, 49 for the second round, 33 for the
// first jump-off (winning round, second phase), 17 and 1 for the second and third jump-off.
//
// The builders are pure: the window hands in the texts of its entry fields and applies the
// result. Typical use:
//     const KeyResult r = buildKey(mode, fields);
//     if (!r.ok()) { show r.error; stop the save; }
//     if (r.fault) edtFehler->setText(*r.fault);  ... likewise time, fault2, time2
//     if (r.key) edtErgsumme->setText(*r.key);
namespace ranking {

struct EntryFields {
    QString fault{};  // edtFehler (points in "Punktespringen", the mark in "Wertnote")
    QString time{};   // edtZeit
    QString status{}; // edtAusgrund
    // Second phase of "Zwei Phasen".
    QString fault2{};  // edtFehler2Phase
    QString time2{};   // edtZeit2Pase
    QString status2{}; // edtAusStechen
    // "2.Umlauf": FEHLER1UMLAUF and ZEIT1UMLAUF of the current row; NULL is nothing.
    std::optional<double> firstRoundFaults{};
    std::optional<double> firstRoundTime{};
    // "Idealzeit": the allowed time text of the timing settings ("Erlaubte Zeit").
    QString allowedTime{};
};

// What the window changes. Every member left empty means "leave the field as it is"; when
// error is set, nothing else is set and the save that asked for the key must stop.
struct KeyResult {
    std::optional<QString> key; // edtErgsumme
    std::optional<QString> fault;
    std::optional<QString> time;
    std::optional<QString> fault2;
    std::optional<QString> time2;
    QString error; // German message naming the status field that is not a whole number

    bool ok() const { return error.isEmpty(); }
};

using KeyBuilder = KeyResult (*)(const EntryFields &);

// One builder per judging mode. Every standard builder first checks the status text (a whole
// number, empty counting 0), then leaves everything unchanged when fault and time are both
// empty (the jump-off builders go on when the status is above 0), then writes "0" into an
// empty fault or time field and builds the key.
KeyResult roundKey(const EntryFields &in);         // "Umlauf"
KeyResult faultsOnlyKey(const EntryFields &in);    // "0 Fehler ohne Zeit": time field always 0
KeyResult idealTimeKey(const EntryFields &in);     // "Idealzeit": |T - allowed time|
KeyResult secondRoundKey(const EntryFields &in);   // "2.Umlauf": first round added
KeyResult firstJumpOffKey(const EntryFields &in);  // first jump-off and winning round
KeyResult secondJumpOffKey(const EntryFields &in); // "2.Stechen"
KeyResult thirdJumpOffKey(const EntryFields &in);  // "3.Stechen"
KeyResult twoPhasesKey(const EntryFields &in);     // "Zwei Phasen"; checks status2 as well
KeyResult timeJumpingKey(const EntryFields &in);   // "Zeitspringen": converts faults into time
KeyResult pointsJumpingKey(const EntryFields &in); // "Punktespringen": more points rank first
KeyResult styleMarkKey(const EntryFields &in);     // "Wertnote": MarkKey of the fault field

// The builder of a mode; nullptr for "Ohne Speichern". The first jump-off and the winning
// round share one builder.
KeyBuilder keyBuilderFor(JudgingMode mode);
// Runs the mode's builder; "Ohne Speichern" changes nothing.
KeyResult buildKey(JudgingMode mode, const EntryFields &in);

// The 73-character key of a style mark or dressage result: 65 nines and 99999999 - m, m the
// value times 1000 truncated toward zero. A higher value sorts first. The value is the decimal
// text as typed or stored ("7.5", "68.043"), with "." as separator; a text that is no number
// counts 0.
QString MarkKey(const QString &value);
// A computed value (a dressage result) is cut on its shortest decimal text, the digits that
// name this double and no other: 1.001 counts 1001, 7.4999999999 counts 7499.
QString MarkKey(double value);

} // namespace ranking
