#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// What the speaker's display and its outside display show of the live values: the texts of
// their labels by control name, the layout, the colour of the running time and the dressage
// judges' headings. The windows only redraw from it; the display messages change it.
namespace speaker {

// Which overlaid layout of the upper panel is in front.
enum class Layout {
    Springen, // show jumping: Panel1 alone
    Dressur,  // PanelDressur over Panel1
    Kuer,     // PanelKuer over Panel1
};

// How labZeit draws the time.
enum class TimeColour {
    Text, // normal text colour
    Red,  // over the allowed time, or the countdown halted
    Face, // panel colour: the time is hidden
};

// What the time text is, by its form: the console shows a countdown in whole seconds, a
// running time in tenths and a finished one in hundredths.
enum class TimeKind {
    Leer,
    Countdown, // "45"
    Laufend,   // "12.3"
    Ziel,      // "63.25"
    Wort,      // "ele.", "ret.", anything else
};
TimeKind timeKind(const QString &text);

struct State {
    Layout layout = Layout::Springen;
    TimeColour zeitFarbe = TimeColour::Text;
    TimeKind zeitArt = TimeKind::Leer;
    // The time began again from zero for the same starter, after a finished first phase: the
    // second phase of "Zwei Phasen" runs. A new starter, a countdown or a reset to 0.00 ends it.
    bool zweitePhase = false;
    // The last running or finished time of this starter, to see the second phase begin.
    std::optional<double> letzteZeit;
    // TfrmAnzeige's labels (labKopf_nr, labKopf_nr2, labKurNr, labE, labEa, ...).
    QHash<QString, QString> labels;
    // The outside display TForm1's controls (labKopf_nr, labPfName, labReiter, labFehler, Zeit,
    // labRang).
    QHash<QString, QString> outside;
    // The dressage judges' headings (labe1, labh2, ...) that an emptied mark has hidden.
    QSet<QString> hiddenHeadings;

    // At the start: the show-jumping labels empty, the dressage and freestyle labels and the
    // outside display with their design captions.
    static State initial();

    QString label(const QString &name) const { return labels.value(name); }
    bool dressurVisible() const { return layout == Layout::Dressur; }
    bool kuerVisible() const { return layout == Layout::Kuer; }

    bool operator==(const State &) const = default;
};

// What a display message asks for besides the labels.
struct Effect {
    bool changed = false;                // the windows must redraw
    std::optional<int> mannschaftSuchen; // the team window selects this team (code 22)
};

// Applies one display message to the state, as the receiver of the broadcast does. Codes the
// display does not act on (17, 99, 100, unknown ones) change nothing.
Effect apply(State &state, int code, const QString &text);

// Layout by the letter of code 50 ("S", "D", "K"); nothing for any other text.
std::optional<Layout> layoutFor(const QString &letter);

// "Last Rider: 17 Cornet Anna Beck 4 / 63.25 R: 3", from the show-jumping labels as they are.
QString lastRiderLine(const State &state);

// Title of the start list, for example "Starterliste/Starting Order (12 to go)".
QString startListTitle(int toGo);

} // namespace speaker
