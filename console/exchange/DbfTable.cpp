#include "DbfTable.h"

#include "common/NumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <shapefil.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <locale.h>
#include <string>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

DBFHandle handleOf(void *handle) {
    return static_cast<DBFHandle>(handle);
}

// ---- shapelib file hooks ------------------------------------------------------------------
// shapelib guesses the file name itself (".dbf", then ".DBF") and looks for a ".cpg" beside
// it. The hooks open exactly the file we resolved, so a "P06V8.Dbf" opens too and no side
// file decides the code page; they also notice every failed write, which shapelib itself only
// prints.
struct HookState {
    std::string target;
    bool ioFailed = false;
    QString message;
};
thread_local HookState hookState;

FILE *fileOf(SAFile file) {
    return reinterpret_cast<FILE *>(file);
}

SAFile hookOpen(const char *name, const char *access) {
    if (QString::fromLocal8Bit(name).compare(QString::fromLocal8Bit(hookState.target.c_str()),
                                             Qt::CaseInsensitive) != 0)
        return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(hookState.target.c_str(), access));
}
SAOffset hookRead(void *p, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset n = std::fread(p, size, count, fileOf(file));
    if (n != count)
        hookState.ioFailed = true;
    return n;
}
SAOffset hookWrite(void *p, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset n = std::fwrite(p, size, count, fileOf(file));
    if (n != count)
        hookState.ioFailed = true;
    return n;
}
SAOffset hookSeek(SAFile file, SAOffset offset, int whence) {
    const int rc = std::fseek(fileOf(file), static_cast<long>(offset), whence);
    if (rc != 0)
        hookState.ioFailed = true;
    return static_cast<SAOffset>(rc);
}
SAOffset hookTell(SAFile file) {
    return static_cast<SAOffset>(std::ftell(fileOf(file)));
}
int hookFlush(SAFile file) {
    const int rc = std::fflush(fileOf(file));
    if (rc != 0)
        hookState.ioFailed = true;
    return rc;
}
int hookClose(SAFile file) {
    const int rc = std::fclose(fileOf(file));
    if (rc != 0)
        hookState.ioFailed = true;
    return rc;
}
int hookRemove(const char *) {
    return -1;
}
void hookError(const char *message) {
    hookState.message = QString::fromLocal8Bit(message).trimmed();
}
double hookAtof(const char *text) {
    return QByteArray(text).trimmed().toDouble();
}

SAHooks makeHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = hookOpen;
    hooks.FRead = hookRead;
    hooks.FWrite = hookWrite;
    hooks.FSeek = hookSeek;
    hooks.FTell = hookTell;
    hooks.FFlush = hookFlush;
    hooks.FClose = hookClose;
    hooks.Remove = hookRemove;
    hooks.Error = hookError;
    hooks.Atof = hookAtof;
    return hooks;
}

DBFHandle openWithHooks(const QString &path, const char *access) {
    hookState = HookState{};
    hookState.target = QFile::encodeName(path).toStdString();
    SAHooks hooks = makeHooks();
    return DBFOpenLL(hookState.target.c_str(), access, &hooks);
}

