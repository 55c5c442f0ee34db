// The path dialog, vistrel's main window, driven as the speaker does.
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "display/TfrmPfad.h"
#include "display/core/LiveReceiver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestPfad : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test slot, so each test starts with dialogs in scripted mode and an empty
    // record; dialogs::shown() then lists only what the current test caused, as the checks on it
    // rely on.
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void fillsFromTheFile();
    void closingStoresTheFields();
    void okWritesAndHandsOver();
    void okWhenTheFileCannotBeWritten();
    void layoutButtons();
    void cancelKeepsTheMainWindow();
    void emptyFolderHint();
    void badSettingsOnScreen();
};

// The keys are written before the dialog is built because the constructor fills the fields from
// the file. No Dateiname key is written, yet the name field must show "live", the last part of the
// Verzeichnis value "/srv/www/live".
void TestPfad::fillsFromTheFile() {
    QTemporaryDir home;
    IniFile ini(VistrelSettings::fileIn(home.path()));
    QVERIFY(ini.writeString("Datenbank", "Pfad", "turnier:C:\\exe\\show.fdb"));
    QVERIFY(ini.writeString("Internet", "Verzeichnis", "/srv/www/live"));
    QVERIFY(ini.writeBool("Internet", "Erstellen", true));
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Datenbankpfad einstellen"));
    QCOMPARE(dlg.edtPfad->text(), QStringLiteral("turnier:C:\\exe\\show.fdb"));
    QCOMPARE(dlg.edtLive->text(), QStringLiteral("/srv/www/live"));
    QCOMPARE(dlg.edtDateiname->text(), QStringLiteral("live"));
    QVERIFY(dlg.CheckBox1->isChecked());
    QVERIFY(dlg.internetLive());
    // Team jumping is never stored.
    QVERIFY(!dlg.chkMannschaftspringen->isChecked());
}

// The inner scope destroys the first dialog before the second is built, so the second reads back
// what closing the first wrote. Closing must emit geschlossen once and uebernommen never.
void TestPfad::closingStoresTheFields() {
    QTemporaryDir home;
    LiveReceiver live;
    {
        TfrmPfad dlg(home.path(), &live);
        dlg.show();
        QSignalSpy closed(&dlg, &TfrmPfad::geschlossen);
        QSignalSpy accepted(&dlg, &TfrmPfad::uebernommen);
        dlg.edtPfad->clear();
        // Typed keys and a direct insert together must give "/daten/münster.fdb", the value the
        // second dialog is checked against.
        QTest::keyClicks(dlg.edtPfad, QStringLiteral("/daten/m"));
        dlg.edtPfad->insert(QStringLiteral("ünster.fdb"));
        QTest::mouseClick(dlg.chkMannschaftspringen, Qt::LeftButton);
        dlg.close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(accepted.count(), 0);
    }
    // The next start uses the changed path; team jumping starts unchecked again.
    TfrmPfad again(home.path(), &live);
    QCOMPARE(again.edtPfad->text(), QStringLiteral("/daten/münster.fdb"));
    QVERIFY(!again.mannschaftspringen());
}

// The password is in no field of the dialog, yet it must reach the handed settings, so OK hands
// over the file's other values along with the fields. The test then checks both the emitted
// settings and what the file now holds.
void TestPfad::okWritesAndHandsOver() {
    QTemporaryDir home;
    const QString path = VistrelSettings::fileIn(home.path());
    IniFile ini(path);
    QVERIFY(ini.writeString("Datenbank", "Password", "geheim"));
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    dlg.show();
    QSignalSpy accepted(&dlg, &TfrmPfad::uebernommen);
    dlg.edtPfad->setText(QStringLiteral("localhost/3051:/srv/show.fdb"));
    dlg.edtLive->setText(QStringLiteral("/srv/www"));
    dlg.edtDateiname->setText(QStringLiteral("springen"));
    // The folder is empty, so this one click is what makes stored.erstellen true below.
    QTest::mouseClick(dlg.CheckBox1, Qt::LeftButton);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);

    QCOMPARE(accepted.count(), 1);
    const auto handed = accepted.at(0).at(0).value<VistrelSettings>();
    QCOMPARE(handed.pfad, QStringLiteral("localhost/3051:/srv/show.fdb"));
    QCOMPARE(handed.login.password, QStringLiteral("geheim"));
    const VistrelSettings stored = VistrelSettings::read(ini, home.path());
    QCOMPARE(stored.pfad, QStringLiteral("localhost/3051:/srv/show.fdb"));
    QCOMPARE(stored.verzeichnis, QStringLiteral("/srv/www"));
    QCOMPARE(stored.dateiname, QStringLiteral("springen"));
    QVERIFY(stored.erstellen);
    // The dialog stays open beside the display.
    QVERIFY(dlg.isVisible());
    QVERIFY(dialogs::shown().isEmpty());
}

