#pragma once

#include "console/core/OutputHub.h"

#include <QString>

// What the output routing drives. Each target only knows how to put one value on its medium;
// which value goes where, in which order and how often is the router's business.

// The timing window's values as last announced; a board window sends them when one of its boxes
// is ticked.
struct ShownValues {
    StarterInfo starter;
    QString faults, time, rank, timeFaults, penaltySeconds;
    Zeitzustand zustand = Bereit;
    bool timeRed = false;
};

// The display broadcast of the timing window.
class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;
    // The switch "Netz senden(UDP)": every message of the timing window waits for it.
    virtual bool netzSenden() const = 0;
    virtual void setNetzSenden(bool on) = 0;
    // Sends whatever the switch says; the caller checks it.
    virtual void UdpSenden(int code, const QString &text) = 0;
};

// The ALGE boards: one flag per menu item under "Tafel", one operation per telegram.
class AlgeOutput {
public:
    virtual ~AlgeOutput() = default;
    virtual bool fehlerSenden() const = 0;       // "Alge (1) Fehler senden"
    virtual bool kopfNrFehlerSenden() const = 0; // "Alge (1) KopfNr+Fehler senden"
    virtual bool zeitSenden() const = 0;         // "Alge (2) Zeit senden"
    virtual bool kopfNrRangSenden() const = 0;   // "Alge (3) KopfNr+Rang senden"

    virtual void AlgeWertSenden(char address, const QString &text) = 0;
    virtual void AlgeFehlerSenden(char address, const QString &text) = 0;
    virtual void AlgeKopfNrWertSenden(char address, const QString &kopfNr, const QString &value) = 0;
    virtual void AlgeKopfNrRangSenden(char address, const QString &kopfNr, const QString &rank) = 0;
};

// A board window with the four boxes "Penalty", "Time", "H_No" and "Rank" (Praeniteo,
// Kestrada). Each output puts the value on the line and row the window has chosen.
class BoardOutput {
public:
    virtual ~BoardOutput() = default;
    virtual bool penaltyOn() const = 0;
    virtual bool timeOn() const = 0;
    virtual bool kopfNrOn() const = 0;
    virtual bool rankOn() const = 0;

    virtual void faultsOut(const QString &faults) = 0;
    virtual void timeOut(const QString &time) = 0;
    virtual void kopfNrOut(const QString &kopfNr) = 0;
    // The Praeniteo board shows faults and rank together; the Kestrada board the rank alone.
    virtual void rankOut(const QString &faults, const QString &rank) = 0;
};
