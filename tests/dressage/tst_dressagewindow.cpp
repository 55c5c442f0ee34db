/*
 * Drives the dressage window through a whole console. Rows go into a test database and the start
 * list opens the window; the tests then type marks, click check boxes, mode and status buttons, or
 * read a robot marks file. They check the window's fields, the stored PRF row and the UDP display
 * messages. DressageFixture wires the window's row, head-number and layout requests back to the
 * start list as the console does, and collects display messages through a local socket. messages()
 * sends its own marker and reads until that marker returns, so each call returns what was sent
 * since the previous one.
 */
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/Win1252.h"
#include "console/broadcast/DisplaySender.h"
#include "console/competition/StartListModel.h"
#include "console/dressage/TfrmDressur.h"
#include "console/robot/RoboToris.h"
#include "tests/competition/ConsoleFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Builds an expected sort key: 65 '9' characters followed by the given digits, so each test spells
// out only the last part of its ERGVISUMME.
QString key(const char *digits) {
    return QString(65, u'9') + QLatin1String(digits);
}

// A whole console on a test database with the dressage window on it, its display messages going
// to a socket of the test on 127.0.0.1, and the robot's marks folder in a folder of the test.
struct DressageFixture : ConsoleFixture {
    // Bound in the constructor to a free port on 127.0.0.1. That port is written to the ini before
    // the DisplaySender is built from it, so the sender's datagrams arrive here.
    QUdpSocket receiver;
    // Declared before window, so it is destroyed after it; the window is given only a raw pointer
    // to this sender.
    std::unique_ptr<DisplaySender> sender;
    std::unique_ptr<TfrmDressur> window;
    QTemporaryDir marksFolder;
    // Every file name the window announces through layoutGewaehlt, in the order it was announced.
    QStringList layouts;

    DressageFixture() {
        // Port 0 lets the system pick a free port, which receiver.localPort() then reports.
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        IniFile &ini = console->ini();
        QVERIFY(
            ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1")));
        QVERIFY(ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), receiver.localPort()));
        // The marks folder must be in the ini before the window is built, since the window gets
        // the console that owns this ini.
        QVERIFY(ini.writeString(QLatin1String(robot::iniSection), QLatin1String(robot::iniMarksFolder),
                                marksFolder.path()));
        sender = std::make_unique<DisplaySender>(ini);
        window = std::make_unique<TfrmDressur>(console.get(), sender.get());
        // The list's side of the window's requests, as the console wires it.
        QObject::connect(window.get(), &TfrmDressur::zeileWaehlen, [this](qint64 id) {
            // When the id is not in the list, the request falls back to the list's last row.
            if (!select(id))
                start()->setCurrentRow(start()->rowCount() - 1);
        });
        QObject::connect(window.get(), &TfrmDressur::kopfNrWaehlen, [this](int kopfNr) {
            // Scans from the top and stops at the first row with that KOPFNR; with no match the
            // current row stays where it was.
            for (int r = 0; r < start()->rowCount(); ++r)
                if (start()->IBQueryStart->value(r, QStringLiteral("KOPFNR")).toInt() == kopfNr) {
                    start()->setCurrentRow(r);
                    return;
                }
        });
        QObject::connect(window.get(), &TfrmDressur::layoutGewaehlt,
                         [this](const QString &file) { layouts << file; });
    }

    // The display messages sent since the last call, in order. The deferred starter block goes
    // out first; a marker sent last tells when everything before it has arrived.
    QList<QByteArray> messages() {
        // Processed first so that the deferred starter block is sent before the marker and is
        // collected in this call.
        QCoreApplication::processEvents();
        const QByteArray marker = "999:Ende";
        sender->UdpSenden(999, QStringLiteral("Ende"));
        QList<QByteArray> got;
        QDeadlineTimer deadline(10'000);
        while (!deadline.hasExpired()) {
            // waitForReadyRead gets only the remaining time; on a timeout the loop re-checks the
            // deadline and ends with the warning below.
            if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(int(deadline.remainingTime())))
                continue;
            const QByteArray data = receiver.receiveDatagram().data();
            // The marker itself is not returned, so a test that expects no messages gets an empty
            // list.
            if (data == marker)
                return got;
            got << data;
        }
        qWarning() << "marker did not arrive";
        return got;
    }

    void setMarks(const QList<QLineEdit *> &fields, const QStringList &texts) {
        // Sets field i to text i, so texts must hold at least as many entries as fields.
        for (int i = 0; i < fields.size(); ++i)
            fields[i]->setText(texts[i]);
    }
    // Leaves a mark field as the keyboard would.
    void leave(QLineEdit *field) {
        // A focus-out with TabFocusReason makes the window normalise the field, e.g. "7,5" becomes
        // "7.5" in separateScoreStoredAndAnnounced.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
};

