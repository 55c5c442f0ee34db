/*
 * Drives the console's TORIS exchange window, its data module and the starter entry and removal
 * windows through scripted dialogs, then checks the database rows, dialog texts and DBF bytes that
 * each action leaves. Every test builds a fresh ConsoleFixture or ExchangeFixture. ExchangeFixture
 * points the exchange window at a temporary TORIS folder beside the fixtures' test database. init
 * puts dialogs into scripted mode, so queued answers and file names reply to the dialogs the code
 * opens, and each shown dialog is recorded for kinds() and the text checks. Imports copy DBF
 * fixtures into the folder and read them into PRF. Exports write results back, which are checked
 * by reading the file and by a byte comparison that allows changes only in written fields of
 * matching records.
 */
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/exchange/TdmImport.h"
#include "console/exchange/TfrmTeilnehmer_einfugen.h"
#include "console/exchange/TfrmTeilnehmer_entfernen.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"
#include "tests/support/DbfFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

using namespace dbffixtures;

// Fails unless every changed byte lies in one of the fields of one of the records (0-based);
// the field layout is read from the header here, not by the code under test.
void expectOnlyChanged(const QByteArray &before, const QByteArray &after, const QList<int> &records,
                       const QStringList &fields) {
    // A size change fails at once, since the byte loop below indexes both arrays at the same
    // positions.
    QCOMPARE(after.size(), before.size());
    auto u8 = [&](int at) { return int(static_cast<unsigned char>(before[at])); };
    // In the dBASE header, bytes 8-9 hold the little-endian header length and bytes 10-11 the
    // record length, so record r starts at headerLength + r * recordLength.
    const int headerLength = u8(8) | u8(9) << 8;
    const int recordLength = u8(10) | u8(11) << 8;
    QHash<QString, std::pair<int, int>> layout;
    // Each record opens with a one-byte deletion flag, so the first field starts at offset 1
    // within the record.
    int offset = 1;
    // Field descriptors are 32 bytes each from byte 32 up to the 0x0D terminator. Each gives a
    // NUL-padded name in its first 11 bytes and the field width at +16; the running sum of the
    // widths gives each field's offset.
    for (int at = 32; before[at] != '\r'; at += 32) {
        layout.insert(QString::fromLatin1(before.mid(at, 11).constData()), {offset, u8(at + 16)});
        offset += u8(at + 16);
    }
    QSet<qsizetype> allowed;
    for (int r : records) {
        for (const QString &f : fields) {
            // An unknown field name yields {0, 0} from value(), so the width check fails and names
            // the field instead of silently allowing no bytes.
            const auto [start, width] = layout.value(f);
            QVERIFY2(width > 0, qPrintable(f));
            // Example: with a 97-byte header and 40-byte records, a 3-byte field at offset 5 in
            // record 2 allows bytes 97 + 80 + 5 = 182 up to 184.
            for (int i = 0; i < width; ++i)
                allowed.insert(qsizetype(headerLength) + qsizetype(r) * recordLength + start + i);
        }
    }
    // Any differing byte outside the allowed set fails with its position, so a rewrite of the
    // header, of another field or of an unnamed record is caught.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before[i] != after[i])
            QVERIFY2(allowed.contains(i), qPrintable(QStringLiteral("byte %1 changed").arg(i)));
    }
}

// The only columns an export may touch; expectOnlyChanged allows their bytes in the records a test
// names and nowhere else.
const QStringList writtenFields = {"DRE_E",   "DRE_H",   "DRE_C",   "DRE_M",    "DRE_B",   "ZEIT1",
                                   "ZEIT2",   "ZEIT3",   "ZEIT4",   "ZEIT5",    "FEHLER",  "FEHLER2",
                                   "FEHLER3", "FEHLER4", "FEHLER5", "AUSGRUND", "SBEREIT", "LISTABT"};

// Competition, section and head number of every row of PRF, sorted.
QStringList keys(TestDatabase &d) {
    // Each key reads number/section/head, e.g. "6/0/42", so a test can compare the whole PRF
    // content as one ordered list.
    QStringList out;
    for (const QVariantMap &r :
         d.rows("select PRNUM, ABTEILUNG, KOPFNR from PRF order by PRNUM, ABTEILUNG, KOPFNR"))
        out << QStringLiteral("%1/%2/%3")
                   .arg(r["PRNUM"].toInt())
                   .arg(r["ABTEILUNG"].toInt())
                   .arg(r["KOPFNR"].toInt());
    return out;
}

// Reads the competition list held in the data module's IBQuery1 model; each row becomes
// "competition/section" from its first two columns, e.g. "6/1".
QStringList listed(TfrmUebernahme *w, TdmImport *dm) {
    Q_UNUSED(w);
    QStringList out;
    for (int r = 0; r < dm->IBQuery1->rowCount(); ++r)
        out << dm->IBQuery1->item(r, 0)->text() + u'/' + dm->IBQuery1->item(r, 1)->text();
    return out;
}

// Only the dialog kinds, such as "question" or "error", in the order shown; lets a test check
// which dialogs an action opened without fixing their texts.
QStringList kinds() {
    QStringList out;
    for (const auto &s : dialogs::shown())
        out << s.kind;
    return out;
}

// P06V8.DBF with a header that counts `records` records; with `cut` the file ends after them.
QByteArray withRecordCount(quint32 records, bool cut) {
    QByteArray bytes = bytesOf(dataFile(QStringLiteral("P06V8.DBF")));
    // Bytes 4 to 7 of a dBASE header hold the little-endian record count; only these bytes change,
    // so the records after the header stay as they were.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((records >> (8 * i)) & 0xFF);
    if (cut) {
        auto u16 = [&](int at) {
            return int(static_cast<unsigned char>(bytes[at])) | int(static_cast<unsigned char>(bytes[at + 1]))
                                                                    << 8;
        };
        // Keeps the header plus exactly `records` records and appends the 0x1A end-of-file mark;
        // with records = 0 the result is the bare header with its field list.
        bytes = bytes.left(u16(8) + int(records) * u16(10)) + "\x1a";
    }
    return bytes;
}

