#include "ListReader.h"

#include "common/Logging.h"
#include "display/core/DatabaseText.h"
#include "display/core/LivePage.h"

#include <QSqlError>
#include <QUuid>
#include <chrono>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
const QString updateEvent = QStringLiteral("update");

// Marks the database work of a scope for the user-interface thread's watch.
class Busy {
public:
    explicit Busy(const ListReader::BusyMark &mark) : m_mark(mark) {
        m_outer = m_mark->load() != 0;
        if (!m_outer)
            m_mark->store(ListReader::steadyMs());
    }
    ~Busy() {
        if (!m_outer)
            m_mark->store(0);
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    const ListReader::BusyMark &m_mark;
    bool m_outer = false;
};

std::atomic<bool> leftWaiting{false};

// A lower priority for the calling thread (Linux keeps a nice value per thread; raising it
// needs no privilege).
void giveWay() {
#ifdef Q_OS_LINUX
    if (setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10) != 0)
        qCDebug(lcVistrelDb) << "Vorrang des Lesers bleibt";
#endif
}
} // namespace

qint64 ListReader::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ListReader::ListReader(QObject *parent)
    : QObject(parent), m_connectionName(QStringLiteral("vistrel-listen-") +
                                        QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_check(this) {
    m_check.setInterval(ListService::defaultCheckIntervalMs);
    m_retryMs = ListService::defaultRetryIntervalMs;
    connect(&m_check, &QTimer::timeout, this, &ListReader::check);
}

ListReader::~ListReader() {
    closeConnection(State::Closed);
}

void ListReader::setCheckInterval(int ms) {
    m_check.setInterval(ms);
}

void ListReader::open(const QString &databaseName, const db::Login &login, int request) {
    // OK in the path dialog with the database unchanged keeps the connection: closing one whose
    // event registration the client library is just delivering crashes inside the library
    // (isc_cancel_events), and a new connection would show the same lists.
    if (m_state == State::Online && m_db.isOpen() && databaseName == m_databaseName &&
        login.user == m_login.user && login.password == m_login.password && login.role == m_login.role) {
        emit connected(request);
        return;
    }
    closeConnection(State::Closed);
    m_databaseName = databaseName;
    m_login = login;
    m_pendingRequest = 0;
    m_shownKnown = false;
    QString error;
    if (!connectNow(&error)) {
        error = speaker::databaseFailure(m_databaseName, error);
        if (m_databaseName.trimmed().isEmpty()) {
            m_state = State::Closed;
            m_check.stop();
            emit connectFailed(request, error);
            return;
        }
        // Tried again every few seconds (a server not up yet, a cable not yet in); the request
        // is answered once it opens. A corrected path replaces it.
        qCWarning(lcVistrelDb) << "Datenbank nicht erreichbar:" << error;
        m_state = State::Lost;
        m_pendingRequest = request;
        m_lastAttempt = steadyMs();
        if (!m_check.isActive())
            m_check.start();
        emit connectFailed(request, error);
        return;
    }
    m_state = State::Online;
    m_check.start();
    emit connected(request);
}

void ListReader::setRetryInterval(int ms) {
    m_retryMs = ms;
}

void ListReader::close() {
    m_check.stop();
    m_pendingRequest = 0;
    closeConnection(State::Closed);
}

bool ListReader::connectNow(QString *error) {
    const Busy busy(m_busy);
    // A name of its own for every connection: the one being closed may still be registered.
    m_db =
        db::open(m_databaseName, m_login, error, m_connectionName + u'-' + QString::number(++m_connections));
    if (!m_db.isOpen()) {
        closeConnection(m_state);
        return false;
    }
    QSqlDriver *driver = m_db.driver();
    m_subscribedAt.start();
    if (!driver->subscribeToNotification(updateEvent)) {
        *error = QStringLiteral("Die Datenbank %1 meldet ihre Änderungen nicht (Ereignis „update“): %2")
                     .arg(m_databaseName, db::engineText(driver->lastError()));
        closeConnection(m_state);
        return false;
    }
    connect(
        driver, &QSqlDriver::notification, this,
        [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &) { notified(name); });
    m_repository = PrfRepository(m_db);
    qCDebug(lcVistrelDb) << "verbunden mit" << m_databaseName;
    return true;
}

void ListReader::closeConnection(State after) {
    m_state = after;
    if (!m_db.isValid())
        return;
    // The driver handles the thread's pending events while it cancels the event registration,
    // so a read or a check may run in the middle of the close: they find no connection and a
    // state that is no longer online.
    m_repository = PrfRepository();
    QSqlDatabase closing = m_db;
    m_db = QSqlDatabase();
    const Busy busy(m_busy);
    m_closing = true;
    // The client library answers a registration at once with the event counts; cancelling it
    // while that first answer is still being delivered can hang inside the library
    // (isc_cancel_events, seen about once in ten quick open-close runs under load). A connection
    // closed right after it opened gives that answer a moment first.
    if (m_subscribedAt.isValid() && m_subscribedAt.elapsed() < firstAnswerMs)
        QThread::msleep(quint64(firstAnswerMs - m_subscribedAt.elapsed()));
    m_subscribedAt.invalidate();
    db::close(closing);
    m_closing = false;
}

void ListReader::notified(const QString &name) {
    if (name.compare(updateEvent, Qt::CaseInsensitive) != 0)
        return;
    qCDebug(lcVistrelDb) << "Ereignis update";
    emit eventArrived();
    refresh();
}

void ListReader::refresh() {
    // Events raised in quick succession, and requests while a read runs, make one more read.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &ListReader::readNow, Qt::QueuedConnection);
}

void ListReader::readNow() {
    m_readScheduled = false;
    if (m_state != State::Online)
        return;
    speaker::Lists lists;
    QString error;
    bool ok = false;
    {
        const Busy busy(m_busy);
        ok = readLists(&lists, &error);
    }
    if (!ok) {
        lose(error);
        return;
    }
    emit listsRead(lists);
    // The page is written here, after the windows have their lists, so neither the read nor
    // the file holds up the display.
    if (m_options.internetLive && !m_options.verzeichnis.trimmed().isEmpty()) {
        const livepage::WriteResult page = livepage::write(m_options.verzeichnis, lists.ranking);
        if (page.written)
            emit pageWritten(page.path);
        else
            emit pageFailed(page.error);
    }
}

void ListReader::readTeams() {
    if (m_state != State::Online)
        return;
    speaker::Teams teams;
    QString error;
    const Busy busy(m_busy);
    bool ok = m_db.transaction();
    if (!ok)
        error = db::engineText(m_db.lastError());
    ok = ok && readTeamsIn(&teams, &error);
    if (ok && !m_db.commit()) {
        error = db::engineText(m_db.lastError());
        ok = false;
    }
    if (!ok) {
        m_db.rollback();
        lose(error);
        return;
    }
    emit teamsRead(teams);
}

bool ListReader::readLists(speaker::Lists *lists, QString *error) {
    // One snapshot for the competition, the starters, their ranks and the teams.
    if (!m_db.transaction()) {
        *error = db::engineText(m_db.lastError());
        return false;
    }
    int pruefung = 0, abt = 0;
    prf::ListRows rows;
    bool ok = m_repository.displayedCompetition(&pruefung, &abt, error) &&
              m_repository.readList(pruefung, abt, speaker::readOrder, &rows, error);
    speaker::Teams teams;
    if (ok && m_options.mannschaften)
        ok = readTeamsIn(&teams, error);
    if (ok && !m_db.commit()) {
        *error = db::engineText(m_db.lastError());
        ok = false;
    }
    if (!ok) {
        m_db.rollback();
        return false;
    }
    m_shownKnown = true;
    m_shownPruefung = pruefung;
    m_shownAbt = abt;
    *lists = speaker::splitLists(rows, pruefung, abt);
    speaker::fillGridTexts(lists);
    if (m_options.mannschaften)
        lists->teams = teams;
    lists->readAt = QDateTime::currentDateTime();
    qCDebug(lcVistrelDb) << "Listen gelesen:" << lists->startList.size() << "zu starten,"
                         << lists->ranking.size() << "im Ergebnis";
    return true;
}

bool ListReader::readTeamsIn(speaker::Teams *teams, QString *error) {
    if (!m_repository.teamRanking(&teams->ranking, error))
        return false;
    for (const QVariantMap &team : std::as_const(teams->ranking)) {
        const QVariant number = team.value(QStringLiteral("MANNSCHAFTSNUMMER"));
        QList<QVariantMap> riders;
        if (!m_repository.teamRiders(number, &riders, error))
            return false;
        teams->riders.insert(number.toInt(), riders);
    }
    return true;
}

void ListReader::check() {
    if (m_closing)
        return;
    if (m_state == State::Online) {
        // The event says nothing when the server has gone, and the console's switch of the
        // competition raised none before it posted one itself: a small read tells both.
        int pruefung = 0, abt = 0;
        QString error;
        bool ok = false;
        {
            const Busy busy(m_busy);
            ok = m_repository.displayedCompetition(&pruefung, &abt, &error);
        }
        if (!ok)
            lose(error);
        else if (m_shownKnown && (pruefung != m_shownPruefung || abt != m_shownAbt))
            refresh();
        return;
    }
    if (m_state != State::Lost || steadyMs() - m_lastAttempt < m_retryMs)
        return;
    m_lastAttempt = steadyMs();
    QString error;
    if (!connectNow(&error)) {
        qCDebug(lcVistrelDb) << "noch keine Verbindung:" << error;
        return;
    }
    // The close of a failed attempt may have let a request through meanwhile.
    if (m_state != State::Lost)
        return;
    qCInfo(lcVistrelDb) << "verbunden mit" << m_databaseName;
    m_state = State::Online;
    if (m_pendingRequest) {
        // The open that failed has succeeded after all.
        const int request = m_pendingRequest;
        m_pendingRequest = 0;
        emit connected(request);
        return;
    }
    emit reconnected();
    // What changed meanwhile raised no event here.
    refresh();
}

void ListReader::lose(const QString &engineError) {
    const QString error = speaker::databaseFailure(m_databaseName, engineError);
    qCWarning(lcVistrelDb) << "Datenbank nicht erreichbar:" << engineError;
    closeConnection(State::Lost);
    m_lastAttempt = steadyMs();
    if (!m_check.isActive())
        m_check.start();
    emit lost(error);
}

ListService::ListService(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_reader(new ListReader), m_busy(m_reader->busyMark()),
      m_watch(this) {
    m_thread->setObjectName(QStringLiteral("vistrel-listen"));
    m_reader->moveToThread(m_thread);
    connect(m_reader, &ListReader::connected, this, &ListService::connected);
    connect(m_reader, &ListReader::connectFailed, this, &ListService::connectFailed);
    connect(m_reader, &ListReader::reconnected, this, &ListService::reconnected);
    connect(m_reader, &ListReader::eventArrived, this, &ListService::eventArrived);
    connect(m_reader, &ListReader::listsRead, this, &ListService::listsRead);
    connect(m_reader, &ListReader::teamsRead, this, &ListService::teamsRead);
    connect(m_reader, &ListReader::lost, this, &ListService::lost);
    connect(m_reader, &ListReader::pageWritten, this, &ListService::pageWritten);
    connect(m_reader, &ListReader::pageFailed, this, &ListService::pageFailed);
    m_thread->start();
    // The reader gives way to the user-interface thread: a datagram that arrives while the lists
    // are read gets the processor at once, also on a machine with one or two cores.
    QMetaObject::invokeMethod(
        m_reader, [] { giveWay(); }, Qt::QueuedConnection);
    // The reader cannot say that it waits: it is the one waiting. This thread looks at it.
    m_watch.setInterval(250);
    connect(&m_watch, &QTimer::timeout, this, &ListService::watch);
    m_watch.start();
}

ListService::~ListService() {
    m_watch.stop();
    // The connection belongs to the reader's thread and is closed there, then the thread ends;
    // the reader itself goes once its thread has ended, never in the middle of the close.
    ListReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader,
        [reader] {
            reader->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (m_thread->wait(closeWaitMs)) {
        delete m_reader;
        delete m_thread;
        return;
    }
    // The reader waits on a database that does not answer, and would hold the program as long
    // as the database does. It is left to its wait; the program ends without it.
    leftWaiting = true;
    qCWarning(lcVistrelDb) << "Die Datenbank antwortet nicht; die Verbindung bleibt beim Beenden offen";
}

bool ListService::readerLeftWaiting() {
    return leftWaiting;
}

void ListService::watch() {
    const qint64 since = m_busy->load();
    // The wait that was reported has ended once the mark is another one (or none): the
    // database answered, though the reader may be busy again by the time this thread looks.
    if (m_notAnsweringSince.isValid() && since != m_hungSince) {
        // What the lists missed meanwhile is read now. A failed answer has reported the loss
        // itself, and the reader connects again as after any loss.
        m_notAnsweringSince = QDateTime();
        m_hungSince = 0;
        qCInfo(lcVistrelDb) << "Die Datenbank antwortet wieder";
        refresh();
    }
    if (since != 0 && !m_notAnsweringSince.isValid() &&
        ListReader::steadyMs() - since >= notAnsweringAfterMs) {
        m_hungSince = since;
        m_notAnsweringSince = QDateTime::currentDateTime().addMSecs(since - ListReader::steadyMs());
        qCWarning(lcVistrelDb) << "Die Datenbank antwortet nicht seit" << m_notAnsweringSince;
        emit lost(QStringLiteral("Die Datenbank %1 antwortet seit %2 nicht.")
                      .arg(m_databaseName, m_notAnsweringSince.toString(QStringLiteral("HH:mm:ss"))));
    }
}

int ListService::open(const QString &databaseName, const db::Login &login) {
    const int request = ++m_lastRequest;
    m_databaseName = databaseName;
    ListReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader, [=] { reader->open(databaseName, login, request); }, Qt::QueuedConnection);
    return request;
}

void ListService::close() {
    QMetaObject::invokeMethod(m_reader, &ListReader::close, Qt::QueuedConnection);
}

void ListService::refresh() {
    QMetaObject::invokeMethod(m_reader, &ListReader::refresh, Qt::QueuedConnection);
}

void ListService::readTeams() {
    QMetaObject::invokeMethod(m_reader, &ListReader::readTeams, Qt::QueuedConnection);
}

void ListService::setOptions(const ListOptions &options) {
    ListReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader, [reader, options] { reader->setOptions(options); }, Qt::QueuedConnection);
}

void ListService::check() {
    QMetaObject::invokeMethod(m_reader, &ListReader::check, Qt::QueuedConnection);
}

void ListService::setCheckInterval(int ms) {
    ListReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader, [reader, ms] { reader->setCheckInterval(ms); }, Qt::QueuedConnection);
}

void ListService::setRetryInterval(int ms) {
    ListReader *reader = m_reader;
    QMetaObject::invokeMethod(
        reader, [reader, ms] { reader->setRetryInterval(ms); }, Qt::QueuedConnection);
}

void ListService::runOnReader(std::function<void()> work) {
    QMetaObject::invokeMethod(m_reader, std::move(work), Qt::QueuedConnection);
}
