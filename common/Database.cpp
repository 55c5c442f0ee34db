/*
 * Opens and creates Firebird databases through Qt's QIBASE driver and the client API, and runs SQL
 * against them. For a local file, prepareEmbedded() first builds a per-account engine folder in
 * the temporary folder, checks that the account owns it, and points the FIREBIRD and FIREBIRD_LOCK
 * variables at it before a connection is made; a name with a server part skips this.
 * createDatabase() makes the file through isc_create_database, then opens it with open() and feeds
 * the schema to runScript(), which splits it with splitScript() and commits each statement on its
 * own. Statement collects SQL lines and named parameters and binds them by the :NAME markers found
 * in its text; Transaction rolls back on destruction unless committed.
 */
#include "Database.h"

#include "FirebirdStatus.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QUuid>

#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const firebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

QString tr(const char *text) {
    return QString::fromUtf8(text);
}

void setError(QString *error, const QString &text) {
    if (error)
        *error = text;
}

// Builds the engine's configuration folder: links to the installed engine, a real intl folder
// (a linked libfbintl.so leaves every character set but ASCII and NONE "not installed") and
// a firebird.conf with Classic mode, so that several processes share one database file.
bool buildEngineFolder(const QString &target, QString *error) {
    const QDir root(QString::fromLatin1(firebirdRoot));
    if (!root.exists(QStringLiteral("plugins/libEngine12.so"))) {
        setError(error, tr("Die Firebird-Datenbank-Engine ist nicht installiert (%1 fehlt).")
                            .arg(root.filePath(QStringLiteral("plugins/libEngine12.so"))));
        return false;
    }
    // Staging under a name with the process id keeps two processes that build at once out of each
    // other's folder; the finished folder is moved into place by a single rename.
    const QString staging = target + QStringLiteral(".tmp-") + QString::number(::getpid());
    // Clears what an earlier failed attempt with the same process id left behind.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging + QStringLiteral("/intl"))) {
        setError(error, tr("Der Ordner %1 kann nicht angelegt werden.").arg(staging));
        return false;
    }
    // Each entry becomes a symbolic link to the installed one of the same name.
    for (const char *name : {"plugins", "lib", "UDF", "include", "plugins.conf", "firebird.msg"})
        QFile::link(root.filePath(QString::fromLatin1(name)), staging + u'/' + QString::fromLatin1(name));
    QFile::copy(root.filePath(QStringLiteral("intl/libfbintl.so")),
                staging + QStringLiteral("/intl/libfbintl.so"));
    QFile::link(QStringLiteral("/etc/firebird/3.0/fbintl.conf"),
                staging + QStringLiteral("/intl/fbintl.conf"));
    QFile conf(root.filePath(QStringLiteral("firebird.conf")));
    // A missing or unreadable firebird.conf leaves only the ServerMode line in the new file.
    QByteArray text = conf.open(QIODevice::ReadOnly) ? conf.readAll() : QByteArray();
    // The leading newline keeps the setting on a line of its own even when the installed file does
    // not end in one.
    text += "\nServerMode = Classic\n";
    QFile out(staging + QStringLiteral("/firebird.conf"));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        setError(error, tr("Die Datei %1 kann nicht geschrieben werden.").arg(out.fileName()));
        return false;
    }
    out.close();
    // Another process may have built the same folder in the meantime; theirs is as good.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
        QDir(staging).removeRecursively();
    return true;
}

// The engine loads its plugins and keeps its lock files through these folders: they must be
// this account's own, not something another user put under the same name in the shared
// temporary folder. Nobody else needs to read them.
bool ownFolder(const QString &path, QString *error) {
    // lstat does not follow a symbolic link, so a link placed under the folder's name fails the
    // directory test.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        setError(error, tr("Der Ordner %1 gehört nicht diesem Benutzerkonto; die Datenbank-Engine "
                           "wird nicht mit ihm gestartet. Bitte den Ordner entfernen.")
                            .arg(path));
        return false;
    }
    // Any read, write or search bit for group or others (mask 077) makes it chmod the folder to
    // 0700, owner only; a folder that is already private is left as it is.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
        setError(error, tr("Die Rechte des Ordners %1 lassen sich nicht einschränken.").arg(path));
        return false;
    }
    return true;
}