// False when the file cannot be opened or fewer bytes than given were written.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A console whose competition selection looks at a TORIS folder of the test.
struct ExchangeFixture : ConsoleFixture {
    // Folder that holds the TORIS files; it is removed together with the fixture.
    QTemporaryDir toris;
    // The trailing slash matches the form the window gives the folder field after a file is
    // chosen, as choosingTorisFile checks.
    ExchangeFixture() : ConsoleFixture(0, 0) { w()->edtVerzeichnis->setText(toris.path() + u'/'); }
    TfrmUebernahme *w() const { return console->frmUebernahme; }
    TdmImport *dm() const { return console->dmImport; }
    // Copies a fixture under the name `as`, types that name, queues Ok for the confirmation
    // question and returns the import's result. A failed copy returns false before any dialog
    // appears.
    bool import(const QString &fixture, const QString &as) {
        if (copyFixture(toris, fixture, as).isEmpty())
            return false;
        w()->edtPrfwahl->setText(as);
        dialogs::queueAnswer(QMessageBox::Ok);
        return w()->btnImportClick();
    }
};

} // namespace

class TestExchangeWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. Dialogs take queued answers and file names, and the record
    // of shown dialogs starts empty.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void choosingTorisFile_data();
    void choosingTorisFile();
    void importTakesReadyRows();
    void failedImportKeepsOldRows_data();
    void failedImportKeepsOldRows();
    void importWithoutStartersAsksFirst();
    void serverFieldFollowsDatabaseName();
    void exportRoundTrip();
    void exportSectionAndFailure();
    void deletions();
    void closingPublishesCompetition_data();
    void closingPublishesCompetition();
    void importMenuChoosesCompetition();
    void choosingDatabase();
    void insertStarter_data();
    void insertStarter();
    void failedInsertKeepsFields();
    void fetchAndSaveStarter();
    void removeStarter();
    void removingLastStarterEmptiesEntryPanel();
    void keysOpenEntryWindows();
};

void TestExchangeWindows::choosingTorisFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number"); // -1: refused
    QTest::addColumn<int>("section");
    // The numbers come from the file name: P06V8 gives 6/0, P061V8 gives 6/1 and P12xV8 gives
    // 12/0. PABV8 has letters where the number belongs.
    QTest::newRow("P06V8") << "P06V8.DBF" << 6 << 0;
    QTest::newRow("P061V8") << "P061V8.DBF" << 6 << 1;
    QTest::newRow("P12xV8") << "P12xV8.DBF" << 12 << 0;
    QTest::newRow("letters") << "PABV8.DBF" << -1 << 0;
}

void TestExchangeWindows::choosingTorisFile() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, section);
    ExchangeFixture f;
    TfrmUebernahme *w = f.w();
    w->setCompetition(3, 1);
    // Cancelled: nothing changes.
    QVERIFY(!w->btnPrfwaehlenClick());
    QCOMPARE(w->prfNr(), 3);

    QTemporaryDir folder;
    // The file need not exist. Only its name and folder are taken over, as the next checks confirm
    // even for the refused name.
    dialogs::queueFileName(folder.filePath(name));
    QCOMPARE(w->btnPrfwaehlenClick(), number >= 0);
    QCOMPARE(w->edtPrfwahl->text(), name);
    // cleanPath ignores the trailing slash, which the next line requires on its own.
    QCOMPARE(QDir::cleanPath(w->edtVerzeichnis->text()), QDir::cleanPath(folder.path()));
    QVERIFY(w->edtVerzeichnis->text().endsWith(u'/'));
    if (number < 0) {
        // A refused name still fills the name and folder fields, but the previous competition 3
        // and its label stay.
        QCOMPARE(w->prfNr(), 3);
        QCOMPARE(w->labPrfNr->text(), QStringLiteral("3"));
        // The message is the integer conversion error for the letters taken from the file name.
        QCOMPARE(dialogs::shown().last().text, QStringLiteral("'AB' ist kein gültiger Integerwert"));
        // The import of a typed name stops the same way, before its question.
        dialogs::clear();
        QVERIFY(!w->btnImportClick());
        QCOMPARE(kinds(), QStringList{"error"});
        return;
    }
    QCOMPARE(w->prfNr(), number);
    QCOMPARE(w->abtNr(), section);
    QCOMPARE(w->labPrfNr->text(), QString::number(number));
    QCOMPARE(w->labAbtNr->text(), QString::number(section));
}

void TestExchangeWindows::importTakesReadyRows() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    // An old starter of 6/0 that the import must remove, and one of competition 5 that it must
    // keep.
    const qint64 old = d.addStarter(6, 0, 1, 999, "Alt", "Vorher");
    d.addStarter(5, 0, 1, 1, "Andere", "Prüfung");
    QVERIFY(f.import("P06V8.DBF", "P06V8.DBF"));
    // The first dialog is the confirmation question that the fixture's import answered with Ok.
    QCOMPARE(
        dialogs::shown().first().text,
        QStringLiteral("Prüfung 6 Abt. 0 wird eingelesen dabei gehen evtl. schon vorhandene Datensätz und "
                       "Ergebnisse der Prüfung verloren!"));
    QCOMPARE(
        dialogs::shownTexts().mid(1),
        (QStringList{"Prüfung 6 Abt. 0 übernommen!",
                     "Bitte wählen Sie eine Prüfung die zur Ergebnisbearbeitung geöffnet werden soll!"}));
    // Rows without start number or ready code, and the deleted one, stay out; the old rows of
    // competition 6/0 are gone, other competitions stay.
    QCOMPARE(keys(d), (QStringList{"5/0/1", "6/0/7", "6/0/42", "6/0/123", "6/1/123", "7/0/7"}));
    QVERIFY(f.row(old).isEmpty());
    // After an import no competition stays chosen: number and section fall back to 0, matching the
    // message that asks the user to pick one.
    QCOMPARE(f.w()->prfNr(), 0);
    QCOMPARE(f.w()->labAbtNr->text(), QStringLiteral("0"));
    // The competition list is rebuilt from PRF and shows each competition/section pair once.
    QCOMPARE(listed(f.w(), f.dm()), (QStringList{"5/0", "6/0", "6/1", "7/0"}));

    // Ordered by head number, the rows are 7, 42 and 123, which the three checks below take in
    // turn.
    const auto rows = d.rows("select * from PRF where PRNUM = 6 and ABTEILUNG = 0 order by KOPFNR");
    const QVariantMap first = rows[0];
    QCOMPARE(first["PFNAM"].toString().trimmed(), QStringLiteral("Wäldchens Glück"));
    QCOMPARE(first["VNAME"].toString().trimmed(), QStringLiteral("RV Gößweinstein"));
    QCOMPARE(first["FEHLER1UMLAUF"].toDouble(), 4.0);
    QCOMPARE(first["ZEIT1UMLAUF"].toDouble(), 65.12);
    QVERIFY(first["ZEIT2UMLAUF"].isNull()); // 0 in the file
    QVERIFY(first["FEHLER2UMLAUF"].isNull());
    QVERIFY(first["DRE_E"].isNull());
    QVERIFY(first["AUSGRUND"].isNull());
    QCOMPARE(first["STARTNUM"].toDouble(), 1.0);
    QCOMPARE(first["STARTZEIT"].toString(), QStringLiteral("10:30"));
    const QVariantMap noFault = rows[1];
    QCOMPARE(noFault["KOPFNR"].toInt(), 42);
    QVERIFY(noFault["FEHLER1UMLAUF"].isNull());
    QCOMPARE(noFault["AUSGRUND"].toInt(), 1);
    const QVariantMap team = rows[2];
    QCOMPARE(team["PFNAM"].toString().trimmed(), QStringLiteral("Cœur d'Or"));
    QCOMPARE(team["VNAME"].toString().trimmed(), QStringLiteral("Écurie €uro"));
    QCOMPARE(team["DRE_H"].toDouble(), 7.25);
    QCOMPARE(team["AUSGRUND"].toInt(), 2);
    QCOMPARE(team["MANNSCHAFTNUMMER"].toInt(), 3);
    QCOMPARE(team["MANNSCHAFTSPLATZ"].toInt(), 1);
    QCOMPARE(team["STEXT"].toString(), QStringLiteral("Team Nord"));
    QCOMPARE(team["ERGVISUMME"].toString().trimmed(), QStringLiteral("0000200000070500"));

    // A second import of the same competition leaves one set of its rows.
    dialogs::clear();
    QVERIFY(f.import("P06V8.DBF", "P06V8.DBF"));
    // Three rows, not six: the second import removes the rows of 6/0 before it inserts the file's
    // rows again.
    QCOMPARE(d.rows("select count(*) as N from PRF where PRNUM = 6 and ABTEILUNG = 0").first()["N"].toInt(),
             3);
    // A Cancel at the question changes nothing.
    dialogs::clear();
    // Emptying 6/0 first lets the zero count below prove that the cancelled import wrote nothing.
    d.exec("delete from PRF where PRNUM = 6 and ABTEILUNG = 0");
    f.w()->edtPrfwahl->setText("P06V8.DBF");
    dialogs::queueAnswer(QMessageBox::Cancel);
    QVERIFY(!f.w()->btnImportClick());
    QCOMPARE(d.rows("select count(*) as N from PRF where PRNUM = 6 and ABTEILUNG = 0").first()["N"].toInt(),
             0);
    // A Cancel shows only the question, with no error and no success message.
    QCOMPARE(kinds(), QStringList{"question"});
}

