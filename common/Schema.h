#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Bringing a competition database made by an older version of the programs up to the schema
// script. A show's database lives for years and is shared by programs of different ages, so
// nothing here alters or drops what exists: an object the script creates and the database lacks
// (table, index, sequence, trigger, procedure, ...) is created, each in a transaction of its own.
//
// Only statements that create a named object take part; anything else in the script (an ALTER,
// a GRANT, an INSERT) runs when a database is created and never on an existing one.
namespace db {

struct SchemaObject {
    // The catalogue the name belongs to: "TABLE" (tables and views), "INDEX", "SEQUENCE",
    // "TRIGGER", "PROCEDURE", "FUNCTION", "EXCEPTION", "DOMAIN".
    QString kind;
    QString name; // as the catalogue stores it (upper case unless quoted)
    QString statement;
};

// The named objects a schema script creates, in its order.
QList<SchemaObject> schemaObjects(const QString &scriptText);

// How long a definition waits for another connection that is writing the table it changes
// (another console's store, an import through a server) before it gives up: the programs'
// writes commit at once, so a longer wait means a write that does not end, and the program
// must not freeze for it.
inline constexpr int schemaLockTimeoutSeconds = 3;

// Creates what the schema script (db::schemaFile()) defines and the open database lacks. Safe
// while other programs hold the database; two programs that connect at the same moment both
// succeed. Does nothing, at the cost of one catalogue query, on a database that is up to date.
// False, with a German message naming what is missing and the engine's reason, when something
// cannot be created; the database then stays usable as it was.
bool ensureSchema(QSqlDatabase &database, QString *error = nullptr);
bool ensureSchema(QSqlDatabase &database, const QString &scriptText, QString *error);

} // namespace db
