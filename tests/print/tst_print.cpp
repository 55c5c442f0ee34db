/*
 * Prints the show-jumping lists of the druck entry points into PDF and checks the text and word
 * positions that pdftotext reads back; it also checks the layout and export functions directly,
 * without a database. initTestCase fills one TestDatabase that all tests share: competition 7 half
 * ridden with a second section, competition 8 fully ridden and competition 9 with forty starters,
 * plus a web address in the ini file of a temporary home. Printing opens dialogs that run
 * scripted: queuePlaced answers the placed dialog of result lists, and showAsPdf answers the
 * preview by exporting a numbered PDF. Handlers are used in the order the dialogs open, so the
 * placed dialog is queued before the preview.
 */
#include "common/Dialogs.h"
#include "common/Home.h"
#include "common/IniFile.h"
#include "common/Win1252.h"
#include "console/aids/Druck.h"
#include "console/aids/DruckPlatzierte.h"
#include "console/aids/PrintedLists.h"
#include "console/aids/PrintedListsPages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace printedlists;

// Needed so List and Report can serve as QTest data columns.
Q_DECLARE_METATYPE(printedlists::List)
Q_DECLARE_METATYPE(printedlists::Report)

namespace {

// Competition 7 as the timekeeper has it half-way through: five ranked results, one
// eliminated, three still to start (one of them without start number), and section 2 apart.
struct Starter {
    // Start number; 0 is a starter without one, who still sorts among those to start.
    double startnum;
    int kopfnr;
    const char *horse, *rider, *club, *nation;
    // BOOL_START: 0 ridden, -1 eliminated (initTestCase then also sets AUSGRUND), 1 and 2 still to
    // start, the higher value printed earlier.
    int boolStart;
    const char *key; // ERGVISUMME; ranks follow it
    // Faults and time, printed as faults/time with two decimals, so 0 and 60.1 appear as
    // "0/60.10".
    double faults, time;
};
// The keys 0001 to 0005 rank Bella, Asterix, Cäsar, Dido and Emil in that order; Fanny is
// eliminated, and Hera, Gustav and Ilex are still to start.
const Starter competition7[] = {
    {1, 101, "Asterix", "Anna Arndt", "RV Nord", "GER", 0, "0002", 4, 58.3},
    {2, 102, "Bella", "Bernd Bauer", "RFV Süd", "AUT", 0, "0001", 0, 60.1},
    {3, 103, "Cäsar", "Carla Conrad", "Reitverein Müller, Hans", "SUI", 0, "0003", 4, 61.55},
    {4, 104, "Dido", "Dora Dietz", "", "", 0, "0004", 8, 55},
    {5, 105, "Emil", "Egon Ernst", "", "", 0, "0005", 12, 70.02},
    {6, 106, "Fanny", "Frida Fuchs", "", "", -1, nullptr, 0, 0},
    {7, 107, "Gustav", "Gerd Graf", "", "", 1, nullptr, 0, 0},
    {8, 108, "Hera", "Hanna Horn", "", "", 2, nullptr, 0, 0},
    {0, 109, "Ilex", "Ida Imhof", "", "", 1, nullptr, 0, 0},
};

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void titles_data();
    void titles();
    void startListsOrderAndColumns();
    void resultListSeparator_data();
    void resultListSeparator();
    void resultDialogKeepsTextsOfLastOk();
    void emptyLists_data();
    void emptyLists();
    void starterBoardTwoPerRow();
    void pagesBreakWithHeaders();
    void notPlacedBandStaysWithItsRow();
    void resultExports();
    void exportsEscapeAndKeepNames();
    void longNamesEndInsideTheirColumn_data();
    void longNamesEndInsideTheirColumn();
    void failuresAreShown();

private:
    QString showAsPdf(const std::function<bool()> &entry);
    void queuePlaced(const QString &placed, const QStringList &lines, bool ok);
    bool pdfText(const QString &pdf, QString *text, QString *why);
    bool pdfWords(const QString &pdf, QMap<QString, QPointF> *words, QString *why);
    bool runPdfToText(const QStringList &arguments, QString *out, QString *why);
    // Rebinds the shared repository to the test database's connection on each call; being mutable
    // lets this const helper do that.
    PrfRepository &con() const {
        m_repository.setDatabase(m_db->connection());
        return m_repository;
    }
    mutable PrfRepository m_repository;

    QTemporaryDir m_home;
    std::unique_ptr<TestDatabase> m_db;
    // Parent for the print dialogs; the placed dialog belongs to its window, so its texts carry
    // over between prints with the same window.
    QWidget m_mainWindow;
    // Numbers the PDF files so that each print writes a new one.
    int m_files = 0;
};

