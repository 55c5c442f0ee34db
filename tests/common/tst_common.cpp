/*
 * A Qt Test program for the shared helpers. It covers number text, Windows-1252 coding, the INI
 * file, SQL script splitting and statements against a real Firebird database, the clocks, thread
 * scheduling, column ranges, the server part of a database name, the engine's lock folder and
 * termination signals. main either runs the TestCommon slots or, given "--open" or
 * "--signal-child" with a path, acts as the child process that two tests start by relaunching this
 * same executable. presetLockFolder is captured in main before any database is opened, so
 * embeddedEngineLocksInOwnFolder can tell a caller's FIREBIRD_LOCK from one set while opening.
 */
#include "common/Clock.h"
#include "common/ColumnRange.h"
#include "common/Database.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/TerminationSignals.h"
#include "common/ThreadScheduling.h"
#include "common/Win1252.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <ibase.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
// FIREBIRD_LOCK as this test program found it at its start.
QByteArray presetLockFolder;
} // namespace

// Qt Test runs the private slots in declaration order, and a slot with a matching _data slot runs
// once per row that slot adds.
class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void generalText_data();
    void generalText();
    void fixedText_data();
    void fixedText();
    void textToNumber_data();
    void textToNumber();
    void win1252RoundTrip_data();
    void win1252RoundTrip();
    void iniKeepsForeignSectionsAndBackslashes();
    void iniMissingOrDamagedGivesDefaults();
    void iniUnreadableIsNeverOverwritten();
    void scriptSplitting();
    void statementNullsRollbackAndTransaction();
    void manualClock();
    void shortSliceKeepsTheNiceValue();
    void columnRangesAsSchemaDeclares();
    void columnRangeCheck_data();
    void columnRangeCheck();
    void columnRangeEndsStoreUnchanged();
    void serverOfDatabaseName_data();
    void serverOfDatabaseName();
    void embeddedEngineLocksInOwnFolder();
    void foreignEngineFolderIsRefused();
    void signalEndsInOrderAndKeepsConnections_data();
    void signalEndsInOrderAndKeepsConnections();
};

// The rows pin numtext::general to at most 15 significant digits, plain notation for moderate
// magnitudes and an exponent for very large ones.
void TestCommon::generalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 65120.0 << "65120";
    QTest::newRow("fraction") << 0.25 << "0.25";
    QTest::newRow("negative") << -4.0 << "-4";
    QTest::newRow("zero") << 0.0 << "0";
    // A float widened to double keeps its binary error: 0.1f is 0.1000000014901161…, which rounds
    // at 15 significant digits to 0.100000001490116, so general must not round back to float
    // precision.
    QTest::newRow("single 0.1") << double(0.1f) << "0.100000001490116";
    // 62.3 * 1000 rounded to float lands exactly on 62300, so no fraction may appear.
    QTest::newRow("single 62.3*1000") << double(float(62.3 * 1000)) << "62300";
    // 1/3 cut at 15 significant digits shows where the precision cap lies.
    QTest::newRow("15 digits rounded") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("large") << 123456789012.5 << "123456789012.5";
    // 123456789012.5 (13 digits) stays plain, while 1e20 must come out as "1E+20", with an
    // upper-case E and a signed exponent.
    QTest::newRow("huge") << 1e20 << "1E+20";
}

void TestCommon::generalText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::general(value), text);
}

// The number of zeros after the point in the pattern sets the decimals, and rounding works on the
// stored binary value.
void TestCommon::fixedText_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << "0.00" << 63.456 << "63.46";
    QTest::newRow("pad") << "0.00" << 4.0 << "4.00";
    // 0.125 is exact in binary, so this is a true tie and rounds away from zero to 0.13.
    QTest::newRow("tie away from zero") << "0.00" << 0.125 << "0.13";
    // 2.675 is stored as 2.67499999…, just below the tie, so it rounds down to 2.67 rather than
    // up.
    QTest::newRow("binary below tie") << "0.00" << 2.675 << "2.67";
    QTest::newRow("carry") << "0.00" << 99.999 << "100.00";
    QTest::newRow("negative") << "0.00" << -0.25 << "-0.25";
    // -0.004 rounds to zero at two decimals and must show no minus sign.
    QTest::newRow("negative to zero") << "0.00" << -0.004 << "0.00";
    QTest::newRow("one decimal") << "0.0" << 63.45 << "63.5";
    QTest::newRow("small") << "0.00" << 0.004 << "0.00";
    QTest::newRow("no decimals") << "0" << 2.5 << "3";
    QTest::newRow("zero") << "0.00" << 0.0 << "0.00";
}

