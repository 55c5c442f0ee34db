#pragma once

#include "common/Database.h"

#include <QString>

// The engine's backup and restore, called through its service manager (what gbak does, from
// inside the program): for a file the embedded engine's own service manager, for "host:path"
// the server's. Both run on the calling thread until the service has finished.
namespace sicherung {

// Writes an online backup of the database into `datei` while other connections keep working;
// the backup holds the database as one transaction saw it when the backup began. For a server
// the server writes the file, so `datei` is a path on the server's machine.
bool sichern(const QString &datenbank, const QString &datei, const db::Login &login,
             QString *fehler = nullptr);

// Restores a backup into the database file `ziel`, which must not exist yet.
bool wiederherstellen(const QString &datei, const QString &ziel, const db::Login &login,
                      QString *fehler = nullptr);

// The number of rows of the results table, read on a connection of its own; -1 with a German
// message when the database cannot be read.
qint64 starterZeilen(const QString &datenbank, const db::Login &login, QString *fehler = nullptr);

} // namespace sicherung
