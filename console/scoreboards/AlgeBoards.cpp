/*
 * Sends ALGE GAZ4 telegrams on the scoreboard line: each sending method builds its telegram with
 * an alge:: function and passes it to write, which drops it while no line is set. GAZ41Click
 * blanks the boards at addresses A, C and D with a value telegram, and B with an error telegram of
 * three spaces.
 */
#include "AlgeBoards.h"

#include "common/IniFile.h"
#include "console/line/Line.h"
#include "console/scoreboards/AlgeTelegrams.h"

bool AlgeBoards::menuEnabled(const IniFile &ini) {
    // Only the value 1 enables; a missing key reads as 0.
    return ini.readInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Alge"), 0) == 1;
}

void AlgeBoards::AlgeWertSenden(char address, const QString &text) {
    write(alge::wert(address, text));
}

void AlgeBoards::AlgeFehlerSenden(char address, const QString &text) {
    write(alge::fehler(address, text));
}

void AlgeBoards::AlgeKopfNrWertSenden(char address, const QString &kopfNr, const QString &value) {
    write(alge::kopfNrWert(address, kopfNr, value));
}

void AlgeBoards::AlgeKopfNrRangSenden(char address, const QString &kopfNr, const QString &rank) {
    write(alge::kopfNrRang(address, kopfNr, rank));
}

void AlgeBoards::GAZ41Click() {
    AlgeFehlerSenden('B', QStringLiteral("   "));
    AlgeWertSenden('A', QStringLiteral(" "));
    AlgeWertSenden('C', QStringLiteral(" "));
    AlgeWertSenden('D', QStringLiteral(" "));
}

void AlgeBoards::write(const QByteArray &telegram) {
    // A closed line drops the bytes; a full one reports the drop itself.
    if (m_line)
        m_line->write(telegram);
}