// Macros rather than functions because QVERIFY2 returns from the enclosing test function when it
// fails; do/while(0) keeps each a single statement.
#define PDF_WORDS(pdf, words)                                                                                \
    do {                                                                                                     \
        QString why_;                                                                                        \
        QVERIFY2(pdfWords(pdf, &words, &why_), qPrintable(why_));                                            \
    } while (0)

#define PDF_TEXT(pdf, text)                                                                                  \
    do {                                                                                                     \
        QString why_;                                                                                        \
        QVERIFY2(pdfText(pdf, &text, &why_), qPrintable(why_));                                              \
    } while (0)

void TestPrint::initTestCase() {
    dialogs::setScripted(true);
    // Home points at the temporary folder, so the ini file and every export land there.
    home::set(m_home.path());
    // The lists print this web address in their footer.
    QVERIFY(IniFile(home::file("parcoura.ini")).writeString("Druck", "Webadresse", "www.turnier-am-see.de"));
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->ok(), qPrintable(m_db->error()));
    for (const Starter &s : competition7) {
        // All nine go into section 0 of competition 7.
        const qint64 id = m_db->addStarter(7, 0, s.startnum, s.kopfnr, QString::fromUtf8(s.horse),
                                           QString::fromUtf8(s.rider), QString::fromUtf8(s.club), s.nation);
        // Every starter gets BOOL_START; only those with a key also get the key, faults and time
        // that make their rank and result.
        QVariantMap values{{"id", id}, {"b", s.boolStart}};
        QString set = "BOOL_START = :b";
        if (s.key) {
            set += ", ERGVISUMME = :k, FEHLER1UMLAUF = :f, ZEIT1UMLAUF = :z";
            values.insert({{"k", s.key}, {"f", s.faults}, {"z", s.time}});
        }
        // An eliminated starter also gets AUSGRUND = 1.
        if (s.boolStart < 0)
            set += ", AUSGRUND = 1";
        QVERIFY(m_db->exec("update PRF set " + set + " where ID = :id", values));
    }
    // Jota, the only starter in section 2, lets the tests tell sections apart.
    m_db->addStarter(7, 2, 1, 201, "Jota", "Jana Jung");
    // Competition 8: everybody has ridden.
    const qint64 done = m_db->addStarter(8, 0, 1, 301, "Kobold", "Karl Kern");
    // Kobold has ridden, so the lists of those still to start are empty for competition 8.
    QVERIFY(m_db->exec("update PRF set BOOL_START = 0, ERGVISUMME = '1' where ID = :id", {{"id", done}}));
    // Competition 9: a long start list.
    for (int i = 1; i <= 40; ++i)
        m_db->addStarter(9, 0, i, 400 + i, QString("Pferd%1").arg(i, 2, 10, QChar('0')), "Reiter");
}

void TestPrint::init() {
    // Clears queued answers and recorded messages of the test before.
    dialogs::clear();
}

// The handler is queued before entry runs, because entry opens the preview and waits for it. A
// dialog that is no preview is rejected; in the preview the handler queues the path for the file
// dialog that actPdf opens, exports and accepts. When entry reports failure an empty path comes
// back, and pdfText then fails with "keine PDF-Datei geschrieben".
QString TestPrint::showAsPdf(const std::function<bool()> &entry) {
    // Successive calls write liste1.pdf, liste2.pdf and so on.
    const QString path = QDir(m_home.path()).filePath(QString("liste%1.pdf").arg(++m_files));
    dialogs::queueDialog([path](QDialog *dialog) {
        auto *preview = qobject_cast<DruckVorschau *>(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        dialogs::queueFileName(path);
        preview->actPdf->trigger();
        return int(QDialog::Accepted);
    });
    if (!entry())
        return QString();
    return path;
}

// Answers the next dialog if it is the placed dialog: the number of placed starters, then the five
// text lines, lines missing from the list set empty, then OK or a rejection. The dialog's result
// is returned as its outcome.
void TestPrint::queuePlaced(const QString &placed, const QStringList &lines, bool ok) {
    dialogs::queueDialog([=](QDialog *dialog) {
        auto *d = qobject_cast<TfrmPlatzierte *>(dialog);
        if (!d)
            return int(QDialog::Rejected);
        d->edtPlatz->setText(placed);
        QLineEdit *edits[] = {d->edtPrfText, d->text1, d->text2, d->text3, d->text4};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(lines.value(i));
        if (ok)
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        else
            d->reject();
        return d->result();
    });
}

bool TestPrint::runPdfToText(const QStringList &arguments, QString *out, QString *why) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) {
        *why = "pdftotext fehlt: das Paket poppler-utils installieren (./run.sh test tut es)";
        return false;
    }
    // The PDF is the second-to-last argument, before "-" for standard output; checking it first
    // gives a plain message when no file was written.
    if (!QFile::exists(arguments.value(arguments.size() - 2))) {
        *why = "keine PDF-Datei geschrieben";
        return false;
    }
    QProcess p;
    p.start(tool, arguments);
    // Up to 60 s; a timeout or a non-zero exit reports pdftotext's error output.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *why = "pdftotext: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    *out = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

