#pragma once

#include <QString>

class Clock;
class IniFile;
class TdmImport;
class TfrmGridausehen;
class TfrmMannschaft;
class TfrmPunkterechner;
class TfrmSerielleSchnitt;
class TfrmStart;
class TfrmStecheneinstellen;
class TfrmTeilnehmer_einfugen;
class TfrmTeilnehmer_entfernen;
class TfrmUebernahme;
class TfrmUhrEinstellungen;
class TfrmWertnote_eingeben;
class TfrmZeitmessung;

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

    // Text for the Kestrada scoreboard's time line; nothing while no board window exists.
    void kestradaTextSenden(const QString &text);
    // Refreshes the team ranking window after a save in a team competition.
    void mannschaftAktualisieren();
    // Hands a saved result to the robot file writer of the tournament software.
    void roboTorisSchreiben();

    // The windows, in the order they are created. A window of a later stage of the console is
    // null until it exists.
    TfrmStart *frmStart = nullptr;
    TdmImport *dmImport = nullptr;
    TfrmMannschaft *frmMannschaft = nullptr;
    TfrmStecheneinstellen *frmStecheneinstellen = nullptr;
    TfrmTeilnehmer_einfugen *frmTeilnehmer_einfugen = nullptr;
    TfrmTeilnehmer_entfernen *frmTeilnehmer_entfernen = nullptr;
    TfrmUebernahme *frmUebernahme = nullptr;
    TfrmZeitmessung *frmZeitmessung = nullptr;
    TfrmWertnote_eingeben *frmWertnote_eingeben = nullptr;
    TfrmUhrEinstellungen *frmUhrEinstellungen = nullptr;
    TfrmSerielleSchnitt *frmSerielleSchnitt = nullptr;
    TfrmPunkterechner *frmPunkterechner = nullptr;
    TfrmGridausehen *frmGridausehen = nullptr;

private:
    QString m_home;
    Clock &m_clock;
    IniFile *m_ini;
};
