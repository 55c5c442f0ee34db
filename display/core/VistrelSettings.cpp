/*
 * Loads the display's settings from vistrel.INI, each key falling back to the struct's default or
 * to the demo database path. It collects a German warning for each value it had to reject. write()
 * and writeSprecherInfo() store only the keys they name.
 */
#include "VistrelSettings.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace {
const QString datenbank = QStringLiteral("Datenbank");
const QString internet = QStringLiteral("Internet");
const QString netz = QStringLiteral("Netz");
const QString anzeige = QStringLiteral("Anzeige");
} // namespace

QString VistrelSettings::fileIn(const QString &homeDir) {
    return QDir(homeDir).filePath(QStringLiteral("vistrel.INI"));
}

QString VistrelSettings::defaultPfad(const QString &homeDir) {
    const QString demo = QDir(homeDir).absoluteFilePath(QStringLiteral("db/demo.fdb"));
    // Empty when the demo file is missing; an existing one is given in the platform's separators.
    return QFileInfo::exists(demo) ? QDir::toNativeSeparators(demo) : QString();
}

VistrelSettings VistrelSettings::read(const IniFile &ini, const QString &homeDir) {
    VistrelSettings s;
    const QString file = QFileInfo(ini.path()).fileName();
    QString unreadable;
    if (!ini.readable(&unreadable))
        s.warnings << QStringLiteral("%1 – es gelten die Vorgaben.").arg(unreadable);
    // The default path is worked out from homeDir and passed as the fallback for a missing key.
    s.pfad = ini.readString(datenbank, QStringLiteral("Pfad"), defaultPfad(homeDir));
    s.verzeichnis = ini.readString(internet, QStringLiteral("Verzeichnis"), s.verzeichnis);
    s.dateiname = ini.readString(internet, QStringLiteral("Dateiname"), s.dateiname);
    s.erstellen = ini.readBool(internet, QStringLiteral("Erstellen"), s.erstellen);
    s.sprecherInfo = ini.readBool(anzeige, QStringLiteral("Sprecherinfo"), s.sprecherInfo);

    // An empty value is the default, as a missing one.
    const QString adresse = ini.readString(netz, QStringLiteral("Adresse")).trimmed();
    if (!adresse.isEmpty() && QHostAddress(adresse).isNull())
        s.warnings << QStringLiteral(
                          "Adresse „%1“ im Abschnitt [Netz] von %2 ist keine IP-Adresse: die Anzeige "
                          "empfängt auf allen Adressen dieses Rechners (%3).")
                          .arg(adresse, file, s.adresse);
    else if (!adresse.isEmpty())
        s.adresse = adresse;

    const QString portText = ini.readString(netz, QStringLiteral("Port")).trimmed();
    bool isNumber = false;
    const int port = portText.toInt(&isNumber);
    // Trace: "45501" is taken. "70000" or "x" keep 45500 and add a warning. An empty or missing
    // key keeps 45500 without a warning.
    if (isNumber && port > 0 && port < 65536)
        s.port = port;
    else if (!portText.isEmpty())
        s.warnings << QStringLiteral(
                          "Port „%1“ im Abschnitt [Netz] von %2 ist keine Portnummer von 1 bis 65535: "
                          "die Anzeige empfängt auf Port %3.")
                          .arg(portText, file)
                          .arg(s.port);
    s.login = db::loginFrom(ini);
    return s;
}

bool VistrelSettings::write(IniFile &ini, QString *error) const {
    // The && chain stops at the first key that fails, so later keys stay unwritten and error
    // describes that first failure; login is never written here.
    return ini.writeString(datenbank, QStringLiteral("Pfad"), pfad, error) &&
           ini.writeString(internet, QStringLiteral("Verzeichnis"), verzeichnis, error) &&
           ini.writeString(internet, QStringLiteral("Dateiname"), dateiname, error) &&
           ini.writeBool(internet, QStringLiteral("Erstellen"), erstellen, error);
}

bool VistrelSettings::writeSprecherInfo(IniFile &ini, bool on, QString *error) {
    return ini.writeBool(anzeige, QStringLiteral("Sprecherinfo"), on, error);
}
