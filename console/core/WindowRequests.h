#pragma once

#include "console/ranking/JudgingMode.h"

#include <QString>

struct ModeSettings;

// What one window of the console asks of the others: show a window, open a dialog, reload the
// list. The console object that owns the windows carries these out, so that no window library
// links another's. Domain work (storing a result, timing a round) is not asked here: it is done
// on the domain objects of ConsoleContext.
class WindowRequests {
public:
    virtual ~WindowRequests() = default;

    // Chooses a judging mode as its menu item does.
    virtual bool wertungWaehlen(ranking::JudgingMode mode) = 0;
    // "Aktualisierung": reloads the competition list.
    virtual bool listeAktualisieren() = 0;
    // The search for a head number in the list.
    virtual void sucheZeigen() = 0;
    virtual void teilnehmerEinfuegen() = 0;
    virtual void teilnehmerEntfernen() = 0;
    // "Prüfungen › Import" and "Export".
    virtual void pruefungWaehlen() = 0;
    virtual void exportieren() = 0;
    // The timing window: shown, armed (F11, F12 typed in the main window), given the keys.
    virtual void zeitnahmeZeigen() = 0;
    // fokus: the timing window also comes to the front and takes the keys.
    virtual void zeitnahmeAktivieren(bool ziel, bool fokus = true) = 0;
    virtual void zeitnahmeFokussieren() = 0;
    // The timing settings, modal; with the penalty defaults of a judging mode when given.
    virtual void zeitEinstellungenZeigen(const ModeSettings *vorgaben) = 0;
    // "EZ": the timing settings beside the timing window, not modal.
    virtual void zeitEinstellungenBearbeiten() = 0;
    virtual void schnittstelleEinstellen() = 0;
    // The jump-off setup, modal; the grid's column list; the team ranking window.
    virtual void stechenEinstellen() = 0;
    virtual void gridausehenZeigen() = 0;
    virtual void mannschaftZeigen() = 0;
    // The score-mark dialog, with a value filled in when given. It does not wait for the answer:
    // false when it could not be opened, else its closing is announced
    // (ConsoleContext::wertnoteGeschlossen), after the mark was taken over or the input cancelled.
    virtual bool wertnoteEingeben(const QString *vorgabe) = 0;
    virtual bool wertnoteSichtbar() const = 0;
    virtual bool punkterechnerSichtbar() const = 0;
    virtual void punkterechnerZeigen() = 0;
    // The menu's windows of the outputs, prints and help.
    enum class Liste { Startliste, Ergebnis, Stechliste, Startertafel, Aenderungsprotokoll };
    virtual void drucken(Liste liste) = 0;
    virtual void ledSteuerungZeigen() = 0;
    virtual void dressurZeigen() = 0;
    virtual void hilfeZeigen() = 0;
    virtual void infoZeigen() = 0;
    virtual void tastaturbelegungZeigen() = 0;
    // Refreshes the team ranking window after a save in a team competition.
    virtual void mannschaftAktualisieren() = 0;
    // Text for the Kestrada scoreboard's time line.
    virtual void kestradaTextSenden(const QString &text) = 0;
};