bool isServerName(const QString &name) {
    // "C:\x.fdb" is a local Windows path; "host:path" and "host/port:path" name a server.
    const auto colon = name.indexOf(u':');
    // Example: "C:\x.fdb" has its colon at index 1 and stays local; "host:/db.fdb" has it at 4 and
    // names a server; a name without a colon gives -1 and stays local.
    return colon > 1;
}

// The parameter block of an attach or create call: its version and the login.
void addParameter(QByteArray &dpb, char tag, const QByteArray &value) {
    // Each entry is a tag byte, a length byte and the value bytes.
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
}

QByteArray loginParameters(const db::Login &login) {
    QByteArray dpb;
    // The version byte opens the block, before any tagged entry.
    dpb.append(char(isc_dpb_version1));
    addParameter(dpb, isc_dpb_user_name, login.user.toUtf8());
    addParameter(dpb, isc_dpb_password, login.password.toUtf8());
    return dpb;
}

} // namespace

namespace db {

QString statusText(const ISC_STATUS *status) {
    QStringList parts;
    char buf[512];
    const ISC_STATUS *p = status;
    // fb_interpret advances p through the status vector and writes one message per call into buf,
    // returning zero when none is left; the messages are joined with spaces.
    while (fb_interpret(buf, sizeof buf, &p))
        parts << QString::fromLocal8Bit(buf);
    return parts.join(u' ');
}

// User and Password come from section Datenbank, keeping Login's defaults where a key is absent;
// the role is not read here.
Login loginFrom(const IniFile &ini) {
    Login login;
    login.user = ini.readString(QStringLiteral("Datenbank"), QStringLiteral("User"), login.user);
    login.password = ini.readString(QStringLiteral("Datenbank"), QStringLiteral("Password"), login.password);
    return login;
}

bool prepareEmbedded(QString *error) {
    // Computed once per process: prepared and failure are function statics, so every later call
    // repeats the first outcome without touching the file system.
    static bool prepared = false;
    static QString failure;
    if (prepared) {
        if (!failure.isEmpty())
            setError(error, failure);
        return failure.isEmpty();
    }
    prepared = true;
    const QString folder = engineFolder();
    // An existing firebird.conf counts as a finished folder and skips the build; the ownership
    // check runs either way, unless the build failed.
    const bool ready = (QFileInfo::exists(folder + QStringLiteral("/firebird.conf")) ||
                        buildEngineFolder(folder, &failure)) &&
                       ownFolder(folder, &failure);
    // The engine's lock files go to /tmp/firebird unless told otherwise, a folder that
    // Debian's server package makes for its own group: an ordinary account may not use it.
    // Every process of the account on the same file must use the same lock folder, or they
    // would not see each other's locks; a folder set by the caller is taken as it is.
    QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    if (ready && lock.isEmpty()) {
        lock = lockFolder();
        // When mkpath or the ownership check fails, failure holds the message and FIREBIRD_LOCK
        // stays unset.
        if (!QDir().mkpath(lock))
            failure = tr("Der Ordner %1 kann nicht angelegt werden.").arg(lock);
        else if (ownFolder(lock, &failure))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    // FIREBIRD is set only on success, so the engine is not pointed at a folder that failed its
    // checks.
    qputenv("FIREBIRD", QFile::encodeName(folder));
    return true;
}

QString engineFolder() {
    // Example: uid 1000 with temporary path /tmp gives /tmp/parcoura-firebird-1000-classic; the
    // uid keeps accounts apart.
    return QDir::tempPath() + QStringLiteral("/parcoura-firebird-") + QString::number(::getuid()) +
           QStringLiteral("-classic");
}

QString lockFolder() {
    return engineFolder() + QStringLiteral("/lock");
}

QString serverOf(const QString &databaseName) {
    // Example: "host:/data/x.fdb" gives "host"; a local path gives an empty string.
    return isServerName(databaseName) ? databaseName.left(databaseName.indexOf(u':')) : QString();
}

QSqlDatabase open(const QString &databaseName, const Login &login, QString *error,
                  const QString &connectionName) {
    QString failure;
    // A server name needs no embedded engine; otherwise the engine folder must be ready, and
    // failure carries its message.
    const bool engine = isServerName(databaseName) || prepareEmbedded(&failure);
    const QString name = connectionName.isEmpty()
                             ? QStringLiteral("fb-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                             : connectionName;
    // A connection of the same name is closed and removed first, so the new one can be registered
    // under it.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    database.setDatabaseName(databaseName);
    database.setUserName(login.user);
    database.setPassword(login.password);
    if (!login.role.isEmpty())
        database.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + login.role);
    // The database is returned in every case; callers tell success by isOpen(), and an engine
    // failure leaves it unopened.
    if (!engine)
        setError(error, tr("Die Datenbank %1 kann nicht geöffnet werden: %2").arg(databaseName, failure));
    else if (!database.open())
        setError(error, tr("Die Datenbank %1 kann nicht geöffnet werden: %2")
                            .arg(databaseName, engineText(database.lastError())));
    return database;
}

void close(QSqlDatabase &database) {
    const QString name = database.connectionName();
    database.close();
    // The handle is reset before removeDatabase, because Qt warns when a connection is removed
    // while a copy of it is still held.
    database = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool setForcedWrites(const QString &path, const Login &login, bool on, QString *error) {
    QByteArray dpb = loginParameters(login);
    // One value byte: 1 turns forced writes on, 0 turns them off.
    addParameter(dpb, isc_dpb_force_write, QByteArray(1, on ? '\1' : '\0'));
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    const QByteArray file = QFile::encodeName(path);
    // A non-zero return means failure, with the details left in status.
    if (isc_attach_database(status, short(file.size()), file.constData(), &handle, short(dpb.size()),
                            dpb.constData())) {
        setError(error,
                 tr("Die Datenbank %1 lässt sich nicht umstellen: %2").arg(path, db::statusText(status)));
        return false;
    }
    // Attaching with the parameter is what changes the setting, so the connection is dropped again
    // at once.
    isc_detach_database(status, &handle);
    return true;
}

QString schemaFile() {
    const QByteArray fromEnv = qgetenv("PARCOURA_SCHEMA");
    // PARCOURA_SCHEMA replaces the schema built into the Qt resources.
    return fromEnv.isEmpty() ? QStringLiteral(":/db/schema.sql") : QString::fromLocal8Bit(fromEnv);
}

bool createDatabase(const QString &path, const QString &schemaFile, const Login &login, QString *error) {
    // Only a local path can be tested for existence here.
    if (!isServerName(path) && QFileInfo::exists(path)) {
        setError(error, tr("Die Datei %1 gibt es schon; sie wird nicht überschrieben.").arg(path));
        return false;
    }
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly)) {
        setError(error, tr("Das Datenbankschema %1 kann nicht gelesen werden.").arg(schemaFile));
        return false;
    }
    const QString script = QString::fromUtf8(schema.readAll());
    if (!isServerName(path)) {
        if (!prepareEmbedded(error))
            return false;
        // The parent folders of the new file are created first.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            setError(error, tr("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
            return false;
        }
    }

