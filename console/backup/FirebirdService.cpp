/*
 * Runs Firebird backups and restores through the service manager, and counts rows of PRF on a
 * connection of its own. A Dienst attaches with user and password, either to the embedded engine's
 * service_mgr after preparing it for a local file or to "server:service_mgr" otherwise. It then
 * starts a request packed as a parameter buffer and polls the service's output line by line until
 * it ends. When it goes, it waits for the service to stop running before it detaches. sichern and
 * wiederherstellen build their requests, run them and check the resulting file, and every failure
 * text goes to the optional fehler.
 */
#include "FirebirdService.h"

#include "common/FirebirdStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <ibase.h>

namespace sicherung {
namespace {

// fehler may be null; the text is then dropped and only the return value tells of the failure.
void setzeFehler(QString *fehler, const QString &text) {
    if (fehler)
        *fehler = text;
}

// Packs a tag, a two-byte little-endian length and the bytes: a 300-byte value gives the length
// bytes 0x2C, 0x01.
void parameter16(QByteArray &spb, char tag, const QByteArray &wert) {
    spb.append(tag);
    spb.append(char(wert.size() & 0xFF));
    spb.append(char((wert.size() >> 8) & 0xFF));
    spb.append(wert);
}

// Packs a tag and a four-byte little-endian value: 0x01020304 gives 04 03 02 01.
void parameter32(QByteArray &spb, char tag, quint32 wert) {
    spb.append(tag);
    for (int i = 0; i < 4; ++i)
        spb.append(char((wert >> (8 * i)) & 0xFF));
}

// An attachment to a service manager; detached when it goes.
class Dienst {
public:
    // m_handle is nonzero only after a successful attach, because verbinden resets it on failure.
    ~Dienst() {
        if (m_handle) {
            auslaufen();
            ISC_STATUS_ARRAY status{};
            isc_service_detach(status, &m_handle);
        }
    }

    bool verbinden(const QString &datenbank, const db::Login &login, QString *fehler) {
        const QString server = db::serverOf(datenbank);
        QString vorbereitung;
        // A local file needs the embedded engine prepared before its service manager can be
        // reached, and that step's message becomes the error.
        if (server.isEmpty() && !db::prepareEmbedded(&vorbereitung)) {
            setzeFehler(fehler, vorbereitung);
            return false;
        }
        const QByteArray name = server.isEmpty() ? QByteArrayLiteral("service_mgr")
                                                 : (server + QStringLiteral(":service_mgr")).toUtf8();
        QByteArray spb;
        spb.append(char(isc_spb_version));
        spb.append(char(isc_spb_current_version));
        const QByteArray user = login.user.toUtf8();
        const QByteArray password = login.password.toUtf8();
        // User and password take a one-byte length in the attach buffer, unlike the two-byte
        // lengths of a request.
        spb.append(char(isc_spb_user_name)).append(char(user.size())).append(user);
        spb.append(char(isc_spb_password)).append(char(password.size())).append(password);
        ISC_STATUS_ARRAY status{};
        if (isc_service_attach(status, 0, name.constData(), &m_handle,
                               static_cast<unsigned short>(spb.size()), spb.constData())) {
            // The reset keeps the destructor from waiting on and detaching a handle that never
            // attached.
            m_handle = 0;
            setzeFehler(fehler, QStringLiteral("Der Dienst der Datenbank ist nicht erreichbar: ") +
                                    db::statusText(status));
            return false;
        }
        return true;
    }

    // Starts the request and reads the service's output until it ends; the engine's text when
    // the service reports a failure.
    bool ausfuehren(const QByteArray &auftrag, QString *fehler) {
        ISC_STATUS_ARRAY status{};
        if (isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(auftrag.size()),
                              auftrag.constData())) {
            setzeFehler(fehler, db::statusText(status));
            return false;
        }
        // Each query asks for one line of the service's output.
        const char abfrage[] = {isc_info_svc_line};
        QByteArray puffer(16384, '\0');
        for (;;) {
            if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, short(sizeof abfrage), abfrage,
                                  short(puffer.size()), puffer.data())) {
                setzeFehler(fehler, db::statusText(status));
                return false;
            }
            const auto *p = reinterpret_cast<const unsigned char *>(puffer.constData());
            // The first byte of the answer is the item tag; any other tag means no line came back.
            if (*p != isc_info_svc_line) {
                // Nothing the service still owes: the output is over.
                return true;
            }
            ++p;
            // The line length is two bytes, low byte first: 0x05 0x00 means five characters
            // follow; zero means the service has nothing more.
            const int laenge = p[0] | (p[1] << 8);
            if (laenge == 0)
                return true;
            // Each line replaces the one before, and the loop queries again until the output ends.
            m_letzteZeile = QString::fromLocal8Bit(reinterpret_cast<const char *>(p + 2), laenge);
        }
    }