void TestExchangeWindows::failedImportKeepsOldRows_data() {
    QTest::addColumn<QString>("fixture");  // empty: no file
    QTest::addColumn<QString>("expected"); // part of the message
    QTest::newRow("missing") << QString() << "P06V8.DBF";
    QTest::newRow("no dBASE file") << "P11V8.DBF"
                                   << "P06V8.DBF";
    QTest::newRow("truncated") << "P12V8.DBF"
                               << "P06V8.DBF";
    QTest::newRow("field missing") << "P13V8.DBF"
                                   << "SBEREIT";
    // A valid file, but the trigger created in the test refuses head number 42 during the insert.
    QTest::newRow("row refused") << "P06V8.DBF"
                                 << "Kopf-Nr. 42";
    // The header counts none of the nine records that follow it.
    QTest::newRow("header counts fewer") << "P06V8.DBF, 0 counted"
                                         << "passt nicht zu ihrem Dateikopf";
    // Head number 99999 exceeds the KOPFNR column, and the message gives the limit as 32767 and
    // says nothing was taken over.
    QTest::newRow("number beyond its column")
        << "P14V8.DBF"
        << "P06V8.DBF\u201C: Der Wert 99999 ist zu groß für das Feld KOPFNR (höchstens 32767). "
           "Es wurde nichts übernommen.";
    QTest::newRow("wrong code page")
        << "P15V8.DBF"
        << "Starter mit Kopf-Nr. 2: Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann. "
           "Vermutlich ist die Datei nicht in der Codepage 850 geschrieben, die ihr Dateikopf nennt.";
}

