#pragma once

#include "console/exchange/DbfCodePage.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// A value to store in a field: nothing (the field is blanked), a number or a text. Each is
// converted to the field's own type when it is written.
using DbfValue = std::variant<std::monostate, double, QString>;

// A dBASE table of the tournament software, read and updated in memory: a competition's table
// is a few hundred records of a few hundred bytes.
//
// Texts are decoded and encoded in the code page the header names. Fields read and are written
// as shapelib reads and writes them (a text up to its first NUL byte; a number in the field's
// width and decimals, right-aligned, "." as separator whatever the locale; a text left-aligned,
// filled with blanks). Updates are collected first and written together by save(): into a copy
// beside the file, which then replaces it, so that the tournament software never finds a
// half-written table; only the bytes of the updated fields change. Every failure comes back as
// a German text that names the file and the problem.
class DbfTable {
public:
    struct Field {
        QString name;
        char type = 'C'; // 'C' character, 'N'/'F' numeric, 'D' date, 'L' logical, ...
        int width = 0;
        int decimals = 0;
        bool isNumeric() const { return type == 'N' || type == 'F'; }
    };

    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    // Opens a table for reading. The name may differ from the file on disk in the case of its
    // letters (the tournament software runs on Windows and writes "P06V8.DBF" or "p06v8.dbf").
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    // The file actually opened.
    QString path() const { return m_path; }
    dbfcodepage::CodePage codePage() const { return m_codePage; }
    QList<Field> fields() const { return m_fields; }
    // Field names compare without regard to case; -1 when the table has no such field.
    int fieldIndex(const QString &name) const;
    // The German text for a field the table lacks.
    QString missingFieldText(const QString &name) const;

    int recordCount() const;
    bool isDeleted(int record) const;

    // The field's text without the blanks around it; empty for a blank field.
    QString text(int record, int field) const;
    QString text(int record, const QString &field) const;
    // A blank field (for a numeric field also one of shapelib's '*' fillers).
    bool isNull(int record, int field) const;
    // The field's number; nothing when it is blank or holds no number.
    std::optional<double> number(int record, int field) const;

    // Collects a value for one field of one record; nothing reaches the file before save().
    // Fails when the field is missing or the value cannot be stored in it (too wide, a text
    // that is no number for a numeric field).
    bool set(int record, const QString &field, const DbfValue &value, QString *error = nullptr);
    bool set(int record, int field, const DbfValue &value, QString *error = nullptr);
    int pendingCount() const { return m_pendingCount; }
    void discardPending() {
        m_pendingCount = 0;
        m_written.clear();
    }
    // Writes the collected values. On failure the file on disk is exactly as before.
    bool save(QString *error = nullptr);

private:
    QString fileText() const;
    bool fail(QString *error, const QString &text) const;
    // The bytes of one field of one record, as they are in the file.
    const char *fieldBytes(int record, int field) const;

    bool m_open = false;
    QByteArray m_bytes;   // the whole file as read
    QList<int> m_offsets; // of each field within a record
    int m_headerLength = 0;
    int m_recordLength = 0;
    QString m_path;
    dbfcodepage::CodePage m_codePage = dbfcodepage::CodePage::Windows1252;
    QList<Field> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    int m_records = 0;
    QByteArray m_header; // the whole header as read, to find out a change under our feet
    qint64 m_size = 0;
    QDateTime m_modified;
    // The table as save() will write it: the file as read with the collected values in place.
    QByteArray m_written;
    int m_pendingCount = 0;
};
