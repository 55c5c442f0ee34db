#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/input/ImpulseInput.h"
#include "console/input/ImpulseLog.h"
#include "console/input/ImpulseRules.h"
#include "console/line/SerialLine.h"
#include "console/timing/TfrmSerielleSchnitt.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"
#include "tests/support/PtyPair.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr qint64 ms = 1'000'000;

// A console whose timing line is a pseudo-terminal (or none), with the timing window at hand. The
// input's rules are tested without a window (tests/input); here the window, the real line and
// the serial settings meet.
struct InputFixture : ConsoleFixture {
    TfrmZeitmessung *z = console->frmZeitmessung;
    TfrmSerielleSchnitt *serial = console->frmSerielleSchnitt;
    QSignalSpy countdown{console->eingang, &ImpulseInput::countdownGedrueckt};

    // Chooses port 1 on the given device and method in the INI file and starts the dialog as at
    // program start.
    void useLine(const QString &device, TimingMethod method) {
        IniFile &ini = console->ini();
        ini.writeInteger(QStringLiteral("ComPort"), QStringLiteral("Com"), 1);
        ini.writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), device);
        ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Zeitmessmethode"), int(method));
        serial->FormCreate();
    }
    qint64 now() const { return clock.nowNs(); }
    // Entries of an impulse list (its last row is always empty).
    static QList<qint64> entries(const QTableWidget *list) {
        QList<qint64> out;
        for (int r = 0; r + 1 < list->rowCount(); ++r)
            out << (list->item(r, 0) ? list->item(r, 0)->text().toLongLong() : -1);
        return out;
    }
    static QString colour(const QWidget *panel) { return TfrmZeitmessung::farbe(panel); }
    void armStart() {
        if (!z->round().startAktiv())
            z->btnStartAktivClick();
    }
    void armFinish() {
        if (!z->round().zielAktiv())
            z->btnZielAktivClick();
    }
    // A round started by the start button at the current clock reading.
    qint64 startByButton() {
        armStart();
        const qint64 t = now();
        z->btnStartClick();
        return t;
    }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }

    void portChoices_data();
    void portChoices();

    // ---- the timing window on a real line ------------------------------------------------
    void impulsesOnARealLine();
    void deviceLineTooLong();
    void listsShowTheLogAndTakeEntries();
    void selectorsAreTheInputsChannels();

    // ---- serial settings -----------------------------------------------------------------
    void serialSettingsWritten();
    void settingsNotWrittenAreSaidWhereSeen_data();
    void settingsNotWrittenAreSaidWhereSeen();
    void missingScoreboardSection();
    void portPulledAway();
};

// ---- port choices --------------------------------------------------------------------------

void TestInput::portChoices_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("com");
    QTest::addColumn<QString>("geraet");
    // Found on this machine: /dev/ttyUSB0 (item 10) and /dev/ttyACM0 (item 11).
    QTest::newRow("keine") << 0 << "" << 0 << "";
    QTest::newRow("COM 3") << 3 << "" << 3 << "";
    QTest::newRow("COM 3 keeps a pseudo-terminal") << 3 << "/dev/pts/3" << 3 << "/dev/pts/3";
    QTest::newRow("COM 2 drops a listed device") << 2 << "/dev/ttyUSB0" << 2 << "";
    QTest::newRow("found device") << 11 << "" << 1 << "/dev/ttyACM0";
}

