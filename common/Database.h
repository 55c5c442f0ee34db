#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class IniFile;

// Access to the competition database (Firebird, dialect 3). A name without a server part
// opens the file in-process through the embedded engine in Classic mode, so that the console,
// the display and the tests can hold one file at the same time; "host:path" goes to a server.
namespace db {

struct Login {
    QString user = QStringLiteral("sysdba");
    QString password = QStringLiteral("quillsand");
    // Role "3" on every connection but the import's.
    QString role = QStringLiteral("3");
};

// User and password from section "Datenbank" of the program's INI file (keys "User" and
// "Password"; the defaults above when missing).
Login loginFrom(const IniFile &ini);

// Points the embedded engine at a configuration folder with Classic mode switched on
// (FIREBIRD) and at a lock folder of this account (FIREBIRD_LOCK, unless the environment names
// one already). Must run before the first connection of the process; later calls do nothing.
// Returns false with a German message when the engine's files are missing or the folders are
// not this account's own.
bool prepareEmbedded(QString *error = nullptr);
// The two folders, the same for every program of the account: a tool such as isql-fb or gbak
// that opens a database file beside the programs must be started with FIREBIRD and
// FIREBIRD_LOCK set to them.
QString engineFolder();
QString lockFolder();

// Opens a new connection with its own connection name. On failure the returned database is
// not open and *error holds the engine's text.
QSqlDatabase open(const QString &databaseName, const Login &login, QString *error = nullptr,
                  const QString &connectionName = QString());
// Closes the connection and removes it from Qt's registry.
void close(QSqlDatabase &database);

// The server part of a database name: "host" or "host/port" of "host:path"; empty for a file
// that the embedded engine opens ("C:\x.fdb", "/home/x/show.fdb").
QString serverOf(const QString &databaseName);

// Creates an empty database file from the schema script (isql syntax with SET TERM). Fails,
// with a German message, when the file exists or the engine refuses it.
bool createDatabase(const QString &path, const QString &schemaFile, const Login &login,
                    QString *error = nullptr);

// Switches the flush to the disk at every commit on or off; the setting stays in the file's
// header. Only a database no connection holds can be switched.
bool setForcedWrites(const QString &path, const Login &login, bool on, QString *error = nullptr);

// The schema script: PARCOURA_SCHEMA when set (tests), else the copy built into the program.
QString schemaFile();

// Runs the statements of a schema script on an open connection, one committed transaction each.
bool runScript(QSqlDatabase &database, const QString &scriptText, QString *error = nullptr);
// The statements of an isql script: comments stripped, SET TERM honoured.
QStringList splitScript(const QString &scriptText);

// One statement as the programs build them: lines of text joined with a blank, named
// parameters (":Name"), a parameter left unset written as NULL, run in a write transaction of
// its own and committed at once (or rolled back on failure).
class Statement {
public:
    explicit Statement(QSqlDatabase database) : m_db(std::move(database)) {}
    Statement &add(const QString &line);
    void setLines(const QStringList &lines) { m_lines = lines; }
    QStringList lines() const { return m_lines; }
    QString text() const;
    Statement &set(const QString &name, const QVariant &value);
    void clearParams() { m_params.clear(); }
    // Executes and commits. Returns false with the engine's text on failure; nothing is committed.
    bool exec(QString *error = nullptr);
    // Executes inside a transaction the caller holds (see Transaction); does not commit.
    bool execInTransaction(QString *error = nullptr);
    // For a select: the rows as name -> value maps (names upper case, CHAR values trimmed).
    bool select(QList<QVariantMap> *rows, QString *error = nullptr);
    // The named parameters that occur in the text, in order, without the colon.
    static QStringList parameterNames(const QString &sql);

private:
    bool run(QSqlQuery &query, QString *error);
    QSqlDatabase m_db;
    QStringList m_lines;
    QVariantMap m_params; // keys upper case
};

// Several statements in one transaction: commit() makes them durable, anything else rolls back.
class Transaction {
public:
    explicit Transaction(QSqlDatabase database);
    ~Transaction();
    bool ok() const { return m_started; }
    bool commit(QString *error = nullptr);
    void rollback();
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_started = false;
    QString m_error;
};

// The engine's text of the last error of a connection or query, in one line.
QString engineText(const class QSqlError &error);

} // namespace db