bool TestPrint::pdfText(const QString &pdf, QString *text, QString *why) {
    // -layout keeps each row's columns on one line, so rows can be matched with regular
    // expressions, and pdftotext ends each page with a form feed.
    return runPdfToText({"-layout", "-enc", "UTF-8", pdf, "-"}, text, why);
}

// The first place of each word on the first page, from pdftotext's bounding boxes.
bool TestPrint::pdfWords(const QString &pdf, QMap<QString, QPointF> *words, QString *why) {
    QString html;
    // -bbox gives XHTML with one word element per word; -f 1 -l 1 limits it to page 1.
    if (!runPdfToText({"-bbox", "-f", "1", "-l", "1", "-enc", "UTF-8", pdf, "-"}, &html, why))
        return false;
    // Captures xMin, yMin and the word; the maximum coordinates are matched but not used.
    static const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A word that appears again keeps its first position.
        if (!words->contains(m.captured(3)))
            words->insert(m.captured(3), QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return true;
}

// Position of each word in the text; -1 when missing, so an order check fails visibly.
static QList<qsizetype> positions(const QString &text, const QStringList &words) {
    QList<qsizetype> at;
    for (const QString &w : words)
        at << text.indexOf(w);
    return at;
}

// True only when every word was found and each stands strictly after the one before: {5, 9, 9}
// fails on the repeated 9 and {5, -1} on the missing word. As indexOf finds the first occurrence,
// an earlier appearance of a word decides its place.
static bool ascending(const QList<qsizetype> &at) {
    for (int i = 0; i < at.size(); ++i)
        if (at[i] < 0 || (i > 0 && at[i] <= at[i - 1]))
            return false;
    return true;
}

// Rows: the list, the section, the expected title, a horse that must appear and one that must not.
void TestPrint::titles_data() {
    QTest::addColumn<List>("list");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("notListed");
    // The jump-off title of competition 7; for section 2 ", Abt. 2" is appended.
    const QString jumpOff = QStringLiteral("---\"Jump off \"--- Test- No. 7");
    // Section 0 leaves out Jota of section 2.
    QTest::newRow("Startliste Abt. 0") << List::Startliste << 0 << "Test- No. 7"
                                       << "Asterix"
                                       << "Jota";
    QTest::newRow("Startliste Abt. 2") << List::Startliste << 2 << "Test- No. 7, Abt. 2"
                                       << "Jota"
                                       << "Asterix";
    QTest::newRow("Ergebnis Abt. 0") << List::Ergebnis << 0 << "Test- No. 7"
                                     << "Bella"
                                     << "Gustav";
    // The jump-off list holds only those still to start: Hera yes, the ridden Bella no.
    QTest::newRow("Stechliste Abt. 0") << List::Stechliste << 0 << jumpOff << "Hera"
                                       << "Bella";
    QTest::newRow("Startertafel Abt. 2") << List::Startertafel << 2 << jumpOff + ", Abt. 2"
                                         << "Jota"
                                         << "Hera";
}

void TestPrint::titles() {
    QFETCH(List, list);
    QFETCH(int, section);
    QFETCH(QString, title);
    QFETCH(QString, listed);
    QFETCH(QString, notListed);
    // The title function is checked directly before the printed title.
    QCOMPARE(titleText(list, 7, section), title);
    // A result list asks for the placed count before its preview opens; here the dialog is
    // cancelled with 99, so the list prints without separator.
    if (list == List::Ergebnis)
        queuePlaced("99", {}, false);
    const auto entry = [&] {
        switch (list) {
        case List::Startliste:
            return druck::Startliste(con(), 7, section, &m_mainWindow);
        case List::Ergebnis:
            return druck::Ergebnis(con(), 7, section, &m_mainWindow);
        case List::Stechliste:
            return druck::Stechliste(con(), 7, section, &m_mainWindow);
        case List::Startertafel:
            return druck::Startertafel(con(), 7, section, &m_mainWindow);
        }
        // Reached only for a List value outside the four cases.
        return false;
    };
    QString text;
    PDF_TEXT(showAsPdf(entry), text);
    QVERIFY2(text.contains(title), qPrintable(text));
    // Section 0 titles carry no section suffix.
    if (section == 0)
        QVERIFY(!text.contains(", Abt."));
    QVERIFY(text.contains(listed));
    QVERIFY(!text.contains(notListed));
}

void TestPrint::startListsOrderAndColumns() {
    QString text;
    PDF_TEXT(showAsPdf([&] { return druck::Startliste(con(), 7, 0, &m_mainWindow); }), text);
    // Still to start first (the higher BOOL_START earlier, then by start number, 0 included),
    // then the ridden and the eliminated.
    QVERIFY2(ascending(positions(text, {"Starterliste/Startingorder", "lfd-No", "Hera", "Ilex", "Gustav",
                                        "Asterix", "Bella", "Cäsar", "Dido", "Emil", "Fanny", "Seite: 1"})),
             qPrintable(text));
    for (const char *label : {"Head-No", "Horse", "Rider", "Team", "Result"})
        QVERIFY(text.contains(label));
    // The club under the rider, the printable result beside it, the footer's web address and
    // printing time.
    QVERIFY(ascending(positions(text, {"Carla Conrad", "Reitverein Müller, Hans"})));
    // Bella's row holds horse, rider, nation and the result 0/60.10 on one line.
    QVERIFY(text.contains(QRegularExpression("Bella +Bernd Bauer +AUT +0/60\\.10")));
    QVERIFY(text.contains("www.turnier-am-see.de"));
    // The printing time as dd.MM.yyyy hh:mm:ss.
    QVERIFY(text.contains(QRegularExpression("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d")));

    PDF_TEXT(showAsPdf([&] { return druck::Stechliste(con(), 7, 0, &m_mainWindow); }), text);
    // The jump-off list keeps the order of those still to start and leaves out the ridden and the
    // eliminated.
    QVERIFY2(ascending(positions(text, {"Hera", "Ilex", "Gustav"})), qPrintable(text));
    QVERIFY(!text.contains("Asterix") && !text.contains("Fanny"));
}

void TestPrint::resultListSeparator_data() {
    QTest::addColumn<QString>("placed");
    QTest::addColumn<QString>("lastPlaced");
    QTest::addColumn<QString>("firstUnplaced");
    // With 3 placed the separator falls between Cäsar, ranked 3, and Dido, ranked 4.
    QTest::newRow("3 placed") << "3"
                              << "Cäsar"
                              << "Dido";
    QTest::newRow("4 placed") << "4"
                              << "Dido"
                              << "Emil";
    // 99 exceeds the five ranked starters, so no separator prints.
    QTest::newRow("99, the preset") << "99"
                                    << ""
                                    << "";
    QTest::newRow("not a number reads as 99") << "drei"
                                              << ""
                                              << "";
}

void TestPrint::resultListSeparator() {
    QFETCH(QString, placed);
    QFETCH(QString, lastPlaced);
    QFETCH(QString, firstUnplaced);
    // Confirmed with OK, so the count applies.
    queuePlaced(placed, {}, true);
    QString text;
    PDF_TEXT(showAsPdf([&] { return druck::Ergebnis(con(), 7, 0, &m_mainWindow); }), text);
    // Ranks 1 to 5 in order, then the eliminated starter without rank; never those to start.
    QVERIFY2(ascending(positions(text, {"Ergebnis / Result Order", "Rank", "Bella", "Asterix", "Cäsar",
                                        "Dido", "Emil", "Fanny"})),
             qPrintable(text));
    QVERIFY(!text.contains("Gustav") && !text.contains("Hera") && !text.contains("Ilex"));
    // Rank 1 with head number 102 at the start of a line.
    QVERIFY(text.contains(QRegularExpression("\\n +1 +102 +Bella")));
    if (lastPlaced.isEmpty()) {
        QVERIFY(!text.contains("not placed"));
    } else {
        // Exactly one separator, between the last placed and the first unplaced.
        QCOMPARE(text.count("not placed"), 1);
        QVERIFY(ascending(positions(text, {lastPlaced, "not placed", firstUnplaced})));
    }
}

void TestPrint::resultDialogKeepsTextsOfLastOk() {
    // A fresh window: its dialog starts with "99" and no texts.
    QWidget window;
    QString text;
    // Cancelled: the count of 3 still takes effect and gives one separator, but the texts are not
    // kept.
    queuePlaced("3", {"Springprüfung Kl. L", "", "Richter: Hr. Öttl"}, false);
    PDF_TEXT(showAsPdf([&] { return druck::Ergebnis(con(), 7, 0, &window); }), text);
    // Closed without "OK": the number counts, the texts do not.
    QCOMPARE(text.count("not placed"), 1);
    QVERIFY(!text.contains("Springprüfung"));

    // Confirmed: the texts print after the title and before the column header.
    queuePlaced("99", {"Springprüfung Kl. L", "", "Richter: Hr. Öttl"}, true);
    PDF_TEXT(showAsPdf([&] { return druck::Ergebnis(con(), 7, 0, &window); }), text);
    QVERIFY2(ascending(positions(text, {"Test- No. 7", "Springprüfung Kl. L", "Richter: Hr. Öttl", "Rank"})),
             qPrintable(text));

    // A cancelled change keeps the texts confirmed before.
    queuePlaced("99", {"Geändert, aber nicht bestätigt"}, false);
    PDF_TEXT(showAsPdf([&] { return druck::Ergebnis(con(), 7, 0, &window); }), text);
    QVERIFY(text.contains("Springprüfung Kl. L"));
    QVERIFY(!text.contains("Geändert"));
    // The same window yields the same dialog each time, which is where the texts live between
    // prints.
    QCOMPARE(druck::frmPlatzierte(&window), druck::frmPlatzierte(&window));

    // Only filled lines get a band; the first is centred, the others start at the left.
    Options options;
    options.textLines = {"", "zwei", "", "", "fünf"};
    // paginate places the text bands even without rows.
    const QList<Page> pages = paginate(Report::ResultList, {}, options);
    QList<int> lines;
    for (const Placement &at : pages.first())
        if (at.band == Band::TextLine)
            lines << at.index;
    // Empty lines get no band; indexes 1 and 4 are the filled ones.
    QCOMPARE(lines, QList<int>({1, 4}));
}

void TestPrint::emptyLists_data() {
    QTest::addColumn<List>("list");
    QTest::addColumn<int>("competition");
    QTest::addColumn<QStringList>("headers");
    // Competition 8 has only ridden starters, so these lists print headers and nothing else.
    QTest::newRow("Stechliste, all ridden")
        << List::Stechliste << 8
        << QStringList{"Starterliste/Startingorder", "---\"Jump off \"--- Test- No. 8", "lfd-No", "Seite: 1"};
    QTest::newRow("Startertafel, all ridden")
        << List::Startertafel << 8
        << QStringList{"Starterliste/Startingorder", "---\"Jump off \"--- Test- No. 8", "Seite: 1"};
    // Competition 55 has no starters at all.
    QTest::newRow("Ergebnis, no starters")
        << List::Ergebnis << 55 << QStringList{"Ergebnis / Result Order", "Test- No. 55", "Rank", "Seite: 1"};
}

void TestPrint::emptyLists() {
    QFETCH(List, list);
    QFETCH(int, competition);
    QFETCH(QStringList, headers);
    if (list == List::Ergebnis)
        queuePlaced("3", {}, true);
    QString text;
    PDF_TEXT(showAsPdf([&] {
                 if (list == List::Stechliste)
                     return druck::Stechliste(con(), competition, 0, &m_mainWindow);
                 if (list == List::Startertafel)
                     return druck::Startertafel(con(), competition, 0, &m_mainWindow);
                 return druck::Ergebnis(con(), competition, 0, &m_mainWindow);
             }),
             text);
    QVERIFY2(ascending(positions(text, headers)), qPrintable(text));
    QVERIFY(!text.contains("Kobold"));
    // Neither the starter board's numbering nor the separator appears on an empty list.
    QVERIFY(!text.contains("1. )"));
    QVERIFY(!text.contains("not placed"));
    // pdftotext ends each page with a form feed, so one form feed means one page.
    QCOMPARE(text.count(u'\f'), 1); // one page
}

void TestPrint::starterBoardTwoPerRow() {
    const QString pdf = showAsPdf([&] { return druck::Startertafel(con(), 7, 0, &m_mainWindow); });
    QString text;
    PDF_TEXT(pdf, text);
    // The third starter carries the number "3. )" before horse and rider.
    QVERIFY2(text.contains(QRegularExpression("3\\. \\) +Gustav +Gerd Graf")), qPrintable(text));
    QVERIFY(ascending(positions(text, {"1. )", "Hera", "2. )", "Ilex", "3. )", "Gustav"})));
    // Only three starters are still to start, so no fourth number appears.
    QVERIFY(!text.contains("4. )"));
    // Where the words stand on the page (points from the top left corner): two starters side
    // by side in the two columns of 100 mm, the third below the first.
    QMap<QString, QPointF> at;
    PDF_WORDS(pdf, at);
    // 72 points per inch over 25.4 mm per inch gives about 2.835 points per millimetre.
    const double mm = 72.0 / 25.4;
    QVERIFY2(at.contains("Hera") && at.contains("Ilex") && at.contains("Gustav"), qPrintable(text));
    // Two starters in one row share the same y.
    QCOMPARE(at["Ilex"].y(), at["Hera"].y());
    // 105 mm, about 297.6 points, separates the left column from the right.
    QVERIFY(at["Hera"].x() < 105 * mm && at["Ilex"].x() > 105 * mm);
    QVERIFY(qAbs(at["Gustav"].x() - at["Hera"].x()) < 1);
    // The third starter stands 42.3 mm, about 119.9 points, below the first, within one point.
    QVERIFY(qAbs(at["Gustav"].y() - at["Hera"].y() - 42.3 * mm) < 1);
}

void TestPrint::pagesBreakWithHeaders() {
    QString text;
    PDF_TEXT(showAsPdf([&] { return druck::Startliste(con(), 9, 0, &m_mainWindow); }), text);
    // Form feeds separate the pages; SkipEmptyParts drops the empty text after the last one.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    // Page header and column header on each page, the title band only on the first; the
    // footer carries the title on both.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(pages[i].contains("Starterliste/Startingorder"));
        QVERIFY(pages[i].contains("lfd-No"));
        QVERIFY(pages[i].contains(QString("Seite: %1").arg(i + 1)));
    }
    QCOMPARE(pages[0].count("Test- No. 9"), 2);
    QCOMPARE(pages[1].count("Test- No. 9"), 1);
    // Every starter once, in order, across the break.
    QStringList horses;
    // Zero-padded like the names in initTestCase, so no name is found inside another and indexOf
    // finds exactly the intended starter.
    for (int i = 1; i <= 40; ++i)
        horses << QString("Pferd%1").arg(i, 2, 10, QChar('0'));
    QVERIFY(ascending(positions(text, horses)));
    // The names on page 1 give the break: if 30 stand there, that is Pferd01 to Pferd30, so
    // horses[30], Pferd31, must open page 2 and Pferd30 must be missing from it.
    const qsizetype split = pages[0].count("Pferd");
    // Page 1 must hold more than 20 and fewer than 40 starters.
    QVERIFY2(split > 20 && split < 40, qPrintable(QString::number(split)));
    QVERIFY(pages[1].contains(horses[split]) && !pages[1].contains(horses[split - 1]));
}

