#include "common/Dialogs.h"
#include "console/broadcast/DisplaySender.h"
#include "console/core/ResultStore.h"
#include "console/robot/RobotQueue.h"
#include "console/statusview/StatusLeisteWidget.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using ranking::JudgingMode;

// The strip as the console wires it: a row under both windows, fed by the result store, the
// robot queue, the display sender and the lines.
class TestStatusleiste : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void inBeidenFensternGespeist();
    void schmaleFelderZeigenDenSchnitt();
};

// A field narrower than its words keeps the state readable under a short name, and a cut is
// always seen as one ("…"); the label's own text stays whole for the tooltip and the tests.
void TestStatusleiste::schmaleFelderZeigenDenSchnitt() {
    const QFontMetrics m(QApplication::font());
    const QString voll = QStringLiteral("Zeitmessung: nie geöffnet");
    QCOMPARE(StatusFeld::passend(voll, m, m.horizontalAdvance(voll)), voll);
    const QString kurz = QStringLiteral("Zeit: nie geöffnet");
    QCOMPARE(StatusFeld::passend(voll, m, m.horizontalAdvance(kurz)), kurz);
    const QString eng = StatusFeld::passend(voll, m, m.horizontalAdvance(kurz) / 2);
    QVERIFY2(eng.startsWith(QStringLiteral("Zeit")) && eng.endsWith(QChar(0x2026)), qPrintable(eng));
    // A name without a short form is only cut.
    const QString netz = QStringLiteral("Netz: 3 Sendefehler, zuletzt vor 12 s");
    QVERIFY(StatusFeld::passend(netz, m, m.horizontalAdvance(netz) - 10).endsWith(QChar(0x2026)));
}

void TestStatusleiste::inBeidenFensternGespeist() {
    ConsoleFixture f(1, 0, [](const QDir &home) {
        IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Port"), QStringLiteral("45599"));
        // A second backup folder that is not there (a USB stick not plugged in).
        ini.writeString(QStringLiteral("Sicherung"), QStringLiteral("Ordner2"),
                        home.filePath(QStringLiteral("stick/fehlt")));
    });
    const qint64 a = f.database.addStarter(1, 0, 1, 285, "Casall Ask", "Rolf Göran");
    TfrmStart *s = f.start();
    auto *oben = s->findChild<StatusLeisteWidget *>(QStringLiteral("Statusleiste"));
    auto *zeitfenster =
        f.console->frmZeitmessung->findChild<StatusLeisteWidget *>(QStringLiteral("Statusleiste"));
    QVERIFY(oben && zeitfenster);
    using F = StatusLeiste::Feld;
    auto text = [](StatusLeisteWidget *w, F feld) { return w->feld(feld)->text(); };

    // No port in the INI: the line was never opened, which is not a lost line.
    QCOMPARE(text(zeitfenster, F::Zeitmessung), QStringLiteral("Zeitmessung: nie geöffnet"));
    QCOMPARE(text(oben, F::Datenbank), QStringLiteral("Datenbank: noch nichts gespeichert"));

    // A save commits: both rows say so at once.
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(f.select(a));
    s->edtFehler->setText(QStringLiteral("4"));
    s->edtZeit->setText(QStringLiteral("65.12"));
    s->edtAusgrund->setText(QStringLiteral("0"));
    QVERIFY(s->btnSpeichernClick());
    // The write goes through the database thread; its commit is said when it is answered.
    QVERIFY(f.warten());
    QCOMPARE(text(oben, F::Datenbank), QStringLiteral("Datenbank: gespeichert vor 0 s"));
    QCOMPARE(text(zeitfenster, F::Datenbank), QStringLiteral("Datenbank: gespeichert vor 0 s"));
    f.clock.advanceNs(42'000'000'000);
    oben->neuZeichnen();
    QCOMPARE(text(oben, F::Datenbank), QStringLiteral("Datenbank: gespeichert vor 42 s"));

    // The save handed the robot its line, whose folder is not there: it waits, with its age, and
    // the trouble is in the tooltip in full.
    QCOMPARE(f.console->robot().pending().size(), 1);
    f.console->robot().enqueue(f.home.filePath(QStringLiteral("fehlt/1_0.tor")), {QStringLiteral("zeile")});
    QCOMPARE(text(oben, F::Roboter), QStringLiteral("Roboter: 2 warten · ältestes vor 42 s · Störung"));
    QVERIFY(!f.console->robot().statusText().isEmpty());
    QVERIFY(oben->feld(F::Roboter)->toolTip().contains(f.console->robot().statusText()));

    // A datagram to 127.0.0.1.
    f.console->udpSender->setNetzSenden(true);
    f.console->udpSender->UdpSenden(7, QStringLiteral("12.3"));
    QCOMPARE(text(zeitfenster, F::Netz), QStringLiteral("Netz: gesendet vor 0 s"));

    // "Datei › Sicherung jetzt": the backup stands in the first folder, and the missing second
    // folder keeps the field a warning, with the reason in its tooltip.
    QCOMPARE(text(oben, F::Sicherung), QStringLiteral("Sicherung: keine Sicherung"));
    auto *jetzt = s->findChild<QAction *>(QStringLiteral("mnuSicherungJetzt"));
    QVERIFY(jetzt);
    jetzt->trigger();
    QTRY_VERIFY2_WITH_TIMEOUT(text(oben, F::Sicherung).startsWith(QStringLiteral("Sicherung: vor ")),
                              qPrintable(text(oben, F::Sicherung)), 30000);
    QVERIFY2(text(oben, F::Sicherung).contains(QStringLiteral("fehlgeschlagen")),
             qPrintable(text(oben, F::Sicherung)));
    QVERIFY(oben->feld(F::Sicherung)->toolTip().contains(QStringLiteral("stick")));
    QCOMPARE(f.console->statusleiste->anzeige(F::Sicherung).stufe, StatusLeiste::Stufe::Warnung);
}

QTEST_MAIN(TestStatusleiste)
#include "tst_statusleiste.moc"