// A click on the button's circle, where the scorer clicks.
void clickRadio(QRadioButton *button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

QVariant column(const QVariantMap &row, const char *name) {
    return row.value(QLatin1String(name));
}

} // namespace

// Each private slot is a QtTest test function; a _data slot supplies the rows of the test with the
// same name.
class TestDressageWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        // Runs before every test function, so that shown() and shownTexts() report only the
        // dialogs of the current test.
        dialogs::clear();
    }
    void startsWithItsSettings();
    void separateScoreStoredAndAnnounced();
    void freestyleScoreStored();
    void statusButtons_data();
    void statusButtons();
    void storeRefused_data();
    void storeRefused();
    void marksReadFromRobotFile();
    void marksFileRefused_data();
    void marksFileRefused();
};

// A fresh window with no starters: 3 judges at 300 points each, every judge checked, separate
// mode, and sending off.
void TestDressageWindow::startsWithItsSettings() {
    DressageFixture f;
    TfrmDressur &w = *f.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Dressur   -WNS-"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.size(), QSize(502, 382));
    QCOMPARE(w.edtRichter->text(), QStringLiteral("3"));
    QCOMPARE(w.edtPunkte->text(), QStringLiteral("300"));
    for (QCheckBox *c : {w.chkE, w.chkH, w.chkC, w.chkM, w.chkB})
        QVERIFY(c->isChecked());
    QVERIFY(w.RadioButtonWNS->isChecked());
    QCOMPARE(w.modus(), dressage::Mode::Separate);
    QVERIFY(w.Netzsenden->isCheckable() && !w.netzSenden());
    QCOMPARE(w.Label12->text(), QStringLiteral("Punkte"));
    QCOMPARE(w.Label8->text(), QStringLiteral("Summe Pkt"));
    QStringList headings;
    for (QLabel *l : {w.Label3, w.Label4, w.Label5, w.Label6, w.Label7})
        headings << l->text();
    QCOMPARE(headings, QStringList({"-E-", "-H-", "-C-", "-M-", "-B-"}));
    // "-WMS-": no B marks.
    for (QWidget *b : {static_cast<QWidget *>(w.Label13), static_cast<QWidget *>(w.Label14),
                       static_cast<QWidget *>(w.edtSum_b), static_cast<QWidget *>(w.edtE_b),
                       static_cast<QWidget *>(w.edtB_b)})
        QVERIFY(b->isHidden());
    // Switched off at start: nothing goes to the displays.
    QVERIFY(f.messages().isEmpty());
}

