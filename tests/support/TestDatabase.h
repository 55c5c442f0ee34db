#pragma once

#include "common/Database.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <source_location>

// A fresh competition database in a temporary folder of its own, with one connection open.
// Every test that touches the database starts from one of these. The schema script runs once
// per test program into a template file; each TestDatabase starts from its own copy of that
// file, so a case sees nothing another case wrote.
class TestDatabase {
public:
    // Fails the calling test when the database cannot be made or opened.
    explicit TestDatabase(std::source_location where = std::source_location::current());
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QSqlDatabase connection() const { return m_db; }
    // A further connection to the same file (Classic mode shares it).
    QSqlDatabase openSecond(const QString &connectionName);
    // Runs one statement and commits; fails the calling test with the engine's text on error.
    bool exec(const QString &sql, const QVariantMap &params = {},
              std::source_location where = std::source_location::current());
    // Rows of a select; fails the calling test with the engine's text on error.
    QList<QVariantMap> rows(const QString &sql, const QVariantMap &params = {},
                            std::source_location where = std::source_location::current());
    // Inserts a starter of competition prnum/section and returns its ID (-1, with the calling
    // test failed, when the insert is refused).
    qint64 addStarter(int prnum, int section, double startnum, int kopfnr, const QString &horse,
                      const QString &rider, const QString &club = {}, const QString &nation = {},
                      std::source_location where = std::source_location::current());

    static QString schemaFile();
    // The file every TestDatabase of this process is copied from, made from the schema script
    // on first use; empty (with *error set) when the script fails.
    static QString templateFile(QString *error = nullptr);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QSqlDatabase m_db;
    bool m_ok = false;
    QString m_error;
    QStringList m_extra;
};