void TestPrint::notPlacedBandStaysWithItsRow() {
    // 40 ranked starters: wherever the separator falls, it shares its page with the first
    // unplaced row, and no band reaches into the page footer.
    QList<PrintRow> rows;
    // Only the rank is set; names play no part in the layout.
    for (int i = 1; i <= 40; ++i) {
        PrintRow row;
        row.rang = i;
        rows << row;
    }
    // Every separator position, from after the first row to after the 39th.
    for (int placed = 1; placed < 40; ++placed) {
        Options options;
        options.placed = placed;
        // One text line adds a band on the first page and shifts where pages break.
        options.textLines = {"Zeile"};
        const QList<Page> pages = paginate(Report::ResultList, rows, options);
        int separators = 0;
        for (const Page &page : pages) {
            // Stays 0 when a page has no footer, which then fails the check below.
            double footerTop = 0;
            for (const Placement &at : page)
                if (at.band == Band::PageFooter)
                    footerTop = at.top;
            QVERIFY(footerTop > 250);
            for (int i = 0; i < page.size(); ++i) {
                const Placement &at = page[i];
                if (at.band == Band::Detail)
                    QVERIFY2(at.top + 7.7 <= footerTop + 1e-6, qPrintable(QString::number(placed)));
                if (at.band == Band::NotPlaced) {
                    ++separators;
                    // Rows are appended by rank, so with placed 3 the separator carries index 3,
                    // the row ranked 4, and that detail row must follow it directly on the same
                    // page.
                    QCOMPARE(at.index, placed);
                    QVERIFY(i + 1 < page.size());
                    QCOMPARE(page[i + 1].band, Band::Detail);
                    QCOMPARE(page[i + 1].index, placed);
                }
            }
        }
        // Exactly one separator over all pages.
        QCOMPARE(separators, 1);
    }
}