void TestDressageWindow::separateScoreStoredAndAnnounced() {
    DressageFixture f;
    TestDatabase &d = f.database;
    // The list opens on this starter, whose head number shows as 5 below; the rider under test is
    // the second one.
    const qint64 first = d.addStarter(1, 0, 1, 5, "Aramis", "Anna Alt");
    const qint64 rider = d.addStarter(1, 0, 2, 17, QStringLiteral("Königstraum"),
                                      QStringLiteral("Sören Kühn"), "RV Kleve", "GER");
    // "-WMS-" leaves the B columns alone.
    QVERIFY(d.exec("update PRF set DRE_H_B = 5 where ID = :id", {{"id", rider}}));
    QVERIFY(f.start()->Start1Click());
    TfrmDressur &w = *f.window;
    // Hidden, the window follows the list.
    QVERIFY(w.isHidden());
    QCOMPARE(w.dbedtKopf_nr->text(), QStringLiteral("5"));
    QVERIFY(f.select(rider));
    QCOMPARE(w.dbedtKopf_nr->text(), QStringLiteral("17"));
    QCOMPARE(w.DBPferd->text(), QStringLiteral("Königstraum"));
    QCOMPARE(w.DBReiter->text(), QStringLiteral("Sören Kühn"));
    QCOMPARE(w.DBVerein->text(), QStringLiteral("RV Kleve"));
    QCOMPARE(w.DBNation->text(), QStringLiteral("GER"));
    QCOMPARE(w.edtE->text(), QStringLiteral("0")); // no mark yet
    // The hidden B field still shows the 5 written into DRE_H_B.
    QCOMPARE(w.edtH_b->text(), QStringLiteral("5"));
    QCOMPARE(w.DBedtRang->text(), QString());
    QVERIFY(f.messages().isEmpty());

    // Turning sending on first announces the separate layout, the "50:D" at the head of the
    // expected messages.
    w.Netzsenden->trigger();
    QVERIFY(w.netzSenden());
    // With only B marked, the sum is 7.5 and the percent is 7.5 / (3 × 300) × 100 = 0.833, which
    // gives the "56:7.5" and "57:0.833" below.
    w.edtB->setText(QStringLiteral("7,5"));
    f.leave(w.edtB);
    QCOMPARE(w.edtB->text(), QStringLiteral("7.5"));
    // Unchecking M and B hides and empties their fields; each emptying goes out as a message with
    // no value.
    QTest::mouseClick(w.chkM, Qt::LeftButton);
    QTest::mouseClick(w.chkB, Qt::LeftButton);
    QVERIFY(w.edtM->isHidden() && w.edtM->text().isEmpty() && w.edtM_b->text().isEmpty());
    QVERIFY(w.edtB->isHidden() && w.edtB->text().isEmpty());
    // 210 + 215.5 + 205 = 630.5, and 630.5 / 900 × 100 = 70.0555…, shown with three decimals as
    // 70.056.
    f.setMarks({w.edtE, w.edtH, w.edtC}, {"210", "215,5", "205"});
    f.leave(w.edtC);
    QCOMPARE(w.edtH->text(), QStringLiteral("215.5"));
    QCOMPARE(w.edtSum->text(), QStringLiteral("630.5"));
    QCOMPARE(w.edtProzent->text(), QStringLiteral("70.056"));
    // Every change went out in the order it happened; the hidden B fields too.
    QCOMPARE(f.messages(), QList<QByteArray>({"50:D", "55:7,5", "55:7.5", "56:7.5", "57:0.833",
                                              "54:", "61:", "55:", "62:", "51:210", "52:215,5", "53:205",
                                              "52:215.5", "56:630.5", "57:70.056"}));

    // Stores through the handler directly; true means the row was written.
    QVERIFY(w.btnSpeichernClick());
    const QVariantMap row = f.row(rider);
    QCOMPARE(column(row, "DRE_E").toDouble(), 210.0);
    QCOMPARE(column(row, "DRE_H").toDouble(), 215.5);
    QCOMPARE(column(row, "DRE_C").toDouble(), 205.0);
    QVERIFY(column(row, "DRE_M").isNull());
    QVERIFY(column(row, "DRE_B").isNull());
    QCOMPARE(column(row, "DRE_H_B").toDouble(), 5.0);
    QVERIFY(column(row, "DRE_SUM_B").isNull());
    QCOMPARE(column(row, "DRE_SUMME").toDouble(), 630.5);
    QCOMPARE(column(row, "DRE_PROZENT").toDouble(), 70.056);
    // A scored starter is stored with BOOL_START 0 and AUSGRUND 0.
    QCOMPARE(column(row, "BOOL_START").toInt(), 0);
    QCOMPARE(column(row, "AUSGRUND").toInt(), 0);
    QCOMPARE(column(row, "ERGVISUMME").toString(), key("99369499"));
    // The list was reloaded and is back on the stored row, now ranked first.
    QCOMPARE(f.start()->currentId(), rider);
    QCOMPARE(f.listedIds(), QList<qint64>({first, rider}));
    QCOMPARE(w.DBedtRang->text(), QStringLiteral("1"));
    QCOMPARE(w.edtSum->text(), QStringLiteral("630.5"));

    // The reload passed the first row; the block announces only the row the list stopped at.
    const QList<QByteArray> sent = f.messages();
    // The joined list is the failure text, so a missing message shows what did arrive.
    QVERIFY2(sent.contains("8:1"), sent.join(' '));
    const QList<QByteArray> block = {"1:17",
                                     win1252::encode(QStringLiteral("2:Königstraum")),
                                     win1252::encode(QStringLiteral("3:Sören Kühn")),
                                     "4:RV Kleve",
                                     "5:GER",
                                     win1252::encode(QStringLiteral("99:Überschrift"))};
    // The block is the last thing before the marker, with umlauts in Windows-1252 as the displays
    // get them.
    QCOMPARE(sent.mid(sent.size() - block.size()), block);
    // Across the reload only one head-number message goes out, so the row the list passed on the
    // way is never announced.
    QCOMPARE(sent.count("1:17") + sent.count("1:5"), 1);
}