void TestExchangeWindows::failedImportKeepsOldRows() {
    QFETCH(QString, fixture);
    QFETCH(QString, expected);
    ExchangeFixture f;
    TestDatabase &d = f.database;
    const qint64 old = d.addStarter(6, 0, 1, 999, "Alt", "Vorher");
    // Results on the old row let the final check prove that the row survives a failed import with
    // its data intact.
    QVERIFY(d.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 70 where ID = :id", {{"id", old}}));
    // The database refuses the third starter of the file, after two went in.
    QVERIFY(d.exec("create exception KEIN_START 'Kopfnummer gesperrt'"));
    // The trigger is created for every case, but only files that get as far as inserting head
    // number 42 reach it.
    QVERIFY(d.exec("create trigger SPERRE for PRF before insert as begin if (new.KOPFNR = 42) then exception "
                   "KEIN_START; end"));
    // This row's name selects a file written here: P06V8 whose header counts zero records while
    // its nine records still follow.
    if (fixture == "P06V8.DBF, 0 counted")
        QVERIFY(writeFile(f.toris.filePath("P06V8.DBF"), withRecordCount(0, false)));
    else if (!fixture.isEmpty())
        QVERIFY(!copyFixture(f.toris, fixture, "P06V8.DBF").isEmpty());
    f.w()->edtPrfwahl->setText("P06V8.DBF");
    dialogs::queueAnswer(QMessageBox::Ok);
    // Every case must fail after the Ok to the question, with exactly one error and no success
    // message.
    QVERIFY(!f.w()->btnImportClick());
    QCOMPARE(kinds(), (QStringList{"question", "error"}));
    QVERIFY2(dialogs::shown().last().text.contains(expected), qPrintable(dialogs::shown().last().text));
    // Whatever stage failed, PRF holds only the old row. The removal of 6/0 and any inserts made
    // before the failure were undone together.
    QCOMPARE(keys(d), QStringList{"6/0/999"});
    QCOMPARE(f.row(old)["FEHLER1UMLAUF"].toDouble(), 4.0);
}

void TestExchangeWindows::importWithoutStartersAsksFirst() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    const qint64 old = d.addStarter(6, 0, 1, 999, "Alt", "Vorher");
    QVERIFY(d.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 70 where ID = :id", {{"id", old}}));
    // A table with its fields and no record.
    QVERIFY(writeFile(f.toris.filePath("P06V8.DBF"), withRecordCount(0, true)));
    f.w()->edtPrfwahl->setText("P06V8.DBF");
    const QString asked =
        QStringLiteral("Die Datei enthält keine Starter. Alle Starter der Prüfung 6 Abt. 0 löschen?");

    // Return at the question keeps everything.
    dialogs::queueAnswer(QMessageBox::Ok);
    QVERIFY(!f.w()->btnImportClick());
    QCOMPARE(kinds(), (QStringList{"question", "question"}));
    QCOMPARE(dialogs::shown().last().text, asked);
    QCOMPARE(dialogs::shown().last().title, QStringLiteral("Achtung"));
    QCOMPARE(keys(d), QStringList{"6/0/999"});
    QCOMPARE(f.row(old)["FEHLER1UMLAUF"].toDouble(), 4.0);

    // Yes empties the competition, as the timekeeper asked.
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    // The second answer, Yes, confirms deleting the competition's starters.
    dialogs::queueAnswer(QMessageBox::Yes);
    QVERIFY(f.w()->btnImportClick());
    QVERIFY(keys(d).isEmpty());
    // Texts 1 and 2 follow the import question: first the deletion question, then the success
    // message.
    QCOMPARE(dialogs::shownTexts().mid(1, 2),
             (QStringList{asked, QStringLiteral("Prüfung 6 Abt. 0 übernommen!")}));
}

void TestExchangeWindows::serverFieldFollowsDatabaseName() {
    ExchangeFixture f;
    TfrmUebernahme *w = f.w();
    // One machine: the embedded engine opens the file, no server is preset.
    QCOMPARE(w->edtServer->text(), QString());
    QCOMPARE(w->edtDatenbank->text(), f.database.path());

    IniFile ini(f.home.filePath("parcoura.ini"));
    // A path prefixed by host/port and a colon puts that prefix into the server field.
    QVERIFY(ini.writeString("Datenbank", "FileName", "localhost/3057:/srv/firebird/show.fdb"));
    w->loadConfiguration();
    QCOMPARE(w->edtServer->text(), QStringLiteral("localhost/3057"));
    // A drive-letter path also contains a colon but yields no server.
    QVERIFY(ini.writeString("Datenbank", "FileName", "C:\\Parcoura\\exe\\TEST.FDB"));
    w->loadConfiguration();
    QCOMPARE(w->edtServer->text(), QString());

    // A database chosen with "..." on one machine is opened as the file itself.
    QVERIFY(ini.writeString("Datenbank", "FileName", f.database.path()));
    w->loadConfiguration();
    dialogs::queueFileName(f.database.path());
    QVERIFY(w->btnDatenbankClick());
    // The chosen file becomes the console's database name without a server prefix, and the data
    // module connects to it.
    QCOMPARE(f.console->competition().databaseName(), f.database.path());
    QVERIFY(f.dm()->connected());
}

void TestExchangeWindows::exportRoundTrip() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    // Import first, so the database rows and the TORIS file hold the same starters.
    QVERIFY(f.import("P06V8.DBF", "P06V8.DBF"));
    const QString path = f.toris.filePath("P06V8.DBF");
    // Snapshot of the file after the import and before the export, for the byte comparison at the
    // end.
    const QByteArray before = bytesOf(path);
    // Head number 7 of competition 6 gets a round-one fault and time plus a jump-off time. Its
    // reason is cleared to show how a null reason is exported.
    QVERIFY(
        d.exec("update PRF set FEHLER1UMLAUF = 8, ZEIT1UMLAUF = 71.3, ZEIT1STECHEN = 40.25, AUSGRUND = null "
               "where PRNUM = 6 and KOPFNR = 7"));
    // Head number 123 in 6/0 is given reason 2 and a round-two fault, to be found again in both
    // records that share that head number.
    QVERIFY(d.exec("update PRF set AUSGRUND = 2, FEHLER2UMLAUF = 12 where PRNUM = 6 and ABTEILUNG = 0 and "
                   "KOPFNR = 123"));
    // A starter the file does not have is not added.
    d.addStarter(6, 0, 9, 555, "Nachmeldung", "Neu");
    f.w()->setCompetition(6, 0);
    dialogs::clear();
    // The main menu's "Export" runs the window's export.
    f.start()->Export1->trigger();
    // Exactly one dialog, the success notice; no question comes before an export.
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().first().title, QStringLiteral("Hinweis."));
    QCOMPARE(dialogs::shown().first().text, QStringLiteral("Prüfung 6 Abt. 0 exportiert!!"));

    // readBack yields the file's records as JSON objects keyed by field name; nine records remain,
    // so no record was appended.
    const QJsonArray records = readBack(path);
    QCOMPARE(records.size(), 9);
    const QJsonObject r1 = records[0].toObject();
    QCOMPARE(r1["FEHLER"].toDouble(), 8.0);
    QCOMPARE(r1["ZEIT1"].toDouble(), 71.3);
    // The jump-off time is written to ZEIT3.
    QCOMPARE(r1["ZEIT3"].toDouble(), 40.25);
    QCOMPARE(r1["SBEREIT"].toString(), ready);
    // A null reason is written as "0".
    QCOMPARE(r1["AUSGRUND"].toString(), QStringLiteral("0"));
    // LISTABT "F" marks each record that the export wrote; untouched records keep it empty.
    QCOMPARE(r1["LISTABT"].toString(), QStringLiteral("F"));
    QCOMPARE(r1["PFNAM"].toString(), QStringLiteral("Wäldchens Glück"));
    // Section 0 compares no section: record 9 (section 1, head number 0123) takes the result too.
    for (int i : {1, 8}) {
        const QJsonObject r = records[i].toObject();
        QCOMPARE(r["SBEREIT"].toString(), out);
        QCOMPARE(r["AUSGRUND"].toString(), QStringLiteral("2"));
        QCOMPARE(r["FEHLER2"].toDouble(), 12.0);
        QCOMPARE(r["LISTABT"].toString(), QStringLiteral("F"));
    }
    // Record 7 is also exported with reason 1 and the out code.
    QCOMPARE(records[7].toObject()["AUSGRUND"].toString(), QStringLiteral("1"));
    QCOMPARE(records[7].toObject()["SBEREIT"].toString(), out);
    // Competition 7 and the rows without a partner stay untouched.
    QCOMPARE(records[6].toObject()["LISTABT"].toString(), QString());
    QCOMPARE(records[6].toObject()["ZEIT1"].toDouble(), 55.0);
    QCOMPARE(records[2].toObject()["LISTABT"].toString(), QString());
    // Records 0, 1, 7 and 8 are the exported partners. Every other byte, including the header and
    // the unmatched records, must stay identical.
    expectOnlyChanged(before, bytesOf(path), {0, 1, 7, 8}, writtenFields);
}

