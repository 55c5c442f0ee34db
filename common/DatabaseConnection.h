#pragma once

#include "common/Database.h"
#include "common/PrfRepository.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

// The console's one connection to the competition database, and its policy: the connection is
// opened on demand and kept while its database name stays the same (an attach costs as much as
// a whole list read in Classic mode); a piece of work that fails because the connection went
// away (a server restarted, a network cable pulled and put back) reconnects once and runs again.
// Every window of the console reaches the database through this object's repository; none opens
// a connection of its own.
class DatabaseConnection {
public:
    explicit DatabaseConnection(QString connectionName);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // Opens the database of this name; a connection already open on it is kept. The result
    // history's table is created when the database has none. False with the engine's text (or
    // a German one for an empty name); nothing is open then.
    bool open(const QString &databaseName, const db::Login &login, QString *error);
    void close();
    // Why the database opened last could not be brought up to this version's schema; empty when
    // it was.
    QString schemaProblem() const { return m_schemaProblem; }
    bool isOpen() const { return m_db.isOpen(); }
    QString databaseName() const { return m_name; }
    db::Login login() const { return m_login; }
    QSqlDatabase database() const { return m_db; }
    PrfRepository &repository() { return m_repository; }

    // Runs work on the repository. When it fails and the connection turns out to be gone, the
    // connection is opened anew once and the work runs again; the text then says that the
    // database was reconnected if the second attempt fails too. Work that fails on a living
    // connection (a refused value) is not repeated. The work must be one that may run twice:
    // a statement whose commit was lost with the connection may have been stored the first time.
    // arbeit: the mark of this piece of work (see PrfRepository::arbeitBeginnen); a new one when
    // empty. Work run again later with the same mark is not written twice.
    bool run(const std::function<bool(PrfRepository &, QString *)> &work, QString *error,
             const QString &arbeit = {});

    // True when a cheap statement still answers on the connection.
    bool alive();

private:
    bool reopen(QString *error);

    QString m_connectionName;
    QString m_name;
    QString m_schemaProblem;
    db::Login m_login;
    QSqlDatabase m_db;
    PrfRepository m_repository;
};
