/*
 * Small stateless helpers for the competition list: the name and header of the day's log file, the
 * grid's default column set, the fields shown with two decimals, and the mapping from BOOL_START
 * to a glyph index. The two lists are function-local statics, built on the first call.
 */
#include "StartList.h"

namespace startlist {

QString logFileName(int competition, int section, const QDate &day) {
    // Competition 12, section 2 gives "12Abt 2-" followed by the day as dd.MM.yyyy and ".txt".
    return QString::number(competition) + QStringLiteral("Abt ") + QString::number(section) + u'-' +
           day.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(".txt");
}

QString logHeader(int competition, int section) {
    // Two lines: the title line, then the tab-separated column names.
    return QStringLiteral("Logdatei für Prf: ") + QString::number(competition) + QStringLiteral(" Abt: ") +
           QString::number(section) + QStringLiteral("\nStart/Stop\t") + QStringLiteral("K-Nr\t") +
           QStringLiteral("Zeitstempel\t") + QStringLiteral("Wahr\t") + QStringLiteral("Endzeit");
}

const QList<Column> &defaultColumns() {
    static const QList<Column> columns = {
        {"RANG", "Rang", 37},
        {"STARTNUM", "lfd Nr", 20},
        {"KOPFNR", "K-Nr", 40},
        {"PFNAM", "Pferd", 150},
        {"NAME", "Reiter", 150},
        {"DRE_H", "WN", 40},
        {"FEHLER1UMLAUF", "Fehler", 40},
        {"ZEIT1UMLAUF", "Zeit", 35},
        {"FEHLER1STECHEN", "Fehler 1. St", 40},
        {"ZEIT1STECHEN", "Zeit 1. St", 40},
        {"FEHLER2UMLAUF", "Fehler 2. UM", 40},
        {"ZEIT2UMLAUF", "Zeit 2. UM", 40},
        {"FEHLER2STECHEN", "Fehler 2. St", 40},
        {"ZEIT2STECHEN", "Zeit 2. St", 40},
        {"FEHLER3STECHEN", "Fehler 3. St", 40},
        {"ZEIT3STECHEN", "Zeit 3. Stechen", 40},
        {"AUSGRUND", "", 40},
        {"STECHEN", "", 39},
        {"STARTNUM2", "lfd nr2", 25},
        {"DRE_SUMME", "DRE_SUMME", 64},
        {"DRE_PROZENT", "DRE_PROZENT", 64},
    };
    return columns;
}

QString displayFormat(const QString &field) {
    // The field is upper-cased before the lookup, so matching ignores case; fields not listed get
    // an empty format.
    static const QStringList twoDecimals = {
        "ZEIT1UMLAUF",   "ZEIT2UMLAUF",   "ZEIT1STECHEN",   "ZEIT2STECHEN",   "ZEIT3STECHEN", "ZEIT4STECHEN",
        "FEHLER1UMLAUF", "FEHLER2UMLAUF", "FEHLER2STECHEN", "FEHLER4STECHEN", "DRE_E",        "DRE_H",
        "DRE_C",         "DRE_M",         "DRE_B",          "AUSGRUND"};
    return twoDecimals.contains(field.toUpper()) ? QStringLiteral("0.00") : QString();
}

int glyphIndex(int boolStart) {
    // 0 gives 1, any negative value such as -1 gives 2, and any positive value gives 0, which the
    // model shows as no glyph.
    if (boolStart == 0)
        return 1;
    if (boolStart < 0)
        return 2;
    return 0;
}

} // namespace startlist