    // The file is created through the API, so the path never becomes part of an SQL text.
    QByteArray dpb = loginParameters(login);
    // The character set is a text value; the dialect and page size below are written by hand, each
    // as its tag, a length byte of four and four value bytes.
    addParameter(dpb, isc_dpb_set_db_charset, QByteArrayLiteral("WIN1252"));
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(4));
    dpb.append(char(3)).append(char(0)).append(char(0)).append(char(0));
    dpb.append(char(isc_dpb_page_size));
    dpb.append(char(4));
    dpb.append(char(0)).append(char(0x20)).append(char(0)).append(char(0)); // 8192

    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    const QByteArray file = QFile::encodeName(path);
    if (isc_create_database(status, short(file.size()), file.constData(), &handle, short(dpb.size()),
                            dpb.constData(), 0)) {
        setError(error,
                 tr("Die Datenbank %1 kann nicht angelegt werden: %2").arg(path, db::statusText(status)));
        return false;
    }
    // The raw handle is dropped so that the schema runs over a normal Qt connection opened by
    // path.
    isc_detach_database(status, &handle);

    QString openError;
    QSqlDatabase database = open(path, login, &openError);
    if (!database.isOpen()) {
        setError(error, openError);
        close(database);
        return false;
    }
    QString scriptError;
    const bool ok = runScript(database, script, &scriptError);
    close(database);
    if (!ok) {
        // A local file whose schema failed halfway is deleted, so a retry does not stop at the
        // existence check above; a server database stays.
        if (!isServerName(path))
            QFile::remove(path);
        setError(error, tr("Das Schema kann nicht angelegt werden: %1").arg(scriptError));
    }
    return ok;
}

