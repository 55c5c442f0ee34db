/*
 * Gives, for each step of the timing flow, a Fuehrung value: which buttons take the colour Grund,
 * Blau or Gruen, the texts of the start and finish activation buttons, the control that gets the
 * focus, and whether undo is offered. Each function starts from a default Fuehrung and sets only
 * what its step changes. setze returns the object, so calls can be chained.
 */
#include "Fuehrung.h"

namespace fuehrung {

using F = Fuehrung;
using Farbe = Fuehrung::Farbe;

// When armed, Start turns blue, the start panel green, and its button offers Passiv. When
// disarmed, those go back to Grund, and StartAktiv turns blue with Active.
Fuehrung startBewaffnet(bool an) {
    Fuehrung f;
    if (an) {
        f.setze({F::StartAktiv, F::Ziel, F::ZielAktiv, F::Speichern}, Farbe::Grund);
        f.setze({F::Start}, Farbe::Blau).setze({F::PanelStart}, Farbe::Gruen);
        f.startAktivText = QStringLiteral("Passiv");
        f.fokus = F::Start;
    } else {
        f.setze({F::Start, F::Ziel, F::ZielAktiv, F::Speichern, F::PanelStart}, Farbe::Grund);
        f.setze({F::StartAktiv}, Farbe::Blau);
        f.startAktivText = QStringLiteral("Active");
        f.fokus = F::StartAktiv;
    }
    return f;
}

// The finish counterpart of startBewaffnet, using Ziel, ZielAktiv and PanelStop.
Fuehrung zielBewaffnet(bool an) {
    Fuehrung f;
    if (an) {
        f.setze({F::StartAktiv, F::Start, F::ZielAktiv, F::Speichern}, Farbe::Grund);
        f.setze({F::Ziel}, Farbe::Blau).setze({F::PanelStop}, Farbe::Gruen);
        f.zielAktivText = QStringLiteral("Passiv");
        f.fokus = F::Ziel;
    } else {
        f.setze({F::StartAktiv, F::Start, F::Ziel, F::Speichern, F::PanelStop}, Farbe::Grund);
        f.setze({F::ZielAktiv}, Farbe::Blau);
        f.zielAktivText = QStringLiteral("Active");
        f.fokus = F::ZielAktiv;
    }
    return f;
}

Fuehrung gestartet() {
    Fuehrung f;
    f.setze({F::StartAktiv, F::Start, F::Ziel, F::Speichern, F::PanelStart}, Farbe::Grund);
    f.setze({F::ZielAktiv}, Farbe::Blau);
    f.startAktivText = QStringLiteral("Active");
    f.fokus = F::ZielAktiv;
    return f;
}

Fuehrung ausgewertet() {
    Fuehrung f;
    f.setze({F::Ziel, F::PanelStop}, Farbe::Grund).setze({F::Speichern}, Farbe::Blau);
    f.zielAktivText = QStringLiteral("Aktivieren");
    f.fokus = F::Speichern;
    return f;
}

// Only returns the four timing buttons to Grund and offers undo; fokus is left as it is.
Fuehrung imZiel() {
    Fuehrung f;
    f.setze({F::StartAktiv, F::Start, F::Ziel, F::ZielAktiv}, Farbe::Grund);
    f.rueckgaengig = true;
    return f;
}

Fuehrung zweitePhaseBereit() {
    Fuehrung f;
    f.setze({F::Speichern, F::StartAktiv, F::Start, F::Ziel, F::ZielAktiv}, Farbe::Grund);
    f.setze({F::ZweitePhase}, Farbe::Blau);
    f.zweitePhaseZeigen = true;
    f.fokus = F::ZweitePhase;
    return f;
}

Fuehrung zweitePhaseGestartet() {
    Fuehrung f;
    f.setze({F::ZweitePhase, F::Start, F::Ziel, F::PanelStart}, Farbe::Grund);
    f.setze({F::ZielAktiv}, Farbe::Blau);
    f.startAktivText = QStringLiteral("Aktivieren");
    f.fokus = F::ZielAktiv;
    return f;
}

Fuehrung zweitePhaseWartet() {
    Fuehrung f;
    f.setze({F::ZielAktiv}, Farbe::Grund).setze({F::StartAktiv}, Farbe::Blau);
    f.fokus = F::StartAktiv;
    return f;
}

Fuehrung rueckgaengig() {
    Fuehrung f;
    f.setze({F::Speichern}, Farbe::Grund).setze({F::ZielAktiv}, Farbe::Blau);
    f.fokus = F::ZielAktiv;
    f.rueckgaengig = false;
    return f;
}

// In a siegerrunde, ZweitePhase turns blue and takes the focus while StartAktiv stays Grund;
// otherwise StartAktiv turns blue and takes the focus.
Fuehrung zurueckgesetzt(bool siegerrunde) {
    Fuehrung f;
    f.setze({F::Speichern, F::Start, F::Ziel, F::ZielAktiv, F::ZweitePhase, F::PanelStart, F::PanelStop},
            Farbe::Grund);
    f.startAktivText = f.zielAktivText = QStringLiteral("Aktivieren");
    f.rueckgaengig = false;
    if (siegerrunde) {
        f.setze({F::ZweitePhase}, Farbe::Blau).setze({F::StartAktiv}, Farbe::Grund);
        f.fokus = F::ZweitePhase;
    } else {
        f.setze({F::StartAktiv}, Farbe::Blau);
        f.fokus = F::StartAktiv;
    }
    return f;
}

// Sets only the focus; no colour or text changes.
Fuehrung wertnoteGesetzt(bool siegerrunde) {
    Fuehrung f;
    f.fokus = siegerrunde ? F::StartAktiv : F::Speichern;
    return f;
}

Fuehrung vorgabeBeendet() {
    Fuehrung f;
    f.setze({F::ZweitePhase}, Farbe::Grund).setze({F::StartAktiv}, Farbe::Blau);
    return f;
}

} // namespace fuehrung
