#include "ConsoleFixture.h"
#include "common/Dialogs.h"
#include "console/competition/StartListModel.h"
#include "console/competition/ZeitMarke.h"
#include "console/core/ConsoleContext.h"
#include "console/core/ResultStore.h"

#include <QLineEdit>
#include <QtTest>

using ranking::JudgingMode;

// The main window's guard against changing the wrong starter's result, and the marker of a
// stored time that is not the measured one.
class TestAenderung : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void fremdesErgebnisFragtEinmal();
    void statusTasteFragt();
    void laufenderRittFragtNicht();
    void gemesseneZeiten_data();
    void gemesseneZeiten();
    void abweichend_data();
    void abweichend();
    void korrigierteZeitInDerListe();
    void zeitmarkenLesenNurWasSieBrauchen();
    void listeNachDemSpeichern();
};

namespace {

QStringList fragen() {
    QStringList out;
    for (const dialogs::Shown &s : dialogs::shown())
        if (s.kind == QStringLiteral("question"))
            out << s.text;
    return out;
}

int verlaufZeilen(TestDatabase &d) {
    return int(d.rows(QStringLiteral("select ID from PRF_VERLAUF")).size());
}

void eintragen(TfrmStart *s, const char *fehler, const char *zeit) {
    s->edtFehler->setText(QString::fromLatin1(fehler));
    s->edtZeit->setText(QString::fromLatin1(zeit));
    s->edtAusgrund->setText(QStringLiteral("0"));
}

// Competition 1 with 285 Casall Ask (a) and 17 Big Star (b), the main window in "Umlauf".
bool zweiStarter(ConsoleFixture &f, qint64 *a, qint64 *b) {
    *a = f.database.addStarter(1, 0, 1, 285, "Casall Ask", "Rolf Göran");
    *b = f.database.addStarter(1, 0, 2, 17, "Big Star", "Nick Skelton");
    return f.start()->wertungWaehlen(JudgingMode::Round);
}

int zeileVon(TfrmStart *s, qint64 id) {
    for (int r = 0; r < s->rowCount(); ++r)
        if (s->IBQueryStart->value(r, QStringLiteral("ID")).toLongLong() == id)
            return r;
    return -1;
}

} // namespace

void TestAenderung::fremdesErgebnisFragtEinmal() {
    ConsoleFixture f;
    qint64 a = 0, b = 0;
    QVERIFY(zweiStarter(f, &a, &b));
    TfrmStart *s = f.start();

    // The first result of a starter still to start is no change: nothing is asked.
    QVERIFY(f.select(a));
    eintragen(s, "4", "65.12");
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(fragen().isEmpty());
    QCOMPARE(f.row(a).value("BOOL_START").toInt(), 0);
    const int zeilen = verlaufZeilen(f.database);

    // Back on that starter later: "Nein" stores nothing and writes no history.
    QVERIFY(f.select(a));
    eintragen(s, "0", "61");
    dialogs::queueAnswer(QMessageBox::No);
    QVERIFY(!s->btnSpeichernClick());
    QCOMPARE(fragen(), QStringList{QStringLiteral("Ergebnis von 285 Casall Ask ändern?")});
    QCOMPARE(f.row(a).value("ZEIT1UMLAUF").toDouble(), 65.12);
    QCOMPARE(f.row(a).value("FEHLER1UMLAUF").toDouble(), 4.0);
    QCOMPARE(verlaufZeilen(f.database), zeilen);

    // "Ja" stores, and the history records the change by hand.
    dialogs::queueAnswer(QMessageBox::Yes);
    QVERIFY(s->btnSpeichernClick());
    QCOMPARE(fragen().size(), 2);
    QCOMPARE(f.row(a).value("ZEIT1UMLAUF").toDouble(), 61.0);
    QCOMPARE(verlaufZeilen(f.database), zeilen + 1);
    const QVariantMap letzte =
        f.database.rows(QStringLiteral("select QUELLE, PRF_ID from PRF_VERLAUF order by ID desc")).first();
    QCOMPARE(letzte.value("QUELLE").toString(), QStringLiteral("Manuell"));
    QCOMPARE(letzte.value("PRF_ID").toLongLong(), a);
}