void TestPrint::resultExports() {
    const QString csvPath = QDir(m_home.path()).filePath("ergebnis.csv");
    const QString htmlPath = QDir(m_home.path()).filePath("ergebnis.html");
    const QString textPath = QDir(m_home.path()).filePath("ergebnis"); // the suffix is added
    queuePlaced("3", {"Springprüfung Kl. A"}, true);
    // The preview handler exports CSV, HTML and text, each after queuing its file name, and
    // returns 0 to close the preview; druck::Ergebnis still reports success.
    dialogs::queueDialog([&](QDialog *dialog) {
        auto *preview = qobject_cast<DruckVorschau *>(dialog);
        if (!preview || !preview->actCsv)
            return 0;
        dialogs::queueFileName(csvPath);
        preview->actCsv->trigger();
        dialogs::queueFileName(htmlPath);
        preview->actHtml->trigger();
        dialogs::queueFileName(textPath);
        preview->actText->trigger();
        return 0;
    });
    QVERIFY(druck::Ergebnis(con(), 7, 0, &m_mainWindow));

    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The CSV is in Windows-1252 with CRLF line ends: title, text line, header, the rows as
    // printed, the separator on its own line, a club with a comma in double quotes, and the
    // eliminated starter with empty rank and "ele.". The literal is split after \xFC where a hex
    // digit follows, since the escape would otherwise take that letter in as well.
    QCOMPARE(csv.readAll(),
             QByteArray("Ergebnis / Result Order\r\n"
                        "Test- No. 7\r\n"
                        "Springpr\xFC"
                        "fung Kl. A\r\n"
                        "Rank,Head-No,Horse,Rider,Club,Team,Result\r\n"
                        "1,102,Bella,Bernd Bauer,RFV S\xFC"
                        "d,AUT,0/60.10\r\n"
                        "2,101,Asterix,Anna Arndt,RV Nord,GER,4/58.30\r\n"
                        "3,103,C\xE4sar,Carla Conrad,\"Reitverein M\xFCller, Hans\",SUI,4/61.55\r\n"
                        "not placed\r\n"
                        "4,104,Dido,Dora Dietz,,,8/55.00\r\n"
                        "5,105,Emil,Egon Ernst,,,12/70.02\r\n"
                        ",106,Fanny,Frida Fuchs,,,ele.\r\n"));

    QFile html(htmlPath);
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // The HTML is UTF-8 and says so in its head.
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY2(
        ascending(positions(page, {"<h2>Test- No. 7</h2>", "Springprüfung Kl. A", "<th>Rank</th>", ">Bella<",
                                   ">Cäsar<", "not placed", ">Dido<", ">Fanny<", "www.turnier-am-see.de"})),
        qPrintable(page));
    QCOMPARE(page.count("not placed"), 1);

    QFile plain(textPath + ".txt");
    QVERIFY(plain.open(QIODevice::ReadOnly));
    // The text export is in Windows-1252 with CRLF line ends and columns padded with spaces.
    const QString lines = win1252::decode(plain.readAll());
    QVERIFY(lines.contains(QRegularExpression("\\r\\n +1 +102 +Bella +Bernd Bauer +AUT +0/60\\.10\\r\\n")));
    QVERIFY(ascending(positions(lines, {"Cäsar", "not placed", "Dido"})));
}

