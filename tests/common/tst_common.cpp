#include "common/Clock.h"
#include "common/Database.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/Win1252.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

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
    void scriptSplitting();
    void statementNullsRollbackAndTransaction();
    void manualClock();
};

void TestCommon::generalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 65120.0 << "65120";
    QTest::newRow("fraction") << 0.25 << "0.25";
    QTest::newRow("negative") << -4.0 << "-4";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("single 0.1") << double(0.1f) << "0.100000001490116";
    QTest::newRow("single 62.3*1000") << double(float(62.3 * 1000)) << "62300";
    QTest::newRow("15 digits rounded") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("large") << 123456789012.5 << "123456789012.5";
    QTest::newRow("huge") << 1e20 << "1E+20";
}

void TestCommon::generalText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::general(value), text);
}

void TestCommon::fixedText_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << "0.00" << 63.456 << "63.46";
    QTest::newRow("pad") << "0.00" << 4.0 << "4.00";
    QTest::newRow("tie away from zero") << "0.00" << 0.125 << "0.13";
    QTest::newRow("binary below tie") << "0.00" << 2.675 << "2.67";
    QTest::newRow("carry") << "0.00" << 99.999 << "100.00";
    QTest::newRow("negative") << "0.00" << -0.25 << "-0.25";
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
    QTest::addColumn<double>("asDouble"); // fallback -1
    QTest::addColumn<int>("asInt");       // fallback -1
    QTest::newRow("decimal") << "1.5" << 1.5 << -1;
    QTest::newRow("blanks") << " 2 " << 2.0 << 2;
    QTest::newRow("comma is not a number") << "1,5" << -1.0 << -1;
    QTest::newRow("text") << "abc" << -1.0 << -1;
    QTest::newRow("empty") << "" << -1.0 << -1;
    QTest::newRow("negative") << "-0.25" << -0.25 << -1;
    QTest::newRow("exponent") << "1e3" << 1000.0 << -1;
    QTest::newRow("leading point") << ".5" << 0.5 << -1;
    QTest::newRow("whole") << "10" << 10.0 << 10;
    QTest::newRow("negative whole") << "-10" << -10.0 << -10;
    QTest::newRow("trailing garbage") << "12x" << -1.0 << -1;
    QTest::newRow("int overflow") << "99999999999" << 99999999999.0 << -1;
}

void TestCommon::textToNumber() {
    QFETCH(QString, text);
    QFETCH(double, asDouble);
    QFETCH(int, asInt);
    QCOMPARE(numtext::toDouble(text, -1), asDouble);
    QCOMPARE(numtext::toInt(text, -1), asInt);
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
    QTest::newRow("undefined byte") << QString(QChar(0x81)) << QByteArray("\x81");
}

void TestCommon::win1252RoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(win1252::encode(text), bytes);
    QCOMPARE(win1252::decode(bytes), text);
    QCOMPARE(win1252::encode(QStringLiteral("日")), QByteArray("?"));
}

void TestCommon::iniKeepsForeignSectionsAndBackslashes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parcoura.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Fremd]\r\nSchluessel = Wert mit \\n drin\r\n\r\n[torisprf]\r\nprf=7\r\n; Kommentar\r\n");
    }
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"),
                            QStringLiteral("C:\\Parcoura\\exe\\TEST.FDB")));
    QVERIFY(ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), 2));
    QVERIFY(ini.writeInteger(QStringLiteral("TORISPRF"), QStringLiteral("PRF"), 12));
    QCOMPARE(ini.readString("datenbank", "filename"), QStringLiteral("C:\\Parcoura\\exe\\TEST.FDB"));
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 0), 12);
    QCOMPARE(ini.readInteger("Torisprf", "ABT", 0), 2);
    QCOMPARE(ini.readString("Fremd", "Schluessel"), QStringLiteral("Wert mit \\n drin"));
    // Someone else writes a section between two of our writes: it stays.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("[Anderer]\r\nx=1\r\n");
    }
    QVERIFY(ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis"),
                            QStringLiteral("D:\\toris\\")));
    QCOMPARE(ini.readInteger("Anderer", "x", 0), 1);
    QCOMPARE(ini.readString("Torisprf", "Verzeichnis"), QStringLiteral("D:\\toris\\"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("; Kommentar"));
    QCOMPARE(text.count("[torisprf]") + text.count("[Torisprf]") + text.count("[TORISPRF]"), 1);
}

void TestCommon::iniMissingOrDamagedGivesDefaults() {
    QTemporaryDir dir;
    IniFile missing(dir.filePath(QStringLiteral("fehlt.ini")));
    QCOMPARE(missing.readInteger("Torisprf", "PRF", 0), 0);
    QCOMPARE(missing.readString("Datenbank", "User", "sysdba"), QStringLiteral("sysdba"));
    const QString damaged = dir.filePath(QStringLiteral("kaputt.ini"));
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x00\xff[Torisprf\nPRF=abc\n=5\n\x01\x02", 24));
    f.close();
    IniFile ini(damaged);
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 3), 3);
    QVERIFY(ini.writeInteger("Torisprf", "PRF", 4));
    QCOMPARE(ini.readInteger("Torisprf", "PRF", 3), 4);
}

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
    QCOMPARE(
        db::Statement::parameterNames(QStringLiteral("update T set A = :Fehler, B = ':no' where ID = :ID")),
        QStringList({QStringLiteral("Fehler"), QStringLiteral("ID")}));
}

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
    QVERIFY(!db::createDatabase(path, schema, db::Login{}, &error));
    QVERIFY(error.contains(QStringLiteral("gibt es schon")));

    QSqlDatabase con = db::open(path, db::Login{}, &error);
    QVERIFY2(con.isOpen(), qPrintable(error));
    {
        db::Statement st(con);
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
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].value("A").isNull()); // unset parameter wrote NULL
    QCOMPARE(rows[0].value("B").toString(), QStringLiteral("Müller"));
    QCOMPARE(rows[1].value("ID").toInt(), 3);
    QCOMPARE(rows[1].value("A").toDouble(), 2.25);
    db::close(con);

    QSqlDatabase bad = db::open(dir.filePath(QStringLiteral("fehlt.fdb")), db::Login{}, &error);
    QVERIFY(!bad.isOpen());
    QVERIFY(error.startsWith(QStringLiteral("Die Datenbank")));
    db::close(bad);
}

void TestCommon::manualClock() {
    ManualClock clock(5);
    clock.advanceMs(63456);
    QCOMPARE(Clock::seconds(5, clock.nowNs()), 63.456);
    const qint64 a = SteadyClock::instance().nowNs();
    QVERIFY(SteadyClock::instance().nowNs() >= a);
}

QTEST_GUILESS_MAIN(TestCommon)
#include "tst_common.moc"
