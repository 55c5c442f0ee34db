#pragma once

#include "console/broadcast/OutputTargets.h"

class IniFile;
class Line;

// The ALGE GAZ4 boards on the scoreboard line: the four items under "Tafel" switch their
// telegrams on, "GAZ4 löschen" clears the boards.
class AlgeBoards : public AlgeOutput {
public:
    // The items are hidden and disabled unless a show with ALGE boards sets
    // [ComPortScoreboard] Alge=1.
    static bool menuEnabled(const IniFile &ini);

    void setLine(Line *line) { m_line = line; }

    bool fehlerSenden() const override { return m_fehlerSenden; }
    bool kopfNrFehlerSenden() const override { return m_kopfNrFehlerSenden; }
    bool zeitSenden() const override { return m_zeitSenden; }
    bool kopfNrRangSenden() const override { return m_kopfNrRangSenden; }
    void setFehlerSenden(bool on) { m_fehlerSenden = on; }
    void setKopfNrFehlerSenden(bool on) { m_kopfNrFehlerSenden = on; }
    void setZeitSenden(bool on) { m_zeitSenden = on; }
    void setKopfNrRangSenden(bool on) { m_kopfNrRangSenden = on; }

    void AlgeWertSenden(char address, const QString &text) override;
    void AlgeFehlerSenden(char address, const QString &text) override;
    void AlgeKopfNrWertSenden(char address, const QString &kopfNr, const QString &value) override;
    void AlgeKopfNrRangSenden(char address, const QString &kopfNr, const QString &rank) override;

    // "GAZ4 löschen": blanks every line of the boards, once each.
    void GAZ41Click();

private:
    void write(const QByteArray &telegram);

    Line *m_line = nullptr;
    bool m_fehlerSenden = false;
    bool m_kopfNrFehlerSenden = false;
    bool m_zeitSenden = false;
    bool m_kopfNrRangSenden = false;
};
