#pragma once

#include <QString>

// INI files as the Windows profile functions treat them: sections and keys case-insensitive,
// values taken literally (a backslash is just a character), blanks around keys and values
// dropped, and every other section and key of the file kept when one value is written. Like
// the Windows functions, each call goes to the file itself, so a section that another program
// wrote in between survives. Files are Windows-1252 with CRLF line ends.
class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}
    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &fallback = {}) const;
    // A value that is not a whole number gives the fallback.
    int readInteger(const QString &section, const QString &key, int fallback) const;
    bool readBool(const QString &section, const QString &key, bool fallback) const;
    bool hasKey(const QString &section, const QString &key) const;

    // False, with a German message for the status bar, when the file is there but cannot be
    // read. Such a file reads as empty (every key its fallback) and is never written: a write
    // would replace everything in it by the one key written.
    bool readable(QString *error = nullptr) const;

    // Each write replaces the file whole (temporary file, then rename). False with a German
    // message when the file cannot be read or written; it is then left as it is.
    bool writeString(const QString &section, const QString &key, const QString &value,
                     QString *error = nullptr);
    bool writeInteger(const QString &section, const QString &key, int value, QString *error = nullptr);
    bool writeBool(const QString &section, const QString &key, bool value, QString *error = nullptr);

private:
    bool unreadable(const QString &failure, QString *error) const;
    QString m_path;
};