void TestDressageWindow::freestyleScoreStored() {
    DressageFixture f;
    const qint64 rider = f.database.addStarter(1, 0, 1, 17, "Pferd", "Reiter");
    QVERIFY(f.start()->Start1Click());
    TfrmDressur &w = *f.window;
    // Freestyle relabels the marks as A-note percentages and shows the B fields, including the M
    // fields still checked at this point.
    clickRadio(w.RadioButtonKuer);
    QCOMPARE(w.modus(), dressage::Mode::Freestyle);
    QCOMPARE(w.Label12->text(), QStringLiteral("A-Note %"));
    QCOMPARE(w.Label8->text(), QStringLiteral("Summe A-Note %"));
    QVERIFY(!w.Label13->isHidden() && !w.Label14->isHidden() && !w.edtSum_b->isHidden() &&
            !w.edtM_b->isHidden());
    QTest::mouseClick(w.chkM, Qt::LeftButton);
    QTest::mouseClick(w.chkB, Qt::LeftButton);
    QVERIFY(w.edtM_b->isHidden() && w.edtB_b->isHidden() && !w.edtE_b->isHidden());
    f.setMarks({w.edtE, w.edtH, w.edtC, w.edtE_b, w.edtH_b, w.edtC_b}, {"70", "72", "71", "75", "74", "76"});
    // A marks 70, 72 and 71 average to 71, B marks 75, 74 and 76 average to 75, and the percent is
    // (71 + 75) / 2 = 73.000.
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QCOMPARE(w.edtSum->text(), QStringLiteral("71"));
    QCOMPARE(w.edtSum_b->text(), QStringLiteral("75"));
    QCOMPARE(w.edtProzent->text(), QStringLiteral("73.000"));
    QTest::mouseClick(w.btnSpeichern, Qt::LeftButton);
    // No dialog may appear; if one does, its text becomes the failure message.
    QVERIFY2(dialogs::shown().isEmpty(), qPrintable(dialogs::shownTexts().join('\n')));

    const QVariantMap row = f.row(rider);
    QCOMPARE(column(row, "DRE_E").toDouble(), 70.0);
    QCOMPARE(column(row, "DRE_C_B").toDouble(), 76.0);
    QCOMPARE(column(row, "DRE_H_B").toDouble(), 74.0);
    QVERIFY(column(row, "DRE_M").isNull() && column(row, "DRE_M_B").isNull());
    QVERIFY(column(row, "DRE_B").isNull() && column(row, "DRE_B_B").isNull());
    QCOMPARE(column(row, "DRE_SUMME").toDouble(), 71.0);
    QCOMPARE(column(row, "DRE_SUM_B").toDouble(), 75.0);
    QCOMPARE(column(row, "DRE_PROZENT").toDouble(), 73.0);
    QCOMPARE(column(row, "ERGVISUMME").toString(), key("99853999")); // v = 71 + 75

    // The mode buttons announce their layout whether or not "Netz senden" is on.
    clickRadio(w.RadioButtonWNS);
    QVERIFY(w.edtE_b->isHidden() && w.Label13->isHidden());
    QCOMPARE(w.Label12->text(), QStringLiteral("Punkte"));
    // One layout per mode click: freestyle first, then the separate mode.
    QCOMPARE(f.layouts, QStringList({"kuer.txt", "wns.txt"}));
    QCOMPARE(f.messages(), QList<QByteArray>({"50:K", "50:D"}));
    // Turned on in "-Kür-", the switch announces the freestyle layout.
    clickRadio(w.RadioButtonKuer);
    w.Netzsenden->trigger();
    w.Netzsenden->trigger();
    QCOMPARE(f.messages(), QList<QByteArray>({"50:K", "50:K"}));
}

