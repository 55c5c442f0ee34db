#pragma once

#include <QString>

class Clock;
class IniFile;
class TfrmStart;
class TfrmUebernahme;

// The one console object: creates every window once, in the fixed order, keeps them until the
// program ends, and is how the windows find each other.
class Console {
public:
    // homeDir holds parcoura.ini, log/, the grid layouts and the help files.
    Console(const QString &homeDir, Clock &clock);
    ~Console();
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Creates the windows in their order; the main window first.
    void createWindows();

    QString homeDir() const { return m_home; }
    QString homeFile(const QString &relative) const;
    IniFile &ini() { return *m_ini; }
    Clock &clock() { return m_clock; }

    // The windows, in the order they are created. A window of a later stage of the console is
    // null until it exists.
    TfrmStart *frmStart = nullptr;
    TfrmUebernahme *frmUebernahme = nullptr;

private:
    QString m_home;
    Clock &m_clock;
    IniFile *m_ini;
};
