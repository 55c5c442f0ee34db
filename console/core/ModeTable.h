#pragma once

#include "console/ranking/JudgingMode.h"

#include <QString>

// What a judging mode sets when it is chosen: the result columns, the caption text, the grid
// layout file, whether the jump-off setup is shown, and the penalty defaults of the timing
// settings.
struct ModeSettings {
    QString fehlerSpalte, zeitSpalte, ausgrundSpalte;
    QString modusText; // starts with 21 blanks
    QString layoutDatei;
    bool stechenDialog = false;
    QString strafPunkte, proZeit, fehler, verweigern;
};

namespace modetable {

// Settings of every mode but "Ohne Speichern".
ModeSettings settings(ranking::JudgingMode mode);

// The main window's caption for a mode: "Prüfung:   <n>" and, for a section above 0,
// "    Abteilung:   <a>", then the mode text; "Ohne Speichern" ends in 22 blanks and
// "keine Wertung!!!!".
QString caption(ranking::JudgingMode mode, int competition, int section);
QString sectionPart(int section);
QString dressageCaption(int competition, int section);

} // namespace modetable