void TestDressageWindow::statusButtons_data() {
    // One row per status button: the button's object name, the BOOL_START it stores, and the
    // AUSGRUND and ERGVISUMME it leaves. Those two columns are compared both on nullness and as
    // text, so an empty key and a NULL key differ.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("boolStart");
    QTest::addColumn<QVariant>("ausgrund");
    QTest::addColumn<QVariant>("key");
    QTest::newRow("aufgeben(F9)") << "btnAufgabe" << -2 << QVariant(2) << QVariant(QString());
    QTest::newRow("ausgesch.(F8)") << "btnAusgesch" << -1 << QVariant(1) << QVariant(QString());
    QTest::newRow("nicht anget.(F10)") << "btnNicht" << -10 << QVariant(10) << QVariant(QString());
    // Reset stores BOOL_START 1 and clears AUSGRUND and the key to NULL.
    QTest::newRow("Reset") << "btnReset" << 1 << QVariant() << QVariant();
}

void TestDressageWindow::statusButtons() {
    QFETCH(QString, button);
    QFETCH(int, boolStart);
    QFETCH(QVariant, ausgrund);
    QFETCH(QVariant, key);
    DressageFixture f;
    TestDatabase &d = f.database;
    const qint64 waiting = d.addStarter(1, 0, 3, 5, "A", "Wartend");
    const qint64 scored = d.addStarter(1, 0, 2, 17, "B", "Gerichtet");
    // Gives the starter a full freestyle result and a sort key, so each button has marks and a key
    // to clear.
    QVERIFY(d.exec("update PRF set BOOL_START = 0, AUSGRUND = 0, ERGVISUMME = :k, DRE_E = 70, DRE_H = 72, "
                   "DRE_C = 71, DRE_E_B = 75, DRE_H_B = 74, DRE_C_B = 76, DRE_SUMME = 71, DRE_SUM_B = 75, "
                   "DRE_PROZENT = 73 where ID = :id",
                   {{"k", QString(65, u'9') + "99853999"}, {"id", scored}}));
    QVERIFY(f.start()->Start1Click());
    QVERIFY(f.select(scored));
    TfrmDressur &w = *f.window;
    QCOMPARE(w.edtC->text(), QStringLiteral("71"));
    QCOMPARE(w.edtC_b->text(), QStringLiteral("76"));
    QCOMPARE(w.DBedtRang->text(), QStringLiteral("1"));

    // A status in "-WMS-" empties the B columns too.
    QTest::mouseClick(w.findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY2(dialogs::shown().isEmpty(), qPrintable(dialogs::shownTexts().join('\n')));
    const QVariantMap row = f.row(scored);
    QCOMPARE(column(row, "BOOL_START").toInt(), boolStart);
    QCOMPARE(column(row, "AUSGRUND").isNull(), ausgrund.isNull());
    QCOMPARE(column(row, "AUSGRUND").toInt(), ausgrund.toInt());
    QCOMPARE(column(row, "ERGVISUMME").isNull(), key.isNull());
    QCOMPARE(column(row, "ERGVISUMME").toString(), key.toString());
    // Every mark, sum and percent column is NULL afterwards, in A and B alike.
    for (const char *c : {"DRE_E", "DRE_H", "DRE_C", "DRE_M", "DRE_B", "DRE_E_B", "DRE_H_B", "DRE_C_B",
                          "DRE_M_B", "DRE_B_B", "DRE_SUMME", "DRE_SUM_B", "DRE_PROZENT"})
        QVERIFY2(column(row, c).isNull(), c);
    // The list starts again at its first row: "Reset" puts the starter back among those still
    // to start (before the waiting one, who has the later start number), a status at the end.
    const bool back = boolStart > 0;
    QCOMPARE(f.listedIds(), back ? QList<qint64>({scored, waiting}) : QList<qint64>({waiting, scored}));
    QCOMPARE(f.start()->currentRow(), 0);
    QCOMPARE(w.dbedtKopf_nr->text(), back ? QStringLiteral("17") : QStringLiteral("5"));
}

void TestDressageWindow::storeRefused_data() {
    // rechne tells whether Button1Click runs; a null typedAfter means nothing is typed after
    // computing.
    QTest::addColumn<QString>("richter");
    QTest::addColumn<QString>("punkte");
    QTest::addColumn<bool>("rechne");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::newRow("no judges") << "0"
                               << "300" << true << QString() << "Anzahl Richter darf nicht 0";
    QTest::newRow("no points") << "3"
                               << "0" << true << QString() << "Punkte pro Richter dürfen nicht 0";
    QTest::newRow("before computing") << "3"
                                      << "300" << false << QString() << "„Summe Pkt“ und „Prozente“";
    QTest::newRow("mark typed after computing") << "3"
                                                << "300" << true << "211"
                                                << "Bitte zuerst „Rechne“ drücken";
}

void TestDressageWindow::storeRefused() {
    QFETCH(QString, richter);
    QFETCH(QString, punkte);
    QFETCH(bool, rechne);
    QFETCH(QString, typedAfter);
    QFETCH(QString, message);
    DressageFixture f;
    const qint64 rider = f.database.addStarter(1, 0, 1, 17, "Pferd", "Reiter");
    QVERIFY(f.start()->Start1Click());
    TfrmDressur &w = *f.window;
    // The judge and point counts are set before computing, so a zero in either is in place when
    // Button1Click runs.
    w.edtRichter->setText(richter);
    w.edtPunkte->setText(punkte);
    f.setMarks({w.edtE, w.edtH, w.edtC}, {"210", "215.5", "205"});
    if (rechne)
        w.Button1Click();
    if (!typedAfter.isNull())
        w.edtE->setText(typedAfter);
    // Every row is refused. The dialog text must contain the row's message part, and the PRF row
    // keeps BOOL_START 1 with no result.
    QVERIFY(!w.btnSpeichernClick());
    const QString shown = dialogs::shownTexts().join('\n');
    QVERIFY2(shown.contains(message), qPrintable(shown));
    const QVariantMap row = f.row(rider);
    QCOMPARE(column(row, "BOOL_START").toInt(), 1);
    QVERIFY(column(row, "ERGVISUMME").isNull());
    QVERIFY(column(row, "DRE_SUMME").isNull() && column(row, "DRE_E").isNull());
}

void TestDressageWindow::marksReadFromRobotFile() {
    DressageFixture f;
    TestDatabase &d = f.database;
    d.addStarter(1, 0, 1, 5, "A", "Erster");
    const qint64 rider = d.addStarter(1, 0, 2, 17, "B", "Zweiter");
    d.addStarter(1, 0, 3, 23, "C", "Dritter");
    QVERIFY(f.start()->Start1Click());
    // The window reads 1.tor in the marks folder set in the ini.
    QFile file(QDir(f.marksFolder.path()).filePath(QStringLiteral("1.tor")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second value, 17, selects the second starter. The fifth to ninth values land in the H,
    // C, M, B and E headings, as the comparison below shows.
    file.write("1,17,0,0,68,70,69,71,72\r\n");
    file.close();
    TfrmDressur &w = *f.window;
    // M is unchecked before reading, so its mark shows only in the heading.
    QTest::mouseClick(w.chkM, Qt::LeftButton);

    QTest::mouseClick(w.btnRoboLesen, Qt::LeftButton);
    QVERIFY2(dialogs::shown().isEmpty(), qPrintable(dialogs::shownTexts().join('\n')));
    QCOMPARE(f.start()->currentId(), rider);
    QCOMPARE(w.dbedtKopf_nr->text(), QStringLiteral("17"));
    QStringList headings, fields;
    for (QLabel *l : {w.Label3, w.Label4, w.Label5, w.Label6, w.Label7})
        headings << l->text();
    for (QLineEdit *e : {w.edtE, w.edtH, w.edtC, w.edtM, w.edtB})
        fields << e->text();
    QCOMPARE(headings, QStringList({"72", "68", "70", "69", "71"}));
    // Judge M does not take part: his heading shows the mark, his field stays empty.
    QCOMPARE(fields, QStringList({"72", "68", "70", "", "71"}));

    // Read marks are neither computed nor stored until the scorer says so.
    QVERIFY(!w.btnSpeichernClick());
    QVERIFY(f.row(rider).value("DRE_E").isNull());
    QVERIFY(w.Button1Click());
    // The sum of the checked fields is 72 + 68 + 70 + 71 = 281.
    QCOMPARE(w.edtSum->text(), QStringLiteral("281"));
    QVERIFY(w.btnSpeichernClick());
    QCOMPARE(f.row(rider).value("DRE_B").toDouble(), 71.0);
    // After storing, the headings show the judge letters again.
    QCOMPARE(w.Label3->text(), QStringLiteral("-E-"));
    QCOMPARE(w.Label7->text(), QStringLiteral("-B-"));
}

void TestDressageWindow::marksFileRefused_data() {
    // A line break alone stands for the empty file, because empty contents mean no file is written
    // at all.
    QTest::addColumn<QByteArray>("contents"); // empty: no file
    QTest::addColumn<QString>("message");     // a part of it, after the file's name
    QTest::newRow("missing") << QByteArray() << "ist nicht vorhanden";
    QTest::newRow("empty") << QByteArray("\r\n") << "ist leer";
    QTest::newRow("head number not a number") << QByteArray("1,x7,0,0,68,70,69,71,72\r\n") << "Feld 2";
    QTest::newRow("head number not listed") << QByteArray("1,99,0,0,68,70,69,71,72\r\n") << "Kopfnummer 99";
}

void TestDressageWindow::marksFileRefused() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    DressageFixture f;
    f.database.addStarter(1, 0, 1, 5, "A", "Erster");
    f.database.addStarter(1, 0, 2, 17, "B", "Zweiter");
    QVERIFY(f.start()->Start1Click());
    const QString path = QDir(f.marksFolder.path()).filePath(QStringLiteral("1.tor"));
    if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    TfrmDressur &w = *f.window;
    // Exactly one dialog appears, naming the file with native separators and the problem. The list
    // row, the marks and the headings stay as they were.
    QVERIFY(!w.btnRoboLesenClick());
    const QStringList shown = dialogs::shownTexts();
    QVERIFY2(shown.size() == 1 && shown.first().contains(QDir::toNativeSeparators(path)) &&
                 shown.first().contains(message),
             qPrintable(shown.join('\n')));
    QCOMPARE(f.start()->currentRow(), 0);
    QCOMPARE(w.edtE->text(), QStringLiteral("0"));
    QCOMPARE(w.Label3->text(), QStringLiteral("-E-"));
}

QTEST_MAIN(TestDressageWindow)
#include "tst_dressagewindow.moc"
