#pragma once

#include "common/Database.h"

#include <QString>

namespace sicherung {

// "parcoura --restore SICHERUNG ZIEL.fdb [--replace]": restores a backup into a database file
// on this machine. An existing target is kept unless `ersetzen`; then it is replaced only once
// the restore stands complete beside it. Returns the German text of what was done, or false
// with the German text of why not.
bool wiederherstellenAlsDatei(const QString &sicherung, const QString &ziel, bool ersetzen,
                              const db::Login &login, QString *meldung);

} // namespace sicherung
