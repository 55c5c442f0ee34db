#include "Schema.h"

#include "Database.h"
#include "FirebirdStatus.h"
#include "Logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <ibase.h>

namespace {

QString germanKind(const QString &kind) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("TABLE"), QStringLiteral("die Tabelle")},
        {QStringLiteral("INDEX"), QStringLiteral("der Index")},
        {QStringLiteral("SEQUENCE"), QStringLiteral("der Generator")},
        {QStringLiteral("TRIGGER"), QStringLiteral("der Trigger")},
        {QStringLiteral("PROCEDURE"), QStringLiteral("die Prozedur")},
        {QStringLiteral("FUNCTION"), QStringLiteral("die Funktion")},
        {QStringLiteral("EXCEPTION"), QStringLiteral("die Ausnahme")},
        {QStringLiteral("DOMAIN"), QStringLiteral("die Domäne")},
    };
    return names.value(kind, kind);
}

// "PRF_RANK" -> PRF_RANK, "\"Mixed\"" -> Mixed: the form the catalogue keeps.
QString catalogueName(const QString &written) {
    if (written.startsWith(u'"'))
        return written.mid(1, written.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return written.toUpper();
}

// The names of every object of the database that is no system object, as "KIND NAME".
bool existingObjects(QSqlDatabase &database, QSet<QString> *names, QString *error) {
    static const QString sql = QStringLiteral(
        "select 'TABLE', trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'INDEX', trim(RDB$INDEX_NAME) from RDB$INDICES "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'SEQUENCE', trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'TRIGGER', trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'PROCEDURE', trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'FUNCTION', trim(RDB$FUNCTION_NAME) from RDB$FUNCTIONS "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'EXCEPTION', trim(RDB$EXCEPTION_NAME) from RDB$EXCEPTIONS "
        "  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "union all select 'DOMAIN', trim(RDB$FIELD_NAME) from RDB$FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) "
        "= 0");
    names->clear();
    // A transaction of its own, so that the catalogue is read as committed now.
    const bool own = database.transaction();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    bool ok = query.exec(sql);
    while (ok && query.next())
        names->insert(query.value(0).toString().trimmed() + u' ' + query.value(1).toString().trimmed());
    if (ok && query.lastError().isValid())
        ok = false;
    if (!ok && error)
        *error = db::engineText(query.lastError());
    query.finish();
    if (own)
        database.commit();
    return ok;
}

// The attachment behind a Qt connection, for the statements that need a transaction of their
// own with a lock timeout; 0 when the driver does not give it.
isc_db_handle attachmentOf(const QSqlDatabase &database) {
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        return 0;
    return *static_cast<const isc_db_handle *>(handle.constData());
}

// Runs one definition and commits it. A definition on a table that another connection is
// writing waits for that write's commit, at most schemaLockTimeoutSeconds; a reader does not
// hold it up.
bool define(QSqlDatabase &database, const QString &statement, QString *error) {
    const isc_db_handle attachment = attachmentOf(database);
    if (!attachment) {
        QSqlQuery query(database);
        const bool ok = query.exec(statement);
        if (!ok)
            *error = db::engineText(query.lastError());
        return ok;
    }
    isc_db_handle db = attachment;
    const char timeout = char(db::schemaLockTimeoutSeconds);
    const char tpb[] = {isc_tpb_version3,
                        isc_tpb_write,
                        isc_tpb_concurrency,
                        isc_tpb_wait,
                        isc_tpb_lock_timeout,
                        4,
                        timeout,
                        0,
                        0,
                        0};
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &db, short(sizeof tpb), tpb)) {
        *error = db::statusText(status).simplified();
        return false;
    }
    const QByteArray text = statement.toUtf8();
    if (isc_dsql_execute_immediate(status, &db, &transaction, 0, text.constData(), SQL_DIALECT_V6, nullptr) ||
        isc_commit_transaction(status, &transaction)) {
        *error = db::statusText(status).simplified();
        ISC_STATUS_ARRAY ignored{};
        if (transaction)
            isc_rollback_transaction(ignored, &transaction);
        return false;
    }
    return true;
}

} // namespace

namespace db {

QList<SchemaObject> schemaObjects(const QString &scriptText) {
    static const QRegularExpression create(
        QStringLiteral(
            "^CREATE\\s+(?:GLOBAL\\s+TEMPORARY\\s+)?(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?"
            "(TABLE|VIEW|INDEX|SEQUENCE|GENERATOR|TRIGGER|PROCEDURE|FUNCTION|EXCEPTION|DOMAIN)\\s+"
            "(\"(?:[^\"]|\"\")+\"|[A-Za-z][A-Za-z0-9_$]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QList<SchemaObject> objects;
    for (const QString &statement : splitScript(scriptText)) {
        const auto m = create.match(statement);
        if (!m.hasMatch())
            continue;
        QString kind = m.captured(1).toUpper();
        if (kind == QLatin1String("VIEW"))
            kind = QStringLiteral("TABLE");
        else if (kind == QLatin1String("GENERATOR"))
            kind = QStringLiteral("SEQUENCE");
        objects.append({kind, catalogueName(m.captured(2)), statement});
    }
    return objects;
}

bool ensureSchema(QSqlDatabase &database, QString *error) {
    QFile file(schemaFile());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Das Datenbankschema %1 kann nicht gelesen werden.").arg(file.fileName());
        return false;
    }
    return ensureSchema(database, QString::fromUtf8(file.readAll()), error);
}

bool ensureSchema(QSqlDatabase &database, const QString &scriptText, QString *error) {
    const auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        qCWarning(lcDb) << text;
        return false;
    };
    QSet<QString> existing;
    QString why;
    if (!existingObjects(database, &existing, &why))
        return failed(QStringLiteral("Der Aufbau der Datenbank lässt sich nicht prüfen: %1").arg(why));
    for (const SchemaObject &object : schemaObjects(scriptText)) {
        const QString key = object.kind + u' ' + object.name;
        if (existing.contains(key))
            continue;
        // Another program connecting at the same moment may be making it too: one of the two
        // definitions fails, possibly long before the other has committed (an index on a large
        // table). It is looked for again until it is there, for as long as a definition may wait
        // for a lock.
        bool made = false;
        QElapsedTimer waited;
        waited.start();
        while (!made) {
            QString again;
            made = define(database, object.statement, &why) ||
                   (existingObjects(database, &existing, &again) && existing.contains(key));
            if (made || waited.elapsed() > schemaLockTimeoutSeconds * 1000)
                break;
            QThread::msleep(100);
        }
        if (made) {
            qCInfo(lcDb) << "in the database now:" << key;
            existing.insert(key);
            continue;
        }
        return failed(QStringLiteral("Die Datenbank lässt sich nicht auf den Stand dieser Programmversion "
                                     "bringen: %1 %2 fehlt und kann nicht angelegt werden (%3).")
                          .arg(germanKind(object.kind), object.name, why));
    }
    return true;
}

} // namespace db
