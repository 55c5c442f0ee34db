#include "Sicherungslauf.h"

#include "FirebirdService.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sicherung {
namespace {

const QString abschnitt = QStringLiteral("Sicherung");

OrdnerErgebnis fehlschlag(const QString &ordner, const QString &ursache, const QString &text) {
    OrdnerErgebnis e;
    e.ordner = ordner;
    e.ursache = ursache + u':' + ordner;
    e.fehler = text;
    return e;
}

// A missing folder or one that takes no file is said as such, before the engine's own text.
bool ordnerPruefen(const QString &ordner, bool anlegen, OrdnerErgebnis *fehler) {
    if (anlegen && !QFileInfo::exists(ordner))
        QDir().mkpath(ordner);
    const QFileInfo info(ordner);
    if (!info.isDir()) {
        *fehler = fehlschlag(ordner, QStringLiteral("fehlt"),
                             QStringLiteral("Der Sicherungsordner %1 fehlt; die Datenbank wurde dort nicht "
                                            "gesichert.")
                                 .arg(QDir::toNativeSeparators(ordner)));
        return false;
    }
    QFile probe(QDir(ordner).filePath(QStringLiteral(".parcoura-schreibprobe")));
    const bool schreibbar = probe.open(QIODevice::WriteOnly) && probe.write("x", 1) == 1;
    probe.close();
    probe.remove();
    if (!schreibbar) {
        *fehler = fehlschlag(ordner, QStringLiteral("schreibgeschuetzt"),
                             QStringLiteral("In den Sicherungsordner %1 kann nicht geschrieben werden; die "
                                            "Datenbank wurde dort nicht gesichert.")
                                 .arg(QDir::toNativeSeparators(ordner)));
        return false;
    }
    return true;
}

// A name no backup of the folders has yet: a second backup in the same minute gets a counter.
QString freierName(const QStringList &ordner, const QDateTime &zeit) {
    const QString basis = dateiname(zeit);
    QString name = basis;
    for (int n = 2;; ++n) {
        const bool belegt = std::any_of(ordner.begin(), ordner.end(), [&](const QString &o) {
            return QFileInfo::exists(QDir(o).filePath(name));
        });
        if (!belegt)
            return name;
        name = basis.chopped(4) + QStringLiteral("-%1.fbk").arg(n);
    }
}

// Restores the backup into a temporary database and counts its results rows: a backup that
// cannot be read back, or that lost rows, is no backup.
bool pruefen(const QString &datei, const db::Login &login, qint64 vorher, qint64 nachher, QString *fehler) {
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/parcoura-pruefung-XXXXXX"));
    if (!tmp.isValid()) {
        *fehler = QStringLiteral("Für die Prüfung der Sicherung fehlt ein temporärer Ordner.");
        return false;
    }
    const QString ziel = tmp.filePath(QStringLiteral("pruefung.fdb"));
    if (!wiederherstellen(datei, ziel, login, fehler))
        return false;
    const qint64 zeilen = starterZeilen(ziel, login, fehler);
    if (zeilen < 0)
        return false;
    // Rows written while the backup ran may or may not be in it; nothing beyond that range.
    if (zeilen < std::min(vorher, nachher) || zeilen > std::max(vorher, nachher)) {
        *fehler = QStringLiteral("Die Sicherung %1 enthält %2 Starter, die Datenbank %3; sie wird verworfen.")
                      .arg(QFileInfo(datei).fileName())
                      .arg(zeilen)
                      .arg(vorher);
        return false;
    }
    return true;
}

void aufraeumen(const QString &ordner, int behalten) {
    const QStringList dateien = sicherungenIn(ordner);
    for (qsizetype i = 0; i + behalten < dateien.size(); ++i)
        QFile::remove(QDir(ordner).filePath(dateien[i]));
    // What a backup cut short (the program ended, the power went) left under its temporary
    // name; one still being written is younger.
    const QDateTime alt = QDateTime::currentDateTime().addSecs(-6 * 3600);
    for (const QFileInfo &rest :
         QDir(ordner).entryInfoList({QStringLiteral("parcoura-*.fbk.tmp")}, QDir::Files))
        if (rest.lastModified() < alt)
            QFile::remove(rest.absoluteFilePath());
}

} // namespace

QStringList Einstellungen::ordnerListe() const {
    QStringList liste{ordner};
    if (!zweiterOrdner.trimmed().isEmpty() && QDir::cleanPath(zweiterOrdner) != QDir::cleanPath(ordner))
        liste << zweiterOrdner;
    return liste;
}