void TestPrint::exportsEscapeAndKeepNames() {
    PrintRow row;
    row.rang = 1;
    row.kopfnr = 7;
    row.pfnam = "<script>alert(1)</script>";
    row.name = "Bösch & \"Söhne\" <GmbH>";
    // Fifty letters, wider than any column.
    row.vname = QString(50, u'x');
    row.summe = "0/59.00";
    // Title, text lines, placed count 99, a web address and an empty print time.
    const Options options{"Test- No. 3 <b>", {"A & B"}, 99, "https://x.example/?a=1&b=2", QDateTime()};
    const QString html = QString::fromUtf8(resultHtml({row}, options));
    // The HTML escapes <, >, & and " in every text, title and web address included.
    QVERIFY(!html.contains("<script>") && !html.contains("<GmbH>") && !html.contains("<b>"));
    QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    QVERIFY(html.contains("Bösch &amp; &quot;Söhne&quot; &lt;GmbH&gt;"));
    QVERIFY(html.contains("A &amp; B") && html.contains("?a=1&amp;b=2"));

    const QString csv = win1252::decode(resultCsv({row}, options));
    // The CSV leaves the script text unquoted, as it holds no comma or quote, and quotes the
    // rider's name, doubling its inner quotes; the 50-letter club stays whole.
    QVERIFY2(csv.contains("1,7,<script>alert(1)</script>,\"Bösch & \"\"Söhne\"\" <GmbH>\"," + row.vname +
                          ",,0/59.00"),
             qPrintable(csv));
    // The text export lines its columns up but never cuts a name.
    const QString text = win1252::decode(resultText({row}, options));
    QVERIFY(text.contains(row.pfnam + " " + row.name));
    QVERIFY(text.contains(row.vname));
}

