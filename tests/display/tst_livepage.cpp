// The live result page: its bytes against the templates, how it reaches the disk, and how a
// real browser reads it.
#include "common/Win1252.h"
#include "display/core/LivePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using livepage::RankingRow;

namespace {

RankingRow row(std::optional<int> rang, std::optional<int> kopfnr, const QString &pferd,
               const QString &reiter, const QString &team, const QString &summe, int pruefung = 7,
               int abt = 1) {
    RankingRow r;
    r.rang = rang;
    r.kopfnr = kopfnr;
    r.pfnam = pferd;
    r.name = reiter;
    r.team = team;
    r.summe = summe;
    r.pruefung = pruefung;
    r.abt = abt;
    return r;
}

// Competition 7, section 1: two starters tied on 2, one eliminated without rank or head number,
// and names with the characters a page must not take as markup.
QList<RankingRow> fixture() {
    return {
        row(1, 17, QStringLiteral("Cornet <Obolensky>"), QStringLiteral("Anna Müller"), QStringLiteral("GER"),
            QStringLiteral("0/63.25")),
        row(2, 5, QStringLiteral("Quidam's Rubin – II"), QStringLiteral("Hans Schulze & Sohn"),
            QStringLiteral("SUI"), QStringLiteral("4/61.10")),
        row(2, 23, QStringLiteral("Éclair"), QStringLiteral("Jörg \"Jo\" Weiß"), QStringLiteral("AUT"),
            QStringLiteral("4/61.10")),
        row(std::nullopt, std::nullopt, QStringLiteral("Ludger"), QStringLiteral("Maria Fünfer"),
            QStringLiteral("../x"), QStringLiteral(" ele.")),
    };
}

QByteArray golden(const QString &name) {
    QFile f(QStringLiteral(DISPLAY_TESTDATA "/") + name);
    // A missing reference file yields an empty array, which the callers' isEmpty check reports
    // before any comparison.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The first line where two texts part, for a readable failure.
QString firstDifference(const QByteArray &got, const QByteArray &want) {
    // Splitting at '\n' leaves any '\r' on each line, so differing line ends show up too.
    const QList<QByteArray> a = got.split('\n');
    const QList<QByteArray> b = want.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        // value(i) gives an empty array past the end, so a shorter text shows an empty side.
        // Latin-1 shows each byte as one character, and the line number is 1-based.
        if (a.value(i) != b.value(i))
            return QStringLiteral("Zeile %1:\n  ist:  %2\n  soll: %3")
                .arg(i + 1)
                .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(b.value(i)));
    }
    return {};
}