void TestExchangeWindows::exportSectionAndFailure() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    // A lowercase extension works for import and export alike.
    QVERIFY(f.import("P062V8.dbf", "P062V8.dbf"));
    const QString path = f.toris.filePath("P062V8.dbf");
    const QByteArray before = bytesOf(path);
    // Updates head number 7 in every competition and section; only the record of section 2 may
    // carry the change into the file.
    QVERIFY(d.exec("update PRF set FEHLER1UMLAUF = 4, ZEIT1UMLAUF = 51.5 where KOPFNR = 7"));
    f.w()->setCompetition(6, 2);
    dialogs::clear();
    QVERIFY(f.w()->btnExportClick());
    const QJsonArray records = readBack(path);
    QCOMPARE(records[0].toObject()["ZEIT1"].toString(), QStringLiteral("51.5"));
    QCOMPARE(records[0].toObject()["LISTABT"].toString(), QStringLiteral("F"));
    // Section 3 of the same head number is not section 2.
    QCOMPARE(records[1].toObject()["ZEIT1"].toString(), QStringLiteral("50"));
    QCOMPARE(records[1].toObject()["LISTABT"].toString(), QString());
    expectOnlyChanged(before, bytesOf(path), {0}, writtenFields);

    // Without the file: a message naming it, the list shown again.
    f.w()->setCompetition(6, 3);
    dialogs::clear();
    // Section 3 has no P063V8.DBF in the folder, so the export fails with one error.
    QVERIFY(!f.w()->btnExportClick());
    QCOMPARE(kinds(), QStringList{"error"});
    QVERIFY2(dialogs::shown().first().text.contains("P063V8.DBF"), qPrintable(dialogs::shown().first().text));
    // After the failed export the list is shown again and still holds 6/2 and 6/3.
    QCOMPARE(listed(f.w(), f.dm()), (QStringList{"6/2", "6/3"}));
}

void TestExchangeWindows::deletions() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    // Two starters in 6/0 and one in 6/1, so deleting section 0 must leave exactly 6/1/3.
    d.addStarter(6, 0, 1, 1, "A", "A");
    d.addStarter(6, 0, 2, 2, "B", "B");
    d.addStarter(6, 1, 1, 3, "C", "C");
    TfrmUebernahme *w = f.w();
    w->setCompetition(6, 0);
    // A Cancel at the confirmation deletes nothing and returns false.
    dialogs::queueAnswer(QMessageBox::Cancel);
    QVERIFY(!w->btnLoeschePrfClick());
    QCOMPARE(keys(d).size(), 3);
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    QVERIFY(w->btnLoeschePrfClick());
    QCOMPARE(keys(d), QStringList{"6/1/3"});
    QCOMPARE(dialogs::shownTexts(),
             (QStringList{"Prüfung 6 Abt. 0 wirklich löschen?", "Prüfung 6 Abt. 0 gelöscht!!"}));
    QCOMPARE(listed(w, f.dm()), QStringList{"6/1"});
    // Deleting one competition keeps the chosen number 6.
    QCOMPARE(w->prfNr(), 6);

    // "Veranstaltung löschen": a Cancel at the second question deletes and tells nothing.
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    dialogs::queueAnswer(QMessageBox::Cancel);
    // The first question was answered with Ok and the second with Cancel, so nothing was deleted
    // and no message followed.
    QVERIFY(!w->btnLoeschenClick());
    QCOMPARE(kinds(), (QStringList{"question", "question"}));
    QCOMPARE(keys(d).size(), 1);
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    dialogs::queueAnswer(QMessageBox::Ok);
    QVERIFY(w->btnLoeschenClick());
    QVERIFY(keys(d).isEmpty());
    QCOMPARE(dialogs::shownTexts().last(), QStringLiteral("Alle Prüfungen gelöscht!!"));
    // Deleting everything resets the chosen competition to 0/0.
    QCOMPARE(w->prfNr(), 0);
    QCOMPARE(w->abtNr(), 0);

    // A database that cannot be reached says so: the backup before the deletion fails first,
    // and going on without it, the deletion.
    f.console->competition().setDatabaseName(f.home.filePath("fehlt.fdb"));
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    // Ok confirms the deletion. Yes answers the second question, which reports the failed backup,
    // and lets the deletion go on until it fails too.
    dialogs::queueAnswer(QMessageBox::Yes);
    QVERIFY(!w->btnLoeschePrfClick());
    QCOMPARE(kinds(), (QStringList{"question", "question", "error"}));
    // Both the backup question and the final error name the unreachable file.
    QVERIFY(dialogs::shown().at(1).text.contains("fehlt.fdb"));
    QVERIFY(dialogs::shown().last().text.contains("fehlt.fdb"));
}

void TestExchangeWindows::closingPublishesCompetition_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("team");
    // Competition 6/2 with the team box checked, and nothing chosen with it unchecked, give each
    // published field both kinds of value.
    QTest::newRow("team competition") << 6 << 2 << true;
    QTest::newRow("nothing chosen") << 0 << 0 << false;
}

void TestExchangeWindows::closingPublishesCompetition() {
    QFETCH(int, number);
    QFETCH(int, section);
    QFETCH(bool, team);
    ExchangeFixture f;
    TestDatabase &d = f.database;
    d.addStarter(6, 2, 1, 7, "A", "A");
    // An existing settings row that closing must overwrite rather than add to.
    QVERIFY(d.exec("insert into EINSTELLUNG (PRUEFUNG, ABT, MANNSCHAFT) values (1, 1, 1)"));
    TfrmUebernahme *w = f.w();
    w->setCompetition(number, section);
    w->chkMannschaft->setChecked(team);
    w->edtPrfwahl->setText("P062V8.DBF");
    // Judging mode Round is set, so the check below shows that closing switches the main window
    // back.
    f.console->competition().setWertung(ranking::JudgingMode::Round);
    // Closing twice proves that the settings table keeps a single row, updated in place.
    for (int i = 0; i < 2; ++i) {
        w->FormClose();
        const auto rows = d.rows("select * from EINSTELLUNG");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["PRUEFUNG"].toInt(), number);
        QCOMPARE(rows[0]["ABT"].toInt(), section);
        QCOMPARE(rows[0]["MANNSCHAFT"].toInt(), team ? 1 : 0);
    }
    // Closing also writes the chosen competition, the TORIS file name and the database path to the
    // ini file.
    const IniFile ini(f.home.filePath("parcoura.ini"));
    QCOMPARE(ini.readInteger("Torisprf", "PRF", -1), number);
    QCOMPARE(ini.readInteger("Torisprf", "ABT", -1), section);
    QCOMPARE(ini.readString("Torisprf", "pruefung"), QStringLiteral("P062V8.DBF"));
    QCOMPARE(ini.readString("Datenbank", "FileName"), d.path());
    // The main window is back in "Ohne Speichern" with the chosen competition loaded.
    QCOMPARE(f.start()->wertung(), ranking::JudgingMode::NoStore);
    // Only competition 6 has a starter (6/2/7), so with nothing chosen an empty list is loaded.
    QCOMPARE(f.start()->rowCount(), number == 6 ? 1 : 0);
    // Closing opens no dialog.
    QVERIFY(kinds().isEmpty());
}