void TestPrint::longNamesEndInsideTheirColumn_data() {
    QTest::addColumn<Report>("report");
    // Right edges of the horse's and the rider's field, in millimetres from the paper's edge.
    QTest::addColumn<double>("horseEnd");
    QTest::addColumn<double>("riderEnd");
    // Start and result lists share the same column edges; the starter board's columns end earlier.
    QTest::newRow("start list") << Report::StartList << 76.1 << 127.7;
    QTest::newRow("result list") << Report::ResultList << 76.1 << 127.7;
    QTest::newRow("starter board") << Report::StarterBoard << 55.3 << 96.6;
}

// A name longer than its printed column ends in "…" inside the column, not in half a letter
// under the next column.
void TestPrint::longNamesEndInsideTheirColumn() {
    QFETCH(Report, report);
    QFETCH(double, horseEnd);
    QFETCH(double, riderEnd);
    PrintRow row;
    row.startnum = 1;
    row.kopfnr = 7;
    row.rang = 1;
    row.pfnam = "Donnerwetter vom Lindenhof und Sonnenschein";
    row.name = "Maximiliane von Hohenzollern-Sigmaringen-Württemberg";
    row.vname = "RV Nord";
    row.team = "GER";
    row.summe = "0/59.00";
    const QString pdf = QDir(m_home.path()).filePath(QString("lang%1.pdf").arg(++m_files));
    {
        // Scoped so the writer is gone before pdftotext reads the file.
        QPdfWriter writer(pdf);
        preparePage(&writer);
        // render reports one page for the single row.
        QCOMPARE(render(report, {row}, Options{"Test- No. 3", {}, 99, {}, QDateTime()}, &writer), 1);
    }
    QString text;
    PDF_TEXT(pdf, text);
    // The cut-off ends of both names are gone, and the horse's name ends in "…" on its line.
    QVERIFY2(!text.contains("Sonnenschein") && !text.contains("Württemberg"), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression("Donnerwetter[^\\n]*…")), qPrintable(text));

    QString html;
    QString why;
    // All pages with bounding boxes, this time capturing xMax, the right edge of each word.
    QVERIFY2(runPdfToText({"-bbox", "-enc", "UTF-8", pdf, "-"}, &html, &why), qPrintable(why));
    static const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    QList<double> elidedEnds;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3).endsWith(u'…'))
            elidedEnds << m.captured(2).toDouble();
    }
    const double point = 72.0 / 25.4;
    // Exactly two words end in "…": the horse's name and the rider's; the club and the rest fit.
    QCOMPARE(elidedEnds.size(), 2);
    // Each right edge may pass its column end by at most 0.5 points; 76.1 mm is about 215.7
    // points.
    QVERIFY2(elidedEnds[0] <= horseEnd * point + 0.5, qPrintable(QString::number(elidedEnds[0] / point)));
    QVERIFY2(elidedEnds[1] <= riderEnd * point + 0.5, qPrintable(QString::number(elidedEnds[1] / point)));
    // The horse's name must also end within 15 points of its column end, so it is not cut far too
    // early.
    QVERIFY(elidedEnds[0] > horseEnd * point - 15);
}

