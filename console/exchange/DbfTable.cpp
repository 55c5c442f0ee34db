#include "DbfTable.h"

#include "common/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A number as shapelib writes it into a numeric field ("%*.*f" in the "C" locale): the field's
// decimals, right-aligned in its width. Its length, which is more than the width when it does
// not fit.
int formatted(double number, int decimals, char (&text)[400]) {
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals);
    return ec == std::errc() ? int(end - text) : int(sizeof text) + 1;
}

// Makes the written bytes durable before the rename publishes them.
void syncToDisk(const QString &path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(path);
#endif
}

// The file on disk for a name whose letters may differ in case from the stored name.
QString resolveFile(const QString &path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.absoluteFilePath();
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(name);
    }
    return QString();
}

unsigned le16(const QByteArray &b, int at) {
    return unsigned(static_cast<unsigned char>(b[at])) | unsigned(static_cast<unsigned char>(b[at + 1])) << 8;
}
quint32 le32(const QByteArray &b, int at) {
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// Version bytes of dBASE III/IV/5, FoxBASE+/FoxPro and Visual FoxPro tables.
bool knownVersion(unsigned char version) {
    switch (version) {
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0xCB:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}

QString quoted(const QString &text) {
    return QStringLiteral("\u201E%1\u201C").arg(text);
}

} // namespace

DbfTable::~DbfTable() {
    close();
}

void DbfTable::close() {
    m_open = false;
    m_bytes.clear();
}

QString DbfTable::fileText() const {
    return QStringLiteral("Die Datei %1").arg(quoted(QDir::toNativeSeparators(m_path)));
}

bool DbfTable::fail(QString *error, const QString &text) const {
    if (error)
        *error = text;
    return false;
}

bool DbfTable::open(const QString &path, QString *error) {
    close();
    discardPending();
    m_fields.clear();
    m_fieldIndex.clear();
    m_offsets.clear();
    m_records = 0;
    m_path = QFileInfo(path).absoluteFilePath();

    const QString resolved = resolveFile(path);
    if (resolved.isEmpty())
        return fail(error, fileText() + QStringLiteral(" ist nicht vorhanden."));
    m_path = resolved;
    // Anything but a plain file is refused before it is opened: a pipe would block the import.
    const QFileInfo info(resolved);
    if (info.isSymLink() && !info.exists())
        return fail(error, fileText() + QStringLiteral(" ist eine Verknüpfung auf %1, das es nicht gibt.")
                                            .arg(quoted(QDir::toNativeSeparators(info.symLinkTarget()))));
    if (info.isDir())
        return fail(error, fileText() + QStringLiteral(" ist keine dBASE-Datei (es ist ein Ordner)."));
    if (!info.isFile())
        return fail(error,
                    fileText() + QStringLiteral(" ist keine dBASE-Datei (keine gewöhnliche Datei, sondern "
                                                "z.B. eine Pipe oder ein Gerät)."));

    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error,
                    fileText() + QStringLiteral(" kann nicht gelesen werden: %1.").arg(file.errorString()));
    m_modified = info.lastModified();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(error,
                    fileText() + QStringLiteral(" kann nicht gelesen werden: %1.").arg(file.errorString()));
    file.close();
    m_size = bytes.size();

    // A file that is no table, or that was cut short while the tournament software wrote it,
    // must be refused before a record is read.
    const QString notDbase = fileText() + QStringLiteral(" ist keine dBASE-Datei");
    if (bytes.size() < 32 || !knownVersion(static_cast<unsigned char>(bytes[0])))
        return fail(error, notDbase + QStringLiteral("."));
    const quint32 records = le32(bytes, 4);
    const int headerLength = int(le16(bytes, 8));
    const int recordLength = int(le16(bytes, 10));
    if (headerLength < 32 + 32 + 1 || recordLength < 2)
        return fail(error, notDbase + QStringLiteral(" (ungültiger Dateikopf)."));
    if (bytes.size() < headerLength)
        return fail(error, fileText() + QStringLiteral(" ist unvollständig (abgeschnitten im Dateikopf)."));
    const QByteArray head = bytes.left(headerLength);

    QList<Field> fields;
    QList<int> offsets;
    int widths = 0;
    int at = 32;
    for (; at + 32 <= headerLength && head[at] != '\r'; at += 32) {
        Field field;
        const QByteArray rawName = head.mid(at, 11);
        const int end = rawName.indexOf('\0');
        field.name = QString::fromLatin1(end < 0 ? rawName : rawName.left(end)).trimmed();
        field.type = head[at + 11];
        field.width = static_cast<unsigned char>(head[at + 16]);
        field.decimals = static_cast<unsigned char>(head[at + 17]);
        if (field.name.isEmpty() || field.width == 0)
            return fail(error, notDbase + QStringLiteral(" (ungültige Feldbeschreibung)."));
        offsets.append(1 + widths); // after the deletion mark
        widths += field.width;
        fields.append(field);
    }
    if (at >= headerLength || head[at] != '\r' || fields.isEmpty())
        return fail(error, notDbase + QStringLiteral(" (Feldliste ohne Abschluss)."));
    if (widths + 1 != recordLength)
        return fail(error, notDbase + QStringLiteral(" (Satzlänge passt nicht zu den Feldern)."));
    const qint64 needed = qint64(headerLength) + qint64(records) * recordLength;
    const qint64 complete = (m_size - headerLength) / recordLength;
    if (m_size < needed) {
        return fail(error,
                    fileText() + QStringLiteral(" ist unvollständig (abgeschnitten): der Dateikopf nennt %1 "
                                                "Datensätze, die Datei enthält nur %2.")
                                     .arg(records)
                                     .arg(complete));
    }
    // Only the end-of-file mark may follow the records. More means a header that counts fewer
    // records than the file holds: read by the header, those starters would be missing from the
    // import, which deletes the competition's rows first.
    if (m_size > needed && (m_size > needed + 1 || bytes[needed] != '\x1a'))
        return fail(error,
                    fileText() + QStringLiteral(" passt nicht zu ihrem Dateikopf: der Dateikopf nennt %1 "
                                                "Datensätze, die Datei ist aber %2 Bytes lang (Platz "
                                                "für %3). Bitte die Prüfung erneut aus Toris "
                                                "exportieren.")
                                     .arg(records)
                                     .arg(m_size)
                                     .arg(complete));

    m_open = true;
    m_bytes = bytes;
    m_header = head;
    m_fields = fields;
    m_offsets = offsets;
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    for (int i = int(fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(fields[i].name.toUpper(), i);
    m_records = int(records);
    m_codePage = dbfcodepage::fromLanguageDriver(static_cast<unsigned char>(head[29]));
    return true;
}

const char *DbfTable::fieldBytes(int record, int field) const {
    return m_bytes.constData() + m_headerLength + qsizetype(record) * m_recordLength + m_offsets[field];
}

int DbfTable::fieldIndex(const QString &name) const {
    return m_fieldIndex.value(name.toUpper(), -1);
}

QString DbfTable::missingFieldText(const QString &name) const {
    return fileText() + QStringLiteral(" hat kein Feld %1.").arg(quoted(name));
}

int DbfTable::recordCount() const {
    return m_open ? m_records : 0;
}

bool DbfTable::isDeleted(int record) const {
    if (!m_open || record < 0 || record >= m_records)
        return false;
    return m_bytes[m_headerLength + qsizetype(record) * m_recordLength] == '*';
}

QString DbfTable::text(int record, int field) const {
    if (!m_open || record < 0 || record >= m_records || field < 0 || field >= m_fields.size())
        return QString();
    // As shapelib hands a field over: up to its first NUL byte.
    const char *bytes = fieldBytes(record, field);
    const auto nul = static_cast<const char *>(std::memchr(bytes, '\0', size_t(m_fields[field].width)));
    qsizetype end = nul ? nul - bytes : m_fields[field].width;
    qsizetype begin = 0;
    // ASCII blanks and controls are blanks in every code page; what the code page alone makes
    // a blank (a no-break space) is cut after decoding, as QString::trimmed() cuts it.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    QString value = dbfcodepage::decode(m_codePage, bytes + begin, end - begin);
    if (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()))
        value = value.trimmed();
    return value;
}

QString DbfTable::text(int record, const QString &field) const {
    return text(record, fieldIndex(field));
}

bool DbfTable::isNull(int record, int field) const {
    const QString value = text(record, field);
    if (value.isEmpty())
        return true;
    return field >= 0 && field < m_fields.size() && m_fields[field].isNumeric() && value.startsWith(u'*');
}

std::optional<double> DbfTable::number(int record, int field) const {
    if (isNull(record, field))
        return std::nullopt;
    return numtext::toDouble(text(record, field));
}

bool DbfTable::set(int record, const QString &fieldName, const DbfValue &value, QString *error) {
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return fail(error, missingFieldText(fieldName));
    return set(record, field, value, error);
}

bool DbfTable::set(int record, int field, const DbfValue &value, QString *error) {
    if (field < 0 || field >= m_fields.size())
        return fail(error, missingFieldText(QStringLiteral("#%1").arg(field + 1)));
    if (!m_open || record < 0 || record >= m_records)
        return fail(error, fileText() + QStringLiteral(" hat keinen Datensatz %1.").arg(record + 1));
    const Field &f = m_fields[field];
    const auto tooWide = [&](const QString &shown) {
        return fail(error, QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Breite %3). %4.")
                               .arg(shown, f.name)
                               .arg(f.width)
                               .arg(fileText() + QStringLiteral(" bleibt unverändert")));
    };

    std::optional<double> number;
    QByteArray text;
    if (const double *d = std::get_if<double>(&value)) {
        number = *d;
    } else if (const QString *t = std::get_if<QString>(&value)) {
        if (!f.isNumeric()) {
            // The common case, a short text of ASCII characters, straight into the field.
            const QStringView view(*t);
            qsizetype ascii = 0;
            while (ascii < view.size() && view[ascii].unicode() > 0 && view[ascii].unicode() < 0x80)
                ++ascii;
            if (ascii == view.size() && ascii <= f.width) {
                if (m_written.isEmpty())
                    m_written = m_bytes;
                char *target = m_written.data() + (fieldBytes(record, field) - m_bytes.constData());
                std::memset(target, ' ', size_t(f.width));
                for (qsizetype i = 0; i < ascii; ++i)
                    target[i] = char(view[i].unicode());
                ++m_pendingCount;
                return true;
            }
        }
        if (f.isNumeric() && !t->trimmed().isEmpty()) {
            // A text into a numeric field is taken as the number it spells, as dBASE's own
            // update statements do.
            number = numtext::toDouble(*t);
            if (!number)
                return fail(error,
                            QStringLiteral("Der Wert %1 ist keine Zahl für das Feld %2. %3.")
                                .arg(quoted(*t), f.name, fileText() + QStringLiteral(" bleibt unverändert")));
        } else if (!f.isNumeric()) {
            text = dbfcodepage::encode(m_codePage, *t);
        }
    }

    // The field's bytes: a number right-aligned, a text left-aligned up to its first NUL byte,
    // the rest blanks.
    char digits[400];
    const char *bytes = text.constData();
    qsizetype length = text.size();
    qsizetype at = 0;
    if (number && f.isNumeric()) {
        length = formatted(*number, f.decimals, digits);
        if (length > f.width)
            return tooWide(QString::number(*number, 'f', f.decimals));
        bytes = digits;
        at = f.width - length;
    } else {
        if (number)
            text = numtext::general(*number).toLatin1();
        bytes = text.constData();
        const qsizetype nul = text.indexOf('\0');
        length = nul >= 0 ? nul : text.size();
        if (length > f.width)
            return tooWide(quoted(dbfcodepage::decode(m_codePage, text.left(length))));
    }
    if (m_written.isEmpty())
        m_written = m_bytes;
    char *target = m_written.data() + (fieldBytes(record, field) - m_bytes.constData());
    std::memset(target, ' ', size_t(f.width));
    std::memcpy(target + at, bytes, size_t(length));
    ++m_pendingCount;
    return true;
}

