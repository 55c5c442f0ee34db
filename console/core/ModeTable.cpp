/*
 * Maps each judging mode to the settings it brings along, and builds the main window's captions
 * from them. settings fills a ModeSettings through two local builders, one for ordinary rounds and
 * one for jump-offs. A few modes then change single fields of the result. caption and
 * dressageCaption put the competition number and the section part in front of or behind the mode
 * text.
 */
#include "console/core/ModeTable.h"

namespace modetable {

using ranking::JudgingMode;

ModeSettings settings(JudgingMode mode) {
    // These are the 21 blanks that every mode text begins with; caption adds no space of its own,
    // so they set the mode text apart from the head.
    const QString blanks(21, u' ');
    // Ordinary rounds use the first round's fault, time and status columns, and fixed proZeit "1",
    // fehler "4" and verweigern "4". Only the text, layout file, dialog flag and strafPunkte vary.
    auto round = [&](const char *text, const char *layout, bool dialog, const char *penalty) {
        return ModeSettings{"FEHLER1UMLAUF",
                            "ZEIT1UMLAUF",
                            "AUSGRUND",
                            blanks + QString::fromUtf8(text),
                            layout,
                            dialog,
                            penalty,
                            "1",
                            "4",
                            "4"};
    };
    // Jump-offs store the status in column "STECHEN" and always show the jump-off dialog. The
    // columns, text, layout and strafPunkte come from the caller.
    auto jumpOff = [&](const char *fault, const char *time, const char *text, const char *layout,
                       const char *penalty) {
        return ModeSettings{fault, time, "STECHEN", blanks + QString::fromUtf8(text), layout, true, penalty,
                            "1",   "4",  "4"};
    };
    switch (mode) {
    case JudgingMode::IdealTime:
        return round("Wertung:  Idealzeit", "umlauf.txt", false, "0.25");
    case JudgingMode::StyleMark: {
        // The score mark keeps the first-round time column, but its faults go to "DRE_H", and both
        // fehler and verweigern become "-0.5".
        ModeSettings s = round("Wertung:  Wertnote", "wn.txt", false, "-0.1");
        s.fehlerSpalte = QStringLiteral("DRE_H");
        s.fehler = s.verweigern = QStringLiteral("-0.5");
        return s;
    }
    case JudgingMode::FaultsOnly:
        return round("Wertung:  0- Fehler ohne Zeit", "umlauf.txt", false, "0.25");
    case JudgingMode::Round:
        return round("Wertung:  Umlauf", "umlauf.txt", false, "0.25");
    case JudgingMode::SecondRound: {
        ModeSettings s = round("Wertung:  2. Umlauf", "umlauf2.txt", true, "0.25");
        s.fehlerSpalte = QStringLiteral("FEHLER2UMLAUF");
        s.zeitSpalte = QStringLiteral("ZEIT2UMLAUF");
        return s;
    }
    case JudgingMode::JumpOff:
        return jumpOff("FEHLER1STECHEN", "ZEIT1STECHEN",
                       "Wertung:  Stechen oder Siegerrunde, Punkte werden nicht mitgenommen", "1st.txt", "1");
    case JudgingMode::SecondJumpOff:
        return jumpOff("FEHLER2STECHEN", "ZEIT2STECHEN", "Wertung:  2. Stechen", "2st.txt", "1");
    case JudgingMode::ThirdJumpOff:
        return jumpOff("FEHLER3STECHEN", "ZEIT3STECHEN", "Wertung:  3. Stechen", "3st.txt", "1");
    case JudgingMode::WinningRound:
        // This has the same columns and layout file as JumpOff; only the text and strafPunkte
        // "0.25" differ.
        return jumpOff("FEHLER1STECHEN", "ZEIT1STECHEN", "Wertung:  Siegerrunde", "1st.txt", "0.25");
    case JudgingMode::TwoPhases:
        return round("Wertung:  2 Phasenspringen", "1st.txt", false, "0.25");
    case JudgingMode::TimeJumping:
        return round("Wertung:  Zeitspringen", "umlauf.txt", false, "0");
    case JudgingMode::PointsJumping: {
        ModeSettings s = round("Wertung:  Punktespringen", "pkt.txt", false, "-0.25");
        s.fehler = s.verweigern = QStringLiteral("-4");
        return s;
    }
    // NoStore gets an all-empty ModeSettings; caption handles NoStore before it would ask for it.
    case JudgingMode::NoStore:
        break;
    }
    return {};
}

QString sectionPart(int section) {
    // A section of 0 or below adds nothing; section 2 gives "    Abteilung:   2".
    return section > 0 ? QStringLiteral("    Abteilung:   ") + QString::number(section) : QString();
}

QString caption(JudgingMode mode, int competition, int section) {
    const QString head = QStringLiteral("Prüfung:   ") + QString::number(competition) + sectionPart(section);
    if (mode == JudgingMode::NoStore)
        return head + QString(22, u' ') + QStringLiteral("keine Wertung!!!!");
    // Example: Round, competition 3, section 2 gives "Prüfung:   3    Abteilung:   2", then 21
    // blanks, then "Wertung:  Umlauf".
    return head + settings(mode).modusText;
}

QString dressageCaption(int competition, int section) {
    // Unlike caption, the competition number and the section follow the mode text here, behind
    // five blanks.
    return QString(21, u' ') + QStringLiteral("Wertung:  Dressur -Getrenntes Richten (WNS)-") +
           QString(5, u' ') + QString::number(competition) + sectionPart(section);
}

} // namespace modetable
