#include "Console.h"
#include "common/Clock.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "console/competition/TfrmStart.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>

namespace {

int createDatabase(const QString &path) {
    const IniFile ini(home::file(QStringLiteral("parcoura.ini")));
    QString error;
    if (!db::createDatabase(path, db::schemaFile(), db::loginFrom(ini), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("Datenbank %s angelegt.\n", QDir(path).absolutePath().toLocal8Bit().constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parcoura"));
    QApplication::setApplicationDisplayName(QStringLiteral("Parcoura"));
    const QStringList args = QApplication::arguments();
    home::set(home::fromArguments(args, QApplication::applicationDirPath()));

    const auto create = args.indexOf(QStringLiteral("--create-database"));
    if (create >= 0) {
        if (create + 1 >= args.size()) {
            std::fprintf(stderr, "Aufruf: parcoura --create-database DATEI\n");
            return 2;
        }
        return createDatabase(args[create + 1]);
    }

    Console console(home::dir(), SteadyClock::instance());
    console.createWindows();
    console.frmStart->show();
    return app.exec();
}
