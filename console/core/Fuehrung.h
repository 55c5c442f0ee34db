#pragma once

#include <QString>
#include <array>
#include <optional>

// How the timing window leads the timekeeper through a round: blue marks the button expected
// next, green an armed side, and the focus goes to the button to press next, so that Return
// presses it. Each step of the round changes some of this; a Fuehrung holds what one step
// changes (a field left empty stays as it is), and the window shows it.
struct Fuehrung {
    enum Feld { StartAktiv, Start, ZielAktiv, Ziel, Speichern, ZweitePhase, PanelStart, PanelStop, Anzahl };
    enum class Farbe { Grund, Blau, Gruen };

    std::array<std::optional<Farbe>, Anzahl> farben;
    // The captions of the two arming buttons.
    std::optional<QString> startAktivText, zielAktivText;
    std::optional<Feld> fokus;
    // "Rückgänig" shown or hidden.
    std::optional<bool> rueckgaengig;
    // "2.Phase" (or "Vorgabe") shown.
    bool zweitePhaseZeigen = false;

    Fuehrung &setze(std::initializer_list<Feld> felder, Farbe farbe) {
        for (Feld f : felder)
            farben[f] = farbe;
        return *this;
    }
};

namespace fuehrung {

// The steps of a round, as the timing window shows them.
Fuehrung startBewaffnet(bool an);
Fuehrung zielBewaffnet(bool an);
Fuehrung gestartet();
// A finish evaluated: the confirmation is next (only when the finish was disarmed by it).
Fuehrung ausgewertet();
Fuehrung imZiel();
// A clear first phase of "Zwei Phasen": the second phase is next.
Fuehrung zweitePhaseBereit();
Fuehrung zweitePhaseGestartet();
// "Amerikanisch": the second phase waits for its own start.
Fuehrung zweitePhaseWartet();
Fuehrung rueckgaengig();
// The winning round's preset is next after a reset.
Fuehrung zurueckgesetzt(bool siegerrunde);
// The score mark taken over: in the winning round the start is next, else the confirmation.
Fuehrung wertnoteGesetzt(bool siegerrunde);
Fuehrung vorgabeBeendet();

} // namespace fuehrung
