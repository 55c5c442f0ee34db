/*
 * Turns a database name and an engine or driver message into a German sentence for the speaker.
 * The sentence is chosen by searching the engine text for known English phrases in a fixed order,
 * so when a message holds phrases of several kinds, the first check to match decides.
 * databaseFailure adds the engine's own words on a second line unless they are already the
 * sentence; firstLine cuts the result back to the German sentence alone.
 */
#include "DatabaseText.h"

#include <QRegularExpression>

namespace speaker {

namespace {

// A case-insensitive substring test.
bool has(const QString &text, const char *words) {
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// The server part of "host:path" or "host/port:path"; empty for a file on this machine.
QString serverOf(const QString &databaseName) {
    // Needs at least two characters free of ':', '/' and '\' before the colon, so a drive letter
    // as in "C:\t.fdb" is not taken for a server; an optional "/digits" keeps the port. Example:
    // "turnierserver/3051:/srv/t.fdb" gives "turnierserver/3051", and "/home/t.fdb" gives empty.
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,}(?:/\\d+)?):"));
    const QRegularExpressionMatch m = server.match(databaseName.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString german(const QString &name, const QString &engine) {
    const QString server = serverOf(name);
    const QString where = server.isEmpty() ? QStringLiteral("auf diesem Rechner")
                                           : QStringLiteral("auf dem Server „%1“").arg(server);
    // Checked before any engine text, so an empty name always gets the request to enter a path.
    if (name.trimmed().isEmpty())
        return QStringLiteral(
            "Es ist noch keine Datenbank eingetragen: bitte den Pfad eingeben und OK drücken.");
    // Names the server when there is one, otherwise the whole entered name.
    if (has(engine, "Unable to complete network request") ||
        has(engine, "Failed to establish a connection") || has(engine, "Connection refused"))
        return QStringLiteral(
                   "Der Datenbankserver „%1“ ist nicht erreichbar: läuft er, und stimmen Name und Port?")
            .arg(server.isEmpty() ? name : server);
    if (has(engine, "user name and password are not defined") || has(engine, "login"))
        return QStringLiteral(
            "Benutzer oder Passwort für die Datenbank stimmen nicht (vistrel.INI, Abschnitt "
            "[Datenbank], User und Password).");
    if (has(engine, "already opened with engine instance"))
        return QStringLiteral("Die Datei %1 hält ein Datenbankserver: bitte über ihn öffnen (Server:Pfad).")
            .arg(name);
    if (has(engine, "/tmp/firebird") || has(engine, "lock file"))
        return QStringLiteral("Die Sperrdateien der Datenbank %1 sind diesem Benutzerkonto nicht zugänglich.")
            .arg(where);
    if (has(engine, "No such file or directory") || has(engine, "cannot find"))
        return QStringLiteral("Die Datenbankdatei %1 gibt es %2 nicht.").arg(name, where);
    if (has(engine, "Permission denied") || has(engine, "Access is denied"))
        return QStringLiteral("Die Datenbankdatei %1 darf %2 nicht geöffnet werden (keine Rechte).")
            .arg(name, where);
    if (has(engine, "not a valid database") || has(engine, "File size is less than expected") ||
        has(engine, "unsupported on-disk structure"))
        return QStringLiteral("Die Datei %1 ist keine Datenbank dieses Programms.").arg(name);
    if (has(engine, "shutdown") || has(engine, "Error writing data to the connection") ||
        has(engine, "Error reading data from the connection") || has(engine, "connection lost") ||
        has(engine, "connection rejected") || has(engine, "no active connection"))
        return QStringLiteral("Die Verbindung zur Datenbank %1 ist abgebrochen.").arg(name);
    // These texts are already German, so they are passed on trimmed.
    if (has(engine, "antwortet") || has(engine, "meldet ihre"))
        return engine.trimmed();
    // Anything not recognised above gets this general sentence.
    return QStringLiteral("Die Datenbank %1 ist nicht erreichbar.").arg(name);
}

} // namespace

// Example: "Die Datenbank x kann nicht geöffnet werden: Connection refused" gives the
// unreachable-server sentence, and then "Meldung der Datenbank: Connection refused" on a second
// line.
QString databaseFailure(const QString &databaseName, const QString &engineText) {
    const QString text = german(databaseName, engineText);
    // The programs' own lead-in ("Die Datenbank ... kann nicht geöffnet werden: ...") is cut off
    // the engine's words.
    QString engine = engineText.trimmed();
    // The first ": " is taken, so a colon inside the engine's own words is kept.
    const qsizetype colon = engine.indexOf(QStringLiteral(": "));
    if (engine.startsWith(QStringLiteral("Die Datenbank")) && colon > 0)
        engine = engine.mid(colon + 2);
    // Avoids showing the same words twice when the German sentence is the engine text itself.
    if (engine.isEmpty() || engine == text)
        return text;
    return text + QStringLiteral("\nMeldung der Datenbank: ") + engine;
}

QString firstLine(const QString &text) {
    // A text without a newline comes back whole.
    return text.section(u'\n', 0, 0);
}

} // namespace speaker