void TestCommon::fixedText() {
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::format(pattern, value), text);
}

void TestCommon::textToNumber_data() {
    QTest::addColumn<QString>("text");
    // Both fallbacks are -1, so a row expecting -1 means the text was refused entirely.
    QTest::addColumn<double>("asDouble"); // fallback -1
    QTest::addColumn<int>("asInt");       // fallback -1
    QTest::newRow("decimal") << "1.5" << 1.5 << -1;
    QTest::newRow("blanks") << " 2 " << 2.0 << 2;
    // The comma is not accepted as a decimal separator here; firstCommaToPoint exists to turn it
    // into a point first.
    QTest::newRow("comma is not a number") << "1,5" << -1.0 << -1;
    QTest::newRow("text") << "abc" << -1.0 << -1;
    QTest::newRow("empty") << "" << -1.0 << -1;
    QTest::newRow("negative") << "-0.25" << -0.25 << -1;
    QTest::newRow("exponent") << "1e3" << 1000.0 << -1;
    QTest::newRow("leading point") << ".5" << 0.5 << -1;
    QTest::newRow("whole") << "10" << 10.0 << 10;
    QTest::newRow("negative whole") << "-10" << -10.0 << -10;
    QTest::newRow("trailing garbage") << "12x" << -1.0 << -1;
    // 99999999999 parses as a double but is beyond int, so toInt falls back rather than wrapping.
    QTest::newRow("int overflow") << "99999999999" << 99999999999.0 << -1;
}

void TestCommon::textToNumber() {
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(int, asInt);
    QCOMPARE(numtext::toDouble(text, -1), asDouble);
    QCOMPARE(numtext::toInt(text, -1), asInt);
    // Only the first comma is replaced: "1,5,3" becomes "1.5,3".
    QCOMPARE(numtext::firstCommaToPoint(QStringLiteral("1,5,3")), QStringLiteral("1.5,3"));
}

void TestCommon::win1252RoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Müßig") << QByteArray("J\xFCrgen M\xFC\xDFig");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("s caron") << QStringLiteral("Š") << QByteArray("\x8A");
    QTest::newRow("em dash") << QStringLiteral("—") << QByteArray("\x97");
    QTest::newRow("quotes") << QStringLiteral("„x“") << QByteArray("\x84x\x93");
    // This row requires the character and the byte to survive encoding and decoding unchanged.
    QTest::newRow("undefined byte") << QString(QChar(0x81)) << QByteArray("\x81");
}

void TestCommon::win1252RoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(win1252::encode(text), bytes);
    QCOMPARE(win1252::decode(bytes), text);
    // A character the code page lacks must encode as a single '?'.
    QCOMPARE(win1252::encode(QStringLiteral("日")), QByteArray("?"));
}

// The checks are that section and key names match case-insensitively, backslashes stay literal,
// sections and comments written by others survive, and a write rereads the file instead of writing
// back an old copy.
void TestCommon::iniKeepsForeignSectionsAndBackslashes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parcoura.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file uses CRLF and a lower-case "[torisprf]" header, and "\\n" puts a literal
        // backslash and n into the file.
        f.write("[Fremd]\r\nSchluessel = Wert mit \\n drin\r\n\r\n[torisprf]\r\nprf=7\r\n; Kommentar\r\n");
    }
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"),
                            QStringLiteral("C:\\Parcoura\\exe\\TEST.FDB")));
    // Two writes with differently cased section names must both land in the existing "[torisprf]"
    // section; the count at the end proves no second header appeared.
    QVERIFY(ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), 2));
    QVERIFY(ini.writeInteger(QStringLiteral("TORISPRF"), QStringLiteral("PRF"), 12));
    QCOMPARE(ini.readString("datenbank", "filename"), QStringLiteral("C:\\Parcoura\\exe\\TEST.FDB"));
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 0), 12);
    QCOMPARE(ini.readInteger("Torisprf", "ABT", 0), 2);
    // The backslash sequence comes back verbatim, so values are not unescaped.
    QCOMPARE(ini.readString("Fremd", "Schluessel"), QStringLiteral("Wert mit \\n drin"));
    // Someone else writes a section between two of our writes: it stays.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Anderer]\r\nx=1\r\n");
    }
    // This write follows an outside append; if IniFile wrote from its earlier view of the file,
    // "[Anderer]" would vanish, and the next line would fail.
    QVERIFY(ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis"),
                            QStringLiteral("D:\\toris\\")));
    QCOMPARE(ini.readInteger("Anderer", "x", 0), 1);
    QCOMPARE(ini.readString("Torisprf", "Verzeichnis"), QStringLiteral("D:\\toris\\"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("; Kommentar"));
    // Exactly one header for the section may exist, in any of its three spellings.
    QCOMPARE(text.count("[torisprf]") + text.count("[Torisprf]") + text.count("[TORISPRF]"), 1);
}