QStringList splitScript(const QString &script) {
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const auto n = script.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = script[i];
        if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            while (i < n && script[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const auto end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            // A block comment becomes one space so that the words on both sides do not run
            // together.
            current += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"') {
            auto j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote ('') is an escaped quote inside the text, not its end.
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // j is the closing quote, or n when none is found; mid stops at the end of the script.
            current += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (script.mid(i, terminator.size()) == terminator) {
            const QString statement = current.trimmed();
            current.clear();
            i += terminator.size();
            static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = setTerm.match(statement);
            // The SET TERM statement itself is not kept; e.g. "SET TERM ^" makes "^" the
            // terminator from here on.
            if (m.hasMatch()) {
                terminator = m.captured(1);
                continue;
            }
            static const QRegularExpression skipped(QStringLiteral("^(COMMIT|SET\\s+.*)$"),
                                                    QRegularExpression::CaseInsensitiveOption |
                                                        QRegularExpression::DotMatchesEverythingOption);
            // COMMIT and other SET statements are isql client commands and are dropped; runScript
            // commits by itself.
            if (!statement.isEmpty() && !skipped.match(statement).hasMatch())
                statements << statement;
            continue;
        }
        current += c;
        ++i;
    }
    // Text after the last terminator still counts as a statement.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

// Stops at the first failing statement: its transaction is rolled back and the message quotes the
// statement's first 80 characters; statements before it stay committed.
bool runScript(QSqlDatabase &database, const QString &scriptText, QString *error) {
    for (const QString &statement : splitScript(scriptText)) {
        // Each definition is committed before the next one uses it.
        if (!database.transaction()) {
            setError(error, engineText(database.lastError()));
            return false;
        }
        QSqlQuery query(database);
        if (!query.exec(statement)) {
            const QString text = engineText(query.lastError());
            // finish releases the query's result before rollback ends the transaction.
            query.finish();
            database.rollback();
            setError(error, text + QStringLiteral(" [") + statement.left(80) + QStringLiteral("]"));
            return false;
        }
        query.finish();
        if (!database.commit()) {
            setError(error, engineText(database.lastError()));
            return false;
        }
    }
    return true;
}

Statement &Statement::add(const QString &line) {
    m_lines << line;
    return *this;
}

// Lines are joined with single spaces, so an added line needs no trailing blank.
QString Statement::text() const {
    return m_lines.join(u' ');
}

Statement &Statement::set(const QString &name, const QVariant &value) {
    // Names are stored upper-case without a leading colon, so set(":id", v) and set("ID", v) fill
    // the same parameter.
    QString key = name.toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    m_params.insert(key, value);
    return *this;
}

// Collects the name after each colon followed by a letter or underscore, skipping quoted text; a
// colon before a digit starts no name, and a name used twice is listed twice.
QStringList Statement::parameterNames(const QString &sql) {
    QStringList names;
    const auto n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const auto end = sql.indexOf(c, i + 1);
            // Jumps to the closing quote; an unclosed quote ends the scan.
            i = end < 0 ? n : end;
            continue;
        }
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            auto j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            i = j - 1;
        }
    }
    return names;
}

