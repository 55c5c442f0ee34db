#include "TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

QString TestDatabase::schemaFile() {
    const QByteArray fromEnv = qgetenv("PARCOURA_SCHEMA");
    return fromEnv.isEmpty() ? QStringLiteral(PARCOURA_SOURCE_DIR "/db/schema.sql")
                             : QString::fromLocal8Bit(fromEnv);
}

TestDatabase::TestDatabase() {
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (!db::createDatabase(m_path, schemaFile(), db::Login{}, &m_error))
        return;
    m_db = db::open(m_path, db::Login{}, &m_error);
    m_ok = m_db.isOpen();
}

TestDatabase::~TestDatabase() {
    for (const QString &name : m_extra) {
        QSqlDatabase extra = QSqlDatabase::database(name, false);
        db::close(extra);
    }
    if (m_db.isValid())
        db::close(m_db);
}

QSqlDatabase TestDatabase::openSecond(const QString &connectionName) {
    QString error;
    QSqlDatabase second = db::open(m_path, db::Login{}, &error, connectionName);
    if (!second.isOpen())
        qWarning("second connection: %s", qPrintable(error));
    m_extra << connectionName;
    return second;
}

bool TestDatabase::exec(const QString &sql, const QVariantMap &params) {
    db::Statement st(m_db);
    st.add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    QString error;
    if (!st.exec(&error)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
        return false;
    }
    return true;
}

QList<QVariantMap> TestDatabase::rows(const QString &sql, const QVariantMap &params) {
    db::Statement st(m_db);
    st.add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    QList<QVariantMap> out;
    QString error;
    if (!st.select(&out, &error))
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
    return out;
}

qint64 TestDatabase::addStarter(int prnum, int section, double startnum, int kopfnr, const QString &horse,
                                const QString &rider, const QString &club, const QString &nation) {
    exec(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM) "
                        "values (:p, :a, :s, :k, :horse, :rider, :club, :nation)"),
         {{"p", prnum},
          {"a", section},
          {"s", startnum},
          {"k", kopfnr},
          {"horse", horse},
          {"rider", rider},
          {"club", club},
          {"nation", nation}});
    const auto r = rows(QStringLiteral("select max(ID) as ID from PRF"));
    return r.isEmpty() ? -1 : r.first().value(QStringLiteral("ID")).toLongLong();
}
