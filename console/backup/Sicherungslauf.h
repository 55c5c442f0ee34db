#pragma once

#include "common/Database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

namespace sicherung {

// Section "Sicherung" of the console's INI file.
struct Einstellungen {
    int minuten = 10;      // "Intervall": minutes between two backups while results change
    QString ordner;        // "Ordner": the backup folder
    QString zweiterOrdner; // "Ordner2": a second folder (a USB stick, a share); empty for none
    int behalten = 20;     // "Behalten": backups kept per folder
    // The folder is the program's own (none named in the INI file): made when missing. A
    // folder the INI file names must be there (a stick not plugged in is said).
    bool ordnerAnlegen = false;
    QStringList ordnerListe() const;
};

// The settings of the INI file; the backup folder is "Sicherung" in the home folder unless the
// file names one.
Einstellungen einstellungenAus(const IniFile &ini, const QString &homeDir);

// One backup: of which database, where to, at what time (it names the files).
struct Auftrag {
    QString datenbank;
    db::Login login;
    QStringList ordner;
    int behalten = 20;
    QDateTime zeit;
    // A folder made when missing; empty for none.
    QString anlegen;
};

// What became of one folder: the file written, or the German text of the failure and its cause
// (the same cause gives the same key, so that it is said once).
struct OrdnerErgebnis {
    QString ordner;
    QString datei;
    QString fehler;
    QString ursache;
    bool ok() const { return !datei.isEmpty(); }
};

struct Ergebnis {
    QList<OrdnerErgebnis> ordner;
    // A backup stands in at least one folder.
    bool ok() const;
    QString gesicherteDatei() const;
    QStringList fehler() const;
};

// The file name of a backup made at `zeit`: parcoura-YYYY-MM-DD-HHMM.fbk.
QString dateiname(const QDateTime &zeit);

// Runs one backup: written under a temporary name into the first folder that takes it, read
// back (restored into a temporary database and its results rows counted against the source),
// renamed into place, copied into every further folder the same way, and the oldest files
// beyond the number kept removed. A folder that fails does not stop the others.
Ergebnis sicherungslauf(const Auftrag &auftrag);

// Puts the calling thread, and the threads it starts (the engine's service thread), behind the
// program's other threads for the processor and the disk: a backup takes mostly what the timing
// leaves.
void imHintergrund();

// The backups of the program in a folder, oldest first.
QStringList sicherungenIn(const QString &ordner);

} // namespace sicherung