// shapelib formats numbers with printf, which follows the process locale: under a German
// desktop locale it would write "4,00", which no dBASE reader takes for a number. Numbers are
// therefore written under the "C" locale, for this thread only.
class CNumbers {
public:
#ifdef Q_OS_UNIX
    CNumbers() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr))) {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CNumbers() {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }

private:
    locale_t m_c = nullptr;
    locale_t m_previous = nullptr;
#else
    CNumbers() : m_mode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
        m_previous = std::setlocale(LC_NUMERIC, nullptr);
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers() {
        std::setlocale(LC_NUMERIC, m_previous.c_str());
        _configthreadlocale(m_mode);
    }

private:
    int m_mode;
    std::string m_previous;
#endif

public:
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;
};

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
    if (m_handle)
        DBFClose(handleOf(m_handle));
    m_handle = nullptr;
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
    m_pending.clear();
    m_fields.clear();
    m_fieldIndex.clear();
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
    m_size = file.size();
    m_modified = QFileInfo(resolved).lastModified();

    // shapelib checks little of the header; a file that is no table, or that was cut short
    // while the tournament software wrote it, must be refused before a record is read.
    const QString notDbase = fileText() + QStringLiteral(" ist keine dBASE-Datei");
    QByteArray head = file.read(32);
    if (head.size() < 32 || !knownVersion(static_cast<unsigned char>(head[0])))
        return fail(error, notDbase + QStringLiteral("."));
    const quint32 records = le32(head, 4);
    const int headerLength = int(le16(head, 8));
    const int recordLength = int(le16(head, 10));
    if (headerLength < 32 + 32 + 1 || recordLength < 2)
        return fail(error, notDbase + QStringLiteral(" (ungültiger Dateikopf)."));
    head += file.read(headerLength - 32);
    if (head.size() < headerLength)
        return fail(error, fileText() + QStringLiteral(" ist unvollständig (abgeschnitten im Dateikopf)."));

    QList<Field> fields;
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
    if (m_size > needed) {
        file.seek(needed);
        const QByteArray rest = file.read(2);
        if (m_size > needed + 1 || rest != QByteArray(1, '\x1a'))
            return fail(error,
                        fileText() + QStringLiteral(" passt nicht zu ihrem Dateikopf: der Dateikopf nennt %1 "
                                                    "Datensätze, die Datei ist aber %2 Bytes lang (Platz "
                                                    "für %3). Bitte die Prüfung erneut aus Toris "
                                                    "exportieren.")
                                         .arg(records)
                                         .arg(m_size)
                                         .arg(complete));
    }
    file.close();

    DBFHandle handle = openWithHooks(resolved, "rb");
    if (!handle) {
        const QString detail =
            hookState.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(hookState.message);
        return fail(error, fileText() +
                               QStringLiteral(" kann nicht als dBASE-Datei geöffnet werden%1.").arg(detail));
    }
    m_handle = handle;
    m_header = head;
    m_fields = fields;
    for (int i = int(fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(fields[i].name.toUpper(), i);
    m_records = int(records);
    m_codePage = dbfcodepage::fromLanguageDriver(static_cast<unsigned char>(head[29]));
    return true;
}

int DbfTable::fieldIndex(const QString &name) const {
    return m_fieldIndex.value(name.toUpper(), -1);
}

QString DbfTable::missingFieldText(const QString &name) const {
    return fileText() + QStringLiteral(" hat kein Feld %1.").arg(quoted(name));
}

int DbfTable::recordCount() const {
    return m_handle ? m_records : 0;
}

bool DbfTable::isDeleted(int record) const {
    if (!m_handle || record < 0 || record >= m_records)
        return false;
    return DBFIsRecordDeleted(handleOf(m_handle), record) != 0;
}

QString DbfTable::text(int record, int field) const {
    if (!m_handle || record < 0 || record >= m_records || field < 0 || field >= m_fields.size())
        return QString();
    const char *raw = DBFReadStringAttribute(handleOf(m_handle), record, field);
    return raw ? dbfcodepage::decode(m_codePage, QByteArray(raw)).trimmed() : QString();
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
    if (!m_handle || record < 0 || record >= m_records)
        return fail(error, fileText() + QStringLiteral(" hat keinen Datensatz %1.").arg(record + 1));
    const Field &f = m_fields[field];
    Pending pending{record, field, std::nullopt, QByteArray()};

    std::optional<double> number;
    if (const double *d = std::get_if<double>(&value)) {
        number = *d;
    } else if (const QString *t = std::get_if<QString>(&value)) {
        if (f.isNumeric() && !t->trimmed().isEmpty()) {
            // A text into a numeric field is taken as the number it spells, as dBASE's own
            // update statements do.
            number = numtext::toDouble(*t);
            if (!number)
                return fail(error,
                            QStringLiteral("Der Wert %1 ist keine Zahl für das Feld %2. %3.")
                                .arg(quoted(*t), f.name, fileText() + QStringLiteral(" bleibt unverändert")));
        } else if (!f.isNumeric()) {
            pending.bytes = dbfcodepage::encode(m_codePage, *t);
        }
    }

    if (number) {
        if (f.isNumeric()) {
            const QString formatted = QString::number(*number, 'f', f.decimals);
            if (formatted.size() > f.width)
                return fail(error, QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Breite %3). %4.")
                                       .arg(formatted, f.name)
                                       .arg(f.width)
                                       .arg(fileText() + QStringLiteral(" bleibt unverändert")));
            pending.number = number;
        } else {
            pending.bytes = numtext::general(*number).toLatin1();
        }
    }
    if (pending.bytes.size() > f.width)
        return fail(error, QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (Breite %3). %4.")
                               .arg(quoted(dbfcodepage::decode(m_codePage, pending.bytes)), f.name)
                               .arg(f.width)
                               .arg(fileText() + QStringLiteral(" bleibt unverändert")));
    m_pending.append(pending);
    return true;
}