void TestAenderung::statusTasteFragt() {
    ConsoleFixture f;
    qint64 a = 0, b = 0;
    QVERIFY(zweiStarter(f, &a, &b));
    TfrmStart *s = f.start();
    QVERIFY(f.select(a));
    eintragen(s, "4", "65.12");
    QVERIFY(s->btnSpeichernClick());

    QVERIFY(f.select(a));
    // F8 on a starter with a result: "Nein" leaves the entry as it was.
    dialogs::queueAnswer(QMessageBox::No);
    s->statusTaste(Qt::Key_F8);
    QCOMPARE(fragen(), QStringList{QStringLiteral("Ergebnis von 285 Casall Ask ändern?")});
    QCOMPARE(s->edtAusgrund->text(), QStringLiteral("0"));
    // "Ja" fills it, and the save that follows does not ask a second time.
    dialogs::queueAnswer(QMessageBox::Yes);
    s->statusTaste(Qt::Key_F8);
    QCOMPARE(s->edtAusgrund->text(), QStringLiteral("1"));
    QVERIFY(s->btnSpeichernClick());
    QCOMPARE(fragen().size(), 2);
    QCOMPARE(f.row(a).value("AUSGRUND").toInt(), 1);
    QCOMPARE(f.row(a).value("BOOL_START").toInt(), -1);
}

void TestAenderung::laufenderRittFragtNicht() {
    ConsoleFixture f;
    const qint64 a = f.database.addStarter(1, 0, 1, 285, "Casall Ask", "Rolf Göran");
    TfrmStart *s = f.start();
    QVERIFY(s->wertungWaehlen(JudgingMode::Round));
    QVERIFY(f.select(a));
    eintragen(s, "4", "65.12");
    QVERIFY(s->btnSpeichernClick());

    // The starter rides again (a re-ride): the finish's provisional result is the ride's own,
    // its confirmation by hand asks nothing.
    QVERIFY(f.select(a));
    ResultStore &store = f.console->store();
    store.vorlaeufigMerken(a);
    f.console->entry().setTexts({"0", "63.5", "0", {}, {}, {}, {}});
    QVERIFY(store.vorlaeufigSpeichern().ok());
    QCOMPARE(store.vorlaeufigID(), a);
    QVERIFY(s->btnSpeichernClick());
    QVERIFY(fragen().isEmpty());
    QCOMPARE(f.row(a).value("ZEIT1UMLAUF").toDouble(), 63.5);
}

namespace {

verlauf::Version version(qint64 id, verlauf::Quelle quelle, QVariantMap vorher, QVariantMap nachher) {
    verlauf::Version v;
    v.prfId = id;
    v.quelle = verlauf::quelleText(quelle);
    v.vorher = std::move(vorher);
    v.nachher = std::move(nachher);
    return v;
}

QVariantMap werte(double boolStart, const QVariant &zeit) {
    QVariantMap m{{QStringLiteral("BOOL_START"), boolStart}};
    if (!zeit.isNull())
        m.insert(QStringLiteral("ZEIT1UMLAUF"), zeit);
    return m;
}

} // namespace

using Q = verlauf::Quelle;

void TestAenderung::gemesseneZeiten_data() {
    QTest::addColumn<QList<verlauf::Version>>("verlauf");
    QTest::addColumn<std::optional<double>>("gemessen");
    const QVariant leer;
    // A finish: provisional store (list state kept), then the confirmation (list state moves).
    QTest::newRow("finish confirmed")
        << QList<verlauf::Version>{version(1, Q::Zeitmessung, werte(3, leer), werte(3, 65.12)),
                                   version(1, Q::Zeitmessung, werte(3, 65.12), werte(0, 64.0))}
        << std::optional<double>(65.12);
    QTest::newRow("typed by hand only")
        << QList<verlauf::Version>{version(1, Q::Manuell, werte(3, leer), werte(0, 61.0))}
        << std::optional<double>();
    // The list moved on without a confirmation: that finish is taken back, the one before counts.
    QTest::newRow("provisional taken back")
        << QList<verlauf::Version>{version(1, Q::Zeitmessung, werte(0, leer), werte(0, 70.0)),
                                   version(1, Q::Zeitmessung, werte(0, 70.0), werte(0, 65.0)),
                                   version(1, Q::Ruecknahme, werte(0, 65.0), werte(0, 70.0))}
        << std::optional<double>(70.0);
    QTest::newRow("import starts anew")
        << QList<verlauf::Version>{version(1, Q::Zeitmessung, werte(2, leer), werte(2, 70.0)),
                                   version(1, Q::Import, werte(2, 70.0), werte(2, leer))}
        << std::optional<double>();
    QTest::newRow("newest finish counts")
        << QList<verlauf::Version>{version(1, Q::Zeitmessung, werte(2, leer), werte(2, 70.0)),
                                   version(1, Q::Manuell, werte(2, 70.0), werte(0, 69.0)),
                                   version(1, Q::Zeitmessung, werte(0, 69.0), werte(0, 66.25))}
        << std::optional<double>(66.25);
    QTest::newRow("other row") << QList<verlauf::Version>{version(2, Q::Zeitmessung, werte(2, leer),
                                                                  werte(2, 70.0))}
                               << std::optional<double>();
}

