/*
 * Qt Test cases for the RTF-to-HTML reader and for the dialogs that show its output. The reader
 * tests compare the exact HTML that rtf::toHtml returns, both for a fixture file and for small
 * table-driven fragments; an empty optional means the input was rejected as not RTF. The viewer
 * tests copy RTF into a temporary home folder and open a dialog on it. They then check the plain
 * text and character formats of its RichEdit1 document, and that the document is reread after the
 * file changes. The info test compares the dialog's labels with the build version and with a
 * commit that git must confirm.
 */
#include "console/dialogs/RtfReader.h"
#include "console/dialogs/TfrmInfo.h"
#include "console/dialogs/TfrmRtfAnzeige.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// An unopenable file yields an empty array, so a missing fixture reaches rtf::toHtml as empty
// input and fails at the QVERIFY rather than here.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The character format at the first occurrence of a text in the viewer.
QTextCharFormat formatAt(QTextDocument *doc, const QString &text) {
    // The cursor steps one past the match start because charFormat reports the character before
    // the position; at selectionStart it would give the format of the text preceding the match. A
    // miss returns a default format, which then fails the bold, italic and size checks.
    QTextCursor c = doc->find(text);
    if (c.isNull())
        return {};
    QTextCursor at(doc);
    at.setPosition(c.selectionStart() + 1);
    return at.charFormat();
}

// The paragraph attributes the reader puts on each <p>, shared by every expected string below.
const QString para = QStringLiteral("style=\"margin-top:0px; margin-bottom:0px; white-space:pre-wrap;\"");

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void readerFixture();
    void readerFragments_data();
    void readerFragments();
    void viewerShowsFixtureWithUmlauts();
    void viewerMissingAndForeignFile();
    void shippedHelpFilesRead();
    void infoShowsBuildVersion();
};

void TestDialogs::readerFixture() {
    const std::optional<QString> html = rtf::toHtml(readFile(QStringLiteral(FIXTURE_RTF)));
    QVERIFY(html);
    // Every run gets its own span carrying its size. An empty paragraph becomes <br />, and &, <
    // and > are escaped. A line break inside a paragraph is <br />, a tab stays literal, and no
    // newline follows the last paragraph.
    const QString expected =
        QStringLiteral("<html><body>\n") +
        QStringLiteral("<p align=\"center\" %1><span style=\"font-size:16pt; font-weight:700;\">"
                       "Tastenbelegung für die Zeitmessung</span></p>\n")
            .arg(para) +
        QStringLiteral("<p %1><br /></p>\n").arg(para) +
        QStringLiteral("<p %1><span style=\"font-size:10pt; font-style:italic;\">Straße</span>"
                       "<span style=\"font-size:10pt;\"> &amp; </span>"
                       "<span style=\"font-size:10pt; text-decoration:underline;\">Größe</span>"
                       "<span style=\"font-size:10pt;\"> &lt;März&gt;</span></p>\n")
            .arg(para) +
        QStringLiteral("<p %1><span style=\"font-size:10pt;\">Euro € und €</span></p>\n").arg(para) +
        QStringLiteral("<p %1><span style=\"font-size:10pt;\">Tab\tEnde<br />zweite Zeile {\\}</span></p>")
            .arg(para) +
        QStringLiteral("</body></html>");
    QCOMPARE(*html, expected);
}

