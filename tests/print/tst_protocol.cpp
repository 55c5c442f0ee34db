/*
 * Checks the printed change log for one competition and division from start to finish. Results are
 * written through PrfRepository into a test database, and aenderungsprotokoll::pdfSchreiben
 * renders them to a PDF. pdftotext then turns that PDF back into text so the test can match lines.
 * A second case checks the error text when the target directory does not exist.
 */
#include "console/aids/Aenderungsprotokoll.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The printed "Änderungsprotokoll" of a competition, read back from the PDF as text.
class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void protocolListsEveryChangeInOrder();
    void unwritableFileIsSaid();
};

namespace {

// Names the three columns that every write in this file targets.
prf::ResultColumns umlauf() {
    prf::ResultColumns c;
    c.fehler = QStringLiteral("FEHLER1UMLAUF");
    c.zeit = QStringLiteral("ZEIT1UMLAUF");
    c.ausgrund = QStringLiteral("AUSGRUND");
    return c;
}

// Status stays 0 in every ride, so only faults and time differ between the writes.
prf::ResultValues ritt(double fehler, double zeit) {
    prf::ResultValues v;
    v.fehler = fehler;
    v.zeit = zeit;
    v.ausgrund = 0;
    v.ergebnis = QStringLiteral("k");
    v.boolStart = 0;
    return v;
}

// Returns false and fills why when the tool is missing, takes longer than 60 seconds or exits
// non-zero. With -layout, each table row stays on one text line, and the line filtering below
// depends on that. The output file - sends the text to standard output.
bool pdfText(const QString &pdf, QString *text, QString *why) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) {
        *why = "pdftotext fehlt: das Paket poppler-utils installieren (./run.sh test tut es)";
        return false;
    }
    QProcess p;
    p.start(tool, {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *why = "pdftotext: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    *text = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

} // namespace

void TestProtocol::protocolListsEveryChangeInOrder() {
    TestDatabase d;
    QVERIFY(d.ok());
    // Starters a and b belong to competition 4, division 2. Starter other is in competition 5 and
    // must not appear in the log.
    const qint64 a = d.addStarter(4, 2, 1, 41, QStringLiteral("Fidelio"), QStringLiteral("Maier"));
    const qint64 b = d.addStarter(4, 2, 2, 42, QStringLiteral("Quintus"), QStringLiteral("Huber"));
    const qint64 other = d.addStarter(5, 0, 1, 51, QStringLiteral("Fremd"), QStringLiteral("Anders"));
    PrfRepository repo(d.connection());
    QString error;
    // Every write carries this author, including the one for other, so filtering on Zeitnehmerin
    // finds each printed change line.
    repo.setWer(QStringLiteral("Zeitnehmerin"));
    QVERIFY(repo.writeResult(a, umlauf(), ritt(4, 70.1), &error, {verlauf::Quelle::Zeitmessung, {}}));
    QVERIFY(repo.writeResult(b, umlauf(), ritt(0, 66.25), &error, {verlauf::Quelle::Zeitmessung, {}}));
    // A manual correction of a's first result from 4 to 0 faults, with the note Video.
    QVERIFY(repo.writeResult(a, umlauf(), ritt(0, 70.1), &error, {verlauf::Quelle::Manuell, "Video"}));
    QVERIFY(repo.writeResult(other, umlauf(), ritt(8, 80), &error));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("protokoll.pdf");
    QVERIFY2(aenderungsprotokoll::pdfSchreiben(repo, 4, 2, pdf, &error), qPrintable(error));
    QString text, why;
    QVERIFY2(pdfText(pdf, &text, &why), qPrintable(why));
    QVERIFY2(text.contains(QStringLiteral("Änderungsprotokoll Prüfung 4, Abt. 2")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Fremd")));
    // One line per change, oldest first, each with its starter, source, author and values.
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        if (line.contains(QStringLiteral("Zeitnehmerin")))
            lines << line.simplified();
    // Exactly three lines are expected: the two timed results and the correction, in write order.
    // The fourth write belongs to the other competition and is left out.
    QCOMPARE(lines.size(), 3);
    // The first change of a has no earlier result, so the old values read kein Ergebnis with the
    // start order. The new values 4/70.10 close the line.
    const QRegularExpression first(QStringLiteral("41 Fidelio / Maier Zeitmessung Zeitnehmerin kein Ergebnis "
                                                  "\\(Startfolge 1\\) 4/70.10$"));
    QVERIFY2(first.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("42 Quintus / Huber Zeitmessung")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(QStringLiteral("Manuell Zeitnehmerin 4/70.10 0/70.10 Video")),
             qPrintable(lines.at(2)));
}

void TestProtocol::unwritableFileIsSaid() {
    TestDatabase d;
    QVERIFY(d.ok());
    PrfRepository repo(d.connection());
    QTemporaryDir dir;
    QString error;
    // The subdirectory fehlt is never created, so the file cannot be opened.
    QVERIFY(!aenderungsprotokoll::pdfSchreiben(repo, 4, 2, dir.filePath("fehlt/protokoll.pdf"), &error));
    QVERIFY2(error.contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(error));
    // The failure must not leave a partial .part file behind.
    QVERIFY(!QFile::exists(dir.filePath("fehlt/protokoll.pdf.part")));
}

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