void TestAenderung::gemesseneZeiten() {
    QFETCH(QList<verlauf::Version>, verlauf);
    QFETCH(std::optional<double>, gemessen);
    const QHash<qint64, double> zeiten = zeitmarke::gemesseneZeiten(verlauf, QStringLiteral("ZEIT1UMLAUF"));
    QCOMPARE(zeiten.contains(1), gemessen.has_value());
    if (gemessen)
        QCOMPARE(zeiten.value(1), *gemessen);
}

void TestAenderung::abweichend_data() {
    QTest::addColumn<std::optional<double>>("gespeichert");
    QTest::addColumn<std::optional<double>>("gemessen");
    QTest::addColumn<bool>("markiert");
    using O = std::optional<double>;
    QTest::newRow("same") << O(65.12) << O(65.12) << false;
    QTest::newRow("one hundredth") << O(65.13) << O(65.12) << false;
    QTest::newRow("one hundredth below") << O(65.11) << O(65.12) << false;
    QTest::newRow("two hundredths") << O(65.14) << O(65.12) << true;
    QTest::newRow("a second less") << O(64.12) << O(65.12) << true;
    QTest::newRow("nothing measured") << O(64.12) << O() << false;
    QTest::newRow("nothing stored") << O() << O(65.12) << false;
    QTest::newRow("zero typed") << O(0.0) << O(65.12) << true;
}

void TestAenderung::abweichend() {
    QFETCH(std::optional<double>, gespeichert);
    QFETCH(std::optional<double>, gemessen);
    QFETCH(bool, markiert);
    QCOMPARE(zeitmarke::abweichend(gespeichert, gemessen), markiert);
}

void TestAenderung::korrigierteZeitInDerListe() {
    ConsoleFixture f;
    qint64 a = 0, b = 0;
    QVERIFY(zweiStarter(f, &a, &b));
    TfrmStart *s = f.start();
    ResultStore &store = f.console->store();

    // a: the finish measures 65.12, the timekeeper confirms 64.00 typed over it.
    QVERIFY(f.select(a));
    store.vorlaeufigMerken(a);
    f.console->entry().setTexts({"4", "65.12", "0", {}, {}, {}, {}});
    QVERIFY(store.vorlaeufigSpeichern().ok());
    eintragen(s, "4", "64.00");
    QVERIFY(store.speichern(verlauf::Quelle::Zeitmessung).ok());
    // b: measured and confirmed as measured.
    QVERIFY(f.select(b));
    store.vorlaeufigMerken(b);
    f.console->entry().setTexts({"0", "70.5", "0", {}, {}, {}, {}});
    QVERIFY(store.vorlaeufigSpeichern().ok());
    QVERIFY(store.speichern(verlauf::Quelle::Zeitmessung).ok());
    StartListModel *m = s->IBQueryStart;
    // The list read right behind the store carries the marker at once.
    QVERIFY(f.warten());
    QCOMPARE(m->zeitmarke(zeileVon(s, a)),
             QStringLiteral("Zeit von Hand geändert: gemessen 65.12 s, gespeichert 64.00 s"));

    QVERIFY(s->Start1Click());
    const int ra = zeileVon(s, a), rb = zeileVon(s, b);
    QVERIFY(ra >= 0 && rb >= 0);
    QCOMPARE(m->zeitmarke(ra),
             QStringLiteral("Zeit von Hand geändert: gemessen 65.12 s, gespeichert 64.00 s"));
    QCOMPARE(m->zeitmarke(rb), QString());
    // The list shows it on the time column alone, the text of the column unchanged.
    const int spalte = m->fieldColumn(QStringLiteral("ZEIT1UMLAUF"));
    QVERIFY(spalte > 0);
    QCOMPARE(m->data(m->index(ra, spalte), Qt::ToolTipRole).toString(), m->zeitmarke(ra));
    QCOMPARE(m->data(m->index(ra, spalte), Qt::DisplayRole).toString(), QStringLiteral("64.00"));
    QVERIFY(!m->data(m->index(rb, spalte), Qt::ToolTipRole).isValid());
    const int andere = m->fieldColumn(QStringLiteral("FEHLER1UMLAUF"));
    QVERIFY(!m->data(m->index(ra, andere), Qt::ToolTipRole).isValid());

    // Switched off in the INI: no marker.
    f.console->ini().writeBool(QStringLiteral("Plausibilitaet"), QStringLiteral("KorrekturMarkieren"), false);
    QVERIFY(s->Start1Click());
    QCOMPARE(m->zeitmarke(zeileVon(s, a)), QString());
}