Einstellungen einstellungenAus(const IniFile &ini, const QString &homeDir) {
    Einstellungen e;
    e.minuten = std::max(1, ini.readInteger(abschnitt, QStringLiteral("Intervall"), e.minuten));
    e.ordner = ini.readString(abschnitt, QStringLiteral("Ordner")).trimmed();
    if (e.ordner.isEmpty()) {
        e.ordner = QDir(homeDir).filePath(QStringLiteral("Sicherung"));
        e.ordnerAnlegen = true;
    }
    e.zweiterOrdner = ini.readString(abschnitt, QStringLiteral("Ordner2")).trimmed();
    e.behalten = std::max(1, ini.readInteger(abschnitt, QStringLiteral("Behalten"), e.behalten));
    return e;
}

bool Ergebnis::ok() const {
    return std::any_of(ordner.begin(), ordner.end(), [](const OrdnerErgebnis &e) { return e.ok(); });
}

QString Ergebnis::gesicherteDatei() const {
    for (const OrdnerErgebnis &e : ordner)
        if (e.ok())
            return e.datei;
    return {};
}

QStringList Ergebnis::fehler() const {
    QStringList texte;
    for (const OrdnerErgebnis &e : ordner)
        if (!e.ok())
            texte << e.fehler;
    return texte;
}

QString dateiname(const QDateTime &zeit) {
    return QStringLiteral("parcoura-") + zeit.toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
           QStringLiteral(".fbk");
}

void imHintergrund() {
    // A small share of the processor (about a tenth of an ordinary thread's when both want it),
    // not the idle class: a backup thread that holds one of the engine's locks must still get
    // the processor soon, or the timing's own database work would wait behind it, and a backup
    // on a busy machine must still end within minutes.
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
    // The lowest level of the disk scheduler's ordinary class (IOPRIO_CLASS_BE << 13 | 7).
    constexpr int ioprioWhoProcess = 1;
    constexpr int ioprioNiedrig = (2 << 13) | 7;
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, 0, ioprioNiedrig);
}

QStringList sicherungenIn(const QString &ordner) {
    QFileInfoList infos = QDir(ordner).entryInfoList({QStringLiteral("parcoura-*.fbk")}, QDir::Files);
    std::sort(infos.begin(), infos.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified(), tb = b.lastModified();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    QStringList namen;
    for (const QFileInfo &i : std::as_const(infos))
        namen << i.fileName();
    return namen;
}

Ergebnis sicherungslauf(const Auftrag &auftrag) {
    Ergebnis ergebnis;
    QString text;
    const qint64 vorher = starterZeilen(auftrag.datenbank, auftrag.login, &text);
    if (vorher < 0) {
        for (const QString &ordner : auftrag.ordner)
            ergebnis.ordner << fehlschlag(ordner, QStringLiteral("datenbank"),
                                          QStringLiteral("Die Datenbank wurde nicht gesichert. ") + text);
        return ergebnis;
    }
    const QString name = freierName(auftrag.ordner, auftrag.zeit);
    QString geprueft; // the first verified backup; further folders get a copy of it
    for (const QString &ordner : auftrag.ordner) {
        OrdnerErgebnis e;
        e.ordner = ordner;
        if (!ordnerPruefen(ordner, !auftrag.anlegen.isEmpty() && ordner == auftrag.anlegen, &e)) {
            ergebnis.ordner << e;
            continue;
        }
        const QString ziel = QDir(ordner).filePath(name);
        const QString vorlaeufig = ziel + QStringLiteral(".tmp");
        QFile::remove(vorlaeufig);
        QString fehler;
        bool ok;
        if (geprueft.isEmpty()) {
            ok = sichern(auftrag.datenbank, vorlaeufig, auftrag.login, &fehler);
            if (ok) {
                const qint64 nachher = starterZeilen(auftrag.datenbank, auftrag.login, &fehler);
                ok = nachher >= 0 && pruefen(vorlaeufig, auftrag.login, vorher, nachher, &fehler);
            }
        } else {
            QFile quelle(geprueft);
            ok = quelle.copy(vorlaeufig);
            if (!ok)
                fehler = quelle.errorString();
            else if (QFileInfo(vorlaeufig).size() != QFileInfo(geprueft).size()) {
                ok = false;
                fehler = QStringLiteral("die Kopie ist unvollständig");
            }
        }
        if (ok && !QFile::rename(vorlaeufig, ziel)) {
            ok = false;
            fehler = QStringLiteral("die Datei %1 lässt sich nicht umbenennen").arg(vorlaeufig);
        }
        if (!ok) {
            QFile::remove(vorlaeufig);
            ergebnis.ordner << fehlschlag(ordner, QStringLiteral("sicherung"),
                                          QStringLiteral("Die Sicherung nach %1 ist fehlgeschlagen: %2")
                                              .arg(QDir::toNativeSeparators(ordner), fehler));
            continue;
        }
        if (geprueft.isEmpty())
            geprueft = ziel;
        e.datei = ziel;
        ergebnis.ordner << e;
        aufraeumen(ordner, auftrag.behalten);
    }
    return ergebnis;
}

} // namespace sicherung