void TestDialogs::readerFragments_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("body"); // the paragraphs between <body> and </body>; "-": not RTF
    const QString p = QStringLiteral("<p %1>").arg(para);
    QTest::newRow("not rtf") << QByteArray("Hallo \\b Welt") << "-";
    QTest::newRow("uc0 has no fallback")
        << QByteArray("{\\rtf1\\uc0 a\\u252 b}") << p + "<span style=\"font-size:12pt;\">aüb</span></p>";
    // A negative value is read as 16 bits: -4 + 65536 = 65532 = U+FFFC. The single fallback ?
    // after it is dropped, leaving only x.
    QTest::newRow("negative u") << QByteArray("{\\rtf1 \\u-4?x}")
                                << p + "<span style=\"font-size:12pt;\">\uFFFCx</span></p>";
    QTest::newRow("group restores bold") << QByteArray("{\\rtf1 {\\b fett}normal}")
                                         << p + "<span style=\"font-size:12pt; font-weight:700;\">fett</span>"
                                                "<span style=\"font-size:12pt;\">normal</span></p>";
    // \fs counts half points, so 21 gives 10.5pt; \plain drops bold and italic and returns to the
    // 12pt default.
    QTest::newRow("plain and half points")
        << QByteArray("{\\rtf1\\fs21\\b\\i x\\plain y}")
        << p + "<span style=\"font-size:10.5pt; font-weight:700; font-style:italic;\">x</span>"
               "<span style=\"font-size:12pt;\">y</span></p>";
    // The binary byte is a brace that would otherwise swallow the b.
    QTest::newRow("bin data skipped")
        << QByteArray("{\\rtf1 a{\\pict\\bin1 {}b}") << p + "<span style=\"font-size:12pt;\">ab</span></p>";
    // A closing brace beyond the outer group does not end reading: the b after it still appears.
    QTest::newRow("unbalanced end") << QByteArray("{\\rtf1 a}}b")
                                    << p + "<span style=\"font-size:12pt;\">ab</span></p>";
}

void TestDialogs::readerFragments() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, body);
    const std::optional<QString> html = rtf::toHtml(rtf);
    // Rows marked "-" expect toHtml to refuse the input.
    if (body == QStringLiteral("-")) {
        QVERIFY(!html);
        return;
    }
    QVERIFY(html);
    QCOMPARE(*html, QStringLiteral("<html><body>\n") + body + QStringLiteral("</body></html>"));
}