bool Statement::run(QSqlQuery &query, QString *error) {
    const QString sql = text();
    if (!query.prepare(sql)) {
        setError(error, engineText(query.lastError()));
        return false;
    }
    for (const QString &name : parameterNames(sql)) {
        // A parameter left unset is written as NULL.
        query.bindValue(u':' + name, m_params.value(name.toUpper()));
    }
    if (!query.exec()) {
        setError(error, engineText(query.lastError()));
        return false;
    }
    return true;
}

// Runs the statement in a transaction of its own and commits it; any failure rolls back.
bool Statement::exec(QString *error) {
    if (!m_db.transaction()) {
        setError(error, engineText(m_db.lastError()));
        return false;
    }
    bool ok;
    {
        QSqlQuery query(m_db);
        ok = run(query, error);
        query.finish();
    }
    if (!ok) {
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        setError(error, engineText(m_db.lastError()));
        m_db.rollback();
        return false;
    }
    return true;
}

// Starts and ends no transaction, for use inside one the caller holds, such as a Transaction.
bool Statement::execInTransaction(QString *error) {
    QSqlQuery query(m_db);
    const bool ok = run(query, error);
    query.finish();
    return ok;
}

bool Statement::select(QList<QVariantMap> *rows, QString *error) {
    rows->clear();
    QSqlQuery query(m_db);
    // Rows are read once, in order, so no scrolling cache is needed.
    query.setForwardOnly(true);
    if (!run(query, error))
        return false;
    const QSqlRecord record = query.record();
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < record.count(); ++i) {
            QVariant v = query.value(i);
            // Trailing blanks are cut from text values, since fixed-width CHAR columns come back
            // padded; NULL strings stay NULL.
            if (v.typeId() == QMetaType::QString && !v.isNull()) {
                QString s = v.toString();
                while (s.endsWith(u' '))
                    s.chop(1);
                v = s;
            }
            // Keys are the upper-cased field names, e.g. a column selected as startnum is found
            // under STARTNUM.
            row.insert(record.fieldName(i).toUpper(), v);
        }
        rows->append(row);
    }
    // An error while fetching ends next() and shows here, after the rows read so far were already
    // appended.
    if (query.lastError().isValid()) {
        setError(error, engineText(query.lastError()));
        return false;
    }
    return true;
}

// Starts the transaction at once; a failure is kept and handed back by commit().
Transaction::Transaction(QSqlDatabase database) : m_db(std::move(database)) {
    m_started = m_db.transaction();
    if (!m_started)
        m_error = engineText(m_db.lastError());
}

// Leaving scope without commit() rolls back, so an early return undoes the work.
Transaction::~Transaction() {
    if (m_started)
        m_db.rollback();
}

bool Transaction::commit(QString *error) {
    if (!m_started) {
        setError(error, m_error);
        return false;
    }
    // Cleared before committing, so a failed commit is rolled back here and not a second time in
    // the destructor.
    m_started = false;
    if (!m_db.commit()) {
        m_error = engineText(m_db.lastError());
        setError(error, m_error);
        m_db.rollback();
        return false;
    }
    return true;
}

void Transaction::rollback() {
    // Calling it twice, or after commit(), does nothing.
    if (m_started)
        m_db.rollback();
    m_started = false;
}

// Prefers the database's own message, then the driver's, then the combined text; simplified()
// folds line breaks and runs of spaces into single spaces.
QString engineText(const QSqlError &error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text.simplified();
}

} // namespace db
