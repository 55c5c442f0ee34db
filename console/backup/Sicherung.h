#pragma once

#include "Sicherungslauf.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QThread;

namespace sicherung {
class Arbeiter;
}

// The console's automatic backups. Every few minutes, when results changed since the last
// backup, on demand, and before an import that deletes rows, a backup runs on a thread of its
// own; the caller never waits for it but in sichernUndWarten(). Its outcome comes as the two
// signals; a failure is said once per cause (a missing folder, one that takes no file) until
// that folder works again, and retried at the next interval.
class Sicherung : public QObject {
    Q_OBJECT
public:
    // `datenbank` names the database of the moment; it is asked on this thread at every backup.
    Sicherung(const sicherung::Einstellungen &einstellungen, std::function<QString()> datenbank,
              const db::Login &login, QObject *parent = nullptr);
    ~Sicherung() override;

    const sicherung::Einstellungen &einstellungen() const { return m_einstellungen; }
    // The interval's timer runs from here on.
    void starten();
    // A backup now, whether or not results changed.
    void jetzt();
    // The timer's backup: only when results changed since the last backup that stands. While
    // `halten` says so (a ride on course), it waits, looked at again every `nachsehen`, at most
    // `hoechstens`: a backup does not share the processor and the disk with a ride's impulses
    // and its store. A backup asked for (jetzt, before an import) never waits.
    void wennGeaendert();
    void setHalten(std::function<bool()> halten,
                   std::chrono::milliseconds nachsehen = std::chrono::seconds(2),
                   std::chrono::milliseconds hoechstens = std::chrono::minutes(10));
    bool gehalten() const { return m_nachsehen.isActive(); }
    // A backup now, and waits for it (events keep running, user input waits). True when a backup
    // stands in at least one folder; else the German text of why not.
    bool sichernUndWarten(QString *fehler);
    // The failures of the last backups that still stand, one text per cause.
    QStringList stehendeFehler() const;
    bool laeuft() const { return m_offen > 0; }

signals:
    void gesichert(const QDateTime &wann, const QString &datei);
    void fehlgeschlagen(const QString &text);
    // A backup run finished (its number, as auftragGeben() returned it).
    void fertig(quint64 nummer, bool ok, const QString &fehler);

private:
    quint64 auftragGeben(bool nurBeiAenderung);
    void nachsehen();
    void ergebnisNehmen(quint64 nummer, bool uebersprungen, const sicherung::Ergebnis &ergebnis,
                        const QDateTime &zeit);

    sicherung::Einstellungen m_einstellungen;
    std::function<QString()> m_datenbank;
    db::Login m_login;
    QThread *m_thread = nullptr;
    sicherung::Arbeiter *m_arbeiter = nullptr;
    QTimer m_takt;
    std::function<bool()> m_halten;
    QTimer m_nachsehen;
    QElapsedTimer m_gehaltenSeit;
    std::chrono::milliseconds m_hoechstens{0};
    quint64 m_naechste = 0;
    int m_offen = 0;
    QMap<QString, QString> m_ursachen; // cause -> text, said once
};