// A missing file and a damaged one both yield the caller's defaults, and the damaged one still
// accepts writes.
void TestCommon::iniMissingOrDamagedGivesDefaults() {
    QTemporaryDir dir;
    IniFile missing(dir.filePath(QStringLiteral("fehlt.ini")));
    QCOMPARE(missing.readInteger("Torisprf", "PRF", 0), 0);
    QCOMPARE(missing.readString("Datenbank", "User", "sysdba"), QStringLiteral("sysdba"));
    const QString damaged = dir.filePath(QStringLiteral("kaputt.ini"));
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The explicit length is needed because the data starts with a NUL byte, at which a plain
    // char-pointer constructor would stop.
    f.write(QByteArray("\x00\xff[Torisprf\nPRF=abc\n=5\n\x01\x02", 24));
    f.close();
    IniFile ini(damaged);
    // "PRF=abc" is not an integer, so the default 3 is returned.
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 3), 3);
    QVERIFY(ini.writeInteger("Torisprf", "PRF", 4));
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 3), 4);
}

namespace {

// Root reads every file whatever its permissions; for the file-system checks of this thread it
// becomes an ordinary user for a while.
class OrdinaryUser {
public:
    // setfsuid returns the previous file-system uid. Only when the effective uid is 0 does the
    // constructor switch to uid 65534; otherwise m_was is -1 and the destructor restores nothing.
    OrdinaryUser() : m_was(geteuid() == 0 ? setfsuid(65534) : -1) {}
    ~OrdinaryUser() {
        if (m_was >= 0)
            setfsuid(uid_t(m_was));
    }
    // Copying is deleted so the previous uid is restored only once.
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

private:
    // The file-system uid to restore, or -1 when nothing was switched.
    int m_was;
};

} // namespace

void TestCommon::iniUnreadableIsNeverOverwritten() {
    QTemporaryDir dir;
    // QTemporaryDir makes the folder accessible to its owner only; opening it to everyone lets the
    // switched file-system uid reach the file inside.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString path = dir.filePath(QStringLiteral("parcoura.ini"));
    const QByteArray content = "[Datenbank]\r\nFileName=/shows/sommer.fdb\r\n[Torisprf]\r\nPRF=7\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Its owner may write it but not read it.
    if (geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, uid_t(-1)), 0);
    // Write-only for its owner: the owner may replace the file but cannot read it.
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    IniFile ini(path);
    QString error;
    {
        OrdinaryUser user;
        // readable() must report the problem with an error naming the path.
        QVERIFY(!ini.readable(&error));
        QVERIFY2(error.startsWith(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(path)),
                 qPrintable(error));
        // An unreadable file reads like a missing one and gives the default.
        QCOMPARE(ini.readInteger("Torisprf", "PRF", 0), 0);
        error.clear();
        // The write must be refused. Writing without first reading would replace the file with
        // just the new key, and the byte comparison below proves nothing was changed.
        QVERIFY(!ini.writeInteger("Torisprf", "ABT", 2, &error));
        QVERIFY2(error.contains(QStringLiteral("damit die Datei erhalten bleibt")), qPrintable(error));
    }
    // Read permission comes back so the test itself can compare the content.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
    QVERIFY(ini.readable());
    // A file that is not there yet is no reason to refuse.
    IniFile fresh(dir.filePath(QStringLiteral("neu.ini")));
    // A file that does not exist yet counts as readable and can be created by a write.
    QVERIFY(fresh.readable());
    QVERIFY(fresh.writeInteger("Torisprf", "ABT", 2));
}

// Semicolons in line comments, block comments and string literals must not split. SET TERM
// switches the terminator to '^' and is not itself a statement, "commit" is dropped, and each
// statement loses its terminator, which leaves three statements.
void TestCommon::scriptSplitting() {
    const QString script =
        QStringLiteral("-- a comment; with a semicolon\n"
                       "create table A (X varchar(10) default ';');\n"
                       "/* block ; comment */\n"
                       "SET TERM ^ ;\n"
                       "create procedure P returns (R integer) as begin R = 1; suspend; end^\n"
                       "SET TERM ; ^\n"
                       "commit;\n"
                       "create index I on A (X);\n");
    const QStringList statements = db::splitScript(script);
    QCOMPARE(statements.size(), 3);
    QCOMPARE(statements[0], QStringLiteral("create table A (X varchar(10) default ';')"));
    QVERIFY(statements[1].startsWith(QStringLiteral("create procedure P")));
    QVERIFY(statements[1].endsWith(QStringLiteral("suspend; end")));
    QCOMPARE(statements[2], QStringLiteral("create index I on A (X)"));
    // Parameter names are taken in order from ":Name" outside quotes; ':no' inside a string
    // literal is not a parameter.
    QCOMPARE(
        db::Statement::parameterNames(QStringLiteral("update T set A = :Fehler, B = ':no' where ID = :ID")),
        QStringList({QStringLiteral("Fehler"), QStringLiteral("ID")}));
}