void TestExchangeWindows::importMenuChoosesCompetition() {
    ExchangeFixture f;
    TestDatabase &d = f.database;
    d.addStarter(3, 0, 1, 31, "A", "A");
    d.addStarter(4, 1, 1, 41, "B", "B");
    d.addStarter(4, 1, 2, 42, "C", "C");
    // A value in the fault field, which choosing a competition must clear.
    f.start()->edtFehler->setText("4");
    // Answers the modal exchange window when it opens. Any other dialog is rejected. For this one
    // the callback activates the form, picks grid row 1, confirms and returns the window's result.
    dialogs::queueDialog([&f](QDialog *dialog) {
        auto *w = qobject_cast<TfrmUebernahme *>(dialog);
        if (!w)
            return int(QDialog::Rejected);
        w->FormActivate();
        // The list is sorted, so row 0 is 3/0 and row 1 is 4/1.
        w->DBGrid1CellClick(1); // 4/1
        w->btnAuswahlClick();
        return w->result();
    });
    f.start()->Import1->trigger();
    QVERIFY(f.start()->edtFehler->text().isEmpty());
    QCOMPARE(f.w()->prfNr(), 4);
    QCOMPARE(f.w()->abtNr(), 1);
    QCOMPARE(f.w()->labPrfNr->text(), QStringLiteral("4"));
    // The selection is written to EINSTELLUNG, and its two starters are loaded into the main
    // window.
    QCOMPARE(d.rows("select PRUEFUNG, ABT from EINSTELLUNG").first()["PRUEFUNG"].toInt(), 4);
    QCOMPARE(f.start()->rowCount(), 2);
    // The selection reads on the console's connection and opens none of its own.
    QCOMPARE(QSqlDatabase::connectionNames().filter(QStringLiteral("parcoura")),
             QStringList{QStringLiteral("parcoura-main")});

    // Activation on a database that cannot be opened leaves the grid empty, without a message.
    f.console->competition().setDatabaseName(f.home.filePath("fehlt.fdb"));
    dialogs::clear();
    f.w()->FormActivate();
    // The grid stays empty because the database cannot be opened; the next line checks that no
    // message appears.
    QCOMPARE(f.dm()->IBQuery1->rowCount(), 0);
    QVERIFY(dialogs::shown().isEmpty());
}

void TestExchangeWindows::choosingDatabase() {
    ExchangeFixture f;
    TfrmUebernahme *w = f.w();
    const QString before = f.console->competition().databaseName();
    const QString created = f.home.filePath("db/neu.fdb");
    // Cancelled, and a new file the timekeeper does not want: nothing changes.
    QVERIFY(!w->btnDatenbankClick());
    // The cancelled file dialog offered the current database file, recorded as that dialog's text.
    QCOMPARE(dialogs::shown().last().text, f.home.filePath("db/test.fdb"));
    dialogs::queueFileName(created);
    // No to creating the new file, so it must not appear on disk and the database name must stay.
    dialogs::queueAnswer(QMessageBox::No);
    QVERIFY(!w->btnDatenbankClick());
    QVERIFY(!QFile::exists(created));
    QCOMPARE(f.console->competition().databaseName(), before);

    dialogs::clear();
    dialogs::queueFileName(created);
    // Yes creates the file. The window switches to it, stores it in the ini file and connects,
    // with an empty competition list.
    dialogs::queueAnswer(QMessageBox::Yes);
    QVERIFY(w->btnDatenbankClick());
    QVERIFY(QFile::exists(created));
    QCOMPARE(w->edtDatenbank->text(), created);
    QCOMPARE(f.console->competition().databaseName(), created);
    QCOMPARE(IniFile(f.home.filePath("parcoura.ini")).readString("Datenbank", "FileName"), created);
    QVERIFY(f.dm()->connected());
    QCOMPARE(f.dm()->IBQuery1->rowCount(), 0);
    // Only the file dialog and the create question appear, with no error or success message.
    QCOMPARE(kinds(), (QStringList{"file", "question"}));

    // With a server named the path carries it.
    w->edtServer->setText("127.0.0.1");
    dialogs::clear();
    dialogs::queueFileName(f.database.path());
    // The click's result is not checked; only the stored name and the field text matter here.
    w->btnDatenbankClick();
    QCOMPARE(f.console->competition().databaseName(), QStringLiteral("127.0.0.1:") + f.database.path());
    QCOMPARE(w->edtDatenbank->text(), f.database.path());
}

void TestExchangeWindows::insertStarter_data() {
    QTest::addColumn<QString>("kopfNr");
    QTest::addColumn<QString>("startNr");
    QTest::addColumn<QString>("teamNr");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<double>("startnum");
    QTest::addColumn<bool>("teamWritten");
    // Rows: an empty or 0 start number becomes 1 and 2.5 is kept. Team number 0 writes no team
    // fields even with a name, and head number 0 or empty is refused.
    QTest::newRow("plain") << "12"
                           << "3"
                           << "" << true << 3.0 << false;
    QTest::newRow("start number empty") << "12"
                                        << ""
                                        << "" << true << 1.0 << false;
    QTest::newRow("start number 0") << "12"
                                    << "0"
                                    << "" << true << 1.0 << false;
    QTest::newRow("start number 2.5") << "12"
                                      << "2.5"
                                      << "" << true << 2.5 << false;
    QTest::newRow("team 0 with a name") << "12"
                                        << "4"
                                        << "0" << true << 4.0 << false;
    QTest::newRow("team 3") << "12"
                            << "4"
                            << "3" << true << 4.0 << true;
    QTest::newRow("head number 0") << "0"
                                   << "4"
                                   << "" << false << 0.0 << false;
    QTest::newRow("head number empty") << ""
                                       << "4"
                                       << "" << false << 0.0 << false;
}

