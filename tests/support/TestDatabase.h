#pragma once

#include "common/Database.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

// A fresh competition database made from db/schema.sql in a temporary folder, with one
// connection open. Every test that touches the database starts from one of these.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QSqlDatabase connection() const { return m_db; }
    // A further connection to the same file (Classic mode shares it).
    QSqlDatabase openSecond(const QString &connectionName);
    // Runs one statement and commits; fails the calling test on error.
    bool exec(const QString &sql, const QVariantMap &params = {});
    // Rows of a select.
    QList<QVariantMap> rows(const QString &sql, const QVariantMap &params = {});
    // Inserts a starter of competition prnum/section and returns its ID.
    qint64 addStarter(int prnum, int section, double startnum, int kopfnr, const QString &horse,
                      const QString &rider, const QString &club = {}, const QString &nation = {});

    static QString schemaFile();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QSqlDatabase m_db;
    bool m_ok = false;
    QString m_error;
    QStringList m_extra;
};
