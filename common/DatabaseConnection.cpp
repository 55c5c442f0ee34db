#include "DatabaseConnection.h"

#include "common/Logging.h"
#include "common/Schema.h"

#include <QSqlQuery>

DatabaseConnection::DatabaseConnection(QString connectionName)
    : m_connectionName(std::move(connectionName)) {}

DatabaseConnection::~DatabaseConnection() {
    close();
}

bool DatabaseConnection::open(const QString &databaseName, const db::Login &login, QString *error) {
    if (m_db.isOpen() && m_name == databaseName)
        return true;
    close();
    if (databaseName.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Es ist keine Datenbank gewählt (Prüfungen › Import).");
        return false;
    }
    m_name = databaseName;
    m_login = login;
    m_schemaProblem.clear();
    if (!reopen(error))
        return false;
    // A database made by an older version gets what this one adds (the result history, the
    // rank's index). Without them it still reads; a write without its history is refused.
    if (QString why; !db::ensureSchema(m_db, &why))
        m_schemaProblem = why;
    return true;
}

bool DatabaseConnection::reopen(QString *error) {
    m_repository.setDatabase(QSqlDatabase());
    if (m_db.isValid())
        db::close(m_db);
    m_db = db::open(m_name, m_login, error, m_connectionName);
    if (!m_db.isOpen()) {
        db::close(m_db);
        return false;
    }
    m_repository.setDatabase(m_db);
    return true;
}

void DatabaseConnection::close() {
    m_repository.setDatabase(QSqlDatabase());
    if (m_db.isValid())
        db::close(m_db);
    m_name.clear();
}

bool DatabaseConnection::alive() {
    if (!m_db.isOpen())
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const bool ok = query.exec(QStringLiteral("select 1 from rdb$database")) && query.next();
    query.finish();
    return ok;
}

bool DatabaseConnection::run(const std::function<bool(PrfRepository &, QString *)> &work, QString *error,
                             const QString &arbeit) {
    // The writes of a second run carry the marks of the first, so a change whose commit went
    // through before the connection was lost is not made (and not written to the history) again.
    m_repository.arbeitBeginnen(arbeit);
    struct Ende {
        PrfRepository &r;
        ~Ende() { r.arbeitBeenden(); }
    } ende{m_repository};
    QString first;
    if (m_db.isOpen() && work(m_repository, &first))
        return true;
    if (m_name.isEmpty() || (m_db.isOpen() && alive())) {
        if (error)
            *error = m_db.isOpen() ? first : QStringLiteral("Die Datenbank ist nicht verbunden.");
        return false;
    }
    // The connection is gone: once more on a new one.
    qCInfo(lcDb) << "connection lost, reconnecting:" << first;
    QString again;
    m_repository.arbeitWiederholen();
    if (!reopen(&again) || !work(m_repository, &again)) {
        if (error)
            *error = QStringLiteral("Die Verbindung zur Datenbank war unterbrochen und kann nicht wieder "
                                    "hergestellt werden: ") +
                     (again.isEmpty() ? first : again);
        return false;
    }
    return true;
}