// The markers' own read of the history, which leaves out what they do not look at, gives the
// markers of the whole history: a finish taken back, one confirmed, one typed over by hand, an
// import over a finish, a starter removed.
void TestAenderung::zeitmarkenLesenNurWasSieBrauchen() {
    ConsoleFixture f;
    qint64 a = 0, b = 0;
    QVERIFY(zweiStarter(f, &a, &b));
    const qint64 c = f.database.addStarter(1, 0, 3, 44, "Hickstead", "Eric Lamaze");
    PrfRepository &r = f.console->repository();
    const prf::ResultColumns spalten = f.console->competition().spalten();
    const auto schreiben = [&](qint64 id, std::optional<int> boolStart, double zeit, verlauf::Quelle quelle) {
        prf::ResultValues v;
        v.fehler = 0;
        v.zeit = zeit;
        v.boolStart = boolStart;
        QString error;
        const bool ok = r.writeResult(id, spalten, v, &error, {quelle, {}});
        if (!ok)
            qWarning() << error;
        return ok;
    };
    using Q = verlauf::Quelle;
    // a: two finishes, the second taken back, the first confirmed: 70.00 was measured.
    QVERIFY(schreiben(a, {}, 70.0, Q::Zeitmessung));
    QVERIFY(schreiben(a, {}, 65.0, Q::Zeitmessung));
    QVERIFY(schreiben(a, {}, 70.0, Q::Ruecknahme));
    QVERIFY(schreiben(a, 0, 70.0, Q::Zeitmessung));
    // b: a finish, then the import over it: nothing measured any more.
    QVERIFY(schreiben(b, {}, 71.5, Q::Zeitmessung));
    QVERIFY(schreiben(b, {}, 80.0, Q::Import));
    // c: a finish typed over by hand, then removed.
    QVERIFY(schreiben(c, {}, 68.25, Q::Zeitmessung));
    QVERIFY(schreiben(c, 0, 67.0, Q::Manuell));
    QHash<qint64, double> vorDemEntfernen;
    QList<verlauf::Version> voll, schmal;
    QVERIFY(r.verlaufFuerZeitmarken(1, 0, spalten.zeit, &schmal));
    vorDemEntfernen = zeitmarke::gemesseneZeiten(schmal, spalten.zeit);
    QCOMPARE(vorDemEntfernen.value(c), 68.25);
    QVERIFY(r.deleteStarter(1, 0, 44));

    QVERIFY(r.verlaufDerPruefung(1, 0, &voll));
    QVERIFY(r.verlaufFuerZeitmarken(1, 0, spalten.zeit, &schmal));
    QCOMPARE(schmal.size(), voll.size());
    const QHash<qint64, double> gemessen = zeitmarke::gemesseneZeiten(schmal, spalten.zeit);
    QCOMPARE(gemessen, zeitmarke::gemesseneZeiten(voll, spalten.zeit));
    QCOMPARE(gemessen, (QHash<qint64, double>{{a, 70.0}}));
}

// The list after a save is read on the database thread right behind the write, not on the
// window's connection: a database that hangs then holds no window. The list shows the stored
// result and goes on to the next starter still to start.
void TestAenderung::listeNachDemSpeichern() {
    ConsoleFixture f;
    qint64 a = 0, b = 0;
    QVERIFY(zweiStarter(f, &a, &b));
    TfrmStart *s = f.start();
    QVERIFY(f.select(a));
    eintragen(s, "4", "65.12");
    QVERIFY(s->btnSpeichernClick());
    // The window's own connection is gone before the store answers: a read on it would open it
    // again.
    f.console->connection().close();
    QVERIFY(f.warten());
    QVERIFY(!f.console->connection().isOpen());
    const int ra = zeileVon(s, a);
    QVERIFY(ra >= 0);
    QCOMPARE(s->IBQueryStart->value(ra, QStringLiteral("ZEIT1UMLAUF")).toDouble(), 65.12);
    QCOMPARE(s->IBQueryStart->value(ra, QStringLiteral("BOOL_START")).toInt(), 0);
    QCOMPARE(s->currentId(), b);
}

QTEST_MAIN(TestAenderung)
#include "tst_aenderung.moc"