void TestInput::portChoices() {
    QFETCH(int, item);
    QFETCH(QString, configured);
    QFETCH(int, com);
    QFETCH(QString, geraet);
    const QStringList found{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyACM0")};
    QCOMPARE(serialports::portItems(found).size(), 12);
    const serialports::Choice choice = serialports::choiceForItem(item, found, configured);
    QCOMPARE(choice.com, com);
    QCOMPARE(choice.geraet, geraet);
    // What is stored shows the same item again.
    QCOMPARE(serialports::itemForChoice(choice, found), item);
}

// ---- the timing window ---------------------------------------------------------------------

// Bytes on a real pseudo-terminal reach the input through the serial line's threads, stamped on
// arrival, and the window shows what they did: the lists, the panel, the time.
void TestInput::impulsesOnARealLine() {
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::Computer);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QCOMPARE(f.z->VaComm1->settings().baud, 2400);

    // "4" is channel 2: not armed, it goes into the stop list, then presses the countdown button.
    const qint64 stopAt = f.now();
    const auto stopsBefore = InputFixture::entries(f.z->stgStop);
    QVERIFY(pty.write("4"));
    QTRY_COMPARE(InputFixture::entries(f.z->stgStop), stopsBefore + QList<qint64>{stopAt});
    QCOMPARE(f.countdown.count(), 1);
    QCOMPARE(f.colour(f.z->PanelStop), QStringLiteral("red"));
    QTRY_COMPARE(f.colour(f.z->PanelStop), QStringLiteral("face"));

    // Byte 0 is channel 1: with the start armed it starts the time at the byte's arrival.
    f.armStart();
    f.clock.advanceMs(2000);
    const qint64 startAt = f.now();
    QVERIFY(pty.write(QByteArray(1, '\0')));
    QTRY_COMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), startAt);
    QCOMPARE(InputFixture::entries(f.z->stgStart).last(), startAt);

    f.armFinish();
    f.clock.advanceMs(5234);
    QVERIFY(pty.write("\x01"));
    QTRY_COMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->edtZeit->text(), QStringLiteral("5.23"));
}

void TestInput::deviceLineTooLong() {
    InputFixture f;
    PtyPair pty;
    f.useLine(pty.name, TimingMethod::TagHeuerCp540);
    f.startByButton();
    // A device line without a line feed beyond any real line is dropped with a text.
    QVERIFY(pty.write(QByteArray(300, 'x')));
    QTRY_VERIFY(f.z->StatusBar1->currentMessage().contains(QStringLiteral("verworfen")));
    QCOMPARE(f.z->round().zustand(), Laeuft);
    // Line errors are passing texts of the status bar.
    f.console->eingang->leitungsfehler(impulse::CE_FRAME);
    QCOMPARE(f.z->StatusBar1->currentMessage(), QStringLiteral("The hardware detected a framing error."));
}

void TestInput::listsShowTheLogAndTakeEntries() {
    InputFixture f;
    f.z->show();
    // The creation's entries are in both lists, each with its empty last row.
    QCOMPARE(f.z->stgStart->rowCount(), 2);
    QCOMPARE(f.z->stgStop->rowCount(), 2);
    const qint64 passage = f.now();
    f.console->eingang->dsr(passage, true);
    f.console->eingang->dsr(passage, false);
    QCOMPARE(InputFixture::entries(f.z->stgStart).last(), passage);
    QCOMPARE(f.z->stgStart->item(1, 2)->text(), f.console->impulsLog->starts().last().zeit);

    // "Puls" takes the newest; the space bar does the same while the round stands.
    f.clock.advanceMs(2'000);
    f.z->FormKeyDown(Qt::Key_Space, Qt::NoModifier);
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), passage);

    // A double-click takes the entry clicked and closes the list; the empty last row takes nothing.
    f.z->Zuruecksetzen();
    f.z->sbtnStart->click();
    QVERIFY(f.z->stgStart->isVisibleTo(f.z));
    f.z->stgStartDblClick(f.z->stgStart->rowCount() - 1);
    QCOMPARE(f.z->round().zustand(), Bereit);
    QVERIFY(f.z->stgStart->isVisibleTo(f.z));
    f.z->stgStartDblClick(1);
    QCOMPARE(f.z->round().zustand(), Laeuft);
    QCOMPARE(f.z->round().startTicks(), passage);
    QVERIFY(!f.z->stgStart->isVisibleTo(f.z));
}

void TestInput::selectorsAreTheInputsChannels() {
    InputFixture f;
    QCOMPARE(f.console->eingang->startKanal(), 1);
    QCOMPARE(f.console->eingang->zielKanal(), 2);
    f.z->cbZiel->setCurrentText(QStringLiteral("all"));
    QCOMPARE(f.console->eingang->zielKanal(), ImpulseInput::alle);
    f.z->cbStart->setCurrentText(QStringLiteral("0"));
    QCOMPARE(f.console->eingang->startKanal(), 0);
    QVERIFY(f.start()->wertungWaehlen(ranking::JudgingMode::TwoPhases));
    QCOMPARE(f.console->eingang->phasenKanal(), 2);
    // A change gives the focus back to the button to press next.
    f.armFinish();
    QCOMPARE(TfrmZeitmessung::farbe(f.z->btnZiel), QStringLiteral("blue"));
    f.z->cbZiel->setFocus();
    f.z->cbZiel->setCurrentText(QStringLiteral("3"));
    QCOMPARE(f.z->focusWidget(), f.z->btnZiel);
    QCOMPARE(f.console->eingang->zielKanal(), 3);
}

