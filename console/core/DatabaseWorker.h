#pragma once

#include "common/Database.h"
#include "common/PrfRepository.h"
#include "common/ResultHistory.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// One result write as the worker runs it: everything it needs was taken on the user-interface
// thread when it was queued, so that it can wait for a database that does not answer, and be
// kept in a file and written at the next start.
struct Schreibauftrag {
    // The mark its history row carries: written twice (a lost commit, a replay after a restart),
    // the second run finds the first one's row and changes nothing.
    QString id;
    QString datenbank;
    QString wer;
    qint64 zeile = 0;
    prf::ResultColumns spalten;
    prf::ResultValues werte;
    verlauf::Quelle quelle = verlauf::Quelle::Zeitmessung;
    // When the timekeeper gave it, for the log and the file.
    QDateTime gegeben;
    // What the tournament software's robot is handed once the write committed.
    QString roboterDatei;
    QStringList roboterZeilen;

    QJsonObject json() const;
    static std::optional<Schreibauftrag> ausJson(const QJsonObject &object);
};

// What the console says while the database thread hangs in a job that started at seit.
QString datenbankHaengtText(const QDateTime &seit);

// The console's database work on a thread of its own, strictly in the order it is given: the
// result writes of the timing path and the reads that must see them (the rank after a finish, the
// list after a store). The thread owns its own connection (a Qt SQL connection belongs to the
// thread that opened it) with the console's reconnect policy: a lost connection is opened anew
// once and the work runs again.
//
// The user-interface thread never waits for it. Each job's answer comes back as a queued call on
// the thread that made this object. A watchdog there notices a job that has not returned after
// hangsAfterMs: haengt() with the time the job started, antwortet() when it returns. While there
// is nothing to do, the thread looks every nachsehenNachMs whether the database answers, so that
// a hang is noticed without a job of the console's.
//
// At the end (beenden) the thread is given a moment to finish; the writes still waiting, and one
// that is hanging, are kept in a file and given back by ausDatei at the next start. A thread
// hanging in the database client is left to the process's end.
class DatabaseWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int hangsAfterMs = 2000;
    static constexpr int watchIntervalMs = 250;
    // How long the thread may have nothing to do before it looks whether the database answers.
    static constexpr int nachsehenNachMs = 3000;

    using Fertig = std::function<void(bool ok, const QString &error)>;
    using Arbeit = std::function<bool(PrfRepository &repository, QString *error)>;

    explicit DatabaseWorker(QString connectionName, QObject *parent = nullptr);
    ~DatabaseWorker() override;
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // User and password for every connection the thread opens from now on.
    void setLogin(const db::Login &login);

    // Queues a write; fertig runs on this object's thread once it committed or failed.
    void schreiben(Schreibauftrag auftrag, Fertig fertig = {});
    // Queues a read on the connection to datenbank, after every job queued before it. arbeit
    // runs on the worker's thread: what it reads must be handed over by the caller's own shared
    // storage, read in fertig.
    void lesen(const QString &datenbank, Arbeit arbeit, Fertig fertig = {});

    // Jobs given and not answered yet; the writes among them.
    int offen() const { return int(m_fertig.size()); }
    int offeneSchreibauftraege() const { return m_offeneSchreiben; }
    // True while a job has been running longer than hangsAfterMs; since when it runs.
    bool haengtGerade() const { return m_haengtGemeldet; }
    QDateTime haengtSeit() const { return m_haengtSeit; }

    // Keeping what waits while the database hangs: sichern is called on this object's thread
    // with the writes not done yet (the one running first) when a job starts to hang, for each
    // write queued while it hangs, and for each write answered until it is called with none, so
    // that a process killed meanwhile loses nothing it was given.
    using Sichern = std::function<void(const QList<Schreibauftrag> &wartend)>;
    void setSichern(Sichern sichern) { m_sichern = std::move(sichern); }
    // The database the console works on (opened by a window): the thread looks whether it
    // answers while there is nothing to do, from now on.
    void beobachten(const QString &datenbank, const db::Login &login);

    // Calls sichern now with what waits (also when nothing does).
    void wartendeSichern();

    // Waits until every job given has been answered and its answer delivered, at most ms; true
    // when nothing is left. For the orderly end and for tests: the user-interface thread blocks
    // meanwhile.
    bool abwarten(int ms);

    // The orderly end: the thread gets up to ms to finish what is queued; the writes not done
    // (the one running if it does not return, and those waiting) are given in *rest, in order.
    // Returns false when the thread still hangs; it is left then, and the process should end
    // without waiting for it. No job is answered afterwards.
    bool beenden(int ms, QList<Schreibauftrag> *rest = nullptr);
    // Threads of workers that ended while they hung and have not returned yet, in this process;
    // those that returned meanwhile are deleted.
    static int verlasseneThreads();

    // The writes a previous run kept in datei, in order. An unreadable file is set aside as
    // datei + ".defekt" and said in *error; nothing of it is written.
    static QList<Schreibauftrag> ausDatei(const QString &datei, QString *error);
    // Writes the list into datei atomically (a temporary file renamed over it), or removes the
    // file when the list is empty.
    static bool inDatei(const QList<Schreibauftrag> &auftraege, const QString &datei, QString *error);

signals:
    // A job has not returned for hangsAfterMs; seit: when it started.
    void haengt(const QDateTime &seit);
    // The job that hung returned.
    void antwortet();
    // A write committed.
    void geschrieben();
    // A write failed; the text says why, in German.
    void fehler(const QString &text);

private:
    struct Gemeinsam;
    void beantwortet(quint64 nr, bool ok, const QString &error);
    void wachen();
    void einreihen(quint64 nr, std::optional<Schreibauftrag> schreiben, QString datenbank, Arbeit arbeit);

    std::shared_ptr<Gemeinsam> m_gemeinsam;
    class QThread *m_thread = nullptr;
    QHash<quint64, std::pair<Fertig, bool>> m_fertig; // job -> answer, is a write
    quint64 m_naechste = 0;
    int m_offeneSchreiben = 0;
    bool m_haengtGemeldet = false;
    QDateTime m_haengtSeit;
    bool m_beendet = false;
    QString m_letzteDatenbank;
    QTimer m_wache, m_nachsehen;
    Sichern m_sichern;
    bool m_gesichert = false; // sichern was last called with writes
};
