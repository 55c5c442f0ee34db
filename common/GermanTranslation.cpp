/*
 * Loads Qt's German base translation from the folder Qt reports for its translations and installs
 * it for the whole application. On failure the translator is freed again and a German message
 * naming that folder is handed back.
 */
#include "GermanTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installGermanTranslation(QCoreApplication *app, QString *error) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translator lives as long as the application that uses it.
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        // Freed here so that a failed load or install leaves no unused translator parented to the
        // application.
        delete translator;
        if (error)
            *error =
                QStringLiteral("Qts deutsche Texte (qtbase_de.qm) fehlen im Ordner %1; Schaltflächen und "
                               "Dateidialoge erscheinen englisch. Bitte das Paket "
                               "qt6-translations-l10n installieren.")
                    .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    return true;
}
