/*
 * Reads the live server's settings from an ini file into LiveSettings. It starts from the struct's
 * defaults and replaces each value only when the file gives a usable one. A missing file, a
 * missing database path and every unusable value add a German line to the problems list, naming
 * the section and key and what is used instead. Reading never stops at a bad value. The forwarding
 * list is parsed entry by entry, and entries that name the server's own receiving address are
 * dropped.
 */
#include "LiveSettings.h"

#include "common/IniFile.h"
#include "display/core/VistrelSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>

namespace {

const QString datenbank = QStringLiteral("Datenbank");
const QString web = QStringLiteral("Web");
const QString netz = QStringLiteral("Netz");

// where("Web", "Port") gives "[Web] Port", the prefix of each problem line about a value.
QString where(const QString &section, const QString &key) {
    return QStringLiteral("[%1] %2").arg(section, key);
}

// An IPv4 address of this machine to listen on; "" keeps the fallback.
QHostAddress address(const IniFile &ini, const QString &section, const QString &key,
                     const QHostAddress &fallback, QStringList *problems) {
    // An empty value keeps the fallback silently; text that is not an IPv4 address, such as a host
    // name or an IPv6 address, is reported and also falls back.
    const QString text = ini.readString(section, key).trimmed();
    if (text.isEmpty())
        return fallback;
    QHostAddress parsed;
    if (parsed.setAddress(text) && parsed.protocol() == QAbstractSocket::IPv4Protocol)
        return parsed;
    problems->append(QStringLiteral("%1 „%2“ ist keine IPv4-Adresse; verwendet wird %3.")
                         .arg(where(section, key), text, fallback.toString()));
    return fallback;
}

// Accepts only 1 to 65535 after trimming: "8080" gives 8080, while "0", "70000" and "80a" return
// false and leave *port untouched.
bool portOf(const QString &text, quint16 *port) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

quint16 port(const IniFile &ini, const QString &section, const QString &key, quint16 fallback,
             QStringList *problems) {
    const QString text = ini.readString(section, key).trimmed();
    if (text.isEmpty())
        return fallback;
    quint16 value = 0;
    if (portOf(text, &value))
        return value;
    problems->append(QStringLiteral("%1 „%2“ ist keine Portnummer (1 bis 65535); verwendet wird %3.")
                         .arg(where(section, key), text)
                         .arg(fallback));
    return fallback;
}

} // namespace

QString LiveSettings::fileIn(const QString &homeDir) {
    return QDir(homeDir).filePath(QStringLiteral("parcoura-live.ini"));
}

LiveSettings LiveSettings::read(const IniFile &ini, const QString &homeDir, QStringList *problems) {
    LiveSettings s;
    QString unreadable;
    // A missing or unreadable file is only reported; the reads below still run.
    if (!QFileInfo::exists(ini.path()))
        problems->append(QStringLiteral("Die Einstellungsdatei %1 fehlt; verwendet werden die Vorgaben.")
                             .arg(QDir::toNativeSeparators(ini.path())));
    else if (!ini.readable(&unreadable))
        problems->append(unreadable + QStringLiteral(" Verwendet werden die Vorgaben."));

    s.pfad = ini.readString(datenbank, QStringLiteral("Pfad")).trimmed();
    // With no Pfad the path from VistrelSettings::defaultPfad is used, and the gap is reported
    // either way, in a different line when that also gives nothing.
    if (s.pfad.isEmpty()) {
        s.pfad = VistrelSettings::defaultPfad(homeDir);
        if (s.pfad.isEmpty())
            problems->append(QStringLiteral("%1 nennt keine Datenbank; gezeigt werden nur die Live-Werte.")
                                 .arg(where(datenbank, QStringLiteral("Pfad"))));
        else
            problems->append(QStringLiteral("%1 nennt keine Datenbank; verwendet wird %2.")
                                 .arg(where(datenbank, QStringLiteral("Pfad")), s.pfad));
    }
    s.login = db::loginFrom(ini);

    // Each call passes the current member as the fallback, so a bad or empty value leaves the
    // struct's initial value.
    s.webAdresse = address(ini, web, QStringLiteral("Adresse"), s.webAdresse, problems);
    s.webPort = port(ini, web, QStringLiteral("Port"), s.webPort, problems);
    s.exportVerzeichnis = ini.readString(web, QStringLiteral("Exportverzeichnis")).trimmed();

    s.netzAdresse = address(ini, netz, QStringLiteral("Adresse"), s.netzAdresse, problems);
    s.netzPort = port(ini, netz, QStringLiteral("Port"), s.netzPort, problems);

    const QString targets = ini.readString(netz, QStringLiteral("Weiterleiten"));
    for (const QString &entry : targets.split(u',', Qt::SkipEmptyParts)) {
        const QString text = entry.trimmed();
        const qsizetype colon = text.lastIndexOf(u':');
        Target target;
        if (colon > 0 && target.address.setAddress(text.left(colon)) &&
            target.address.protocol() == QAbstractSocket::IPv4Protocol &&
            portOf(text.mid(colon + 1), &target.port)) {
            if (target.port == s.netzPort && (target.address == s.netzAdresse ||
                                              (s.netzAdresse == QHostAddress(QHostAddress::AnyIPv4) &&
                                               (target.address.isLoopback() ||
                                                QNetworkInterface::allAddresses().contains(target.address)))))
                problems->append(QStringLiteral("%1 „%2“ ist die eigene Empfangsadresse; dorthin wird "
                                                "nichts weitergeleitet.")
                                     .arg(where(netz, QStringLiteral("Weiterleiten")), text));
            else
                s.weiterleiten.append(target);
        } else if (!text.isEmpty()) {
            // Only entries with text reach here; one of white space alone trims to empty and is
            // dropped without a problem line.
            problems->append(QStringLiteral("%1 „%2“ ist nicht Adresse:Port (etwa 127.0.0.1:45501); "
                                            "dorthin wird nichts weitergeleitet.")
                                 .arg(where(netz, QStringLiteral("Weiterleiten")), text));
        }
    }
    return s;
}
