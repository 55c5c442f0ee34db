// parcoura-live: the live results server beside vistrel. Headless; started with --home DIR and
// its settings file parcoura-live.ini there.
#include "LiveService.h"
#include "common/Clock.h"
#include "common/Database.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "common/Logging.h"
#include "common/TerminationSignals.h"
#include "web/core/LiveSettings.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <cstdio>

namespace {

void say(const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Where a phone on the show network finds the server.
QStringList addresses(const QHostAddress &listen, quint16 port) {
    QStringList urls;
    const auto url = [port](const QHostAddress &a) {
        return QStringLiteral("http://%1:%2/").arg(a.toString()).arg(port);
    };
    if (listen != QHostAddress(QHostAddress::AnyIPv4)) {
        urls << url(listen);
        return urls;
    }
    urls << url(QHostAddress(QHostAddress::LocalHost));
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            urls << url(a);
    return urls;
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt's own event loop rather than GLib's: with a thousand sockets GLib looks through all of
    // them each time one of them has something to send, Qt's finds it at once.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parcoura-live"));
    home::set(home::fromArguments(QCoreApplication::arguments(), QCoreApplication::applicationDirPath()));
    const IniFile ini(LiveSettings::fileIn(home::dir()));
    logging::applyIniRules(ini);
    QStringList problems;
    const LiveSettings settings = LiveSettings::read(ini, home::dir(), &problems);
    for (const QString &problem : std::as_const(problems))
        say(QStringLiteral("parcoura-live: ") + problem);

    // Before the first connection: Firebird's client library takes SIGINT and SIGTERM for itself
    // and would shut the connections instead of ending the program. Ctrl+C and a stop by the
    // system end it through its event loop, so that the database connection and the export
    // writer finish properly; one that hangs is ended after five seconds.
    TerminationSignals signale(std::chrono::milliseconds(5000));
    QString signalFehler;
    if (!signale.installed(&signalFehler))
        say(QStringLiteral("parcoura-live: ") + signalFehler);
    QObject::connect(&signale, &TerminationSignals::received, &app, &QCoreApplication::quit);

    QString error;
    // A database file named without a server is opened by the engine in this process, beside
    // the console and vistrel.
    if (!db::prepareEmbedded(&error))
        say(QStringLiteral("parcoura-live: ") + error);

    LiveService service(settings, SteadyClock::instance());
    QObject::connect(&service, &LiveService::message, &app,
                     [](const QString &text) { say(QStringLiteral("parcoura-live: ") + text); });
    if (!service.start(&error)) {
        say(QStringLiteral("parcoura-live: ") + error +
            QStringLiteral(". Einen freien Port in %1 unter [Web] Port eintragen.").arg(ini.path()));
        return 1;
    }
    say(QStringLiteral("parcoura-live: Live-Ergebnisse unter %1 (Overlay: /overlay, Daten: /api/state.json, "
                       "vMix: /api/live.json); Anzeigemeldungen auf Port %2, Datenbank %3.")
            .arg(addresses(settings.webAdresse, service.httpPort()).join(QStringLiteral(" ")))
            .arg(service.udpPort() ? service.udpPort() : settings.netzPort)
            .arg(settings.pfad));
    if (!settings.exportVerzeichnis.isEmpty())
        say(QStringLiteral("parcoura-live: Export nach %1.").arg(settings.exportVerzeichnis));
    const int code = app.exec();
    say(QStringLiteral("parcoura-live: beendet."));
    return code;
}
