#include "Console.h"
#include "common/Clock.h"
#include "common/Database.h"
#include "common/GermanTranslation.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "common/Logging.h"
#include "common/TerminationSignals.h"
#include "console/backup/Wiederherstellung.h"
#include "console/competition/TfrmStart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// An orderly end that has not finished by then is cut short.
constexpr std::chrono::milliseconds endeSpaetestens{2500};

void setNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Parcoura"));
}

int createDatabase(const QString &path) {
    const IniFile ini(home::file(QStringLiteral("parcoura.ini")));
    QString error;
    if (!db::createDatabase(path, db::schemaFile(), db::loginFrom(ini), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // A server's path is the server's own: joined to our working folder it would name a file
    // that does not exist.
    const QString shown = db::serverOf(path).isEmpty() ? QDir(path).absolutePath() : path;
    std::printf("Datenbank %s angelegt.\n", shown.toLocal8Bit().constData());
    return 0;
}

// "--restore BACKUP TARGET.fdb [--replace]": a backup of the console becomes a database again,
// on a spare machine without a display as well.
int restoreBackup(QStringList args) {
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.size() < 2 || args[0].startsWith(QStringLiteral("--")) ||
        args[1].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr, "Aufruf: parcoura --restore SICHERUNG ZIEL.fdb [--replace]\n");
        return 2;
    }
    const IniFile ini(home::file(QStringLiteral("parcoura.ini")));
    QString text;
    const bool ok = sicherung::wiederherstellenAlsDatei(args[0], args[1], replace, db::loginFrom(ini), &text);
    std::fprintf(ok ? stdout : stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
    std::fflush(stderr);
    // Every attachment is closed. The engine's service thread of a failed restore can still be
    // leaving when it reports the service ended, and the exit handlers unload the engine under
    // it (a crash instead of the exit code): the process ends here, without them.
    ::_exit(ok ? 0 : 1);
}

// The operations of the command line need no window; on a server or in a script there is no
// display to open one on.
bool commandLineOperation(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--create-database") == 0 || std::strcmp(argv[i], "--restore") == 0)
            return true;
    }
    return false;
}

int runCommandLine(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    setNames();
    const QStringList args = QCoreApplication::arguments();
    home::set(home::fromArguments(args, QCoreApplication::applicationDirPath()));
    const auto restore = args.indexOf(QStringLiteral("--restore"));
    if (restore >= 0)
        return restoreBackup(args.mid(restore + 1));
    const auto create = args.indexOf(QStringLiteral("--create-database"));
    if (create + 1 >= args.size()) {
        std::fprintf(stderr, "Aufruf: parcoura --create-database DATEI\n");
        return 2;
    }
    return createDatabase(args[create + 1]);
}

} // namespace

int main(int argc, char *argv[]) {
    if (commandLineOperation(argc, argv))
        return runCommandLine(argc, argv);

    QApplication app(argc, argv);
    // Before the first connection: a signal to end must not leave the console running on a
    // database whose connections the client library has shut.
    TerminationSignals signale(endeSpaetestens);
    setNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Parcoura"));
    QString error;
    if (!installGermanTranslation(&app, &error))
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    const QStringList args = QApplication::arguments();
    home::set(home::fromArguments(args, QApplication::applicationDirPath()));

    Console console(home::dir(), SteadyClock::instance());
    // A problem at a show can be traced afterwards: the INI file can switch logging on.
    logging::applyIniRules(console.ini());
    console.createWindows();
    QString signalFehler;
    if (!signale.installed(&signalFehler))
        std::fprintf(stderr, "%s\n", signalFehler.toLocal8Bit().constData());
    // A shutdown, Ctrl+C or a closed terminal ends the console as closing its main window does.
    QObject::connect(&signale, &TerminationSignals::received, &console, &Console::beenden);
    console.frmStart->show();
    // A ride the last run left in the middle is offered once the window is up.
    QTimer::singleShot(0, &console, &Console::fahrtAnbieten);
    const int rc = app.exec();
    // The writes the database thread could not finish are in the home folder; a thread hanging
    // in the client library would hold the process at its end (the library's own exit handlers
    // wait for it).
    if (console.datenbankHaengt()) {
        std::fflush(nullptr);
        _exit(rc);
    }
    return rc;
}
