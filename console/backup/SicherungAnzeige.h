#pragma once

#include <QString>

class QMainWindow;
class QWidget;
class Sicherung;

namespace sicherung {

// Before an import or a deletion that removes rows: a backup, waited for. When it fails the
// timekeeper is asked whether to go on without it; false means the operation must not run.
// Without a backup object (tests, tools) the operation runs.
bool vorAenderungSichern(Sicherung *sicherung, QWidget *parent, const QString &vorgang);

// "Datei › Sicherung jetzt" in the main window's menu, and the backups' outcome in its status
// bar: a backup briefly, a failure permanently while it stands.
void anFensterAnschliessen(QMainWindow *fenster, Sicherung *sicherung);

} // namespace sicherung
