#pragma once

#include "DisplayLists.h"
#include "common/Database.h"
#include "common/PrfRepository.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

// What a read does besides reading the lists; the path dialog's switches at this moment.
struct ListOptions {
    // "Internet live": the live result page is written into verzeichnis after each read.
    bool internetLive = false;
    QString verzeichnis;
    // "Mannschaftspringen": the team ranking is read with the lists.
    bool mannschaften = false;
};

// Reads the speaker's display's lists through a connection of its own, on the thread it lives
// on, and registers the event "update" there: the driver delivers the event to the thread that
// opened the connection, and the read follows it at once without passing through the windows.
// Watches the connection with a periodic look at EINSTELLUNG, which also sees the console
// switch the competition; once the database or its server has gone, or could not be opened in
// the first place, it tries again every few seconds until it is there, registers the event anew
// and reads.
class ListReader : public QObject {
    Q_OBJECT
public:
    explicit ListReader(QObject *parent = nullptr);
    ~ListReader() override;

    enum class State {
        Closed, // not connected, or not on purpose: nothing is retried
        Online,
        Lost, // the connection broke: every check tries to connect again
    };
    State state() const { return m_state; }

    // All of these run on the reader's thread.
    void open(const QString &databaseName, const db::Login &login, int request);
    void close();
    // Reads soon; several requests before the read runs make one read.
    void refresh();
    void readTeams();
    void setOptions(const ListOptions &options) { m_options = options; }
    // The handler of the check timer: looks at the connection, or connects again.
    void check();
    void setCheckInterval(int ms);
    // How often a database that cannot be reached is tried again.
    void setRetryInterval(int ms);

    // When the database work in progress began (milliseconds of a steady clock), 0 while the
    // reader waits for nothing. Written by the reader's thread, read by the user-interface
    // thread, which thus sees a database that does not answer even while the reader is stuck.
    using BusyMark = std::shared_ptr<std::atomic<qint64>>;
    BusyMark busyMark() const { return m_busy; }
    static qint64 steadyMs();

signals:
    void connected(int request);
    void connectFailed(int request, const QString &error);
    // The connection that broke is back, registered and about to read.
    void reconnected();
    // The event "update" arrived; the lists follow.
    void eventArrived();
    void listsRead(const speaker::Lists &lists);
    void teamsRead(const speaker::Teams &teams);
    void lost(const QString &error);
    void pageWritten(const QString &path);
    void pageFailed(const QString &error);

private:
    bool connectNow(QString *error);
    // Closes the connection, leaving the reader in the given state.
    void closeConnection(State after);
    void notified(const QString &name);
    void readNow();
    bool readLists(speaker::Lists *lists, QString *error);
    bool readTeamsIn(speaker::Teams *teams, QString *error);
    void lose(const QString &engineError);

    QString m_databaseName;
    db::Login m_login;
    QString m_connectionName;
    int m_connections = 0;
    bool m_closing = false;
    // When the update event was registered on the open connection.
    QElapsedTimer m_subscribedAt;
    static constexpr qint64 firstAnswerMs = 250;
    QSqlDatabase m_db;
    PrfRepository m_repository;
    State m_state = State::Closed;
    ListOptions m_options;
    bool m_readScheduled = false;
    QTimer m_check;
    int m_retryMs = 0;
    qint64 m_lastAttempt = 0;
    // An open that failed and is tried again; answered by connected() once it opens.
    int m_pendingRequest = 0;
    // The competition of the last read, which the check compares with EINSTELLUNG.
    bool m_shownKnown = false;
    int m_shownPruefung = 0;
    int m_shownAbt = 0;
    BusyMark m_busy = std::make_shared<std::atomic<qint64>>(0);
};

// The windows' side of the ListReader: owns the reader's thread and hands every request over
// to it, so that nothing the windows call waits for the database. The signals arrive on the
// user-interface thread.
class ListService : public QObject {
    Q_OBJECT
public:
    explicit ListService(QObject *parent = nullptr);
    ~ListService() override;

    // Closes any connection and connects to the database, registering the event "update".
    // Returns the number that connected or connectFailed carry for this request.
    int open(const QString &databaseName, const db::Login &login);
    void close();
    void refresh();
    void readTeams();
    void setOptions(const ListOptions &options);
    // The check timer's handler, run now.
    void check();
    // How often the connection and the competition shown are looked at.
    void setCheckInterval(int ms);
    // How often a database that cannot be reached is tried again.
    void setRetryInterval(int ms);
    // Runs work on the reader's thread (tests and the benchmark hold the reader with it).
    void runOnReader(std::function<void()> work);
    QString databaseName() const { return m_databaseName; }
    // Since when the database has not answered the reader's read or check, as seen from this
    // thread; invalid while it answers.
    QDateTime notAnsweringSince() const { return m_notAnsweringSince; }
    // True once a service has had to leave its reader waiting on a database that did not
    // answer when it was destroyed: the program must then end without waiting for it
    // (std::_Exit), as the database client would wait as well.
    static bool readerLeftWaiting();

    // Often enough that a change of competition shows within a second even without its event.
    static constexpr int defaultCheckIntervalMs = 400;
    static constexpr int defaultRetryIntervalMs = 3000;
    // A read or check that has not answered for this long marks the lists stale.
    static constexpr int notAnsweringAfterMs = 3000;
    // How long the destructor waits for the reader to close its connection.
    static constexpr int closeWaitMs = 1000;

signals:
    void connected(int request);
    void connectFailed(int request, const QString &error);
    void reconnected();
    void eventArrived();
    void listsRead(const speaker::Lists &lists);
    void teamsRead(const speaker::Teams &teams);
    // The lists are stale: the connection broke, or the database has not answered a read or
    // check for notAnsweringAfterMs (notAnsweringSince() then says since when).
    void lost(const QString &error);
    void pageWritten(const QString &path);
    void pageFailed(const QString &error);

private:
    void watch();

    QThread *m_thread;
    ListReader *m_reader;
    ListReader::BusyMark m_busy;
    QTimer m_watch;
    QDateTime m_notAnsweringSince;
    qint64 m_hungSince = 0; // the mark of the wait that was reported
    QString m_databaseName;
    int m_lastRequest = 0;
};
