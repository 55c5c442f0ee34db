#pragma once

#include "common/Database.h"

#include <QString>
#include <QStringList>

class IniFile;

// The display's settings file "vistrel.INI" in the program's home folder. The path dialog edits
// the database path and the live-page settings; user and password are read as the console
// reads them, and only ever read.
struct VistrelSettings {
    // "Datenbank"/"Pfad": server name, colon and path on the server, or a plain local file.
    QString pfad;
    // "Internet"/"Verzeichnis": folder of the live result page; empty writes no page.
    QString verzeichnis;
    // "Internet"/"Dateiname": shown and kept by the path dialog, not part of the page's name.
    QString dateiname = QStringLiteral("live");
    // "Internet"/"Erstellen": the path dialog's "Internet live".
    bool erstellen = false;
    // "Netz"/"Adresse" and "Netz"/"Port": where the display listens for the broadcast.
    QString adresse = QStringLiteral("0.0.0.0");
    int port = 45500;
    // "Anzeige"/"Sprecherinfo": the speaker's information strip, switched in the display's
    // context menu.
    bool sprecherInfo = true;
    db::Login login;
    // What read() could not take from the file, each naming the bad value and what is used
    // instead, in German; shown on screen, never only in a log.
    QStringList warnings;

    // The file in the home folder.
    static QString fileIn(const QString &homeDir);
    // The database path used when the file names none: the demo database of the home folder
    // (db/demo.fdb) when it is there, else nothing, so that a first start asks for the path
    // rather than failing on one that does not exist.
    static QString defaultPfad(const QString &homeDir);

    // A value that cannot be used (a port outside 1 to 65535 or not a number, an address that
    // is none, a file that cannot be read) falls back to its default and says so in warnings.
    static VistrelSettings read(const IniFile &ini, const QString &homeDir);
    // Writes the four keys of the path dialog; every other section and key of the file stays.
    bool write(IniFile &ini, QString *error = nullptr) const;
    // Keeps the strip's switch.
    static bool writeSprecherInfo(IniFile &ini, bool on, QString *error = nullptr);
};