QString htmlText(QString html) {
    // Removes tags, then decodes four entities. "&amp;" comes last, so "&amp;lt;" becomes "&lt;"
    // and not "<".
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace

class TestLivePage : public QObject {
    Q_OBJECT
private slots:
    void fileName_data();
    void fileName();
    void expander_data();
    void expander();
    void pageAgainstTemplates();
    void emptyRanking();
    void sectionZeroTitle();
    void flagName_data();
    void flagName();
    void writesWholeFiles();
    void nothingWritten_data();
    void nothingWritten();
    void readInBrowser();
};

void TestLivePage::fileName_data() {
    // The name is the competition number, the section digit and "l.htm". Competitions below 10 get
    // a leading zero: 12/2 gives "12" + "2" + "l.htm", and 5/0 gives "05" + "0".
    QTest::addColumn<int>("pruefung");
    QTest::addColumn<int>("abt");
    QTest::addColumn<QString>("name");
    QTest::newRow("7/0") << 7 << 0 << "070l.htm";
    QTest::newRow("7/1") << 7 << 1 << "071l.htm";
    QTest::newRow("5/0") << 5 << 0 << "050l.htm";
    QTest::newRow("12/2") << 12 << 2 << "122l.htm";
    QTest::newRow("10/0, no leading zero from 10") << 10 << 0 << "100l.htm";
    QTest::newRow("nothing") << 0 << 0 << "000l.htm";
}

void TestLivePage::fileName() {
    QFETCH(int, pruefung);
    QFETCH(int, abt);
    QFETCH(QString, name);
    QCOMPARE(livepage::fileName(pruefung, abt), name);
}

void TestLivePage::expander_data() {
    // expandTags replaces each "<#Name ...>" with the callback's result. Parameter names are
    // matched without regard to case ("ID" is found as "id"), quotes around values are dropped and
    // extra blanks are tolerated. Ordinary tags, comments and an unterminated "<#" tag are copied
    // unchanged.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("tag with id") << "a<#Custom id=10>b"
                                 << "a[Custom|10]b";
    QTest::newRow("two tags, further parameters, any case") << "<#TABLE ID=1 class=x><#Custom  id=\"3\">"
                                                            << "[TABLE|1][Custom|3]";
    QTest::newRow("plain markup stays") << "<td class='x'><!-- #KOPF --></td>"
                                        << "<td class='x'><!-- #KOPF --></td>";
    QTest::newRow("open tag without end is copied") << "x <#Custom id=1"
                                                    << "x <#Custom id=1";
    QTest::newRow("tag without id") << "<#Custom>"
                                    << "[Custom|]";
}

void TestLivePage::expander() {
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    const QString got =
        livepage::expandTags(text, [](const QString &name, const QHash<QString, QString> &params) {
            return QStringLiteral("[%1|%2]").arg(name, params.value(QStringLiteral("id")));
        });
    QCOMPARE(got, expanded);
}

// The generated page must match the reference file byte for byte. firstDifference names the first
// line that differs.
void TestLivePage::pageAgainstTemplates() {
    const QByteArray want = golden(QStringLiteral("071l.htm"));
    QVERIFY(!want.isEmpty());
    const QByteArray got = livepage::pageBytes(fixture());
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

void TestLivePage::emptyRanking() {
    // Nobody has finished: competition and section read as 0, the title has no number, and one
    // empty row stands under the headings.
    const QByteArray want = golden(QStringLiteral("000l.htm"));
    QVERIFY(!want.isEmpty());
    // An empty list must still give a complete page, matching 000l.htm.
    const QByteArray got = livepage::pageBytes({});
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

void TestLivePage::sectionZeroTitle() {
    const QByteArray page = livepage::pageBytes({row(1, 3, QStringLiteral("A"), QStringLiteral("B"),
                                                     QStringLiteral("GER"), QStringLiteral("0"), 7, 0)});
    // With section 0, the title carries only the competition number, and "Abt." appears nowhere on
    // the page.
    QVERIFY(page.contains("<font size=4><b>Prf.- Nr 7</font>\r\n"));
    QVERIFY(!page.contains("Abt."));
}

void TestLivePage::flagName_data() {
    // The flag image is "flaggen/fl_" plus the team code in lower case plus ".gif". Dots, slashes,
    // quotes, blanks and '=' are dropped, so "A\" onload=x" gives "aonloadx". Letters Windows-1252
    // cannot hold are dropped too, which leaves "fl_.gif".
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("image");
    QTest::newRow("plain") << "GER"
                           << "flaggen/fl_ger.gif";
    QTest::newRow("umlaut kept, lower-cased") << "ÖST"
                                              << "flaggen/fl_öst.gif";
    QTest::newRow("accented") << "CÔT"
                              << "flaggen/fl_côt.gif";
    QTest::newRow("no way out of the folder") << "../x"
                                              << "flaggen/fl_x.gif";
    QTest::newRow("no way out of the attribute") << "A\" onload=x"
                                                 << "flaggen/fl_aonloadx.gif";
    QTest::newRow("letters the page cannot carry") << "ЖУК"
                                                   << "flaggen/fl_.gif";
}

void TestLivePage::flagName() {
    QFETCH(QString, team);
    QFETCH(QString, image);
    RankingRow r = row(1, 3, QStringLiteral("A"), QStringLiteral("B"), team, QStringLiteral("0"));
    // The first check covers rowLine's text; the second checks that the same name survives
    // encoding into the page bytes.
    QVERIFY2(
        livepage::rowLine(1, r).contains(QStringLiteral("<img src=") + image + QStringLiteral(" width=26")),
        qPrintable(livepage::rowLine(1, r)));
    // In the file's own code page, one byte per letter.
    QVERIFY(livepage::pageBytes({r}).contains("<img src=" + win1252::encode(image) + " width=26"));
}

void TestLivePage::writesWholeFiles() {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("071l.htm"));
    {
        QFile old(page);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alte Seite\r\n");
    }
    // A browser or an upload that has the old page open keeps reading the old page whole.
    QFile reader(page);
    QVERIFY(reader.open(QIODevice::ReadOnly));

    const livepage::WriteResult result = livepage::write(dir.path(), fixture());
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(result.path, page);
    QCOMPARE(reader.readAll(), QByteArray("alte Seite\r\n"));

    QFile fresh(page);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.readAll(), golden(QStringLiteral("071l.htm")));
    // Hidden files are listed too, so no temporary file may be left beside the page.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("071l.htm")});
    // A web server running as another user must be able to read it.
    QVERIFY(fresh.permissions() & QFileDevice::ReadOther);

    // Another competition shown: a file of its own, the old one stays.
    const auto other = livepage::write(dir.path(), {row(1, 1, "A", "B", "GER", "0", 12, 2)});
    QVERIFY2(other.written, qPrintable(other.error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("071l.htm"), QStringLiteral("122l.htm")}));
}

