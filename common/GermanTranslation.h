#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the standard buttons "Ja", "Abbrechen", the file dialogs' "Suchen in",
// "Dateiname") in German, from Qt's translation "qtbase_de" in the folder Qt was installed with
// (Debian package qt6-translations-l10n). Called once at program start, after the application
// object exists. False with a German message when the translation is missing; the programs then
// go on with Qt's English texts.
bool installGermanTranslation(QCoreApplication *app, QString *error = nullptr);
