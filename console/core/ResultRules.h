#pragma once

#include "ResultEntry.h"
#include "common/PrfRepository.h"
#include "console/ranking/JudgingMode.h"

#include <QString>
#include <optional>

// How a result being entered becomes the values of one write into its PRF row. There are three
// writes, each with a rule of its own:
//   - the provisional store of a finish: faults, time and status each only when not 0, the key
//     when not empty; the list state stays as it is;
//   - the confirmed store ("&Speichern", the timing window's confirmation, the status keys):
//     faults and time both or neither, a jump-off status sets the time to 0, the second phase of
//     "Zwei Phasen", and the list state from the key and the status;
//   - the revert of a provisional store: the earlier texts as they stood, a status only when it
//     was neither empty nor "0"; the list state stays as it is.
// A value left unset writes NULL.
namespace ergebnis {

// The status codes of a round (AUSGRUND) or a jump-off (STECHEN). Other whole numbers are
// stored as they are typed.
enum class Status : int { Keiner = 0, Ausgeschieden = 1, Aufgegeben = 2, NichtAngetreten = 10 };

// The result as entered, read from the entry's texts. A field left empty is nullopt; a field
// whose text is not a number reads 0 (the confirmed store refuses such a text before, see
// pruefen). A status reads nullopt when its text is empty or "0".
struct Eingabe {
    std::optional<double> fehler, zeit;
    std::optional<int> status;
    QString schluessel;
    std::optional<double> fehler2, zeit2;
    std::optional<int> status2;
};
Eingabe lesen(const ResultTexts &texte);

// The three writes.
prf::ResultValues vorlaeufig(const Eingabe &e);
prf::ResultValues bestaetigt(ranking::JudgingMode mode, const Eingabe &e);
prf::ResultValues zurueck(const Eingabe &e);

// The columns a write goes to: the mode's; the second phase only in a confirmed store of
// "Zwei Phasen".
prf::ResultColumns spalten(const prf::ResultColumns &mode, bool zweitePhase);

// The list state of a confirmed store: 0 with a key; −1, −2, −10 for a status without key; 1
// (back to the start list) otherwise.
int listenstatus(const Eingabe &e);

// Before a confirmed store: a fault or time text that is not empty must be a number below
// 100000 (the column's limit). The German message names the field; empty when all is well.
QString pruefen(const ResultTexts &texte, bool zweiPhasen);

// The first comma of the four number fields becomes a point, as leaving the field does.
ResultTexts kommaZuPunkt(ResultTexts texte);

// The status bar's line of a save: head number, horse and rider, faults / time and the status
// word; in "Zwei Phasen" the second phase as well.
QString statuszeile(const StarterTexte &starter, const ResultTexts &texte, bool zweiPhasen);

// What the status keys F7 to F10 put into the entry (they store nothing themselves).
enum class StatusTaste { Loeschen, Ausgeschieden, Aufgegeben, NichtAngetreten };
ResultTexts nachStatusTaste(ResultTexts texte, StatusTaste taste, bool stechen);

} // namespace ergebnis
