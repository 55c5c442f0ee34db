/*
 * Tests the three scoreboard windows attached to one router by checking the exact bytes that each
 * checkbox, slider, button or announced value writes to a recording line. Each test builds a fresh
 * Boards, so all three boards share one line and one hub, and any announcement reaches every board
 * whose output is ticked. shown() announces a starter and finished values, then empties the record
 * so a test sees only what its own clicks send. A click runs the window's own handler: ticking a
 * box sends the shown value and unticking sends a one-blank clear.
 */
#include "common/IniFile.h"
#include "console/broadcast/OutputRouter.h"
#include "console/line/FakeLine.h"
#include "console/scoreboards/AlgeBoards.h"
#include "console/scoreboards/AlgeTelegrams.h"
#include "console/scoreboards/BoardWiring.h"
#include "console/scoreboards/KestradaFrames.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Writes = QList<QByteArray>;

// The boards of one console on a recording line, under a router fed by the test.
struct Boards {
    // Keeps every write as a separate entry in call order; tests compare the whole list and reset
    // it with clearWrites between steps.
    FakeLine line;
    OutputHub hub;
    // The router gets the hub's address, which is valid here because members are built in
    // declaration order and hub comes first.
    OutputRouter router{&hub};
    AlgeBoards alge;
    TfrmTafelPraeniteo praeniteo;
    TfrmScoreboardKestrada kestrada;

    Boards() {
        line.open(SerialLineSettings{QStringLiteral("/dev/ttyS1"), 2400, LineFraming::Bytes});
        // All three boards write to this one line, so a single announcement can produce frames
        // from several boards in one list.
        attachBoards(router, &line, &alge, &praeniteo, &kestrada);
    }
    // Values go out as strings with status ImZiel. The final clearWrites drops whatever the ticked
    // boards already sent, so callers start from an empty record.
    void shown(const QString &kopfNr, const QString &faults, const QString &time, const QString &rank) {
        hub.announceStarter(StarterInfo{kopfNr, "Quidam", "Hans", "RV", "GER"});
        hub.announce(OutputChange{OutputField::Faults, faults, ImZiel, false});
        hub.announce(OutputChange{OutputField::Time, time, ImZiel, false});
        hub.announce(OutputChange{OutputField::Rank, rank, ImZiel, false});
        line.clearWrites();
    }
};

} // namespace

class TestBoardWindows : public QObject {
    Q_OBJECT
private slots:
    void praeniteoBoxesSendTheShownValues();
    void praeniteoRankOnTheHeadNumberLine();
    void praeniteoSendAllRunsEachBox();
    void praeniteoBrightness();
    void praeniteoShowAndTitle();

    void kestradaControlButtons();
    void kestradaBoxes();
    void kestradaSuffixesAndBadLine();

    void algeClearAndMenuSwitch_data();
    void algeClearAndMenuSwitch();
};

// The defaults put faults and rank on line B, time on A and the head number on C; the checks below
// depend on that layout.
void TestBoardWindows::praeniteoBoxesSendTheShownValues() {
    Boards b;
    TfrmTafelPraeniteo &w = b.praeniteo;
    QCOMPARE(w.cboxPenalty->currentText(), QStringLiteral("B"));
    QCOMPARE(w.cboxTime->currentText(), QStringLiteral("A"));
    QCOMPARE(w.cboxNr->currentText(), QStringLiteral("C"));
    QCOMPARE(w.cboxRang->currentText(), QStringLiteral("B"));
    b.shown("12", "4", "72.35", "3");

    w.cbFehler->click();
    w.cbZeit->click();
    w.cbK_No->click();
    w.cbRang->click(); // faults and rank share line B; the head number is on C
    // Rank shares line B with faults, so ticking it sends both on B as faults-rank ("B4-3") rather
    // than the rank alone.
    QCOMPARE(b.line.writes(), (Writes{"B4\r", "A72.35\r", "C12\r", "B4-3\r"}));

    // A later rank passes faults first: the two swap places.
    b.line.clearWrites();
    b.hub.announce(OutputChange{OutputField::Rank, "2", ImZiel, false});
    QCOMPARE(b.line.writes(), Writes{"B2-4\r"});
    b.line.clearWrites();

    w.cbFehler->click();
    w.cbZeit->click();
    w.cbK_No->click();
    w.cbRang->click();
    // Unticking sends a one-blank clear for each box; the expected clear for rank is on C.
    QCOMPARE(b.line.writes(), (Writes{"B \r", "A \r", "C \r", "C \r"}));

    // Faults and rank on different lines: ticking "Rank" sends nothing.
    b.line.clearWrites();
    // Line "0" differs from the faults line B, so nothing is combined and ticking Rank writes
    // nothing.
    w.cboxRang->setCurrentText(QStringLiteral("0"));
    w.cbRang->click();
    QCOMPARE(b.line.writes(), Writes{});
}

