/*
 * Gives each test case a database of its own by copying a template file that the schema script
 * builds on first use, then opening a connection to the copy. Failures in building, copying,
 * opening or running statements go through failTest with the caller's source location, so the
 * failing line in the test is named rather than a line here. Extra connections are kept by name so
 * the destructor closes them before the main one.
 */
#include "TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// Reports at the location passed in, which callers take from a defaulted std::source_location
// argument in the test.
void failTest(const QString &message, const std::source_location &where) {
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
}

// Result of the one-time build: path is set only when creation and the forced-writes change both
// succeeded; otherwise error says why.
struct Template {
    QTemporaryDir dir;
    QString path;
    QString error;
};

// Running the schema script costs far more than the cases that use it; it runs once per process.
// A database file may be copied as long as no connection holds it, and createDatabase detaches
// before it returns.
const Template &schemaTemplate() {
    // A function-local static, so the lambda runs on the first call only; a failed build is kept
    // as well, and every later case gets the same error without a retry.
    static const std::unique_ptr<Template> made = [] {
        auto t = std::make_unique<Template>();
        if (!t->dir.isValid()) {
            t->error = QStringLiteral("Kein temporärer Ordner für die Vorlage: %1").arg(t->dir.errorString());
            return t;
        }
        const QString path = t->dir.filePath(QStringLiteral("template.fdb"));
        // Test databases are thrown away after each case, so a flush to the disk at every
        // commit only makes the cases wait on the disk; every copy of the template inherits it.
        if (db::createDatabase(path, TestDatabase::schemaFile(), db::Login{}, &t->error) &&
            db::setForcedWrites(path, db::Login{}, false, &t->error))
            t->path = path;
        return t;
    }();
    return *made;
}

} // namespace

// PARCOURA_SCHEMA, when set and non-empty, replaces the script in the source tree.
QString TestDatabase::schemaFile() {
    const QByteArray fromEnv = qgetenv("PARCOURA_SCHEMA");
    return fromEnv.isEmpty() ? QStringLiteral(PARCOURA_SOURCE_DIR "/db/schema.sql")
                             : QString::fromLocal8Bit(fromEnv);
}

QString TestDatabase::templateFile(QString *error) {
    const Template &t = schemaTemplate();
    if (error)
        *error = t.error;
    return t.path;
}

// Each early return leaves m_ok false, so ok() reports the failure that failTest has already
// recorded.
TestDatabase::TestDatabase(std::source_location where) {
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    const QString source = templateFile(&m_error);
    if (source.isEmpty()) {
        failTest(m_error, where);
        return;
    }
    QFile file(source);
    // The copy goes into this object's own temporary folder, so no two cases share a file.
    if (!file.copy(m_path)) {
        m_error = QStringLiteral("Die Vorlage %1 kann nicht nach %2 kopiert werden: %3")
                      .arg(source, m_path, file.errorString());
        failTest(m_error, where);
        return;
    }
    m_db = db::open(m_path, db::Login{}, &m_error);
    m_ok = m_db.isOpen();
    if (!m_ok)
        failTest(m_error, where);
}

TestDatabase::~TestDatabase() {
    for (const QString &name : m_extra) {
        // The false argument looks the connection up by name without opening it.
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
    // Recorded even when the open failed, so the destructor still closes that connection name.
    m_extra << connectionName;
    return second;
}

bool TestDatabase::exec(const QString &sql, const QVariantMap &params, std::source_location where) {
    db::Statement st(m_db);
    st.add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    QString error;
    if (!st.exec(&error)) {
        failTest(sql + QStringLiteral(": ") + error, where);
        return false;
    }
    return true;
}

QList<QVariantMap> TestDatabase::rows(const QString &sql, const QVariantMap &params,
                                      std::source_location where) {
    db::Statement st(m_db);
    st.add(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.set(it.key(), it.value());
    QList<QVariantMap> out;
    QString error;
    if (!st.select(&out, &error))
        failTest(sql + QStringLiteral(": ") + error, where);
    return out;
}

// Returns -1 when the insert fails; otherwise the ID is read back as the largest ID in PRF right
// after the insert.
qint64 TestDatabase::addStarter(int prnum, int section, double startnum, int kopfnr, const QString &horse,
                                const QString &rider, const QString &club, const QString &nation,
                                std::source_location where) {
    if (!exec(QStringLiteral("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM) "
                             "values (:p, :a, :s, :k, :horse, :rider, :club, :nation)"),
              {{"p", prnum},
               {"a", section},
               {"s", startnum},
               {"k", kopfnr},
               {"horse", horse},
               {"rider", rider},
               {"club", club},
               {"nation", nation}},
              where))
        return -1;
    const auto r = rows(QStringLiteral("select max(ID) as ID from PRF"), {}, where);
    return r.isEmpty() ? -1 : r.first().value(QStringLiteral("ID")).toLongLong();
}