void TestDialogs::viewerShowsFixtureWithUmlauts() {
    QTemporaryDir home;
    // The dialog reads tastenbelegung.rtf from the home folder passed to its constructor.
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_RTF), home.filePath(QStringLiteral("tastenbelegung.rtf"))));
    TfrmTastaturbelegung w(home.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTextDocument *doc = w.RichEdit1->document();
    const QString text = doc->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Tastenbelegung für die Zeitmessung")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Straße & Größe <März>")));
    QVERIFY(text.contains(QStringLiteral("Euro € und €")));
    QVERIFY(text.contains(QStringLiteral("Tab\tEnde")));
    QVERIFY(!text.contains(QStringLiteral("Verborgen")));

    const QTextCharFormat title = formatAt(doc, QStringLiteral("Tastenbelegung"));
    QCOMPARE(title.fontWeight(), int(QFont::Bold));
    QCOMPARE(title.fontPointSize(), 16.0);
    // Masking with AlignHCenter keeps the check true if other alignment flags are set as well.
    QCOMPARE(doc->find(QStringLiteral("Tastenbelegung")).block().blockFormat().alignment() & Qt::AlignHCenter,
             Qt::AlignHCenter);
    QVERIFY(formatAt(doc, QStringLiteral("Straße")).fontItalic());
    QVERIFY(formatAt(doc, QStringLiteral("Größe")).fontUnderline());
    QCOMPARE(formatAt(doc, QStringLiteral("Größe")).fontPointSize(), 10.0);
    // März follows the underlined Größe in the same paragraph, so this proves the underline ends
    // with its run.
    QVERIFY(!formatAt(doc, QStringLiteral("März")).fontUnderline());

    // Read anew at every opening: a replaced file shows its new text.
    w.hide();
    QFile f(home.filePath(QStringLiteral("tastenbelegung.rtf")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // \'c4 is a hex byte escape; the expected Ä is 0xC4 in Latin-1.
    f.write("{\\rtf1 Neu: \\'c4nderung}");
    f.close();
    w.show();
    // The text is compared right after show() with no wait, so the file must be reread while
    // showing.
    QCOMPARE(w.RichEdit1->toPlainText(), QStringLiteral("Neu: Änderung"));
}

void TestDialogs::viewerMissingAndForeignFile() {
    QTemporaryDir home;
    TfrmHistory w(home.path());
    w.show();
    // With no file, the viewer shows a German message naming the file in place of its contents.
    QVERIFY(w.RichEdit1->toPlainText().startsWith(QStringLiteral("Die Datei „")));
    QVERIFY(w.RichEdit1->toPlainText().endsWith(QStringLiteral("history.rtf“ wurde nicht gefunden.")));
    w.hide();

    QFile f(home.filePath(QStringLiteral("history.rtf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Text without an RTF header is reported as not an RTF file rather than shown raw.
    f.write("Nur Text, kein RTF");
    f.close();
    w.show();
    QVERIFY(w.RichEdit1->toPlainText().endsWith(QStringLiteral("history.rtf“ ist keine RTF-Datei.")));
}

void TestDialogs::shippedHelpFilesRead() {
    // The files the program ships, shown from a home folder as at a show.
    QTemporaryDir home;
    // PARCOURA_SOURCE_DIR comes from the build; the real shipped files are copied, not fixtures.
    for (const char *name : {"history.rtf", "tastenbelegung.rtf"})
        QVERIFY(QFile::copy(QStringLiteral(PARCOURA_SOURCE_DIR "/home/") + QLatin1String(name),
                            home.filePath(QLatin1String(name))));
    TfrmHistory history(home.path());
    history.show();
    const QString h = history.RichEdit1->toPlainText();
    QVERIFY2(h.contains(QStringLiteral("Programmänderungen")), qPrintable(h));
    TfrmTastaturbelegung keys(home.path());
    keys.show();
    const QString k = keys.RichEdit1->toPlainText();
    QVERIFY2(k.contains(QStringLiteral("Verweigerung")) && k.contains(QStringLiteral("Zurücknehmen")),
             qPrintable(k));
    // Nothing of the RTF syntax leaks into what the timekeeper reads.
    for (const QString &text : {h, k}) {
        // A backslash or brace in the shown text would mean control words or groups were printed
        // as text.
        QVERIFY(!text.contains(u'\\'));
        QVERIFY(!text.contains(u'{'));
    }
    // The keypad minus is written as \u8722 with a fallback that must not show.
    QVERIFY(k.contains(QStringLiteral("Ziffernblock \u2212")));
    QVERIFY(!k.contains(QStringLiteral("\u2212?")));
}

void TestDialogs::infoShowsBuildVersion() {
    TfrmInfo w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Info"));
    // EXPECTED_VERSION is a build-time string literal joined to "Version ".
    QCOMPARE(w.Version->text(), QStringLiteral("Version " EXPECTED_VERSION));
    const QString commit = TfrmInfo::programmStand();
    QCOMPARE(w.Stand->text(), QStringLiteral("Stand: ") + commit);
    // A tree without its history (an unpacked archive) is built as "unbekannt"; a checkout, a
    // worktree too, with its commit.
    if (!QFileInfo::exists(QStringLiteral(PARCOURA_SOURCE_DIR "/.git"))) {
        // Without a .git entry the build cannot know its commit, so programmStand must say
        // unbekannt.
        QCOMPARE(commit, QStringLiteral("unbekannt"));
        return;
    }
    // The recorded commit is one of this repository's commits.
    QProcess git;
    git.setWorkingDirectory(QStringLiteral(PARCOURA_SOURCE_DIR));
    // git cat-file -t prints an object's type, which is "commit" only when the recorded hash names
    // a commit in this repository.
    git.start(QStringLiteral("git"), {QStringLiteral("cat-file"), QStringLiteral("-t"), commit});
    QVERIFY(git.waitForFinished());
    QCOMPARE(QString::fromLatin1(git.readAllStandardOutput()).trimmed(), QStringLiteral("commit"));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