void TestBoardWindows::praeniteoRankOnTheHeadNumberLine() {
    Boards b;
    // With the head number moved to B, line A is free and the rank tick also sends a
    // rank-head-number telegram there.
    b.praeniteo.cboxNr->setCurrentText(QStringLiteral("B"));
    b.shown("7", "0", "", "2");
    b.praeniteo.cbRang->click();
    // "A02-007" pads the rank to two digits and the head number to three.
    QCOMPARE(b.line.writes(), (Writes{"B0-2\r", "A02-007\r"}));

    b.line.clearWrites();
    b.shown("7", "0", "", "12");
    // shown() clears its own writes, so this only confirms nothing is written after it returns.
    QCOMPARE(b.line.writes(), Writes{});
    b.praeniteo.cbRang->click();
    b.praeniteo.cbRang->click();
    // Untick clears B. On re-tick, the two-digit rank 12 is sent as "B012" with faults 0 and no
    // dash, and as "A12-007" on A.
    QCOMPARE(b.line.writes(), (Writes{"B \r", "B012\r", "A12-007\r"}));
}

void TestBoardWindows::praeniteoSendAllRunsEachBox() {
    Boards b;
    b.praeniteo.cbZeit->click();
    b.shown("12", "4", "61.5", "3");
    b.line.clearWrites();
    // "Time" is ticked already and stays so; the other three run their events in order.
    b.praeniteo.cbSend->click();
    QCOMPARE(b.line.writes(), (Writes{"B4\r", "C12\r", "B4-3\r"}));
    b.line.clearWrites();
    b.praeniteo.cbSend->click();
    QCOMPARE(b.line.writes(), (Writes{"B \r", "A \r", "C \r", "C \r"}));
    for (QCheckBox *box : {b.praeniteo.cbFehler, b.praeniteo.cbZeit, b.praeniteo.cbK_No, b.praeniteo.cbRang})
        QVERIFY(!box->isChecked());
}

void TestBoardWindows::praeniteoBrightness() {
    Boards b;
    TfrmTafelPraeniteo &w = b.praeniteo;
    // The bar starts at 125. Ticking Auto sends the automatic-brightness telegram and changes the
    // label to "Auto".
    QCOMPARE(w.TrackBar1->value(), 125);
    w.CheckBox1->click();
    QCOMPARE(b.line.writes(), Writes{"Z 301\r"});
    QCOMPARE(w.Label1->text(), QStringLiteral("Auto"));

    // Moving the bar unticks "Auto", whose own event sends the brightness once more.
    b.line.clearWrites();
    // The first "Z 000" comes from the bar and the second from Auto being unticked; at 0 the label
    // reads "max".
    w.TrackBar1->setValue(0);
    QCOMPARE(b.line.writes(), (Writes{"Z 000\r", "Z 000\r"}));
    QVERIFY(!w.CheckBox1->isChecked());
    QCOMPARE(w.Label1->text(), QStringLiteral("max"));

    b.line.clearWrites();
    // Auto is already unticked, so only the bar's own write appears.
    w.TrackBar1->setValue(255);
    QCOMPARE(b.line.writes(), Writes{"Z 255\r"});
}