// A folder takes the settings file's name, so writing must fail. The dialog need not be shown
// because OKBtnClick is called directly. One error message is expected, and the typed path must
// still be handed over.
void TestPfad::okWhenTheFileCannotBeWritten() {
    QTemporaryDir home;
    // A folder where the file should be: nothing can replace it.
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("vistrel.INI")));
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    QSignalSpy accepted(&dlg, &TfrmPfad::uebernommen);
    dlg.edtPfad->setText(QStringLiteral("/srv/show.fdb"));
    dlg.OKBtnClick();
    QCOMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("error"));
    // The display still connects to what the speaker typed.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).value<VistrelSettings>().pfad, QStringLiteral("/srv/show.fdb"));
}

// Each button sets one layout: Button3 sets Kuer, Button2 sets Dressur and Button1 sets Springen.
// Every click must emit changed, which gives the count of 3.
void TestPfad::layoutButtons() {
    QTemporaryDir home;
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    dlg.show();
    QSignalSpy changed(&live, &LiveReceiver::changed);
    QTest::mouseClick(dlg.Button3, Qt::LeftButton);
    QCOMPARE(live.state().layout, speaker::Layout::Kuer);
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    QCOMPARE(live.state().layout, speaker::Layout::Dressur);
    QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    QCOMPARE(live.state().layout, speaker::Layout::Springen);
    QCOMPARE(changed.count(), 3);
}

void TestPfad::cancelKeepsTheMainWindow() {
    QTemporaryDir home;
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    dlg.show();
    // Waiting until the window is exposed lets the click and the Escape key reach a shown window,
    // so isVisible shows that neither one hid it.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    QVERIFY(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
}

// The hint is shown only while CheckBox1 is checked and the live folder is blank, and text of
// spaces alone counts as blank.
void TestPfad::emptyFolderHint() {
    QTemporaryDir home;
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    dlg.show();
    QVERIFY(!dlg.labKeinVerzeichnis->isVisible());
    QTest::mouseClick(dlg.CheckBox1, Qt::LeftButton);
    QVERIFY(dlg.labKeinVerzeichnis->isVisible());
    QTest::keyClicks(dlg.edtLive, QStringLiteral("/srv/www"));
    QVERIFY(!dlg.labKeinVerzeichnis->isVisible());
    dlg.edtLive->setText(QStringLiteral("  "));
    QVERIFY(dlg.labKeinVerzeichnis->isVisible());
}

// Both values are invalid: the address has a letter in its last part, and the port is not a
// number. The label must show each bad value together with the value used in its place.
void TestPfad::badSettingsOnScreen() {
    QTemporaryDir home;
    IniFile ini(VistrelSettings::fileIn(home.path()));
    QVERIFY(ini.writeString("Netz", "Adresse", "127.0.0.l"));
    QVERIFY(ini.writeString("Netz", "Port", "abc"));
    LiveReceiver live;
    TfrmPfad dlg(home.path(), &live);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Both bad values, with what is used instead, in the window that the speaker sees first,
    // whole inside it.
    QVERIFY(dlg.labWarnung->isVisible());
    for (const char *part : {"127.0.0.l", "0.0.0.0", "abc", "45500"})
        QVERIFY2(dlg.labWarnung->text().contains(QLatin1String(part)), qPrintable(dlg.labWarnung->text()));
    // The label must lie inside the dialog and be at least as tall as its wrapped text needs at
    // its width, so none of the warning is cut off.
    QVERIFY(dlg.rect().contains(dlg.labWarnung->geometry()));
    QVERIFY(dlg.labWarnung->height() >= dlg.labWarnung->heightForWidth(dlg.labWarnung->width()));

    // A good file shows nothing of the kind.
    QTemporaryDir good;
    // A fresh folder has no settings file, so there is nothing to warn about; the same receiver is
    // reused.
    TfrmPfad clean(good.path(), &live);
    clean.show();
    QVERIFY(!clean.labWarnung->isVisible());
}

QTEST_MAIN(TestPfad)
#include "tst_pfad.moc"
