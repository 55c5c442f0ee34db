#pragma once

#include "DisplayLists.h"
#include "common/Database.h"
#include "common/PrfRepository.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <functional>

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
// Watches the connection with a periodic look at EINSTELLUNG; once the database or its server
// has gone, it tries again at every check until it is back, registers the event anew and reads.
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
    bool displayedCompetition(int *pruefung, int *abt, QString *error);
    void lose(const QString &error);

    QString m_databaseName;
    db::Login m_login;
    QString m_connectionName;
    int m_connections = 0;
    bool m_closing = false;
    QSqlDatabase m_db;
    PrfRepository m_repository;
    State m_state = State::Closed;
    ListOptions m_options;
    bool m_readScheduled = false;
    QTimer m_check;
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
    // How often the connection is looked at (and, once lost, tried again).
    void setCheckInterval(int ms);
    // Runs work on the reader's thread (tests and the benchmark hold the reader with it).
    void runOnReader(std::function<void()> work);
    QString databaseName() const { return m_databaseName; }

    static constexpr int defaultCheckIntervalMs = 3000;

signals:
    void connected(int request);
    void connectFailed(int request, const QString &error);
    void reconnected();
    void eventArrived();
    void listsRead(const speaker::Lists &lists);
    void teamsRead(const speaker::Teams &teams);
    void lost(const QString &error);
    void pageWritten(const QString &path);
    void pageFailed(const QString &error);

private:
    QThread m_thread;
    ListReader *m_reader;
    QString m_databaseName;
    int m_lastRequest = 0;
};
