/*
 * Keeps the speaker display's State in step with the console's display messages: apply() copies
 * the state, lets applyOn() write the message's text into the labels and outside controls that its
 * code names, and reports a change by comparing before and after. Judges' marks land only in the
 * layout in front, so they take effect only after a code 50 has chosen dressage or freestyle.
 * timeKind() sorts a time text by its form, and that form drives the second-phase tracking in
 * zweitePhase and letzteZeit.
 */
#include "SpeakerState.h"

#include "common/NumberText.h"

#include <array>

namespace speaker {

namespace {

struct Judge {
    const char *letter;
    const char *kuerA;   // freestyle A mark
    const char *dressur; // dressage mark
    const char *heading; // dressage heading above the mark
    const char *kuerB;   // freestyle B mark
};

// Judges E, H, C, M, B: codes 51 to 55 and 58 to 62.
constexpr std::array<Judge, 5> judges = {{
    {"E", "labEa", "labE", "labe1", "labEb"},
    {"H", "labHa", "labH", "labh2", "labHb"},
    {"C", "labCa", "labC", "labc2", "labCb"},
    {"M", "labMa", "labM", "labm2", "labMb"},
    {"B", "labBa", "labB", "labb2", "labBb"},
}};

// Codes 1 to 5 and 8: the same text in all three layouts.
struct StarterCode {
    int code;
    // Index 0 is show jumping, 1 dressage and 2 freestyle; initial() sets indexes 1 and 2 to a
    // caption.
    std::array<const char *, 3> labels; // show jumping, dressage, freestyle
    const char *outside;                // the outside display's control, if any
};

constexpr std::array<StarterCode, 6> starterCodes = {{
    {1, {"labKopf_nr", "labKopf_nr2", "labKurNr"}, "labKopf_nr"},
    {2, {"labPfName", "labPfName2", "labKurPferd"}, "labPfName"},
    {3, {"labReiter", "labReiter2", "labKurReiter"}, "labReiter"},
    {4, {"labVerein", "labVerein2", "labKurVerein"}, nullptr},
    {5, {"labNation", "labNation2", "labKurNation"}, nullptr},
    {8, {"labRang", "labRang2", "labKurRang"}, nullptr},
}};

QString name(const char *n) {
    return QString::fromLatin1(n);
}

void set(State &s, const char *label, const QString &text) {
    s.labels.insert(name(label), text);
}

// Starter codes are written to all three layouts, whatever layout is in front. For code 8 the
// switch then overwrites the outside labRang that the loop has just set, so "3" ends as " R: 3".
void applyOn(State &s, int code, const QString &text, Effect &effect) {
    for (const StarterCode &sc : starterCodes) {
        if (sc.code != code)
            continue;
        for (const char *label : sc.labels)
            set(s, label, text);
        if (sc.outside)
            s.outside.insert(name(sc.outside), text);
    }
    switch (code) {
    case 1:
        // The starter block: whatever the last starter's time was, this one starts afresh.
        s.zweitePhase = false;
        s.letzteZeit.reset();
        break;
    case 6:
        set(s, "labFehler", text);
        s.outside.insert(QStringLiteral("labFehler"), text + QStringLiteral(" p"));
        break;
    case 7: {
        set(s, "labZeit", text);
        // A new time always shows in the normal colour again; a later code 11 recolours it.
        s.zeitFarbe = TimeColour::Text;
        s.outside.insert(QStringLiteral("Zeit"), text + QStringLiteral(" s"));
        s.zeitArt = timeKind(text);
        const std::optional<double> value = numtext::toDouble(text);
        // "45" and "0.00" reset the phase. "12.3" or "63.25" become the last time. A word such as
        // "ele." changes neither the phase nor the last time.
        if (s.zeitArt == TimeKind::Countdown || (s.zeitArt == TimeKind::Ziel && value == 0.0)) {
            // A countdown, or the reset's 0.00: a new ride of this starter is ahead.
            s.zweitePhase = false;
            s.letzteZeit.reset();
        } else if (s.zeitArt == TimeKind::Laufend || s.zeitArt == TimeKind::Ziel) {
            // Running from zero again after a time of the same starter: the second phase.
            if (s.zeitArt == TimeKind::Laufend && s.letzteZeit && *value + 0.5 < *s.letzteZeit)
                s.zweitePhase = true;
            s.letzteZeit = value;
        }
        break;
    }
    case 8:
        s.outside.insert(QStringLiteral("labRang"), QStringLiteral(" R: ") + text);
        break;
    case 9:
        set(s, "labZeitfehler", text);
        break;
    case 10:
        set(s, "labStrafsec", text);
        break;
    case 11:
        // Only the exact text "clRed" turns the time red; any other colour name hides it in the
        // panel colour.
        s.zeitFarbe = text == QStringLiteral("clRed") ? TimeColour::Red : TimeColour::Face;
        break;
    case 22:
        effect.mannschaftSuchen = numtext::toInt(text, 0);
        break;
    case 50:
        if (const auto layout = layoutFor(text))
            s.layout = *layout;
        break;
    case 51:
    case 52:
    case 53:
    case 54:
    case 55: {
        // Marks reach only the labels of the layout in front, so under the show-jumping layout
        // codes 51 to 63 change nothing.
        const Judge &judge = judges[code - 51];
        if (s.kuerVisible())
            set(s, judge.kuerA, text);
        if (s.dressurVisible()) {
            set(s, judge.dressur, text);
            // A judge who does not take part has an empty mark and drops out of the layout.
            if (text.isEmpty())
                s.hiddenHeadings.insert(name(judge.heading));
            else
                s.hiddenHeadings.remove(name(judge.heading));
        }
        break;
    }
    case 56:
        if (s.dressurVisible())
            set(s, "labSumme", text);
        if (s.kuerVisible())
            set(s, "labSummeA", text);
        break;
    case 57:
        if (s.dressurVisible())
            set(s, "labProzent", text);
        if (s.kuerVisible())
            set(s, "labProzentKuer", text);
        break;
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
        if (s.kuerVisible())
            set(s, judges[code - 58].kuerB, text);
        break;
    case 63:
        if (s.kuerVisible())
            set(s, "labSummeB", text);
        break;
    default:
        break;
    }
}

} // namespace

State State::initial() {
    State s;
    for (const char *label : {"labKopf_nr", "labPfName", "labReiter", "labVerein", "labNation", "labFehler",
                              "labZeit", "labRang", "labZeitfehler", "labStrafsec"})
        set(s, label, QString());
    const QString one = QStringLiteral("1");
    for (const StarterCode &sc : starterCodes) {
        set(s, sc.labels[1], one);
        set(s, sc.labels[2], one);
        if (sc.outside)
            s.outside.insert(name(sc.outside), one);
    }
    for (const Judge &judge : judges) {
        const QString letter = QString::fromLatin1(judge.letter);
        set(s, judge.dressur, letter);
        set(s, judge.kuerA, letter);
        set(s, judge.kuerB, letter);
    }
    const QString summe = QStringLiteral("Summe");
    const QString prozent = QStringLiteral("-Prozent");
    set(s, "labSumme", summe);
    set(s, "labSummeA", summe);
    set(s, "labSummeB", summe);
    set(s, "labProzent", prozent);
    set(s, "labProzentKuer", prozent);
    // The outside display's faults and rank get "1" separately, because the starter loop only
    // reaches the outside controls of codes 1 to 3.
    s.outside.insert(QStringLiteral("labFehler"), one);
    s.outside.insert(QStringLiteral("labRang"), one);
    s.outside.insert(QStringLiteral("Zeit"), QStringLiteral("88,86"));
    return s;
}

// A message that repeats the current text reports no change, so the windows redraw only on a real
// difference.
Effect apply(State &state, int code, const QString &text) {
    Effect effect;
    const State before = state;
    applyOn(state, code, text, effect);
    effect.changed = !(state == before);
    return effect;
}

// Trace: "45" has no point, so it is Countdown; "12.3" has one digit after the point, Laufend;
// "63.25" has two, Ziel; "12." has none after it and is also Laufend.
TimeKind timeKind(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TimeKind::Leer;
    if (!numtext::toDouble(t))
        return TimeKind::Wort;
    const qsizetype point = t.indexOf(u'.');
    if (point < 0)
        return TimeKind::Countdown;
    return t.size() - point - 1 <= 1 ? TimeKind::Laufend : TimeKind::Ziel;
}

// Matching is exact and case-sensitive: "s" or " S" yields nothing, and apply then leaves the
// layout as it was.
std::optional<Layout> layoutFor(const QString &letter) {
    if (letter == QStringLiteral("S"))
        return Layout::Springen;
    if (letter == QStringLiteral("D"))
        return Layout::Dressur;
    if (letter == QStringLiteral("K"))
        return Layout::Kuer;
    return std::nullopt;
}

// Reads only the show-jumping labels; a label never set reads as an empty string, so the line
// keeps its separators.
QString lastRiderLine(const State &state) {
    return QStringLiteral("Last Rider: ") + state.label(QStringLiteral("labKopf_nr")) + u' ' +
           state.label(QStringLiteral("labPfName")) + u' ' + state.label(QStringLiteral("labReiter")) + u' ' +
           state.label(QStringLiteral("labFehler")) + QStringLiteral(" / ") +
           state.label(QStringLiteral("labZeit")) + QStringLiteral(" R: ") +
           state.label(QStringLiteral("labRang"));
}

QString startListTitle(int toGo) {
    return QStringLiteral("Starterliste/Starting Order (") + QString::number(toGo) +
           QStringLiteral(" to go)");
}

} // namespace speaker
