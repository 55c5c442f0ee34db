/*
 * Reads and writes single values of an INI file by parsing the whole file again on every call.
 * readLines decodes it from Windows-1252 and splits it on any line end. sectionName and splitEntry
 * recognise header and entry lines, and same() compares names without regard to letter case. A
 * write reads the lines, edits or adds one entry and replaces the file through QSaveFile. A file
 * that exists but cannot be read gives a failure text, and writeString refuses to touch it.
 */
#include "IniFile.h"

#include "NumberText.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// The lines of the file; none for a file that does not exist. *failure gets the reason when the
// file is there but cannot be read.
QStringList readLines(const QString &path, QString *failure = nullptr) {
    QFile file(path);
    // A missing file gives no lines and no failure, so it reads as empty and a first write creates
    // it. Only an existing file that fails to open reports a reason.
    if (!file.open(QIODevice::ReadOnly)) {
        if (failure && QFileInfo::exists(path))
            *failure = file.errorString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open counts as unreadable too, so a partly read file is
    // never written back.
    if (file.error() != QFileDevice::NoError) {
        if (failure)
            *failure = file.errorString();
        return {};
    }
    QString text = win1252::decode(bytes);
    // CRLF is replaced before lone CR, so "a\r\nb" gives two lines rather than two with an empty
    // one between them. A final line end leaves an empty last element.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.split(u'\n');
}

// "[Name]" gives Name; anything else gives a null string.
QString sectionName(const QString &line) {
    const QString t = line.trimmed();
    if (t.startsWith(u'[')) {
        // A header needs a closing bracket after the opening one; text after it is ignored, so
        // "[A] x" gives "A". "[A" without a bracket gives a null string and is looked at as a
        // possible entry.
        const auto end = t.indexOf(u']');
        if (end > 0)
            return t.mid(1, end - 1).trimmed();
    }
    return {};
}

bool splitEntry(const QString &line, QString *key, QString *value) {
    // eq <= 0 rejects lines without "=" and lines that start with it, so "=x" is no entry.
    const auto eq = line.indexOf(u'=');
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    QString v = line.mid(eq + 1).trimmed();
    // One pair of matching quotes around the whole value is removed, once: "\"a b\"" gives a b,
    // while "'x" or "\"x'" stay as they are.
    if (v.size() >= 2 &&
        ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    // A key made only of blanks is refused after trimming.
    return !key->isEmpty();
}

bool same(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// True as soon as one entry of a section with that name has the key, even when its value is empty.
bool IniFile::hasKey(const QString &section, const QString &key) const {
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            // Every header switches the state again, so a section that occurs twice in the file is
            // searched in both places.
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && same(k, key))
            return true;
    }
    return false;
}

// The first matching entry wins; a duplicate key further down is never read. A missing or
// unreadable file gives the fallback.
QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const {
    bool inSection = false;
    for (const QString &line : readLines(m_path)) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && same(k, key))
            return v;
    }
    return fallback;
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const {
    // A missing key reads as empty text, which toInt refuses just like "12a", so both give the
    // fallback.
    return numtext::toInt(readString(section, key), fallback);
}

bool IniFile::readBool(const QString &section, const QString &key, bool fallback) const {
    // Any whole number other than 0 is true ("2", "-1"); a value that is no whole number falls
    // back through 1 or 0.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

bool IniFile::readable(QString *error) const {
    QString failure;
    readLines(m_path, &failure);
    // No failure text means readable; otherwise unreadable() fills in the message and gives false.
    return failure.isEmpty() || unreadable(failure, error);
}

// Always false, so callers can return its result directly.
bool IniFile::unreadable(const QString &failure, QString *error) const {
    if (error)
        *error =
            QStringLiteral("Die Datei %1 kann nicht gelesen werden (%2); Änderungen der Einstellungen werden "
                           "nicht gespeichert, damit die Datei erhalten bleibt.")
                .arg(QDir::toNativeSeparators(m_path), failure);
    return false;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value, QString *error) {
    // Written back from what could not be read, the file would keep only this one key.
    QString failure;
    QStringList lines = readLines(m_path, &failure);
    if (!failure.isEmpty())
        return unreadable(failure, error);
    // Trailing blank lines are dropped so that repeated writes do not grow the file, and a new
    // section follows exactly one blank line.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    int sectionStart = -1; // line index of the header
    int sectionEnd = -1;   // one past the last entry of the section
    bool done = false;
    // Only the first section with a matching name is edited: the next header after it ends the
    // scan.
    for (int i = 0; i < lines.size() && !done; ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull()) {
            if (sectionStart >= 0)
                break;
            if (same(name, section)) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k, v;
        if (splitEntry(lines[i], &k, &v)) {
            if (same(k, key)) {
                // The key keeps its trimmed spelling, with no blanks around "=", and the value
                // goes in unquoted; blanks at either end of it would be lost on the next read.
                lines[i] = k + u'=' + value;
                done = true;
            }
            // sectionEnd follows the last entry or other non-blank line. For "[A]", "x=1", "",
            // "[B]" it is 2, so a new key lands before the blank line that separates the next
            // section.
            sectionEnd = i + 1;
        } else if (!lines[i].trimmed().isEmpty()) {
            sectionEnd = i + 1;
        }
    }
    if (!done) {
        // A new section goes at the end, after one blank line unless the file was empty.
        if (sectionStart < 0) {
            if (!lines.isEmpty())
                lines << QString();
            lines << u'[' + section + u']' << key + u'=' + value;
        } else {
            lines.insert(sectionEnd, key + u'=' + value);
        }
    }

    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves the old file untouched.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(m_path, file.errorString());
        return false;
    }
    // Every line, the last one included, ends in CRLF.
    file.write(win1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                         .arg(m_path, file.errorString());
        return false;
    }
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value, QString *error) {
    // QString::number gives the plain decimal text, e.g. "-3", which readInteger reads back.
    return writeString(section, key, QString::number(value), error);
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value, QString *error) {
    // Stored as 1 or 0, the form readBool reads.
    return writeInteger(section, key, value ? 1 : 0, error);
}
