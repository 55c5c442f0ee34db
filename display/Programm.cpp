#include "Programm.h"

#include "TfrmPfad.h"
#include "Vistrel.h"
#include "common/Database.h"
#include "common/GermanTranslation.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "common/Logging.h"
#include "common/TerminationSignals.h"
#include "display/core/VistrelSettings.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vistrel {

int run(QApplication &app, const std::function<void(Vistrel &)> &started) {
    // Before the first connection: a signal to end must not leave the display running on a
    // database whose connections the client library has shut. An orderly end that has not
    // finished after 2.5 s is cut short.
    TerminationSignals signale(std::chrono::milliseconds(2500));
    QCoreApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    QString error;
    if (!installGermanTranslation(&app, &error))
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    home::set(home::fromArguments(QApplication::arguments(), QApplication::applicationDirPath()));
    logging::applyIniRules(IniFile(VistrelSettings::fileIn(home::dir())));
    // A database file named without a server is opened by the engine in this process; it must
    // share the file with the console.
    db::prepareEmbedded();

    // The path dialog is the main window: closing it ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    int code = 0;
    {
        Vistrel program(home::dir());
        QObject::connect(&program, &Vistrel::beendet, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        program.createWindows();
        if (!signale.installed(&error))
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        // A shutdown, Ctrl+C or a closed terminal ends the display as closing the path dialog
        // does: the settings are written, the connection closed.
        QObject::connect(&signale, &TerminationSignals::received, program.frmPfad, &QWidget::close);
        program.frmPfad->show();
        if (started)
            started(program);
        code = app.exec();
    }
    // The settings are written and the windows gone. A reader that still waits on a database
    // that does not answer would keep the process as long as the database does, and so would
    // the client library's own clean-up at exit: the program ends now.
    if (ListService::readerLeftWaiting()) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}

} // namespace vistrel
