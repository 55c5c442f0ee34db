/*
 * Runs the console's database jobs on one thread of its own, in the order they are given.
 * schreiben and lesen number each job, keep its answer in m_fertig and hand it through einreihen
 * to the shared Gemeinsam queue. There laufen takes one job at a time under the mutex, runs it on
 * its own DatabaseConnection and posts the answer back to beantwortet as a queued call. Two timers
 * on the user-interface thread work beside the queue: wachen reports a job running past
 * hangsAfterMs and makes wartendeSichern hand the waiting writes to sichern, and the idle timer
 * queues a probe read. beenden drains the queue, then takes back the writes not done, which
 * inDatei and ausDatei carry across runs as a JSON array.
 */
#include "DatabaseWorker.h"

#include "common/DatabaseConnection.h"
#include "common/Logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <deque>

namespace {

// An empty optional becomes JSON null, so json() always writes every key, and ausJson's type
// checks read a null back as absent rather than as zero.
QJsonValue wert(const std::optional<double> &v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue wert(const std::optional<int> &v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue wert(const std::optional<QString> &v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
// Only a JSON number counts; null, a string or a missing key give nullopt, so a damaged value is
// dropped rather than failing the whole write.
std::optional<double> zahl(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
std::optional<int> ganz(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
}
// Only a JSON string counts, so an ergebnis stored as null comes back unset, not as an empty text.
std::optional<QString> text(const QJsonObject &o, const char *key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

// Shows only the time of day; for example, a job started at 14:03:07.512 is reported as "seit
// 14:03:07".
QString datenbankHaengtText(const QDateTime &seit) {
    return QStringLiteral("Datenbank antwortet nicht seit ") + seit.toString(QStringLiteral("HH:mm:ss"));
}

// zeile is written as a decimal string because a JSON number is a double and would lose the exact
// value of a 64-bit row id. gegeben is written in UTC with milliseconds, so the file reads the
// same in any time zone.
QJsonObject Schreibauftrag::json() const {
    const QJsonObject s{{"fehler", spalten.fehler},      {"zeit", spalten.zeit},
                        {"ausgrund", spalten.ausgrund},  {"ergebnis", spalten.ergebnis},
                        {"fehler2", spalten.fehler2},    {"zeit2", spalten.zeit2},
                        {"ausgrund2", spalten.ausgrund2}};
    const QJsonObject w{{"fehler", wert(werte.fehler)},       {"zeit", wert(werte.zeit)},
                        {"ausgrund", wert(werte.ausgrund)},   {"ergebnis", wert(werte.ergebnis)},
                        {"boolStart", wert(werte.boolStart)}, {"fehler2", wert(werte.fehler2)},
                        {"zeit2", wert(werte.zeit2)},         {"ausgrund2", wert(werte.ausgrund2)}};
    return {{"id", id},
            {"datenbank", datenbank},
            {"wer", wer},
            {"zeile", QString::number(zeile)},
            {"quelle", int(quelle)},
            {"gegeben", gegeben.toUTC().toString(Qt::ISODateWithMs)},
            {"spalten", s},
            {"werte", w},
            {"roboterDatei", roboterDatei},
            {"roboterZeilen", QJsonArray::fromStringList(roboterZeilen)}};
}

// Rebuilds a write from json(). Any entry that cannot be a valid write gives nullopt, and ausDatei
// then rejects the whole file.
std::optional<Schreibauftrag> Schreibauftrag::ausJson(const QJsonObject &o) {
    Schreibauftrag a;
    a.id = o.value("id").toString();
    a.datenbank = o.value("datenbank").toString();
    a.wer = o.value("wer").toString();
    bool zahlOk = false;
    a.zeile = o.value("zeile").toString().toLongLong(&zahlOk);
    const int quelle = o.value("quelle").toInt(-1);
    // Rejected: an empty id or datenbank; a zeile that is not a positive integer string (for
    // example "0" or "12a"); a quelle outside 0..Startliste, where toInt(-1) makes a missing
    // quelle fail; or spalten or werte that are not objects.
    if (a.id.isEmpty() || a.datenbank.isEmpty() || !zahlOk || a.zeile <= 0 || quelle < 0 ||
        quelle > int(verlauf::Quelle::Startliste) || !o.value("spalten").isObject() ||
        !o.value("werte").isObject())
        return std::nullopt;
    a.quelle = verlauf::Quelle(quelle);
    // An unreadable gegeben leaves an invalid QDateTime; the time is only for the log and the
    // file, so it does not reject the write.
    a.gegeben = QDateTime::fromString(o.value("gegeben").toString(), Qt::ISODateWithMs);
    const QJsonObject s = o.value("spalten").toObject();
    a.spalten.fehler = s.value("fehler").toString();
    a.spalten.zeit = s.value("zeit").toString();
    a.spalten.ausgrund = s.value("ausgrund").toString();
    a.spalten.ergebnis = s.value("ergebnis").toString();
    a.spalten.fehler2 = s.value("fehler2").toString();
    a.spalten.zeit2 = s.value("zeit2").toString();
    a.spalten.ausgrund2 = s.value("ausgrund2").toString();
    // Only PRF's own columns are written, whatever the file says.
    for (const QString *c : {&a.spalten.fehler, &a.spalten.zeit, &a.spalten.ausgrund, &a.spalten.ergebnis,
                             &a.spalten.fehler2, &a.spalten.zeit2, &a.spalten.ausgrund2})
        if (!c->isEmpty() && !prf::isColumn(*c))
            return std::nullopt;
    // Each value is checked for its own type, so a value of the wrong type is read as absent and
    // the rest of the write still stands.
    const QJsonObject w = o.value("werte").toObject();
    a.werte.fehler = zahl(w, "fehler");
    a.werte.zeit = zahl(w, "zeit");
    a.werte.ausgrund = ganz(w, "ausgrund");
    a.werte.ergebnis = text(w, "ergebnis");
    a.werte.boolStart = ganz(w, "boolStart");
    a.werte.fehler2 = zahl(w, "fehler2");
    a.werte.zeit2 = zahl(w, "zeit2");
    a.werte.ausgrund2 = ganz(w, "ausgrund2");
    a.roboterDatei = o.value("roboterDatei").toString();
    // A missing array gives no lines, and an entry that is not a string becomes an empty line.
    for (const QJsonValue &z : o.value("roboterZeilen").toArray())
        a.roboterZeilen << z.toString();
    return a;
}

namespace {

// Whether the database answers at all: a statement that reads nothing.
bool antwortetUeberhaupt(PrfRepository &repository, QString *e) {
    // ok needs the statement to run and also one row to come back. A connection that runs the
    // statement but returns no row still counts as not answering.
    QSqlQuery query(repository.database());
    const bool ok = query.exec(QStringLiteral("select 1 from rdb$database")) && query.next();
    if (!ok && e)
        *e = query.lastError().text();
    return ok;
}

// Workers' threads left hanging at their end (user-interface thread only); deleted once they
// returned.
QList<QThread *> &verlassen() {
    static QList<QThread *> threads;
    return threads;
}

// One queued entry. nr is the key of its answer in m_fertig, and datenbank names the connection it
// opens, where an empty name fails the job. A job carries either a write or an arbeit; with
// neither, it only opens the connection.
struct Job {
    quint64 nr = 0;
    std::optional<Schreibauftrag> schreiben;
    QString datenbank;
    DatabaseWorker::Arbeit arbeit;
};

} // namespace

// State shared by the user-interface thread and the worker thread. connectionName and front are
// set before the thread starts; after that, every field is read or changed only under mutex.
struct DatabaseWorker::Gemeinsam {
    QMutex mutex;
    QWaitCondition wecken; // a job was queued, or the end
    QWaitCondition ruhig;  // a job returned
    std::deque<Job> warteschlange;
    // A copy of the running job, so that wartendeSichern and beenden can still keep its write
    // while it hangs outside the lock.
    std::optional<Job> laufend;
    QDateTime laufSeit;
    QElapsedTimer laufUhr;
    // Finish what is queued, then end; abbrechen: end after the job running.
    bool ende = false, abbrechen = false;
    // The object to answer. beenden sets it to null under the mutex, so no answer is posted after
    // that point.
    DatabaseWorker *front = nullptr;
    db::Login login;
    QString connectionName;

    void laufen();
};

// Takes jobs until the queue is empty and ende or abbrechen is set. Each job runs outside the
// lock, so the user-interface thread is never blocked by a database call.
void DatabaseWorker::Gemeinsam::laufen() {
    DatabaseConnection verbindung(connectionName);
    for (;;) {
        Job job;
        db::Login anmeldung;
        {
            QMutexLocker lock(&mutex);
            // Sleeps until a job arrives or ende is set. With ende set, jobs still waiting are
            // taken one after another, and the loop breaks only once the queue is empty or
            // abbrechen is set.
            while (warteschlange.empty() && !ende)
                wecken.wait(&mutex);
            if (abbrechen || warteschlange.empty())
                break;
            job = std::move(warteschlange.front());
            warteschlange.pop_front();
            // The job is marked running, with its start time, before the lock is released, so that
            // wachen can time it and wartendeSichern can keep its write.
            laufend = job;
            laufSeit = QDateTime::currentDateTime();
            laufUhr.start();
            // The login is copied under the lock, so a setLogin call during the job cannot change
            // it halfway through the open.
            anmeldung = login;
        }
        QString error;
        // A write queued while the console had no database open fails as it did on the
        // connection itself.
        bool ok = !job.datenbank.isEmpty() && verbindung.open(job.datenbank, anmeldung, &error);
        // open was never called in this case, so error gets its own text here.
        if (job.datenbank.isEmpty())
            error = QStringLiteral("Die Datenbank ist nicht verbunden.");
        if (ok && job.schreiben) {
            const Schreibauftrag &a = *job.schreiben;
            // Each write sets its own wer on the shared repository before it runs, because writes
            // from different givers share one connection.
            verbindung.repository().setWer(a.wer);
            ok = verbindung.run(
                [&a](PrfRepository &repository, QString *e) {
                    return repository.writeResult(a.zeile, a.spalten, a.werte, e, {a.quelle, {}});
                },
                &error, a.id);
        } else if (ok && job.arbeit) {
            ok = verbindung.run(job.arbeit, &error);
        }
        // laufend is cleared under the lock, and the answer is posted while front is checked under
        // the same lock. So abwarten's check cannot miss the job's end, and after beenden clears
        // front no answer is posted.
        QMutexLocker lock(&mutex);
        laufend.reset();
        if (front) {
            DatabaseWorker *f = front;
            const quint64 nr = job.nr;
            // Only copies of nr, ok and error travel to the user-interface thread; nothing of job
            // is shared with it.
            QMetaObject::invokeMethod(
                f, [f, nr, ok, error] { f->beantwortet(nr, ok, error); }, Qt::QueuedConnection);
        }
        // Wakes abwarten, which waits on ruhig until the queue is empty and nothing runs.
        ruhig.wakeAll();
    }
    // The connection is closed on this thread, which opened it. ruhig is woken once more so that
    // an abwarten still waiting checks again.
    verbindung.close();
    QMutexLocker lock(&mutex);
    ruhig.wakeAll();
}

DatabaseWorker::DatabaseWorker(QString connectionName, QObject *parent)
    : QObject(parent), m_gemeinsam(std::make_shared<Gemeinsam>()) {
    m_gemeinsam->front = this;
    // Each worker's connection has a name of its own: a worker left hanging keeps its connection
    // while the next one opens another.
    static std::atomic<int> nummer{0};
    // For example, "console" becomes "console-1" for the first worker and "console-2" for the
    // next, even if the first one's thread is still hanging.
    m_gemeinsam->connectionName = connectionName + u'-' + QString::number(++nummer);
    // The lambda keeps its own copy of the shared_ptr, so Gemeinsam stays alive for a thread that
    // was left behind after this object is deleted.
    m_thread = QThread::create([g = m_gemeinsam] { g->laufen(); });
    m_thread->setObjectName(QStringLiteral("Datenbank"));
    m_thread->start();
    m_wache.setInterval(watchIntervalMs);
    connect(&m_wache, &QTimer::timeout, this, &DatabaseWorker::wachen);
    // While nothing is to do, a look every few seconds whether the database still answers: a
    // server that hangs meanwhile is said before the timekeeper's next save or reload meets it.
    m_nachsehen.setInterval(nachsehenNachMs);
    // The timer repeats. The probe is queued only while no job is waiting for its answer. The
    // probe itself enters m_fertig through lesen, so probes never stack up, and the watchdog times
    // each probe like any other job.
    connect(&m_nachsehen, &QTimer::timeout, this, [this] {
        if (m_fertig.isEmpty() && !m_beendet && !m_letzteDatenbank.isEmpty())
            lesen(m_letzteDatenbank, antwortetUeberhaupt);
    });
}

DatabaseWorker::~DatabaseWorker() {
    // beenden(0) gives the thread no time to finish. With rest null, the writes not done are only
    // counted in the log.
    if (!m_beendet)
        beenden(0);
    // A thread that still hangs in the client library was left to itself: deleting a running
    // QThread would end the program.
    delete m_thread;
}

// Under the mutex because laufen copies the login for each job; a new login applies from the next
// job taken.
void DatabaseWorker::setLogin(const db::Login &login) {
    QMutexLocker lock(&m_gemeinsam->mutex);
    m_gemeinsam->login = login;
}

// Appending at the back under the lock keeps jobs in the order they were given. The watchdog and
// the idle timer are restarted here because they stop once nothing is waiting.
void DatabaseWorker::einreihen(quint64 nr, std::optional<Schreibauftrag> schreiben, QString datenbank,
                               Arbeit arbeit) {
    {
        QMutexLocker lock(&m_gemeinsam->mutex);
        m_gemeinsam->warteschlange.push_back(
            {nr, std::move(schreiben), std::move(datenbank), std::move(arbeit)});
        m_gemeinsam->wecken.wakeAll();
    }
    if (!m_wache.isActive())
        m_wache.start();
    if (!m_nachsehen.isActive())
        m_nachsehen.start();
}

void DatabaseWorker::beobachten(const QString &datenbank, const db::Login &login) {
    if (m_beendet || datenbank.isEmpty())
        return;
    setLogin(login);
    m_letzteDatenbank = datenbank;
    if (!m_nachsehen.isActive())
        m_nachsehen.start();
}

// After beenden the write is answered at once as failed, and nothing is queued. Otherwise the
// write's database becomes the target of the idle probe.
void DatabaseWorker::schreiben(Schreibauftrag auftrag, Fertig fertig) {
    if (m_beendet) {
        if (fertig)
            fertig(false, QStringLiteral("Das Programm wird beendet."));
        return;
    }
    const quint64 nr = ++m_naechste;
    m_fertig.insert(nr, {std::move(fertig), true});
    ++m_offeneSchreiben;
    QString datenbank = auftrag.datenbank;
    if (!datenbank.isEmpty())
        m_letzteDatenbank = datenbank;
    einreihen(nr, std::move(auftrag), std::move(datenbank), {});
    // While a hang is reported, each new write is added at once to what sichern keeps.
    if (m_haengtGemeldet)
        wartendeSichern();
}

// An empty datenbank is still queued; laufen then fails the job with the not-connected text.
void DatabaseWorker::lesen(const QString &datenbank, Arbeit arbeit, Fertig fertig) {
    if (m_beendet) {
        if (fertig)
            fertig(false, QStringLiteral("Das Programm wird beendet."));
        return;
    }
    const quint64 nr = ++m_naechste;
    m_fertig.insert(nr, {std::move(fertig), false});
    if (!datenbank.isEmpty())
        m_letzteDatenbank = datenbank;
    einreihen(nr, std::nullopt, datenbank, std::move(arbeit));
}

// An nr that is unknown is ignored; this covers beenden's probe and answers that arrive after
// beenden cleared m_fertig.
void DatabaseWorker::beantwortet(quint64 nr, bool ok, const QString &error) {
    const auto it = m_fertig.find(nr);
    if (it == m_fertig.end())
        return;
    // The pair is copied before erase, because erase makes it invalid.
    const auto [fertig, schreiben] = it.value();
    m_fertig.erase(it);
    if (schreiben)
        --m_offeneSchreiben;
    // Jobs run one at a time, so the first answer after a reported hang comes from the job that
    // hung.
    if (m_haengtGemeldet) {
        m_haengtGemeldet = false;
        emit antwortet();
    }
    if (m_fertig.isEmpty())
        m_wache.stop();
    // After sichern was last given writes, each answered write saves again. The first save that
    // holds none clears m_gesichert and ends these saves.
    if (schreiben && m_gesichert)
        wartendeSichern();
    if (schreiben) {
        if (ok)
            emit geschrieben();
        else
            emit fehler(error);
    }
    // fertig runs last, after the counters and signals are updated, so a callback that queues more
    // work sees the current state.
    if (fertig)
        fertig(ok, error);
}

// Runs every watchIntervalMs while answers are waiting, and reports a hang only once. For example,
// a job that started at 10:00:00.000 is reported at the first tick after 10:00:02.000.
void DatabaseWorker::wachen() {
    if (m_haengtGemeldet)
        return;
    QDateTime seit;
    {
        QMutexLocker lock(&m_gemeinsam->mutex);
        if (!m_gemeinsam->laufend || m_gemeinsam->laufUhr.elapsed() < hangsAfterMs)
            return;
        seit = m_gemeinsam->laufSeit;
    }
    qCWarning(lcDb) << "database has not answered since" << seit.toString(Qt::ISODate);
    m_haengtGemeldet = true;
    m_haengtSeit = seit;
    emit haengt(seit);
    wartendeSichern();
}

// Without sichern set, nothing happens. Otherwise the running write comes first, then the queued
// writes in order, and m_gesichert records whether there were any.
void DatabaseWorker::wartendeSichern() {
    if (!m_sichern)
        return;
    QList<Schreibauftrag> wartend;
    {
        QMutexLocker lock(&m_gemeinsam->mutex);
        if (m_gemeinsam->laufend && m_gemeinsam->laufend->schreiben)
            wartend << *m_gemeinsam->laufend->schreiben;
        for (const Job &job : m_gemeinsam->warteschlange)
            if (job.schreiben)
                wartend << *job.schreiben;
    }
    m_gesichert = !wartend.isEmpty();
    m_sichern(wartend);
}

// Two steps. First it waits on ruhig until the queue is empty and nothing runs. Then it delivers
// the posted answers and checks m_fertig. It loops because a fertig callback may queue more work,
// and every wait is bound by the one deadline frist.
bool DatabaseWorker::abwarten(int ms) {
    QDeadlineTimer frist(ms);
    for (;;) {
        {
            QMutexLocker lock(&m_gemeinsam->mutex);
            while (!m_gemeinsam->warteschlange.empty() || m_gemeinsam->laufend) {
                if (!m_gemeinsam->ruhig.wait(&m_gemeinsam->mutex, frist))
                    return false;
            }
        }
        // Every answer is posted before its job counts as returned.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (m_fertig.isEmpty())
            return true;
        if (frist.hasExpired())
            return false;
    }
}

bool DatabaseWorker::beenden(int ms, QList<Schreibauftrag> *rest) {
    // A second call returns whether the thread had finished: m_thread is null only when the thread
    // was left hanging.
    if (m_beendet)
        return m_thread != nullptr;
    // A last look whether the database answers at all: a server that hangs while nothing was
    // queued would hold the other connections of the process at their close.
    if (!m_letzteDatenbank.isEmpty()) {
        // Queued with a fresh number but with no m_fertig entry, so its answer is dropped. Because
        // it is last in the queue, it runs after every write.
        einreihen(++m_naechste, std::nullopt, m_letzteDatenbank, antwortetUeberhaupt);
    }
    m_wache.stop();
    m_nachsehen.stop();
    {
        QMutexLocker lock(&m_gemeinsam->mutex);
        m_gemeinsam->ende = true;
        m_gemeinsam->wecken.wakeAll();
    }
    // With ende set, the thread works through the queue and then returns. A ms of 0 does not wait
    // at all.
    const bool fertig = m_thread->wait(QDeadlineTimer(ms));
    // Answers of jobs done are delivered: the robot hears of what was stored.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QList<Schreibauftrag> uebrig;
    {
        QMutexLocker lock(&m_gemeinsam->mutex);
        // abbrechen makes a thread that is still running stop after its current job, and a null
        // front stops any further answers.
        m_gemeinsam->abbrechen = true;
        m_gemeinsam->front = nullptr;
        // The write running may or may not have committed: kept, it is written again with its
        // own mark, which finds the first one's history row.
        if (m_gemeinsam->laufend && m_gemeinsam->laufend->schreiben)
            uebrig << *m_gemeinsam->laufend->schreiben;
        for (const Job &job : m_gemeinsam->warteschlange)
            if (job.schreiben)
                uebrig << *job.schreiben;
        m_gemeinsam->warteschlange.clear();
        if (!fertig) {
            // Left to itself: it goes once the client library lets it go.
            verlassen() << m_thread;
            m_thread = nullptr;
        }
    }
    // From here on, schreiben and lesen fail at once, and the idle timer's callback does nothing.
    m_beendet = true;
    m_fertig.clear();
    m_offeneSchreiben = 0;
    if (!uebrig.isEmpty())
        qCWarning(lcDb) << uebrig.size() << "writes not done at the end";
    if (rest)
        *rest = uebrig;
    return fertig;
}

int DatabaseWorker::verlasseneThreads() {
    QList<QThread *> &threads = verlassen();
    // Walking backwards lets takeAt remove an entry without shifting the entries not yet visited.
    // wait() on a finished thread returns at once.
    for (qsizetype i = threads.size() - 1; i >= 0; --i) {
        if (threads[i]->isFinished()) {
            threads[i]->wait();
            delete threads.takeAt(i);
        }
    }
    return int(threads.size());
}

bool DatabaseWorker::inDatei(const QList<Schreibauftrag> &auftraege, const QString &datei, QString *error) {
    if (auftraege.isEmpty()) {
        // A missing file counts as success, so an empty list always leaves no file behind.
        if (!QFile::exists(datei) || QFile::remove(datei))
            return true;
        if (error)
            *error = QStringLiteral("„%1“ kann nicht entfernt werden.").arg(QDir::toNativeSeparators(datei));
        return false;
    }
    QJsonArray array;
    for (const Schreibauftrag &a : auftraege)
        array.append(a.json());
    QSaveFile file(datei);
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    // Every step must succeed. After a short write commit is never called, and QSaveFile drops its
    // temporary file, so the old file stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Die wartenden Ergebnisse können nicht in „%1“ gesichert werden: %2")
                     .arg(QDir::toNativeSeparators(datei), file.errorString());
    return false;
}

QList<Schreibauftrag> DatabaseWorker::ausDatei(const QString &datei, QString *error) {
    QFile file(datei);
    // No file means nothing was kept, and no error is reported.
    if (!file.exists())
        return {};
    QList<Schreibauftrag> auftraege;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
        // A document that is not an array gives an empty array in the loop. One bad entry fails
        // the whole file, so all its writes are replayed or none.
        ok = parse.error == QJsonParseError::NoError && doc.isArray();
        for (const QJsonValue &v : doc.array()) {
            const std::optional<Schreibauftrag> a = Schreibauftrag::ausJson(v.toObject());
            if (!a) {
                ok = false;
                break;
            }
            auftraege << *a;
        }
    }
    if (ok)
        return auftraege;
    file.close();
    // Nothing of a file that cannot be read whole is written: set aside for whoever looks.
    const QString aside = datei + QStringLiteral(".defekt");
    // Any older .defekt file is removed first, because QFile::rename does not overwrite an
    // existing file.
    QFile::remove(aside);
    QFile::rename(datei, aside);
    if (error)
        *error = QStringLiteral("Die wartenden Ergebnisse der letzten Sitzung in „%1“ sind nicht lesbar; "
                                "die Datei liegt jetzt unter „%2“.")
                     .arg(QDir::toNativeSeparators(datei), QDir::toNativeSeparators(aside));
    return {};
}