void TestPrint::failuresAreShown() {
    // A connection that is gone: a German message and no preview.
    QSqlDatabase closed = QSqlDatabase::addDatabase("QIBASE", "print-closed");
    PrfRepository closedRepository(closed);
    // The print reports failure, and exactly one dialog, an error, is recorded.
    QVERIFY(!druck::Startliste(closedRepository, 7, 0, &m_mainWindow));
    QList<dialogs::Shown> shown = dialogs::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, QString("error"));
    QVERIFY(shown.first().text.startsWith("Die Liste kann nicht aus der Datenbank gelesen werden"));
    // The local handle is dropped before removeDatabase, which warns while the connection is still
    // in use.
    closed = QSqlDatabase();
    QSqlDatabase::removeDatabase("print-closed");

    // A PDF into a folder that does not exist: the message names the file.
    dialogs::clear();
    const QString nowhere = QDir(m_home.path()).filePath("fehlt/liste.pdf");
    // The preview asks for a PDF inside a folder that does not exist, then closes.
    dialogs::queueDialog([&](QDialog *dialog) {
        dialogs::queueFileName(nowhere);
        qobject_cast<DruckVorschau *>(dialog)->actPdf->trigger();
        return 0;
    });
    // The list itself printed, so Stechliste reports success; the failed export shows as the last
    // message.
    QVERIFY(druck::Stechliste(con(), 7, 0, &m_mainWindow));
    shown = dialogs::shown();
    QCOMPARE(shown.last().kind, QString("error"));
    QVERIFY(shown.last().text.contains("liste.pdf"));
    // No file is left behind at the missing location.
    QVERIFY(!QFile::exists(nowhere));
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