void TestLivePage::nothingWritten_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder set") << ""
                                   << "Kein Verzeichnis";
    QTest::newRow("blank folder") << "  "
                                  << "Kein Verzeichnis";
    QTest::newRow("folder missing") << "fehlt/auch"
                                    << "kann nicht geschrieben werden";
}

void TestLivePage::nothingWritten() {
    QFETCH(QString, directory);
    QFETCH(QString, message);
    // The current folder is switched to an empty temporary one, so a write resolved against a
    // relative path would leave entries there. It is restored before the assertions, because a
    // failing QVERIFY returns at once.
    QTemporaryDir cwd;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const livepage::WriteResult result = livepage::write(directory, fixture());
    const QStringList left =
        QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QDir::setCurrent(before);
    QVERIFY(!result.written);
    QVERIFY2(result.error.contains(message), qPrintable(result.error));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void TestLivePage::readInBrowser() {
    // A missing browser fails the test instead of skipping it, and the message says how to install
    // it.
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    QVERIFY2(!chromium.isEmpty(), "chromium fehlt: ./run.sh test installiert es (Debian-Paket chromium)");
    QTemporaryDir dir;
    QTemporaryDir profile;
    const livepage::WriteResult result = livepage::write(dir.path(), fixture());
    QVERIFY2(result.written, qPrintable(result.error));

    QProcess browser;
    // Every request the page might make (the counter image) goes to a closed port on this
    // machine, and no name is ever resolved.
    browser.start(chromium,
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--disable-extensions"), QStringLiteral("--no-pings"),
                   QStringLiteral("--proxy-server=127.0.0.1:9"),
                   QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                   QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"),
                   QUrl::fromLocalFile(result.path).toString()});
    // Headless start and --dump-dom can take long, hence the two-minute limit. --dump-dom writes
    // the parsed DOM to standard output.
    QVERIFY2(browser.waitForFinished(120000), "chromium endet nicht");
    QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    QVERIFY2(browser.exitCode() == 0 && !dom.isEmpty(), browser.readAllStandardError().constData());

    // The rendered rows, cell by cell, in page order.
    QStringList rows;
    // The tables use the classes Block1 and Block2, and each row is prefixed with the captured
    // digit. The expected list shows them alternating, starting with 2. The lazy match keeps each
    // table separate.
    const QRegularExpression table(QStringLiteral("<table class=\"Block([12])\"[^>]*>(.*?)</table>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto it = table.globalMatch(dom); it.hasNext();) {
        const auto m = it.next();
        QStringList cells;
        const QRegularExpression cell(QStringLiteral("<th[^>]*>(.*?)</th>"));
        for (auto c = cell.globalMatch(m.captured(2)); c.hasNext();)
            cells << htmlText(c.next().captured(1));
        rows << m.captured(1) + QStringLiteral(": ") + cells.join(QStringLiteral(" | "));
    }
    // The eliminated row shows an empty rank and head number 0. The team "../x" is shown as plain
    // text even though its flag name loses the dots.
    const QStringList want{
        QStringLiteral("2: 1 | 17 |  | Cornet <Obolensky> | Anna Müller | GER | 0/63.25"),
        QStringLiteral("1: 2 | 5 |  | Quidam's Rubin – II | Hans Schulze & Sohn | SUI | 4/61.10"),
        QStringLiteral("2: 2 | 23 |  | Éclair | Jörg \"Jo\" Weiß | AUT | 4/61.10"),
        QStringLiteral("1:  | 0 |  | Ludger | Maria Fünfer | ../x |  ele."),
    };
    QCOMPARE(rows, want);
    // Accepts either form the dumped DOM may use for the space between number and section.
    QVERIFY(dom.contains(QStringLiteral("Prf.- Nr 7&nbsp; Abt. 1")) ||
            dom.contains(QStringLiteral("Prf.- Nr 7  Abt. 1")));
    QVERIFY(dom.contains(QStringLiteral("src=\"flaggen/fl_x.gif\"")));
    // Names are text, never markup.
    QVERIFY(!dom.contains(QStringLiteral("<obolensky")));
}

QTEST_GUILESS_MAIN(TestLivePage)
#include "tst_livepage.moc"