private:
    // A service that failed may still be winding down on the engine's thread after its error
    // was read; the attachment is let go only once the service has ended, so that nothing of it
    // outlives the engine (an ending process unloads it).
    void auslaufen() {
        const char abfrage[] = {isc_info_svc_running};
        char puffer[32];
        // At most 500 queries 20 ms apart, about ten seconds, after which the attachment is let go
        // regardless.
        for (int versuch = 0; versuch < 500; ++versuch) {
            ISC_STATUS_ARRAY status{};
            if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, short(sizeof abfrage), abfrage,
                                  short(sizeof puffer), puffer))
                return;
            // The running flag is a four-byte integer after the tag; zero, an unexpected tag or a
            // failed query ends the wait.
            if (puffer[0] != isc_info_svc_running || isc_vax_integer(puffer + 1, 4) == 0)
                return;
            QThread::msleep(20);
        }
    }

    isc_svc_handle m_handle = 0;
    QString m_letzteZeile;
};

} // namespace

bool sichern(const QString &datenbank, const QString &datei, const db::Login &login, QString *fehler) {
    Dienst dienst;
    if (!dienst.verbinden(datenbank, login, fehler))
        return false;
    // The database as the service names it: the file part for a server.
    const QString server = db::serverOf(datenbank);
    // For a server the server part and its colon are cut off: "srv:/data/x.fdb" with server "srv"
    // leaves "/data/x.fdb".
    const QString pfad =
        server.isEmpty() ? QFileInfo(datenbank).absoluteFilePath() : datenbank.mid(server.size() + 1);
    QByteArray auftrag;
    auftrag.append(char(isc_action_svc_backup));
    // A local path uses the file system's name encoding, while a server path goes as UTF-8.
    parameter16(auftrag, isc_spb_dbname, server.isEmpty() ? QFile::encodeName(pfad) : pfad.toUtf8());
    parameter16(auftrag, isc_spb_bkp_file, QFile::encodeName(datei));
    // Verbose makes the service report progress lines, which ausfuehren reads until the backup has
    // finished.
    auftrag.append(char(isc_spb_verbose));
    QString text;
    if (!dienst.ausfuehren(auftrag, &text)) {
        setzeFehler(fehler,
                    QStringLiteral("Die Sicherung von %1 ist fehlgeschlagen: %2").arg(datenbank, text));
        return false;
    }
    // The size check applies only to a local backup, because a server writes the file on its own
    // machine.
    if (server.isEmpty() && QFileInfo(datei).size() <= 0) {
        setzeFehler(fehler, QStringLiteral("Die Sicherung von %1 ist fehlgeschlagen: die Datei %2 ist leer.")
                                .arg(datenbank, datei));
        return false;
    }
    return true;
}

bool wiederherstellen(const QString &datei, const QString &ziel, const db::Login &login, QString *fehler) {
    if (!QFileInfo(datei).isFile()) {
        setzeFehler(fehler, QStringLiteral("Die Sicherungsdatei %1 gibt es nicht.").arg(datei));
        return false;
    }
    // An existing target is refused before any attach, so no database is ever overwritten.
    if (QFileInfo::exists(ziel)) {
        setzeFehler(fehler,
                    QStringLiteral("Die Datei %1 gibt es schon; sie wird nicht überschrieben.").arg(ziel));
        return false;
    }
    Dienst dienst;
    if (!dienst.verbinden(ziel, login, fehler))
        return false;
    QByteArray auftrag;
    auftrag.append(char(isc_action_svc_restore));
    parameter16(auftrag, isc_spb_bkp_file, QFile::encodeName(QFileInfo(datei).absoluteFilePath()));
    parameter16(auftrag, isc_spb_dbname, QFile::encodeName(QFileInfo(ziel).absoluteFilePath()));
    auftrag.append(char(isc_spb_verbose));
    // The create option makes the restore build a new database file.
    parameter32(auftrag, isc_spb_options, isc_spb_res_create);
    QString text;
    if (!dienst.ausfuehren(auftrag, &text)) {
        // A half-written database is no restore.
        QFile::remove(ziel);
        setzeFehler(
            fehler,
            QStringLiteral("Die Sicherung %1 lässt sich nicht wiederherstellen: %2").arg(datei, text));
        return false;
    }
    // A restore the service reports as done still fails when no database file appeared.
    if (!QFileInfo(ziel).isFile()) {
        setzeFehler(fehler,
                    QStringLiteral("Die Sicherung %1 lässt sich nicht wiederherstellen: die Datenbank %2 "
                                   "wurde nicht angelegt.")
                        .arg(datei, ziel));
        return false;
    }
    return true;
}

qint64 starterZeilen(const QString &datenbank, const db::Login &login, QString *fehler) {
    QString text;
    QSqlDatabase verbindung =
        db::open(datenbank, login, &text, QStringLiteral("sicherung-") + QUuid::createUuid().toString());
    qint64 zahl = -1;
    if (verbindung.isOpen()) {
        QSqlQuery abfrage(verbindung);
        if (abfrage.exec(QStringLiteral("select count(*) from PRF")) && abfrage.next())
            zahl = abfrage.value(0).toLongLong();
        else
            text = QStringLiteral("Die Datenbank %1 lässt sich nicht lesen: %2")
                       .arg(datenbank, db::engineText(abfrage.lastError()));
        abfrage.finish();
        // The commit ends the read transaction before the connection closes.
        verbindung.commit();
    }
    db::close(verbindung);
    // Only a count below zero carries an error text, taken from the failed open or from the failed
    // query.
    if (zahl < 0)
        setzeFehler(fehler, text);
    return zahl;
}

} // namespace sicherung