void TestExchangeWindows::insertStarter() {
    QFETCH(QString, kopfNr);
    QFETCH(QString, startNr);
    QFETCH(QString, teamNr);
    QFETCH(bool, inserted);
    QFETCH(double, startnum);
    QFETCH(bool, teamWritten);
    // The entry window takes competition 6 and section 2 from the fixture, as the checks after
    // FormShow confirm.
    ConsoleFixture f(6, 2);
    QVERIFY(f.start()->Start1Click());
    TfrmTeilnehmer_einfugen *e = f.console->frmTeilnehmer_einfugen;
    e->FormShow();
    QCOMPARE(e->edtPrf->text(), QStringLiteral("6"));
    QCOMPARE(e->edtAbt->text(), QStringLiteral("2"));
    e->edtKopfNr->setText(kopfNr);
    e->edtStartNr->setText(startNr);
    // Blanks around the horse name show what an insert stores; the leading blank stays in the CHAR
    // column.
    e->edtPferd->setText(" Fürst ");
    e->edtReiter->setText("Jörg");
    e->edtVerein->setText("RV");
    e->edtTeam->setText("GER");
    e->edtMannschaftsname->setText("Deutschland");
    e->edtMannschaftNr->setText(teamNr);
    e->edtPlatzInMannschaft->setText("2");
    QCOMPARE(e->btnEinfuegenClick(), inserted);
    const auto rows = f.database.rows("select * from PRF");
    if (!inserted) {
        QVERIFY(rows.isEmpty());
        // A refused head number shows only this message and inserts nothing.
        QCOMPARE(dialogs::shownTexts(), QStringList{"Bitte mindestens gültige Kopf-Nr. eingeben!"});
        return;
    }
    QCOMPARE(rows.size(), 1);
    const QVariantMap r = rows.first();
    QCOMPARE(r["PRNUM"].toInt(), 6);
    QCOMPARE(r["ABTEILUNG"].toInt(), 2);
    QCOMPARE(r["KOPFNR"].toInt(), 12);
    QCOMPARE(r["STARTNUM"].toDouble(), startnum);
    QCOMPARE(r["PFNAM"].toString().trimmed(), QStringLiteral("Fürst")); // CHAR keeps the leading blank
    QVERIFY(r["PFNAM"].toString().startsWith(u' '));
    QCOMPARE(r["NAME"].toString().trimmed(), QStringLiteral("Jörg"));
    QCOMPARE(r["STEXT"].isNull(), !teamWritten);
    QCOMPARE(r["MANNSCHAFTNUMMER"].isNull(), !teamWritten);
    if (teamWritten) {
        QCOMPARE(r["STEXT"].toString(), QStringLiteral("Deutschland"));
        QCOMPARE(r["MANNSCHAFTNUMMER"].toInt(), 3);
        QCOMPARE(r["MANNSCHAFTSPLATZ"].toInt(), 2);
    }
    // The starter's own fields are emptied, competition and team stay for the next entry.
    for (QLineEdit *cleared :
         {e->edtKopfNr, e->edtPferd, e->edtReiter, e->edtStartNr, e->edtTeam, e->edtVerein})
        QVERIFY(cleared->text().isEmpty());
    QCOMPARE(e->edtPrf->text(), QStringLiteral("6"));
    QCOMPARE(e->edtMannschaftsname->text(), QStringLiteral("Deutschland"));
    QVERIFY(dialogs::shown().isEmpty());
    // The list is refreshed only on request.
    QCOMPARE(f.start()->rowCount(), 0);
    e->btnUpdate->click();
    QCOMPARE(f.start()->rowCount(), 1);
}

void TestExchangeWindows::failedInsertKeepsFields() {
    ConsoleFixture f(6, 0);
    QVERIFY(f.start()->Start1Click());
    TfrmTeilnehmer_einfugen *e = f.console->frmTeilnehmer_einfugen;
    e->FormShow();
    e->edtPferd->setText("Fürst");
    // A nation longer than its column is refused by the database.
    e->edtKopfNr->setText("5");
    e->edtTeam->setText("GERMANY");
    QVERIFY(!e->btnEinfuegenClick());
    QCOMPARE(kinds(), QStringList{"error"});
    QCOMPARE(e->edtKopfNr->text(), QStringLiteral("5"));
    QCOMPARE(e->edtPferd->text(), QStringLiteral("Fürst"));
    QCOMPARE(e->edtTeam->text(), QStringLiteral("GERMANY"));
    // A head number beyond the column's range would be stored as another one by the driver.
    e->edtTeam->setText("GER");
    e->edtKopfNr->setText("99999");
    QVERIFY(!e->btnEinfuegenClick());
    QVERIFY(dialogs::shown().last().text.contains("99999"));
    // With the other fields valid again, a non-integer section is refused with its own conversion
    // message and the head number stays.
    e->edtKopfNr->setText("5");
    e->edtAbt->setText("x");
    QVERIFY(!e->btnEinfuegenClick());
    QCOMPARE(dialogs::shown().last().text, QStringLiteral("'x' ist kein gültiger Integerwert"));
    QCOMPARE(e->edtKopfNr->text(), QStringLiteral("5"));
    // None of the three attempts left a row.
    QVERIFY(f.database.rows("select * from PRF").isEmpty());
}

void TestExchangeWindows::fetchAndSaveStarter() {
    ConsoleFixture f(6, 0);
    TestDatabase &d = f.database;
    // Start number 3 and head number 17 in 6/0, given team data so the fetch can show it.
    const qint64 id = d.addStarter(6, 0, 3, 17, "Alter Name", "Reiter", "Verein", "GER");
    QVERIFY(d.exec("update PRF set STEXT = 'Team', MANNSCHAFTNUMMER = 2, MANNSCHAFTSPLATZ = 1 where ID = :id",
                   {{"id", id}}));
    QVERIFY(f.start()->Start1Click());
    QVERIFY(f.select(id));
    TfrmTeilnehmer_einfugen *e = f.console->frmTeilnehmer_einfugen;
    // Saving with nothing fetched changes no row.
    e->edtKopfNr->setText("17");
    e->edtPrf->setText("6");
    e->edtAbt->setText("0");
    // The save succeeds but writes nothing, as the unchanged name shows.
    QVERIFY(e->btnDatenspeichernClick());
    QCOMPARE(f.row(id)["PFNAM"].toString().trimmed(), QStringLiteral("Alter Name"));

    // Fetching stores the row's ID in altID and hides the insert button, so only saving remains.
    e->btnDatenholenClick();
    QCOMPARE(e->altID, id);
    QVERIFY(e->btnEinfuegen->isHidden());
    QCOMPARE(e->edtKopfNr->text(), QStringLiteral("17"));
    QCOMPARE(e->edtStartNr->text(), QStringLiteral("3"));
    QCOMPARE(e->edtPferd->text(), QStringLiteral("Alter Name"));
    QCOMPARE(e->edtMannschaftsname->text(), QStringLiteral("Team"));
    QCOMPARE(e->edtMannschaftNr->text(), QStringLiteral("2"));

    // A head number that is no whole number stops the save with the field's message.
    e->edtKopfNr->setText("1x");
    QVERIFY(!e->btnDatenspeichernClick());
    QCOMPARE(dialogs::shown().last().text, QStringLiteral("'1x' ist kein gültiger Integerwert"));
    QCOMPARE(f.row(id)["KOPFNR"].toInt(), 17);
    // A failed save keeps the fetched state, so insert stays hidden.
    QVERIFY(e->btnEinfuegen->isHidden());

    e->edtKopfNr->setText("18");
    // The save removes the blanks around the name, unlike an insert.
    e->edtPferd->setText("  Neuer Name ");
    e->edtStartNr->setText("2.5");
    // The team name is edited, yet STEXT still reads Team below, so saving leaves the team name as
    // it was.
    e->edtMannschaftsname->setText("geändert");
    QVERIFY(e->btnDatenspeichernClick());
    const QVariantMap r = f.row(id);
    QCOMPARE(r["KOPFNR"].toInt(), 18);
    QCOMPARE(r["PFNAM"].toString().trimmed(), QStringLiteral("Neuer Name"));
    QVERIFY(!r["PFNAM"].toString().startsWith(u' '));
    QCOMPARE(r["STARTNUM"].toDouble(), 2.5);
    QCOMPARE(r["STARTNUM2"].toInt(), 1); // 2.5 is no whole number
    QCOMPARE(r["STEXT"].toString(), QStringLiteral("Team"));
    // A successful save brings the insert button back and clears the head number field.
    QVERIFY(!e->btnEinfuegen->isHidden());
    QVERIFY(e->edtKopfNr->text().isEmpty());
}