bool DbfTable::save(QString *error) {
    if (!m_handle)
        return fail(error, fileText() + QStringLiteral(" ist nicht geöffnet."));
    if (m_pending.isEmpty())
        return true;
    const QString unchanged = QStringLiteral(" %1 bleibt unverändert.").arg(fileText());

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

    const QString original = m_path;
    const QFileInfo info(original);
    QTemporaryFile copy(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.dbf").arg(info.fileName())));
    QByteArray bytes;
    {
        QFile source(original);
        if (!source.open(QIODevice::ReadOnly))
            return fail(error,
                        fileText() +
                            QStringLiteral(" kann nicht gelesen werden: %1.").arg(source.errorString()));
        bytes = source.readAll();
    }
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return fail(error, QStringLiteral("Im Ordner %1 kann keine Arbeitskopie angelegt werden: %2.%3")
                               .arg(quoted(QDir::toNativeSeparators(info.absolutePath())), copy.errorString(),
                                    unchanged));
    const QString copyPath = copy.fileName();
    copy.close();
    QFile::setPermissions(copyPath, QFile::permissions(original));

    close(); // a file held open cannot be replaced on Windows

    QString writeError;
    {
        DBFHandle handle = openWithHooks(copyPath, "rb+");
        if (!handle) {
            writeError = QStringLiteral("die Arbeitskopie lässt sich nicht öffnen");
        } else {
            // Only the updated fields may change: keep the header's date and write no
            // end-of-file mark that the table did not have.
            DBFSetLastModifiedDate(handle, static_cast<unsigned char>(m_header[1]),
                                   static_cast<unsigned char>(m_header[2]),
                                   static_cast<unsigned char>(m_header[3]));
            DBFSetWriteEndOfFileChar(handle, 0);
            CNumbers cNumbers;
            for (const Pending &p : std::as_const(m_pending)) {
                int ok;
                if (p.number)
                    ok = DBFWriteDoubleAttribute(handle, p.record, p.field, *p.number);
                else
                    ok = DBFWriteAttributeDirectly(handle, p.record, p.field,
                                                   const_cast<char *>(p.bytes.constData()));
                if (!ok && writeError.isEmpty())
                    writeError = QStringLiteral("Feld %1 im Datensatz %2 lässt sich nicht schreiben")
                                     .arg(m_fields[p.field].name)
                                     .arg(p.record + 1);
            }
            DBFClose(handle);
            if (hookState.ioFailed && writeError.isEmpty())
                writeError = QStringLiteral("Schreibfehler in der Arbeitskopie");
        }
    }
    if (writeError.isEmpty() && QFileInfo(copyPath).size() != m_size)
        writeError = QStringLiteral("die Arbeitskopie hat nicht mehr die Länge der Datei");
    if (writeError.isEmpty()) {
        syncToDisk(copyPath);
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(copyPath).toStdString()),
                                std::filesystem::path(QFile::encodeName(original).toStdString()), ec);
        if (ec)
            writeError = QStringLiteral("sie lässt sich nicht ersetzen (%1)")
                             .arg(QString::fromLocal8Bit(ec.message()));
        else
            copy.setAutoRemove(false);
    }

    QString reopenError;
    const bool written = writeError.isEmpty();
    if (written)
        syncToDisk(info.absolutePath());
    m_pending.clear();
    if (!open(original, &reopenError) && written)
        return fail(error, reopenError);
    if (!written)
        return fail(error, fileText() +
                               QStringLiteral(" konnte nicht geschrieben werden: %1. Sie bleibt unverändert.")
                                   .arg(writeError));
    return true;
}
