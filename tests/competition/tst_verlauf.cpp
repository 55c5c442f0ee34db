#include "ConsoleFixture.h"
#include "common/Dialogs.h"
#include "console/competition/TfrmVerlauf.h"
#include "console/core/ConsoleContext.h"
#include "console/core/ResultStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using ranking::JudgingMode;

// The result history as the timekeeper meets it: the stores of the main window name their
// source and the timekeeper, and "Verlauf…" restores a version through the result store.
class TestVerlauf : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void storesNameSourceAndTimekeeper();
    void dialogRestoresAVersion();
};

namespace {

QStringList column(TestDatabase &d, const char *name) {
    QStringList out;
    for (const QVariantMap &row : d.rows(QStringLiteral("select * from PRF_VERLAUF order by ID")))
        out << row.value(QLatin1String(name)).toString();
    return out;
}

void timekeeper(const QDir &home) {
    IniFile(home.filePath(QStringLiteral("parcoura.ini")))
        .writeString(QStringLiteral("Verlauf"), QStringLiteral("Zeitnehmer"), QStringLiteral("Petra Kurz"));
}

} // namespace

void TestVerlauf::storesNameSourceAndTimekeeper() {
    ConsoleFixture f(1, 0, timekeeper);
    const qint64 a = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    f.database.addStarter(1, 0, 2, 2, "B", "Rider B");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(f.select(a));
    ResultStore &store = f.console->store();
    // A finish: the row's values are kept, the provisional result written, then taken back.
    store.vorlaeufigMerken(a);
    f.console->entry().setTexts({"4", "65.12", "0", "k", {}, {}, {}});
    QVERIFY(store.vorlaeufigSpeichern().ok());
    QVERIFY(store.zuruecknehmen().ok());
    QVERIFY(f.row(a).value("ZEIT1UMLAUF").isNull());
    // A save by hand.
    QVERIFY(f.select(a));
    s->edtFehler->setText("0");
    s->edtZeit->setText("61");
    s->edtAusgrund->setText("0");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(f.warten());
    QCOMPARE(column(f.database, "QUELLE"),
             (QStringList{"Zeitmessung", QStringLiteral("Rücknahme"), "Manuell"}));
    QCOMPARE(column(f.database, "WER"), (QStringList{"Petra Kurz", "Petra Kurz", "Petra Kurz"}));
}

void TestVerlauf::dialogRestoresAVersion() {
    ConsoleFixture f;
    const qint64 a = f.database.addStarter(1, 0, 1, 1, "A", "Rider A");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    for (const char *zeit : {"70.1", "65.3"}) {
        QVERIFY(f.select(a));
        s->edtFehler->setText("4");
        s->edtZeit->setText(zeit);
        s->edtAusgrund->setText("0");
        // Changing a result already in the list is asked first.
        if (f.row(a).value("BOOL_START").toInt() == 0)
            dialogs::queueAnswer(QMessageBox::Yes);
        QVERIFY(s->btnSpeichernClick());
    }
    QVERIFY(f.warten());
    TfrmVerlauf dialog(f.console.get(), a, QStringLiteral("1 A"), s);
    QCOMPARE(dialog.tabelle->rowCount(), 2);
    // Newest first, each with the result before and after.
    QCOMPARE(dialog.tabelle->item(0, 3)->text(), QStringLiteral("4/70.10"));
    QCOMPARE(dialog.tabelle->item(0, 4)->text(), QStringLiteral("4/65.30"));
    QCOMPARE(dialog.tabelle->item(1, 3)->text(), QStringLiteral("kein Ergebnis (Startfolge 1)"));

    dialog.tabelle->selectRow(1);
    dialog.edtGrund->setText(QStringLiteral("Zeit vom Video"));
    QTest::mouseClick(dialog.btnWiederherstellen, Qt::LeftButton);
    QVERIFY2(dialog.lblMeldung->text().startsWith(QStringLiteral("Wiederhergestellt")),
             qPrintable(dialog.lblMeldung->text()));
    QCOMPARE(f.row(a).value("ZEIT1UMLAUF").toDouble(), 70.1);
    // The restore is a version of its own, with its reason, and the list shows it.
    QCOMPARE(dialog.tabelle->rowCount(), 3);
    QCOMPARE(dialog.tabelle->item(0, 2)->text(), QStringLiteral("Wiederherstellung"));
    QCOMPARE(dialog.tabelle->item(0, 5)->text(), QStringLiteral("Zeit vom Video"));
    QVERIFY(f.select(a));
    QCOMPARE(s->IBQueryStart->value(s->currentRow(), QStringLiteral("ZEIT1UMLAUF")).toDouble(), 70.1);

    // The state before the first save: the starter is to start again, without a result.
    dialog.tabelle->selectRow(2);
    QTest::mouseClick(dialog.btnDavor, Qt::LeftButton);
    QVERIFY(f.row(a).value("ZEIT1UMLAUF").isNull());
    QCOMPARE(f.row(a).value("BOOL_START").toInt(), 1);
    QCOMPARE(dialog.tabelle->rowCount(), 4);
}

QTEST_MAIN(TestVerlauf)
#include "tst_verlauf.moc"