void TestExchangeWindows::removeStarter() {
    ConsoleFixture f(6, 0);
    TestDatabase &d = f.database;
    // Head number 12 appears twice in 6/0 and once in 6/1; removing 12 must take both 6/0 rows and
    // only those.
    d.addStarter(6, 0, 1, 12, "A", "A");
    d.addStarter(6, 0, 2, 12, "B", "B");
    d.addStarter(6, 0, 3, 13, "C", "C");
    d.addStarter(6, 1, 1, 12, "D", "D");
    QVERIFY(f.start()->Start1Click());
    TfrmTeilnehmer_entfernen *r = f.console->frmTeilnehmer_entfernen;
    r->show();
    QVERIFY(r->edtKopfNr->text().isEmpty());
    r->edtKopfNr->setText("zwölf");
    // A non-numeric head number shows an error, deletes nothing and leaves the window open.
    QVERIFY(!r->btnEntfernenClick());
    QCOMPARE(kinds(), QStringList{"error"});
    QCOMPARE(keys(d).size(), 4);
    QVERIFY(r->isVisible());

    dialogs::clear();
    r->edtKopfNr->setText("12");
    r->btnEntfernen->click();
    // After removal the window hides, the start list reloads with the one remaining 6/0 starter,
    // and no dialog appears.
    QCOMPARE(keys(d), (QStringList{"6/0/13", "6/1/12"}));
    QVERIFY(!r->isVisible());
    QCOMPARE(f.start()->rowCount(), 1);
    QVERIFY(dialogs::shown().isEmpty());
    // The next time the field is empty again.
    r->edtKopfNr->setText("13");
    r->show();
    QVERIFY(r->edtKopfNr->text().isEmpty());
    r->close();
}

void TestExchangeWindows::removingLastStarterEmptiesEntryPanel() {
    ConsoleFixture f(6, 0);
    f.database.addStarter(6, 0, 1, 12, "Äskulap", "Jürgen");
    TfrmStart *s = f.start();
    // Choosing judging mode Round loads the starter into the entry panel.
    QVERIFY(s->wertungWaehlen(ranking::JudgingMode::Round));
    QCOMPARE(s->edtPferd->text(), QStringLiteral("Äskulap"));
    // A typed fault value, which must be cleared as well.
    s->edtFehler->setText("4");
    TfrmTeilnehmer_entfernen *r = f.console->frmTeilnehmer_entfernen;
    r->show();
    r->edtKopfNr->setText("12");
    r->btnEntfernen->click();
    QCOMPARE(s->rowCount(), 0);
    // The panel shows no starter that the list no longer holds.
    for (QLineEdit *e : {s->edtK_Nr, s->edtPferd, s->edtReiter, s->edtFehler, s->edtZeit, s->edtErgsumme})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
}

void TestExchangeWindows::keysOpenEntryWindows() {
    ConsoleFixture f(6, 1);
    QVERIFY(f.start()->Start1Click());
    TfrmStart *s = f.start();
    TfrmTeilnehmer_einfugen *e = f.console->frmTeilnehmer_einfugen;
    TfrmTeilnehmer_entfernen *r = f.console->frmTeilnehmer_entfernen;
    s->show();
    // Insert on the start grid opens the entry window, preset to the current competition 6/1.
    QTest::keyClick(s->DBGrid1, Qt::Key_Insert);
    QVERIFY(e->isVisible());
    QCOMPARE(e->edtPrf->text(), QStringLiteral("6"));
    QCOMPARE(e->edtAbt->text(), QStringLiteral("1"));
    // Button1 closes the entry window.
    e->Button1->click();
    QVERIFY(!e->isVisible());
    // Delete on the grid opens the removal window, and btnAbbrechen closes it.
    QTest::keyClick(s->DBGrid1, Qt::Key_Delete);
    QVERIFY(r->isVisible());
    r->btnAbbrechen->click();
    QVERIFY(!r->isVisible());
    // The context menu actions open the same windows as the keys.
    s->Einfuegen1->trigger();
    QVERIFY(e->isVisible());
    // F11 and F12 arm the timing window from the entry window, not with Ctrl held.
    TfrmZeitmessung *timing = f.console->frmZeitmessung;
    QTest::keyClick(e->edtKopfNr, Qt::Key_F11, Qt::ControlModifier);
    // Ctrl+F11 leaves the start unarmed.
    QVERIFY(!timing->round().startAktiv());
    QTest::keyClick(e->edtKopfNr, Qt::Key_F11);
    QVERIFY(timing->isVisible());
    QVERIFY(timing->round().startAktiv());
    QTest::keyClick(e->edtKopfNr, Qt::Key_F12);
    QVERIFY(timing->round().zielAktiv());
    timing->close();
    s->Entfernen1->trigger();
    QVERIFY(r->isVisible());
    e->close();
    r->close();
    s->close();
}

// A QApplication is needed because the tests create and show widgets.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    TestExchangeWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exchange_windows.moc"
