#include "VistrelSettings.h"

#include "common/IniFile.h"

#include <QDir>

namespace {
const QString datenbank = QStringLiteral("Datenbank");
const QString internet = QStringLiteral("Internet");
const QString netz = QStringLiteral("Netz");
} // namespace

QString VistrelSettings::fileIn(const QString &homeDir) {
    return QDir(homeDir).filePath(QStringLiteral("vistrel.INI"));
}

QString VistrelSettings::defaultPfad(const QString &homeDir) {
#ifdef Q_OS_WIN
    Q_UNUSED(homeDir);
    return QStringLiteral("localhost:C:\\exe\\test.fdb");
#else
    return QStringLiteral("localhost:") + QDir(homeDir).filePath(QStringLiteral("db/test.fdb"));
#endif
}

VistrelSettings VistrelSettings::read(const IniFile &ini, const QString &homeDir) {
    VistrelSettings s;
    s.pfad = ini.readString(datenbank, QStringLiteral("Pfad"), defaultPfad(homeDir));
    s.verzeichnis = ini.readString(internet, QStringLiteral("Verzeichnis"), s.verzeichnis);
    s.dateiname = ini.readString(internet, QStringLiteral("Dateiname"), s.dateiname);
    s.erstellen = ini.readBool(internet, QStringLiteral("Erstellen"), s.erstellen);
    s.adresse = ini.readString(netz, QStringLiteral("Adresse"), s.adresse);
    const int port = ini.readInteger(netz, QStringLiteral("Port"), s.port);
    if (port > 0 && port < 65536)
        s.port = port;
    s.login = db::loginFrom(ini);
    return s;
}

bool VistrelSettings::write(IniFile &ini, QString *error) const {
    return ini.writeString(datenbank, QStringLiteral("Pfad"), pfad, error) &&
           ini.writeString(internet, QStringLiteral("Verzeichnis"), verzeichnis, error) &&
           ini.writeString(internet, QStringLiteral("Dateiname"), dateiname, error) &&
           ini.writeBool(internet, QStringLiteral("Erstellen"), erstellen, error);
}
