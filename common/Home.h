#pragma once

#include <QString>

// The program home folder: what the system keeps beside the program file (INI file, log/,
// grid layouts, db/, help files). The executable's folder unless --home DIR is given; every
// test uses a fresh temporary one.
namespace home {

void set(const QString &folder);
QString dir();
// A path below the home folder ("log", "umlauf.txt", ...).
QString file(const QString &relative);
// Takes "--home DIR" (or "--home=DIR") from the arguments, else the executable's folder.
QString fromArguments(const QStringList &arguments, const QString &applicationDir);

} // namespace home