// ---- serial settings ---------------------------------------------------------------------

void TestInput::serialSettingsWritten() {
    InputFixture f;
    PtyPair pty;
    // COM 3 stands for the pseudo-terminal, as a timekeeper sets it up for the simulator.
    f.console->ini().writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), pty.name);
    f.serial->FormCreate();
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(!f.z->PanelHeuer->isVisibleTo(f.z));

    dialogs::queueDialog([](QDialog *dialog) {
        auto *d = static_cast<TfrmSerielleSchnitt *>(dialog);
        d->cbSchnittstelle->setCurrentText(QStringLiteral("COM 3"));
        d->RadioGroup1->button(1)->click();
        d->cbSchnittstelleScoreboard->setCurrentText(QStringLiteral("keine"));
        d->btnOK->click();
        return d->result();
    });
    f.start()->findChild<QAction *>(QStringLiteral("Schnittstelle1"))->trigger();
    QCOMPARE(dialogs::shown().size(), 1);

    IniFile ini(f.home.filePath(QStringLiteral("parcoura.ini")));
    QCOMPARE(ini.readString(QStringLiteral("ComPort"), QStringLiteral("Com")), QStringLiteral("3"));
    QCOMPARE(ini.readString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com")), QStringLiteral("0"));
    QVERIFY(ini.hasKey(QStringLiteral("ComPortScoreboard"), QStringLiteral("Baut")));
    QCOMPARE(ini.readString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Zeitmessmethode")),
             QStringLiteral("1"));
    QCOMPARE(ini.readString(QStringLiteral("ComPort"), QStringLiteral("Geraet")), pty.name);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QCOMPARE(f.z->VaComm1->settings().baud, 9600);
    QCOMPARE(f.z->VaComm1->settings().framing, LineFraming::DeviceLines);
    QVERIFY(!f.z->VaComm2->isOpen());
    QVERIFY(f.z->PanelHeuer->isVisibleTo(f.z));
    QCOMPARE(f.z->windowTitle(), QStringLiteral("    Zeitmessung an Com 3"));

    // Next program start: the settings come back and the line opens at once.
    TfrmSerielleSchnitt again(f.console.get(), f.z->VaComm1, f.z->VaComm2, {});
    f.z->schnittstelleVerbinden(&again);
    again.FormCreate();
    QCOMPARE(again.cbSchnittstelle->currentText(), QStringLiteral("COM 3"));
    QCOMPARE(again.RadioGroup1->checkedId(), 1);
    QVERIFY(f.z->VaComm1->isOpen());
    f.z->PanelHeuer->hide();
    again.FormCreate();
    QVERIFY(f.z->PanelHeuer->isVisibleTo(f.z));
}

void TestInput::settingsNotWrittenAreSaidWhereSeen_data() {
    QTest::addColumn<bool>("timingWindowOpen");
    QTest::newRow("timing window closed") << false;
    QTest::newRow("timing window open") << true;
}

// "Setup › Einstellung Schnittstelle" is opened from the main window; a settings file that
// cannot be written is said where the timekeeper looks.
void TestInput::settingsNotWrittenAreSaidWhereSeen() {
    QFETCH(bool, timingWindowOpen);
    InputFixture f;
    f.z->setVisible(timingWindowOpen);
    // A folder where the settings file should be: nothing can be written to it.
    const QString iniPath = f.console->ini().path();
    QVERIFY(QFile::remove(iniPath));
    QVERIFY(QDir().mkpath(iniPath));
    dialogs::queueDialog([](QDialog *dialog) {
        auto *d = static_cast<TfrmSerielleSchnitt *>(dialog);
        d->cbBaut->setCurrentIndex(2);
        d->btnOK->click();
        return d->result();
    });
    f.start()->statusBar()->clearMessage();
    f.start()->findChild<QAction *>(QStringLiteral("Schnittstelle1"))->trigger();
    QCOMPARE(dialogs::shown().size(), 1);
    QStatusBar *seen = timingWindowOpen ? f.z->StatusBar1 : f.start()->statusBar();
    QVERIFY2(seen->currentMessage().contains(QStringLiteral("parcoura.ini")),
             qPrintable(seen->currentMessage()));
    if (timingWindowOpen)
        QCOMPARE(f.start()->statusBar()->currentMessage(), QString());
}