void TestBoardWindows::praeniteoShowAndTitle() {
    Boards b;
    QCOMPARE(b.praeniteo.windowTitle(), QStringLiteral("Score Board Praeniteo"));
    b.praeniteo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.praeniteo));
    // The first show writes the automatic-brightness telegram twice and leaves Auto ticked.
    QCOMPARE(b.line.writes(), (Writes{"Z 301\r", "Z 301\r"}));
    QVERIFY(b.praeniteo.CheckBox1->isChecked());

    // Shown again with "Auto" ticked: the event runs once.
    b.praeniteo.hide();
    b.line.clearWrites();
    b.praeniteo.show();
    QCOMPARE(b.line.writes(), Writes{"Z 301\r"});

    // The title shows the port number, and the window keeps its stay-on-top flag.
    b.praeniteo.setSchnittstelle(2);
    QCOMPARE(b.praeniteo.windowTitle(), QStringLiteral("    Scoreboard an Com 2"));
    QVERIFY(b.praeniteo.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestBoardWindows::kestradaControlButtons() {
    Boards b;
    TfrmScoreboardKestrada &w = b.kestrada;
    QCOMPARE(w.tbBrightness->value(), 31);
    QTest::mouseClick(w.btnTafelOn, Qt::LeftButton);
    QTest::mouseClick(w.btnTafelOff, Qt::LeftButton);
    QTest::mouseClick(w.btnBrightness, Qt::LeftButton);
    w.tbBrightness->setValue(0);
    QTest::mouseClick(w.btnBrightness, Qt::LeftButton);
    // Only four frames are expected, so clicking the scroll-text button adds no write here.
    QTest::mouseClick(w.btnsendScrollText, Qt::LeftButton);
    QCOMPARE(b.line.writes(), (Writes{kestrada::boardOn(), kestrada::boardOff(), kestrada::brightness(31),
                                      kestrada::brightness(0)}));
}

void TestBoardWindows::kestradaBoxes() {
    Boards b;
    TfrmScoreboardKestrada &w = b.kestrada;
    // Faults output is enabled on the alge board and on praeniteo first, so the kestrada tick then
    // shows faults on every board.
    b.alge.setFehlerSenden(true);
    b.praeniteo.cbFehler->click();
    b.shown("12", "4", "0.0", "3");

    // Ticking "Penalty" runs the whole faults output: every board with faults on shows them.
    w.cbFehler->click();
    QCOMPARE(b.line.writes(), (Writes{alge::fehler('A', "400"), alge::fehler('A', "400"), "B4\r",
                                      kestrada::textFrame(2, "4 pkt")}));
    b.line.clearWrites();
    w.cbFehler->click();
    QCOMPARE(b.line.writes(), Writes{kestrada::textFrame(2, " ")});

    // Ticking "Time" while the time runs shows the current second at once.
    b.line.clearWrites();
    // Laeuft marks a running time. Running times reach kestrada as whole seconds: 71.4 becomes
    // "71.00 sec", 71.9 adds nothing in the same second, and 72.0 sends "72.00 sec".
    b.hub.announce(OutputChange{OutputField::Time, "71.4", Laeuft, false});
    w.cbZeit->click();
    b.hub.announce(OutputChange{OutputField::Time, "71.9", Laeuft, false});
    b.hub.announce(OutputChange{OutputField::Time, "72.0", Laeuft, false});
    w.cbZeit->click();
    QCOMPARE(b.line.writes(), (Writes{kestrada::textFrame(3, "71.00 sec"),
                                      kestrada::textFrame(3, "72.00 sec"), kestrada::textFrame(3, " ")}));
    // Byte 6 of the one-blank clear frame is expected to be 0x0D, the same as the one-character
    // rows in tst_telegrams.
    QCOMPARE(quint8(b.line.writes().last()[6]), quint8(0x0D));

    // "H_No" and "Rank" send nothing at once.
    b.line.clearWrites();
    w.cbK_No->click();
    w.cbRang->click();
    QCOMPARE(b.line.writes(), Writes{});
}

void TestBoardWindows::kestradaSuffixesAndBadLine() {
    Boards b;
    TfrmScoreboardKestrada &w = b.kestrada;
    w.cbK_No->click();
    w.cbRang->click();
    w.cbK_NrAnhang->click();
    w.edtRang->setText(QStringLiteral(". Platz"));
    b.hub.announceStarter(StarterInfo{"12", "Quidam", "Hans", "RV", "GER"});
    b.hub.announce(OutputChange{OutputField::Rank, "3", ImZiel, false});
    QCOMPARE(b.line.writes(), (Writes{kestrada::textFrame(1, "12"), kestrada::textFrame(1, "3. Platz")}));

    b.line.clearWrites();
    QSignalSpy status(&w, &TfrmScoreboardKestrada::statusText);
    // Neither "x" nor "10" is accepted as a line. Both announcements write nothing, each emits
    // statusText once, and the first message quotes the bad entry.
    w.cboxRang->setCurrentText(QStringLiteral("x"));
    b.hub.announce(OutputChange{OutputField::Rank, "4", ImZiel, false});
    w.cboxRang->setCurrentText(QStringLiteral("10"));
    b.hub.announce(OutputChange{OutputField::Rank, "5", ImZiel, false});
    QCOMPARE(b.line.writes(), Writes{});
    QCOMPARE(status.size(), 2);
    QVERIFY(status.at(0).at(0).toString().contains(QStringLiteral("„x“")));
}

void TestBoardWindows::algeClearAndMenuSwitch_data() {
    // Only an "Alge" value of 1 enables the menu; an absent key, 0, or a non-number all leave it
    // off.
    QTest::addColumn<QString>("iniLine");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("not set") << "" << false;
    QTest::newRow("Alge=1") << "Alge=1" << true;
    QTest::newRow("Alge=0") << "Alge=0" << false;
    QTest::newRow("not a number") << "Alge=ja" << false;
}

void TestBoardWindows::algeClearAndMenuSwitch() {
    QFETCH(QString, iniLine);
    QFETCH(bool, enabled);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("parcoura.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written with CRLF line ends under [ComPortScoreboard]; in the "not set" row only
    // an empty line follows Com=2.
    file.write("[ComPortScoreboard]\r\nCom=2\r\n" + iniLine.toLatin1() + "\r\n");
    file.close();
    QCOMPARE(AlgeBoards::menuEnabled(IniFile(file.fileName())), enabled);

    Boards b;
    // The Boards object does not read the ini file, so this clear is the same in every row: three
    // blanks of faults on B and one blank on each of A, C and D.
    b.alge.GAZ41Click();
    QCOMPARE(b.line.writes(), (Writes{alge::fehler('B', "   "), alge::wert('A', " "), alge::wert('C', " "),
                                      alge::wert('D', " ")}));
}

QTEST_MAIN(TestBoardWindows)
#include "tst_boardwindows.moc"
