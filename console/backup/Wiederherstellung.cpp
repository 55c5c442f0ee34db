/*
 * Restores a backup file into a database file on this machine and leaves any existing target
 * untouched until the restored copy is complete and readable. It first refuses server targets and
 * unwanted overwrites, then makes the target folder. It restores into a temporary file beside the
 * target, counts that file's starter rows as a read check, and renames it over the target. Each
 * refusal or failure puts its text in meldung and returns false.
 */
#include "Wiederherstellung.h"

#include "FirebirdService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace sicherung {

bool wiederherstellenAlsDatei(const QString &sicherung, const QString &ziel, bool ersetzen,
                              const db::Login &login, QString *meldung) {
    // A non-empty server part of the target means a remote database, and this function writes only
    // local files.
    if (!db::serverOf(ziel).isEmpty()) {
        *meldung = QStringLiteral("Die Wiederherstellung schreibt nur in eine Datei dieses Rechners, nicht "
                                  "auf einen Server (%1).")
                       .arg(ziel);
        return false;
    }
    const QFileInfo zielInfo(ziel);
    const QString zielPfad = zielInfo.absoluteFilePath();
    // This check comes first, so a directory at the target path is reported as "already exists"
    // unless ersetzen is set.
    if (zielInfo.exists() && !ersetzen) {
        *meldung =
            QStringLiteral("Die Datei %1 gibt es schon; sie wird nicht überschrieben (mit --replace wird "
                           "sie ersetzt).")
                .arg(QDir::toNativeSeparators(zielPfad));
        return false;
    }
    if (zielInfo.exists() && !zielInfo.isFile()) {
        *meldung = QStringLiteral("%1 ist keine Datei.").arg(QDir::toNativeSeparators(zielPfad));
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(zielInfo.absolutePath())) {
        *meldung = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.")
                       .arg(QDir::toNativeSeparators(zielInfo.absolutePath()));
        return false;
    }
    // Beside the target, so that the rename at the end stays on the same disk; the target is
    // touched only once the restore stands complete.
    const QString vorlaeufig = zielPfad + QStringLiteral(".wiederherstellung-") + QString::number(::getpid());
    QFile::remove(vorlaeufig);
    QString fehler;
    if (!wiederherstellen(sicherung, vorlaeufig, login, &fehler)) {
        *meldung = fehler;
        return false;
    }
    // The row count proves that the restored file opens as a database, and it supplies the number
    // for the success text. A negative count means failure.
    const qint64 zeilen = starterZeilen(vorlaeufig, login, &fehler);
    if (zeilen < 0) {
        QFile::remove(vorlaeufig);
        *meldung = fehler;
        return false;
    }
    // POSIX rename replaces an existing target in one step, whereas QFile::rename refuses an
    // existing destination.
    if (::rename(QFile::encodeName(vorlaeufig).constData(), QFile::encodeName(zielPfad).constData()) != 0) {
        QFile::remove(vorlaeufig);
        *meldung =
            QStringLiteral("Die Datei %1 lässt sich nicht ersetzen.").arg(QDir::toNativeSeparators(zielPfad));
        return false;
    }
    *meldung = QStringLiteral("Die Sicherung %1 ist als Datenbank %2 wiederhergestellt (%3 Starter).")
                   .arg(QDir::toNativeSeparators(QFileInfo(sicherung).absoluteFilePath()),
                        QDir::toNativeSeparators(zielPfad))
                   .arg(zeilen);
    return true;
}

} // namespace sicherung