void TestInput::missingScoreboardSection() {
    InputFixture f;
    PtyPair timing, board;
    IniFile &ini = f.console->ini();
    // A scoreboard that was set up, then the file lost its section: the line stays closed and the
    // dialog shows the defaults.
    ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com"), 2);
    ini.writeString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Geraet"), board.name);
    ini.writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Baut"), 2);
    ini.writeInteger(QStringLiteral("ComPort"), QStringLiteral("Com"), 1);
    ini.writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), timing.name);
    f.serial->FormCreate();
    QVERIFY2(f.z->VaComm2->isOpen(), qPrintable(f.z->VaComm2->errorText()));
    QCOMPARE(f.z->VaComm2->settings().baud, 9600);
    // The scoreboard line has no handshake lines up; the timing line raises them for the light
    // barriers.
    QVERIFY(!f.z->VaComm2->settings().dtrRts);
    QVERIFY2(f.z->VaComm1->isOpen(), qPrintable(f.z->VaComm1->errorText()));
    QVERIFY(f.z->VaComm1->settings().dtrRts);

    QFile file(ini.path());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[ComPort]\r\nCom=1\r\nGeraet=" + timing.name.toLocal8Bit() + "\r\n");
    file.close();
    f.serial->FormCreate();
    QVERIFY(!f.z->VaComm2->isOpen());
    QCOMPARE(f.serial->cbSchnittstelleScoreboard->currentIndex(), 0);
    QCOMPARE(f.serial->cbBaut->currentText(), QStringLiteral("2400"));
    QCOMPARE(f.serial->RadioGroup1->checkedId(), 0);
    QVERIFY(f.z->VaComm1->isOpen());
    QCOMPARE(f.z->VaComm1->settings().baud, 2400);
}

void TestInput::portPulledAway() {
    InputFixture f;
    auto pty = std::make_unique<PtyPair>();
    f.useLine(pty->name, TimingMethod::Computer);
    QVERIFY(f.z->VaComm1->isOpen());

    pty.reset();
    QTRY_VERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("unterbrochen")));

    // The buttons go on timing the round.
    const qint64 startAt = f.startByButton();
    f.clock.advanceMs(45'670);
    f.armFinish();
    f.z->btnZielClick();
    QCOMPARE(f.z->round().zustand(), ImZiel);
    QCOMPARE(f.z->round().zielTicks() - startAt, 45'670 * ms);

    // A port that cannot be opened: a message, a closed line, no dialog in the way.
    f.useLine(QStringLiteral("/dev/parcoura-no-such-port"), TimingMethod::Computer);
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    QVERIFY(dialogs::shown().isEmpty());

    // The scoreboard line failing as well does not hide that the timing input is down: both
    // stay said, the timing line's first.
    f.console->ini().writeInteger(QStringLiteral("ComPortScoreboard"), QStringLiteral("Com"), 2);
    f.console->ini().writeString(QStringLiteral("ComPortScoreboard"), QStringLiteral("Geraet"),
                                 QStringLiteral("/dev/parcoura-no-such-board"));
    f.serial->FormCreate();
    f.serial->cbSchnittstelleScoreboard->setCurrentIndex(2);
    f.serial->FormClose();
    QVERIFY(!f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    QVERIFY(f.z->labLeitungTafel->text().contains(QStringLiteral("kann nicht geöffnet werden")));
    f.z->show();
    QVERIFY(f.z->labLeitungZeit->isVisible() && f.z->labLeitungTafel->isVisible());
    QVERIFY(f.z->labLeitungZeit->x() < f.z->labLeitungTafel->x());

    // Choosing the port again once it is back reopens the line.
    PtyPair back;
    f.console->ini().writeString(QStringLiteral("ComPort"), QStringLiteral("Geraet"), back.name);
    f.serial->FormCreate();
    f.serial->cbSchnittstelle->setCurrentIndex(1);
    f.serial->FormClose();
    QVERIFY(f.z->VaComm1->isOpen());
    QVERIFY(f.z->labLeitungZeit->text().isEmpty());
}

QTEST_MAIN(TestInput)
#include "tst_inputwindow.moc"