// The checks are that creation refuses an existing file, unset parameters store NULL, a failed
// insert reports an error, a transaction left without commit rolls back, and a committed one
// persists.
void TestCommon::statementNullsRollbackAndTransaction() {
    QTemporaryDir dir;
    const QString schema = dir.filePath(QStringLiteral("s.sql"));
    {
        QFile f(schema);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("create table T (ID integer not null primary key, A numeric(9,2), B varchar(20) character "
                "set WIN1252);\n");
    }
    const QString path = dir.filePath(QStringLiteral("x.fdb"));
    QString error;
    QVERIFY2(db::createDatabase(path, schema, db::Login{}, &error), qPrintable(error));
    // Creating again over the same path must fail with a message instead of replacing the
    // database.
    QVERIFY(!db::createDatabase(path, schema, db::Login{}, &error));
    QVERIFY(error.contains(QStringLiteral("gibt es schon")));

    QSqlDatabase con = db::open(path, db::Login{}, &error);
    QVERIFY2(con.isOpen(), qPrintable(error));
    {
        db::Statement st(con);
        // add chains pieces of SQL into one statement, and set binds by parameter name. A is never
        // set, which the select later shows as NULL.
        st.add(QStringLiteral("insert into T (ID, A, B)")).add(QStringLiteral("values (:ID, :A, :B)"));
        st.set(QStringLiteral("ID"), 1).set(QStringLiteral("B"), QStringLiteral("Müller"));
        QVERIFY2(st.exec(&error), qPrintable(error));
        // A duplicate key fails and leaves nothing behind.
        QVERIFY(!st.exec(&error));
        QVERIFY(!error.isEmpty());
    }
    {
        db::Transaction tx(con);
        QVERIFY(tx.ok());
        db::Statement st(con);
        st.add(QStringLiteral("insert into T (ID, A) values (:ID, 1.5)"));
        st.set(QStringLiteral("ID"), 2);
        // The insert of ID 2 runs inside tx; because the scope ends without commit it is undone,
        // so the select finds only two rows.
        QVERIFY(st.execInTransaction(&error));
        // rolled back by leaving the scope without commit
    }
    {
        db::Transaction tx(con);
        db::Statement st(con);
        st.add(QStringLiteral("insert into T (ID, A) values (:ID, 2.25)"));
        st.set(QStringLiteral("ID"), 3);
        QVERIFY(st.execInTransaction(&error));
        QVERIFY(tx.commit(&error));
    }
    db::Statement sel(con);
    sel.add(QStringLiteral("select ID, A, B from T order by ID"));
    QList<QVariantMap> rows;
    QVERIFY2(sel.select(&rows, &error), qPrintable(error));
    // Only IDs 1 and 3 remain: 1 from the plain exec and 3 from the committed transaction.
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].value("A").isNull()); // unset parameter wrote NULL
    QCOMPARE(rows[0].value("B").toString(), QStringLiteral("Müller"));
    QCOMPARE(rows[1].value("ID").toInt(), 3);
    QCOMPARE(rows[1].value("A").toDouble(), 2.25);
    db::close(con);

    // Opening a file that does not exist gives a closed connection and a German error message, and
    // close is still called on it.
    QSqlDatabase bad = db::open(dir.filePath(QStringLiteral("fehlt.fdb")), db::Login{}, &error);
    QVERIFY(!bad.isOpen());
    QVERIFY(error.startsWith(QStringLiteral("Die Datenbank")));
    db::close(bad);
}