bool DbfTable::save(QString *error) {
    if (!m_open)
        return fail(error, fileText() + QStringLiteral(" ist nicht geöffnet."));
    if (m_pendingCount == 0)
        return true;

    // Records are addressed by number: should the tournament software have written the table
    // anew since it was read, the numbers may point at other starters.
    {
        QFile now(m_path);
        const QFileInfo info(m_path);
        if (!now.open(QIODevice::ReadOnly) || now.size() != m_size || info.lastModified() != m_modified ||
            now.read(m_header.size()) != m_header)
            return fail(error, fileText() + QStringLiteral(" wurde seit dem Lesen verändert; bitte erneut "
                                                           "exportieren. Sie bleibt unverändert."));
    }

    const QByteArray bytes = m_written;

    const QString original = m_path;
    const QFileInfo info(original);
    const QString unchanged = QStringLiteral(" %1 bleibt unverändert.").arg(fileText());
    QTemporaryFile copy(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.dbf").arg(info.fileName())));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return fail(error, QStringLiteral("Im Ordner %1 kann keine Arbeitskopie angelegt werden: %2.%3")
                               .arg(quoted(QDir::toNativeSeparators(info.absolutePath())), copy.errorString(),
                                    unchanged));
    const QString copyPath = copy.fileName();
    QFile::setPermissions(copyPath, QFile::permissions(original));
    copy.close(); // a file held open cannot replace another on Windows

    syncToDisk(copyPath);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(copyPath).toStdString()),
                            std::filesystem::path(QFile::encodeName(original).toStdString()), ec);
    if (ec)
        return fail(error,
                    fileText() + QStringLiteral(" konnte nicht geschrieben werden: sie lässt sich nicht "
                                                "ersetzen (%1). Sie bleibt unverändert.")
                                     .arg(QString::fromLocal8Bit(ec.message())));
    copy.setAutoRemove(false);
    syncToDisk(info.absolutePath());

    // The table is what was written; a later save checks the file against it.
    discardPending();
    m_bytes = bytes;
    m_modified = QFileInfo(original).lastModified();
    return true;
}