// The timing's threads ask for the shortest slice; a thread that lowered its priority keeps it.
void TestCommon::shortSliceKeepsTheNiceValue() {
    QString sched;
    bool asked = false;
    std::thread thread([&] {
        // With a thread id, setpriority changes only this thread's nice value, here to 7.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 7);
        // kurzeZeitscheibe must report success for the test to mean anything.
        asked = scheduling::kurzeZeitscheibe();
        // /proc/thread-self names the thread that opens it, so this has to be read inside the
        // worker thread.
        QFile file(QStringLiteral("/proc/thread-self/sched"));
        if (file.open(QIODevice::ReadOnly))
            sched = QString::fromLatin1(file.readAll());
    });
    thread.join();
    QVERIFY(asked);
    // The lambda returns the number after "name :" at any line start, or -1 when the field is
    // absent.
    const auto field = [&sched](const char *name) {
        const QRegularExpression line(QStringLiteral("^%1\\s*:\\s*(\\d+)").arg(QLatin1String(name)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(sched);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    // The kernel shows prio as 120 plus nice, so 127 proves nice 7 survived the request.
    QCOMPARE(field("prio"), 127);
    // Kernels before 6.12 take the request and keep their own slice (6.6 to 6.11 show it).
    const QVersionNumber kernel = QVersionNumber::fromString(QSysInfo::kernelVersion());
    if (kernel < QVersionNumber(6, 12))
        QSKIP("this kernel keeps its own time slice");
    // The dot is escaped so the pattern matches the literal field name se.slice.
    QCOMPARE(field("se\\.slice"), 100'000);
}

void TestCommon::manualClock() {
    // Advancing by 63456 ms must read back through Clock::seconds, given the same first argument,
    // as 63.456 seconds.
    ManualClock clock(5);
    clock.advanceMs(63456);
    QCOMPARE(Clock::seconds(5, clock.nowNs()), 63.456);
    const qint64 a = SteadyClock::instance().nowNs();
    // The steady clock must never read lower on a later call.
    QVERIFY(SteadyClock::instance().nowNs() >= a);
}

namespace {

// Name and declared type of every column of PRF and EINSTELLUNG, read from the schema script.
QList<std::pair<QString, QString>> declaredColumns() {
    // If the schema cannot be read the list is empty, and the callers' checks then fail rather
    // than passing vacuously.
    QFile f(TestDatabase::schemaFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString script = QString::fromUtf8(f.readAll());
    QList<std::pair<QString, QString>> out;
    // The lazy body ends at the first ")" that begins a line followed by ";";
    // DotMatchesEverythingOption lets the body span lines.
    static const QRegularExpression table(QStringLiteral(R"(CREATE TABLE (PRF|EINSTELLUNG) \((.*?)\n\);)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Each column line is an indented upper-case name, then a type with optional "(p)" or "(p,s)";
    // MultilineOption anchors ^ at every line.
    static const QRegularExpression column(
        QStringLiteral(R"(^\s+([A-Z0-9_]+)\s+([A-Z]+(?:\(\d+(?:,\d+)?\))?))"),
        QRegularExpression::MultilineOption);
    for (auto t = table.globalMatch(script); t.hasNext();) {
        for (auto c = column.globalMatch(t.next().captured(2)); c.hasNext();) {
            const auto m = c.next();
            // Constraint lines fit the same pattern and are not columns.
            if (m.captured(1) != QLatin1String("CONSTRAINT"))
                out.append({m.captured(1), m.captured(2)});
        }
    }
    return out;
}

} // namespace

void TestCommon::columnRangesAsSchemaDeclares() {
    using columnrange::Range;
    const auto columns = declaredColumns();
    // More than 40 columns guards against the regular expressions silently matching too little.
    QVERIFY(columns.size() > 40);
    static const QRegularExpression numeric(QStringLiteral(R"(NUMERIC\((\d+),(\d+)\))"));
    for (const auto &[name, type] : columns) {
        // The lower-cased name is used here and the upper-case one in
        // columnRangeEndsStoreUnchanged, so rangeOf must ignore case.
        const auto range = columnrange::rangeOf(name.toLower());
        // Text columns must have no numeric range at all.
        if (type.startsWith(QLatin1String("CHAR")) || type.startsWith(QLatin1String("VARCHAR"))) {
            QVERIFY2(!range, qPrintable(name));
            continue;
        }
        QVERIFY2(range, qPrintable(name + u' ' + type));
        if (type == QLatin1String("SMALLINT")) {
            QCOMPARE(range->type, Range::Type::SmallInt);
        } else if (type == QLatin1String("INTEGER")) {
            QCOMPARE(range->type, Range::Type::Integer);
        } else if (type == QLatin1String("BIGINT")) {
            QCOMPARE(range->type, Range::Type::BigInt);
        } else {
            // Any type other than the three integer types must be NUMERIC(p,s), with precision and
            // scale equal to the declared ones.
            const auto m = numeric.match(type);
            QVERIFY2(m.hasMatch(), qPrintable(name + u' ' + type));
            QCOMPARE(range->type, Range::Type::Numeric);
            QCOMPARE(range->precision, m.captured(1).toInt());
            QCOMPARE(range->scale, m.captured(2).toInt());
        }
    }
}

void TestCommon::columnRangeCheck_data() {
    // check returns an empty string when the value fits, otherwise a German message. A non-empty
    // field argument replaces the column name in that message.
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message"); // empty: the value fits
    QTest::newRow("head number at the top") << "KOPFNR" << 32767.0 << ""
                                            << "";
    QTest::newRow("head number 99999") << "KOPFNR" << 99999.0 << ""
                                       << "Der Wert 99999 ist zu groß für das Feld KOPFNR (höchstens 32767).";
    // A lower-case column name is accepted; -32769 is one below the smallint minimum.
    QTest::newRow("below smallint")
        << "kopfnr" << -32769.0 << "Kopf-Nr"
        << "Der Wert -32769 ist zu klein für das Feld Kopf-Nr (mindestens -32768).";
    QTest::newRow("fraction in a whole column") << "MANNSCHAFTNUMMER" << 3.5 << "MANUM"
                                                << "Der Wert 3.5 ist für das Feld MANUM keine ganze Zahl.";
    QTest::newRow("team number 99999999")
        << "MANNSCHAFTNUMMER" << 99999999.0 << "MANUM"
        << "Der Wert 99999999 ist zu groß für das Feld MANUM (höchstens 32767).";
    QTest::newRow("running number") << "STARTNUM2" << 2147483647.0 << ""
                                    << "";
    QTest::newRow("beyond integer")
        << "STARTNUM2" << 2147483648.0 << ""
        << "Der Wert 2147483648 ist zu groß für das Feld STARTNUM2 (höchstens 2147483647).";
    QTest::newRow("time at the top") << "ZEIT1UMLAUF" << 9999999.99 << ""
                                     << "";
    // At scale 2, 9999999.994 rounds to 9999999.99 and fits, while 9999999.996 rounds to
    // 10000000.00 and does not; the message shows the value as given, not rounded.
    QTest::newRow("time rounding down into range") << "ZEIT1UMLAUF" << 9999999.994 << ""
                                                   << "";
    QTest::newRow("time rounding out of range")
        << "ZEIT1UMLAUF" << 9999999.996 << "ZEIT1"
        << "Der Wert 9999999.996 ist zu groß für das Feld ZEIT1 (höchstens 9999999.99).";
    // 1e12 has 13 digits, so the message writes it plainly.
    QTest::newRow("time 1e12")
        << "ZEIT1UMLAUF" << 1e12 << "ZEIT1"
        << "Der Wert 1000000000000 ist zu groß für das Feld ZEIT1 (höchstens 9999999.99).";
    QTest::newRow("negative faults")
        << "FEHLER2UMLAUF" << -10000000.0 << ""
        << "Der Wert -10000000 ist zu klein für das Feld FEHLER2UMLAUF (mindestens -9999999.99).";
    QTest::newRow("start number") << "STARTNUM" << 99999999.9 << ""
                                  << "";
    QTest::newRow("mark at the top") << "DRE_H" << 999999.999 << ""
                                     << "";
    QTest::newRow("mark too large")
        << "DRE_H" << 1000000.0 << ""
        << "Der Wert 1000000 ist zu groß für das Feld DRE_H (höchstens 999999.999).";
    // NaN and infinity are refused as invalid numbers, not as too large or too small.
    QTest::newRow("not a number") << "ZEIT2STECHEN" << qQNaN() << ""
                                  << "Der Wert NAN ist für das Feld ZEIT2STECHEN keine gültige Zahl.";
    QTest::newRow("infinite") << "DRE_PROZENT" << qInf() << ""
                              << "Der Wert INF ist für das Feld DRE_PROZENT keine gültige Zahl.";
    // PRUEFUNG belongs to EINSTELLUNG, and check handles it too.
    QTest::newRow("display table") << "PRUEFUNG" << 40000.0 << ""
                                   << "Der Wert 40000 ist zu groß für das Feld PRUEFUNG (höchstens 32767).";
    QTest::newRow("text column") << "PFNAM" << 1.0 << ""
                                 << "Das Feld PFNAM nimmt keine Zahl auf.";
}

void TestCommon::columnRangeCheck() {
    QFETCH(QString, column);
    QFETCH(double, value);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QCOMPARE(columnrange::check(column, value, field), message);
}

// The ends of every range go into a real database and come back as they were: a range wider
// than the column would come back wrapped.
void TestCommon::columnRangeEndsStoreUnchanged() {
    TestDatabase d;
    QVERIFY2(d.ok(), qPrintable(d.error()));
    // One row in each table gives the updates below something to change.
    QVERIFY(d.exec(QStringLiteral("insert into PRF (ID) values (1)")));
    QVERIFY(d.exec(QStringLiteral("insert into EINSTELLUNG (PRUEFUNG) values (1)")));
    for (const auto &[name, type] : declaredColumns()) {
        const auto range = columnrange::rangeOf(name);
        // ID is the row's key; BIGINT's ends are beyond what a double carries exactly.
        if (!range || name == QLatin1String("ID"))
            continue;
        // These columns live in EINSTELLUNG, whose single row needs no where clause.
        const bool display = name == QLatin1String("PRUEFUNG") || name == QLatin1String("ABT") ||
                             name == QLatin1String("MANNSCHAFT");
        const QString table = display ? QStringLiteral("EINSTELLUNG") : QStringLiteral("PRF");
        const QString where = display ? QString() : QStringLiteral(" where ID = 1");
        for (const double end : {range->highest, range->lowest}) {
            // The ends themselves must pass the check, so the range is inclusive.
            QVERIFY(columnrange::check(name, end).isEmpty());
            // Whole-number ranges are bound as qint64 so the driver receives an integer instead of
            // a double.
            const QVariant bound = range->whole() ? QVariant(qint64(end)) : QVariant(end);
            QVERIFY(
                d.exec(QStringLiteral("update %1 set %2 = :v%3").arg(table, name, where), {{"v", bound}}));
            const auto rows = d.rows(QStringLiteral("select %2 as V from %1%3").arg(table, name, where));
            QCOMPARE(rows.size(), 1);
            // The driver reads NUMERIC back through a binary division: 999999.999 may arrive as
            // 999999.9990000001; a wrapped value would be off by millions.
            QVERIFY2(std::fabs(rows.first().value("V").toDouble() - end) <
                         0.5 * std::pow(10.0, -range->scale),
                     qPrintable(QStringLiteral("%1: %2 came back as %3")
                                    .arg(name, numtext::general(end), rows.first().value("V").toString())));
        }
    }
}

// The part before the first colon is the server, except when it is a drive letter. "C:\..." has
// none, while "zeitnahme:C:\..." has "zeitnahme", and a port after "/" stays part of the server.
void TestCommon::serverOfDatabaseName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("server");
    QTest::newRow("Linux file") << "/home/zeitnahme/show.fdb"
                                << "";
    QTest::newRow("Windows file") << "C:\\Parcoura\\exe\\TEST.FDB"
                                  << "";
    QTest::newRow("relative file") << "db/demo.fdb"
                                   << "";
    QTest::newRow("server") << "192.168.1.10:/var/lib/firebird/show.fdb"
                            << "192.168.1.10";
    QTest::newRow("server with port") << "localhost/3057:/path/show.fdb"
                                      << "localhost/3057";
    QTest::newRow("server, Windows path") << "zeitnahme:C:\\db\\show.fdb"
                                          << "zeitnahme";
}

void TestCommon::serverOfDatabaseName() {
    QFETCH(QString, name);
    QFETCH(QString, server);
    QCOMPARE(db::serverOf(name), server);
}

void TestCommon::embeddedEngineLocksInOwnFolder() {
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    // With a preset FIREBIRD_LOCK, opening must keep it; otherwise opening must set the variable
    // to db::lockFolder.
    const QString lock = presetLockFolder.isEmpty() ? db::lockFolder() : QFile::decodeName(presetLockFolder);
    QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), lock);
    if (!presetLockFolder.isEmpty())
        return; // the caller's folder is taken as it is
    // The lock folder must sit directly inside the engine folder.
    QCOMPARE(QFileInfo(lock).absolutePath(), db::engineFolder());
    for (const QString &folder : {db::engineFolder(), lock}) {
        struct stat info {};
        // lstat does not follow links, so a symbolic link fails S_ISDIR. Each folder must also
        // belong to the real user and grant group and others nothing, which is what the 077 mask
        // checks.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY2(S_ISDIR(info.st_mode) && info.st_uid == ::getuid(), qPrintable(folder));
        QCOMPARE(info.st_mode & 077, 0u);
    }
    // The engine keeps its lock files there, not in /tmp/firebird.
    QVERIFY2(!QDir(lock).entryList(QDir::Files).isEmpty(), qPrintable(lock));
}

void TestCommon::foreignEngineFolderIsRefused() {
    // Another account could put a folder under the name in the shared temporary folder, with
    // plugins of its own: the engine is not started with it. A link stands for that here.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.filePath("fremd")));
    // The child must look for its engine folder under TMPDIR with this same name, so the link
    // takes that place.
    const QString name = QFileInfo(db::engineFolder()).fileName();
    QVERIFY(QFile::link(tmp.filePath("fremd"), tmp.filePath(name)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp.path());
    // Without this, a FIREBIRD_LOCK inherited from the caller could be used instead of the engine
    // folder being checked.
    env.remove("FIREBIRD_LOCK");
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--open", tmp.filePath("x.fdb")});
    QVERIFY(child.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    // Exit code 3 is what main's "--open" path returns when the connection did not open.
    QCOMPARE(child.exitCode(), 3);
    QVERIFY2(err.contains(tmp.filePath(name) + " gehört nicht diesem Benutzerkonto"), qPrintable(err));
    // The link target stays empty, so nothing was created in the refused folder.
    QVERIFY(QDir(tmp.filePath("fremd")).isEmpty());
}

void TestCommon::signalEndsInOrderAndKeepsConnections_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A second process holds a connection and is sent the signal, as a shutdown or Ctrl+C would.
void TestCommon::signalEndsInOrderAndKeepsConnections() {
    QFETCH(int, number);
    TestDatabase database;
    QVERIFY2(database.ok(), qPrintable(database.error()));
    QProcess child;
    // The child opens the same database and reports on stdout.
    child.start(QCoreApplication::applicationFilePath(), {"--signal-child", database.path()});
    QVERIFY(child.waitForStarted(30000));
    QByteArray out;
    // stdout is gathered until the child prints "bereit"; waitForReadyRead returns false on
    // timeout or exit, which ends the loop.
    while (!out.contains("bereit\n") && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    QVERIFY2(out.contains("bereit\n"), child.readAllStandardError().constData());
    // The signal goes out only after "bereit", when the child's handlers and connection are
    // already in place.
    QCOMPARE(::kill(pid_t(child.processId()), number), 0);
    QVERIFY(child.waitForFinished(60000));
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    // NormalExit shows the signal did not kill the child, and exit code 0 shows its query still
    // ran.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 0, (out + err).constData());
    QVERIFY2(out.contains("Signal " + QByteArray::number(number) + ": Verbindung steht\n"), out.constData());
}

namespace {

// The second process of the signal test, set up as the programs are: the handlers first, then
// the first connection (which is when the client library puts its own handler in front).
int signalChild(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // TerminationSignals is created before the first connection, and installed() is checked
    // afterwards, once the client library has added its own handler.
    TerminationSignals signale(std::chrono::milliseconds(0));
    QString error;
    QSqlDatabase con = db::open(QString::fromLocal8Bit(argv[2]), db::Login{}, &error);
    if (!con.isOpen() || !signale.installed(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    // 4 remains the result if the event loop ends without a handled signal.
    int result = 4;
    QObject::connect(&signale, &TerminationSignals::received, &app, [&](int number) {
        // On SIGINT and SIGTERM the library's handler has a thread of its own ask for the
        // shutdown of every connection, when that thread is running: Firebird 3 may let it end
        // at its start. The same request is made here, so that it is made for certain.
        const bool shutDown = fb_shutdown(5000, fb_shutrsn_signal) == 0;
        QSqlQuery query(con);
        // ok needs the shutdown request not to report success and the query to still return a row
        // on the same connection.
        const bool ok = !shutDown && query.exec("select count(*) from PRF") && query.next();
        std::printf("Signal %d: %s\n", number, ok ? "Verbindung steht" : "Verbindung geschlossen");
        std::fflush(stdout);
        // The query is finished before the connection is closed so no open result remains on it.
        query.finish();
        db::close(con);
        result = ok ? 0 : 5;
        QCoreApplication::exit(result);
    });
    // "bereit" is printed only after the handler is connected, and flushed because stdout to a
    // pipe is buffered and the parent waits for it.
    std::printf("bereit\n");
    std::fflush(stdout);
    app.exec();
    return result;
}

} // namespace

// "--signal-child PATH" and "--open PATH" make this program the second process of a test.
int main(int argc, char *argv[]) {
    // This runs before any db::open, which may set FIREBIRD_LOCK itself.
    presetLockFolder = qgetenv("FIREBIRD_LOCK");
    // The child modes need exactly one option and one path; any other arguments go to Qt Test.
    if (argc == 3 && QByteArray(argv[1]) == "--signal-child")
        return signalChild(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--open") {
        QCoreApplication app(argc, argv);
        QString error;
        QSqlDatabase con = db::open(QString::fromLocal8Bit(argv[2]), db::Login{}, &error);
        // The error is printed even when empty, because the parent looks for it on stderr.
        std::fprintf(stderr, "%s\n", qPrintable(error));
        const bool open = con.isOpen();
        db::close(con);
        return open ? 0 : 3;
    }
    QCoreApplication app(argc, argv);
    TestCommon test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_common.moc"
