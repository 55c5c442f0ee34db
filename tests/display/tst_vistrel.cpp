// The speaker's display as a whole: its windows on a real database that another process writes,
// the broadcast over real UDP on 127.0.0.1, and the outside display dragged with the mouse.
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "common/Win1252.h"
#include "display/AutoLabel.h"
#include "display/ListModel.h"
#include "display/TForm1.h"
#include "display/TfrmAnzeige.h"
#include "display/TfrmMannschaft.h"
#include "display/TfrmPfad.h"
#include "display/Vistrel.h"
#include "display/lists/ListReader.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A home folder whose vistrel.INI names the database and listens on a port of the test's own.
struct Home {
    QTemporaryDir dir;
    quint16 port = freeUdpPort();
    // A null database names none: the settings' default applies.
    explicit Home(const QString &database) {
        if (!database.isNull())
            setPfad(database);
        IniFile ini(VistrelSettings::fileIn(dir.path()));
        ini.writeString(QStringLiteral("Netz"), QStringLiteral("Adresse"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("Netz"), QStringLiteral("Port"), port);
    }
    void setPfad(const QString &database) {
        IniFile ini(VistrelSettings::fileIn(dir.path()));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), database);
    }
    void send(const QString &message) const {
        QUdpSocket socket;
        socket.writeDatagram(win1252::encode(message), QHostAddress::LocalHost, port);
    }
};

QStringList sorted(QStringList values) {
    values.sort();
    return values;
}

QStringList column(const ListModel *model, const QString &field) {
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->data(model->index(row, model->column(field))).toString();
    return values;
}

// Results written by a second process, as the console writes them: "ID;faults;time;status;
// key;list state", an empty field left NULL.
int schreiben(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString error;
    QSqlDatabase database = db::open(QString::fromLocal8Bit(argv[2]), db::Login{}, &error);
    if (!database.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PrfRepository repository(database);
    prf::ResultColumns columns;
    columns.fehler = QStringLiteral("FEHLER1UMLAUF");
    columns.zeit = QStringLiteral("ZEIT1UMLAUF");
    columns.ausgrund = QStringLiteral("AUSGRUND");
    for (int i = 3; i < argc; ++i) {
        const QStringList f = QString::fromLocal8Bit(argv[i]).split(u';');
        const auto number = [&f](int n) {
            return f.value(n).isEmpty() ? std::nullopt : std::optional<double>(f.value(n).toDouble());
        };
        const auto whole = [&f](int n) {
            return f.value(n).isEmpty() ? std::nullopt : std::optional<int>(f.value(n).toInt());
        };
        prf::ResultValues values;
        values.fehler = number(1);
        values.zeit = number(2);
        values.ausgrund = whole(3);
        if (!f.value(4).isEmpty())
            values.ergebnis = f.value(4);
        values.boolStart = whole(5);
        if (!repository.writeResult(f.value(0).toLongLong(), columns, values, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    db::close(database);
    return 0;
}

bool writeFromAnotherProcess(const QString &database, const QStringList &results) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QCoreApplication::applicationFilePath(), QStringList{"--schreiben", database} + results);
    return writer.waitForFinished(60000) && writer.exitStatus() == QProcess::NormalExit &&
           writer.exitCode() == 0;
}

QString result(qint64 id, const QString &faults, const QString &time, const QString &status,
               const QString &key, int state) {
    return QStringLiteral("%1;%2;%3;%4;%5;%6").arg(id).arg(faults, time, status, key).arg(state);
}

} // namespace

class TestVistrel : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dialogs::setScripted(true);
        dialogs::clear();
    }
    void listsFollowAnotherProcess();
    void okWithTheSameDatabaseKeepsItsConnection();
    void liveValuesWhileTheListsAreRead();
    void firstStart();
    void startPaths();
    void teamWindow();
    void competitionSwitch();
    void speakerStrip();
    void readableAtEverySize_data();
    void readableAtEverySize();
    void contrastInEveryState();
    void layouts_data();
    void layouts();
    void outsideDisplay_data();
    void outsideDisplay();
    void gridFollowsByDifference_data();
    void gridFollowsByDifference();
    void outsideDisplayDrag_data();
    void outsideDisplayDrag();
};

void TestVistrel::listsFollowAnotherProcess() {
    TestDatabase db;
    QVERIFY(db.ok());
    const qint64 a = db.addStarter(3, 0, 1, 11, QStringLiteral("Quintero"), QStringLiteral("Anna Böhm"));
    const qint64 b = db.addStarter(3, 0, 2, 12, QStringLiteral("Cörmac"), QStringLiteral("Jürgen Schäfer"));
    const qint64 c = db.addStarter(3, 0, 3, 13, QStringLiteral("Balou"), QStringLiteral("Chris Müller"));
    const qint64 d = db.addStarter(3, 0, 4, 14, QStringLiteral("Hickstead"), QStringLiteral("Eric Lamaze"));
    const qint64 e = db.addStarter(3, 0, 5, 15, QStringLiteral("Ratina"), QStringLiteral("Ludger B & Co"));
    const qint64 f = db.addStarter(3, 0, 6, 16, QStringLiteral("Colorit"), QStringLiteral("Henrik Sørensen"));
    // Another section and another competition are not shown.
    db.addStarter(3, 1, 1, 21, QStringLiteral("Fremd"), QStringLiteral("Abteilung Eins"));
    db.addStarter(4, 0, 1, 31, QStringLiteral("Fremd"), QStringLiteral("Prüfung Vier"));
    // As the tournament software's import leaves it: status 0 for none, and a jump-off order
    // that puts this starter first.
    QVERIFY(
        db.exec(QStringLiteral("update PRF set AUSGRUND = 0, BOOL_START = 2 where ID = :id"), {{"id", f}}));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(3, 0, false));

    Home home(db.path());
    QTemporaryDir web;
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->CheckBox1->setChecked(true);
    vistrel.frmPfad->edtLive->setText(web.path());
    vistrel.frmPfad->OKBtnClick();
    QTRY_VERIFY(anzeige->isVisible());
    QTRY_COMPARE(anzeige->Label4->text(), QStringLiteral("Starterliste/Starting Order (6 to go)"));
    QCOMPARE(column(anzeige->IBQuery2, "KOPFNR"), (QStringList{"16", "11", "12", "13", "14", "15"}));
    QCOMPARE(column(anzeige->IBQuery2, "PFNAM").at(2), QStringLiteral("Cörmac"));
    QCOMPARE(anzeige->IBQuery1->rowCount(), 0);

    // The console shows the ridden starter; the event comes after the save.
    for (const char *message : {"1:12", "2:Cörmac", "3:Jürgen Schäfer", "6:4", "7:63.25", "8:2"})
        home.send(QString::fromUtf8(message));
    QTRY_COMPARE(anzeige->labRang->text(), QStringLiteral("2"));

    QVERIFY(writeFromAnotherProcess(
        db.path(), {result(b, "0", "61.2", "", "0000061200", 0), result(a, "4", "58.1", "", "0400058100", 0),
                    result(c, "", "", "1", "", -1), result(d, "", "", "10", "", 1),
                    // A status of 0 with a result is a result.
                    result(e, "4", "70.02", "0", "0400070020", 0)}));

    // Nothing but the event told the display: the lists follow the other process's commits.
    QTRY_COMPARE(anzeige->Label4->text(), QStringLiteral("Starterliste/Starting Order (1 to go)"));
    QCOMPARE(column(anzeige->IBQuery2, "KOPFNR"), QStringList{"16"});
    // Results by key, then the eliminated one without a rank; the one out with a status but
    // still marked to start is in neither list.
    QTRY_COMPARE(column(anzeige->IBQuery1, "KOPFNR"), (QStringList{"12", "11", "15", "13"}));
    QCOMPARE(column(anzeige->IBQuery1, "RANG"), (QStringList{"1", "2", "3", ""}));
    QCOMPARE(column(anzeige->IBQuery1, "SUMME"), (QStringList{"0/61.20", "4/58.10", "4/70.02", "ele."}));
    QCOMPARE(anzeige->Label7->text(), QStringLiteral("Last Rider: 12 Cörmac Jürgen Schäfer 4 / 63.25 R: 2"));
    QVERIFY(anzeige->labStand->text().startsWith(QStringLiteral("Listen vom Stand ")));

    // The same read writes the live page, right after the lists, in the ranking's order.
    const auto pageText = [&web] {
        QFile page(QDir(web.path()).filePath(QStringLiteral("030l.htm")));
        return page.open(QIODevice::ReadOnly) ? win1252::decode(page.readAll()) : QString();
    };
    QTRY_COMPARE(pageText().count(QStringLiteral("<table class='Block")), 4);
    const QString text = pageText();
    QVERIFY(text.indexOf(QStringLiteral("Jürgen Schäfer")) < text.indexOf(QStringLiteral("Anna Böhm")));
    QVERIFY(text.contains(QStringLiteral("Ludger B &amp; Co")));
}

namespace {
QStringList readerConnections() {
    return QSqlDatabase::connectionNames().filter(QStringLiteral("vistrel-listen-"));
}
} // namespace

// OK in the path dialog with the same database keeps the reader's connection (closing a
// connection while the client library delivers its event registration can crash inside the
// library); another database gets a connection of its own.
void TestVistrel::okWithTheSameDatabaseKeepsItsConnection() {
    TestDatabase first, second;
    QVERIFY(first.ok() && second.ok());
    ListReader reader;
    QSignalSpy connected(&reader, &ListReader::connected);
    reader.open(first.path(), db::Login{}, 1);
    QCOMPARE(connected.size(), 1);
    const QStringList before = readerConnections();
    QCOMPARE(before.size(), 1);
    reader.open(first.path(), db::Login{}, 2);
    QCOMPARE(connected.size(), 2);
    QCOMPARE(connected.last().at(0).toInt(), 2);
    QCOMPARE(readerConnections(), before);
    reader.open(second.path(), db::Login{}, 3);
    QCOMPARE(connected.size(), 3);
    QCOMPARE(readerConnections().size(), 1);
    QVERIFY(readerConnections() != before);
    reader.close();
    QVERIFY(readerConnections().isEmpty());
}

void TestVistrel::liveValuesWhileTheListsAreRead() {
    TestDatabase db;
    QVERIFY(db.ok());
    db.addStarter(1, 0, 1, 7, QStringLiteral("Cassini"), QStringLiteral("Luca Moneta"));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(1, 0, false));
    Home home(db.path());
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE(anzeige->IBQuery2->rowCount(), 1);

    // The reader is held in the middle of its work; a refresh waits behind it.
    QSemaphore held, release;
    vistrel.daten.runOnReader([&] {
        held.release();
        release.tryAcquire(1, 30000);
    });
    QVERIFY(held.tryAcquire(1, 30000));
    db.addStarter(1, 0, 2, 8, QStringLiteral("Big Star"), QStringLiteral("Nick Skelton"));
    anzeige->IBEvents1EventAlert(QStringLiteral("update"));

    // The running time still reaches the label.
    home.send(QStringLiteral("7:12.3"));
    QTRY_COMPARE(anzeige->labZeit->text(), QStringLiteral("12.3"));
    home.send(QStringLiteral("7:12.4"));
    QTRY_COMPARE(anzeige->labZeit->text(), QStringLiteral("12.4"));
    QCOMPARE(anzeige->IBQuery2->rowCount(), 1);
    release.release();
    QTRY_COMPARE(anzeige->IBQuery2->rowCount(), 2);
}

// A first start: no database named and none in the home folder. Nothing is tried and nothing
// fails before the speaker presses OK; every field has its label and the examples are paths of
// this machine. A path that cannot be opened yet is tried again until it can, and the display
// then opens by itself.
void TestVistrel::firstStart() {
    TestDatabase db;
    QVERIFY(db.ok());
    db.addStarter(2, 0, 1, 5, QStringLiteral("Feuerwerk"), QStringLiteral("Tobias Schröder"));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(2, 0, false));
    Home home({});
    Vistrel vistrel(home.dir.path());
    vistrel.daten.setRetryInterval(200);
    vistrel.createWindows();
    TfrmPfad *pfad = vistrel.frmPfad;
    pfad->show();
    QVERIFY(QTest::qWaitForWindowExposed(pfad));

    QCOMPARE(pfad->edtPfad->text(), QString());
    QVERIFY2(pfad->labVerbindung->text().contains(QStringLiteral("Pfad der Datenbank eingeben")),
             qPrintable(pfad->labVerbindung->text()));
    for (QLineEdit *field : pfad->findChildren<QLineEdit *>()) {
        const QLabel *caption = nullptr;
        for (const QLabel *label : pfad->findChildren<QLabel *>())
            if (label->buddy() == field)
                caption = label;
        QVERIFY2(caption && caption->isVisible() && !caption->text().isEmpty(), "ein Feld ohne Beschriftung");
    }
    for (const QLabel *example : {pfad->Label3, pfad->Label4, pfad->Label8})
        QVERIFY2(example->text().contains(u'/') && !example->text().contains(u'\\'),
                 qPrintable(example->text()));
    QVERIFY(pfad->Label8->text().contains(QRegularExpression(QStringLiteral("^[^:]+/\\d+:/"))));

    // A path whose file comes only later: the box in German, then the reader keeps trying.
    const QString later = QDir(home.dir.path()).filePath(QStringLiteral("spaeter.fdb"));
    pfad->edtPfad->setText(later);
    pfad->OKBtnClick();
    QTRY_COMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("error"));
    QVERIFY2(dialogs::shown().at(0).text.startsWith(QStringLiteral("Die Datenbankdatei ") + later +
                                                    QStringLiteral(" gibt es auf diesem Rechner nicht.")),
             qPrintable(dialogs::shown().at(0).text));
    QVERIFY2(pfad->labVerbindung->text().contains(QStringLiteral("Neuer Versuch")),
             qPrintable(pfad->labVerbindung->text()));
    QVERIFY(!vistrel.frmAnzeige->isVisible());

    QVERIFY(QFile::copy(db.path(), later));
    QTRY_VERIFY(vistrel.frmAnzeige->isVisible());
    QTRY_COMPARE(vistrel.frmAnzeige->IBQuery2->rowCount(), 1);
    QCOMPARE(dialogs::shown().size(), 1);
    QVERIFY(pfad->labVerbindung->text().startsWith(QStringLiteral("Verbunden mit ")));

    // Closing the display keeps its path for the next start.
    vistrel.frmAnzeige->close();
    QCOMPARE(VistrelSettings::read(IniFile(VistrelSettings::fileIn(home.dir.path())), home.dir.path()).pfad,
             later);
}

// The demo database of the home folder is the path of a first start, and a path that fails at
// the start is said in the dialog, not in a box.
void TestVistrel::startPaths() {
    TestDatabase db;
    QVERIFY(db.ok());
    {
        Home home({});
        QVERIFY(QDir(home.dir.path()).mkpath(QStringLiteral("db")));
        const QString demo = QDir(home.dir.path()).filePath(QStringLiteral("db/demo.fdb"));
        QVERIFY(QFile::copy(db.path(), demo));
        Vistrel vistrel(home.dir.path());
        vistrel.createWindows();
        QCOMPARE(vistrel.frmPfad->edtPfad->text(), demo);
        QTRY_VERIFY(vistrel.frmPfad->labVerbindung->text().startsWith(QStringLiteral("Verbunden mit ")));
    }
    Home home(QStringLiteral("localhost/1:/gibt/es/nicht.fdb"));
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    vistrel.frmPfad->show();
    QTRY_VERIFY(vistrel.frmPfad->labVerbindung->text().contains(QStringLiteral("nicht erreichbar")));
    QVERIFY(dialogs::shown().isEmpty());
    QVERIFY(!vistrel.frmAnzeige->isVisible());
}

void TestVistrel::teamWindow() {
    TestDatabase db;
    QVERIFY(db.ok());
    struct Rider {
        int kopfnr, team;
        const char *teamName;
        const char *faults;
    };
    const Rider riders[] = {{1, 1, "Deutschland", "4"},
                            {2, 2, "Irland", "0"},
                            {3, 1, "Deutschland", "0"},
                            {4, 2, "Irland", "0"},
                            {5, 3, "Schweden", nullptr}};
    QStringList results;
    for (const Rider &r : riders) {
        const qint64 id = db.addStarter(6, 0, r.kopfnr, r.kopfnr, QStringLiteral("Pferd %1").arg(r.kopfnr),
                                        QStringLiteral("Reiter %1").arg(r.kopfnr));
        QVERIFY(db.exec(QStringLiteral("update PRF set MANNSCHAFTNUMMER = :m, STEXT = :s where ID = :id"),
                        {{"m", r.team}, {"s", QString::fromLatin1(r.teamName)}, {"id", id}}));
        if (r.faults)
            results << result(id, QString::fromLatin1(r.faults), "70", "", "key", 0);
    }
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(6, 0, true));

    Home home(db.path());
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmMannschaft *team = vistrel.frmMannschaft;
    // Before the ranking has been read, a team number changes nothing.
    home.send(QStringLiteral("22:2"));
    home.send(QStringLiteral("7:1.0"));
    QTRY_COMPARE(vistrel.frmAnzeige->labZeit->text(), QStringLiteral("1.0"));
    QVERIFY(!team->geoeffnet());
    QCOMPARE(team->gewaehlteMannschaft(), 0);

    QVERIFY(writeFromAnotherProcess(db.path(), results));
    vistrel.frmPfad->chkMannschaftspringen->setChecked(true);
    vistrel.frmPfad->OKBtnClick();
    QTRY_VERIFY(team->isVisible());
    QTRY_COMPARE(team->IBQuery1->rowCount(), 3);
    QCOMPARE(team->windowTitle(), QStringLiteral("Mannschaftrangierung"));
    // Teams further on first, then by faults: Irland 0, Deutschland 4, Schweden without a ride.
    QCOMPARE(column(team->IBQuery1, "MANNSCHAFTSNAME"), (QStringList{"Irland", "Deutschland", "Schweden"}));
    QCOMPARE(team->gewaehlteMannschaft(), 2);

    home.send(QStringLiteral("22:1"));
    QTRY_COMPARE(team->gewaehlteMannschaft(), 1);
    QCOMPARE(sorted(column(team->IBTable1, "KOPFNR")), (QStringList{"1", "3"}));
    // A number no team has leaves the announced team selected.
    home.send(QStringLiteral("22:99"));
    home.send(QStringLiteral("7:2.0"));
    QTRY_COMPARE(vistrel.frmAnzeige->labZeit->text(), QStringLiteral("2.0"));
    QCOMPARE(team->gewaehlteMannschaft(), 1);
    QCOMPARE(sorted(column(team->IBTable1, "KOPFNR")), (QStringList{"1", "3"}));

    // The riders only show.
    const QModelIndex cell = team->IBTable1->index(0, 0);
    QVERIFY(!(team->IBTable1->flags(cell) & Qt::ItemIsEditable));
    QCOMPARE(team->SMDBGrid2->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Beside the ranking in the speaker's display, never over it nor over the status bar, and
    // never on top of other windows.
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    anzeige->resize(1366, 742);
    QTRY_VERIFY(team->width() > 100);
    QCOMPARE(team->window(), anzeige);
    QVERIFY(!(team->windowFlags() & Qt::WindowStaysOnTopHint));
    const QRect ranking(anzeige->SMDBGrid1->mapTo(anzeige, QPoint()), anzeige->SMDBGrid1->size());
    const QRect startList(anzeige->SMDBGrid2->mapTo(anzeige, QPoint()), anzeige->SMDBGrid2->size());
    const QRect place(team->mapTo(anzeige, QPoint()), team->size());
    QVERIFY(!place.intersects(ranking));
    QVERIFY(!place.intersects(startList));
    QVERIFY(!place.intersects(
        QRect(anzeige->statusBar()->mapTo(anzeige, QPoint()), anzeige->statusBar()->size())));
    QVERIFY(place.left() > ranking.right());
    // Its columns fill the pane, the team's name taking what the numbers leave.
    int sum = 0;
    for (int c = 0; c < team->IBQuery1->columnCount(); ++c)
        sum += team->SMDBGrid1->columnWidth(c);
    QCOMPARE(sum, team->SMDBGrid1->viewport()->width());

    // Closed by the speaker, it stays closed at the next reads, until opened again.
    QTest::mouseClick(team->btnSchliessen, Qt::LeftButton);
    QVERIFY(!team->isVisible());
    QSignalSpy shown(anzeige, &TfrmAnzeige::listenAngezeigt);
    anzeige->IBEvents1EventAlert(QStringLiteral("update"));
    QTRY_VERIFY(shown.size() >= 1);
    QVERIFY(!team->isVisible());
    anzeige->Mannschaft1Click();
    QVERIFY(team->isVisible());
    const qsizetype reads = shown.size();
    anzeige->IBEvents1EventAlert(QStringLiteral("update"));
    QTRY_VERIFY(shown.size() > reads);
    QVERIFY(team->isVisible());
}

// The console switches the competition: its switch posts "update" with the change, and the
// display's own look at EINSTELLUNG sees a change that came without an event.
void TestVistrel::competitionSwitch() {
    TestDatabase db;
    QVERIFY(db.ok());
    db.addStarter(1, 0, 1, 11, QStringLiteral("Erste"), QStringLiteral("Prüfung Eins"));
    db.addStarter(2, 1, 1, 21, QStringLiteral("Zweite"), QStringLiteral("Prüfung Zwei"));
    db.addStarter(2, 1, 2, 22, QStringLiteral("Dritte"), QStringLiteral("Prüfung Zwei"));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(1, 0, false));
    Home home(db.path());
    Vistrel vistrel(home.dir.path());
    // Only the event can bring the first switch: the look at EINSTELLUNG waits for a minute.
    vistrel.daten.setCheckInterval(60000);
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE(column(anzeige->IBQuery2, "KOPFNR"), QStringList{"11"});
    QVERIFY2(anzeige->windowTitle().endsWith(QStringLiteral("Prüfung 1")),
             qPrintable(anzeige->windowTitle()));
    QCOMPARE(anzeige->labInfoTitel->text(), QStringLiteral("Prüfung 1"));

    QSqlDatabase console = db.openSecond(QStringLiteral("konsole"));
    QVERIFY(PrfRepository(console).setDisplayedCompetition(2, 1, false));
    QTRY_COMPARE(column(anzeige->IBQuery2, "KOPFNR"), (QStringList{"21", "22"}));
    QVERIFY2(anzeige->windowTitle().endsWith(QStringLiteral("Prüfung 2, Abteilung 1")),
             qPrintable(anzeige->windowTitle()));
    QCOMPARE(anzeige->labInfoTitel->text(), QStringLiteral("Prüfung 2 · Abteilung 1"));

    // A change without the event (another program, an older console): the look finds it.
    vistrel.daten.setCheckInterval(ListService::defaultCheckIntervalMs);
    QVERIFY(db.exec(QStringLiteral("update EINSTELLUNG set PRUEFUNG = 1, ABT = 0")));
    QTRY_COMPARE(column(anzeige->IBQuery2, "KOPFNR"), QStringList{"11"});
    QCOMPARE(anzeige->labInfoTitel->text(), QStringLiteral("Prüfung 1"));
    db::close(console);
}

// The speaker's strip from the lists and the live values; switched off in the context menu and
// kept so in vistrel.INI.
void TestVistrel::speakerStrip() {
    TestDatabase db;
    QVERIFY(db.ok());
    const qint64 a = db.addStarter(3, 0, 1, 11, QStringLiteral("Quintero"), QStringLiteral("Anna Böhm"));
    const qint64 b = db.addStarter(3, 0, 2, 12, QStringLiteral("Cörmac"), QStringLiteral("Jürgen Schäfer"));
    const qint64 c = db.addStarter(3, 0, 3, 13, QStringLiteral("Balou"), QStringLiteral("Chris Müller"));
    db.addStarter(3, 0, 4, 14, QStringLiteral("Hickstead"), QStringLiteral("Eric Lamaze"));
    db.addStarter(3, 0, 5, 15, QStringLiteral("Ratina"), QStringLiteral("Ludger Beerbaum"));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(3, 0, false));
    QVERIFY(writeFromAnotherProcess(db.path(), {result(b, "0", "61.2", "", "0000061200", 0),
                                                result(a, "4", "58.1", "", "0400058100", 0),
                                                result(c, "", "", "1", "", -1)}));
    Home home(db.path());
    {
        Vistrel vistrel(home.dir.path());
        vistrel.createWindows();
        TfrmAnzeige *anzeige = vistrel.frmAnzeige;
        vistrel.frmPfad->OKBtnClick();
        QTRY_COMPARE(anzeige->IBQuery1->rowCount(), 3);
        QVERIFY(anzeige->Sprecherinfo->isVisible());
        QCOMPARE(anzeige->labInfoFuehrend->text(),
                 QStringLiteral("Führend: 12 Cörmac – Jürgen Schäfer · zu schlagen: 0 Fehler / 61,20 s"));
        QVERIFY(!anzeige->labInfoKurs->isVisible());
        QCOMPARE(anzeige->labInfoZahlen->text(),
                 QStringLiteral("Nullrunden: 1 · noch 2 zu starten · ausgeschieden: 1 · aufgegeben: 0"));

        // A rider on course, clear at 50.3 s.
        for (const char *m : {"1:14", "2:Hickstead", "3:Eric Lamaze", "6:0.00", "7:50.3"})
            home.send(QString::fromUtf8(m));
        QTRY_VERIFY(anzeige->labInfoKurs->isVisible());
        QCOMPARE(anzeige->labInfoKurs->text(),
                 QStringLiteral("Im Parcours: jetzt im Ziel Platz 1 · noch 10,9 s bis zur Bestzeit"));

        QVERIFY(anzeige->Sprecherinfo1->isChecked());
        anzeige->Sprecherinfo1->trigger();
        QVERIFY(!anzeige->Sprecherinfo->isVisible());
    }
    Vistrel again(home.dir.path());
    again.createWindows();
    QVERIFY(!again.frmAnzeige->Sprecherinfo1->isChecked());
    again.frmPfad->OKBtnClick();
    QTRY_VERIFY(again.frmAnzeige->isVisible());
    QVERIFY(!again.frmAnzeige->Sprecherinfo->isVisible());
}

namespace {

// The window as it stands, with a ranking of a few riders, one with a long name.
struct ShowOfFive {
    TestDatabase db;
    QString longHorse = QStringLiteral("Quintero la Silla de Montoya");
    QStringList results;
    bool setUp() {
        if (!db.ok())
            return false;
        const char *names[][2] = {{"Cörmac", "Jürgen Schäfer"},
                                  {"Balou", "Chris Müller"},
                                  {"Hickstead", "Eric Lamaze"},
                                  {"Ratina", "Ludger Beerbaum"},
                                  {"Big Star", "Nick Skelton"}};
        for (int i = 0; i < 5; ++i) {
            const qint64 id = db.addStarter(4, 0, i + 1, 40 + i, QString::fromUtf8(names[i][0]),
                                            QString::fromUtf8(names[i][1]));
            if (i < 3)
                results << result(id, QString::number(i * 4), QStringLiteral("6%1.5").arg(i), "",
                                  QStringLiteral("0%100061500").arg(i), 0);
        }
        db.addStarter(4, 0, 6, 46, longHorse, QStringLiteral("Maria Hohenlohe"));
        return PrfRepository(db.connection()).setDisplayedCompetition(4, 0, false) &&
               writeFromAnotherProcess(db.path(), results);
    }
};

// Contrast of the darkest to the lightest of two colours, as the web's guidelines count it.
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a widget's text to its background, read off its picture: the background is
// its most frequent colour, the text the colour that stands off most from it.
double textContrast(QWidget *widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    double best = 1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        best = std::max(best, contrast(QColor(background), QColor(it.key())));
    return best;
}

} // namespace

void TestVistrel::readableAtEverySize_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 742);
    QTest::newRow("1920x1080") << QSize(1920, 1050);
}

// Filled at both screen sizes: the grids' columns fill their width, the result column stands
// inside it, names are whole where there is room, and the type grows with the window.
void TestVistrel::readableAtEverySize() {
    QFETCH(QSize, screen);
    ShowOfFive show;
    QVERIFY(show.setUp());
    Home home(show.db.path());
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE(anzeige->IBQuery1->rowCount(), 3);
    anzeige->showNormal();
    anzeige->resize(screen);
    QTRY_COMPARE(anzeige->size(), screen);
    home.send(QStringLiteral("2:") + show.longHorse);
    QTRY_COMPARE(static_cast<FitLabel *>(anzeige->labPfName)->fullText(), show.longHorse);

    const double scale = std::min(screen.width() / 1366.0, 1.0 * anzeige->centralWidget()->height() / 700);
    QVERIFY2(std::abs(anzeige->scale() - std::max(scale, 0.6)) < 0.01,
             qPrintable(QString::number(anzeige->scale())));
    for (QTableView *grid : {anzeige->SMDBGrid1, anzeige->SMDBGrid2}) {
        const auto *model = static_cast<ListModel *>(grid->model());
        int sum = 0;
        for (int col = 0; col < model->columnCount(); ++col)
            sum += grid->columnWidth(col);
        QCOMPARE(sum, grid->viewport()->width());
        const int result = model->column(QStringLiteral("SUMME"));
        QVERIFY(grid->columnViewportPosition(result) + grid->columnWidth(result) <=
                grid->viewport()->width());
        QVERIFY(grid->columnWidth(result) >=
                QFontMetrics(grid->font()).horizontalAdvance(model->longestText(result)));
        // At least the design type, larger on the larger screen.
        QVERIFY(grid->font().pixelSize() >= (grid == anzeige->SMDBGrid1 ? 22 : 20) * anzeige->scale() - 1);
        const int name = model->column(QStringLiteral("NAME"));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->data(model->index(row, name)).toString();
            QVERIFY2(QFontMetrics(grid->font()).horizontalAdvance(text) <= grid->columnWidth(name) - 6,
                     qPrintable(text));
        }
    }
    // The horse's long name whole, set a little smaller if need be.
    QCOMPARE(anzeige->labPfName->text(), show.longHorse);
    // The upper panel grows with the window.
    QCOMPARE(anzeige->Panel1->height(), int(std::lround(137 * anzeige->scale())));

    // The freestyle layout's long names lie beside each other, not over each other.
    home.send(QStringLiteral("50:K"));
    home.send(QStringLiteral("3:Maria-Theresia von Hohenlohe-Schillingsfürst"));
    QLabel *horse = anzeige->label(QStringLiteral("labKurPferd"));
    QLabel *rider = anzeige->label(QStringLiteral("labKurReiter"));
    QTRY_COMPARE(static_cast<AutoLabel *>(rider)->fullText(),
                 QStringLiteral("Maria-Theresia von Hohenlohe-Schillingsfürst"));
    QCOMPARE(static_cast<AutoLabel *>(horse)->fullText(), show.longHorse);
    QVERIFY(!horse->geometry().intersects(rider->geometry()));
    QVERIFY(anzeige->PanelKuer->rect().contains(rider->geometry()));
}

// Text stands off its background by at least 4.5 to 1 in every state of the window: the
// figures, the red time, the stale banner, the strip, the lists, the dressage and freestyle
// layouts and the team ranking.
void TestVistrel::contrastInEveryState() {
    ShowOfFive show;
    QVERIFY(show.setUp());
    Home home(show.db.path());
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    vistrel.frmPfad->chkMannschaftspringen->setChecked(true);
    vistrel.frmPfad->OKBtnClick();
    QTRY_COMPARE(anzeige->IBQuery1->rowCount(), 3);
    anzeige->showNormal();
    anzeige->resize(1366, 742);
    for (const char *m : {"1:44", "2:Big Star", "3:Nick Skelton", "4:RV Ost", "5:GBR", "6:4.00", "7:71.4",
                          "11:clRed", "8:3", "9:1.00", "10:2"})
        home.send(QString::fromUtf8(m));
    QTRY_COMPARE(anzeige->labRang->text(), QStringLiteral("3"));
    emit vistrel.daten.lost(QStringLiteral("Die Verbindung zur Datenbank ist abgebrochen."));
    QTRY_VERIFY(anzeige->labBanner->isVisible());

    const auto checkAll = [&](const QString &state) {
        QStringList low;
        for (QLabel *label : anzeige->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty() || label->width() < 2)
                continue;
            const double c = textContrast(label);
            if (c < 4.5)
                low << QStringLiteral("%1 \"%2\" %3")
                           .arg(label->objectName(), label->text())
                           .arg(c, 0, 'f', 2);
        }
        for (QTableView *grid : anzeige->findChildren<QTableView *>())
            if (grid->isVisible() && grid->model()->rowCount() > 0 && textContrast(grid->viewport()) < 4.5)
                low << grid->objectName();
        QVERIFY2(low.isEmpty(), qPrintable(state + QStringLiteral(": ") + low.join(QStringLiteral(", "))));
    };
    checkAll(QStringLiteral("Springen, rote Zeit, veraltet"));
    QVERIFY(vistrel.frmMannschaft->isVisible());
    home.send(QStringLiteral("50:D"));
    for (const char *m : {"51:7.5", "52:8.0", "56:68.5", "57:71.2"})
        home.send(QString::fromUtf8(m));
    QTRY_COMPARE(anzeige->label(QStringLiteral("labProzent"))->text(), QStringLiteral("71.2"));
    checkAll(QStringLiteral("Dressur"));
    home.send(QStringLiteral("50:K"));
    for (const char *m : {"52:7.0", "59:6.5", "63:66.0"})
        home.send(QString::fromUtf8(m));
    QTRY_COMPARE(anzeige->label(QStringLiteral("labSummeB"))->text(), QStringLiteral("66.0"));
    checkAll(QStringLiteral("Kür"));
}

void TestVistrel::layouts_data() {
    QTest::addColumn<QStringList>("messages");
    // "visible:name" / "hidden:name" for a control, "name=text" for a label, "zeit=rot|text|
    // verborgen" for the colour of the time.
    QTest::addColumn<QStringList>("checks");
    QTest::newRow("show jumping at start")
        << QStringList{} << QStringList{"hidden:PanelDressur", "hidden:PanelKuer", "labZeit=",
                                        "labKopf_nr2=1",       "labE=E",           "labSumme=Summe"};
    QTest::newRow("starter in all layouts")
        << QStringList{"1:17", "3:Müller: Hans"}
        << QStringList{"labKopf_nr=17", "labKopf_nr2=17", "labKurNr=17", "labReiter2=Müller: Hans"};
    QTest::newRow("time in red, and why")
        << QStringList{"7:63.25", "11:clRed"}
        << QStringList{"labZeit=63.25", "zeit=rot", "labZeitGrund=Zeit überschritten"};
    QTest::newRow("countdown said in words") << QStringList{"7:45"} << QStringList{"labZeitGrund=Countdown"};
    QTest::newRow("the next time is drawn normally again")
        << QStringList{"7:63.25", "11:clRed", "7:63.3"}
        << QStringList{"labZeit=63.3", "zeit=text", "labZeitGrund="};
    QTest::newRow("time hidden by any other colour")
        << QStringList{"7:63.25", "11:clLime"} << QStringList{"labZeit="};
    QTest::newRow("dressage: an empty mark hides its judge")
        << QStringList{"50:D", "51:", "52:7.5", "56:68.5"}
        << QStringList{"visible:PanelDressur", "hidden:PanelKuer", "hidden:labe1",
                       "visible:labh2",        "labH=7.5",         "labSumme=68.5"};
    QTest::newRow("freestyle: judges E and B stay hidden")
        << QStringList{"50:K", "51:8.0", "52:7.0", "58:6.5", "59:6.0", "57:71.2"}
        << QStringList{"visible:PanelKuer", "hidden:PanelDressur", "hidden:labEa",
                       "labEa=8.0",         "visible:labHa",       "labHa=7.0",
                       "hidden:labEb",      "labHb=6.0",           "labProzentKuer=71.2"};
}

void TestVistrel::layouts() {
    QFETCH(QStringList, messages);
    QFETCH(QStringList, checks);
    Home home(QStringLiteral("/gibt/es/nicht.fdb"));
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    TfrmAnzeige *anzeige = vistrel.frmAnzeige;
    anzeige->show();
    // A last message that every row ends with, so that all before it have arrived.
    for (const QString &message : messages + QStringList{"9:ende"})
        home.send(message);
    QTRY_COMPARE(anzeige->labZeitfehler->text(), QStringLiteral("ende"));

    for (const QString &check : checks) {
        if (check.startsWith(QStringLiteral("visible:")) || check.startsWith(QStringLiteral("hidden:"))) {
            const QString name = check.section(u':', 1);
            auto *widget = anzeige->findChild<QWidget *>(name);
            QVERIFY2(widget, qPrintable(name));
            QVERIFY2(widget->isVisible() == check.startsWith(QStringLiteral("visible:")), qPrintable(check));
        } else if (check.startsWith(QStringLiteral("zeit="))) {
            const QColor colour = anzeige->labZeit->palette().color(QPalette::WindowText);
            const QString want = check.mid(5);
            // Red is a dark red, readable on the panel (see contrastInEveryState).
            const bool red = colour.red() > 2 * colour.green() && colour.red() > 0x80;
            QVERIFY2(red == (want == QStringLiteral("rot")), qPrintable(check));
            if (want == QStringLiteral("text"))
                QCOMPARE(colour, anzeige->palette().color(QPalette::WindowText));
        } else {
            const QString name = check.section(u'=', 0, 0);
            QLabel *label = anzeige->label(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->text(), check.section(u'=', 1));
        }
    }
}

void TestVistrel::outsideDisplay_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("faults");
    QTest::addColumn<QString>("time");
    for (const QSize &screen : {QSize(1366, 721), QSize(1920, 1080), QSize(800, 600)})
        for (const char *faults : {"0", "4", "12", "124"})
            QTest::addRow("%dx%d, %s faults", screen.width(), screen.height(), faults)
                << screen << QString::fromLatin1(faults) << QStringLiteral("123.45");
    QTest::newRow("a rider's name longer than the screen") << QSize(1366, 721) << "4"
                                                           << "63.25";
}

// Every text whole on the screen whatever its length, the time never smaller than the faults,
// and Esc takes the window away.
void TestVistrel::outsideDisplay() {
    QFETCH(QSize, screen);
    QFETCH(QString, faults);
    QFETCH(QString, time);
    LiveReceiver live;
    TForm1 form(&live);
    form.resize(screen);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.Zeit->text(), QStringLiteral("88,86"));
    live.receiveDatagram("2:Quintero la Silla de Montoya");
    live.receiveDatagram("3:Maria-Theresia von Hohenlohe-Schillingsfürst zu Waldburg");
    live.receiveDatagram("6:" + faults.toLatin1());
    live.receiveDatagram("7:" + time.toLatin1());
    live.receiveDatagram("8:3");
    QCOMPARE(form.labFehler->text(), faults + QStringLiteral(" p"));
    QCOMPARE(form.Zeit->text(), time + QStringLiteral(" s"));
    const QRect panel = form.Panel1->rect();
    const QList<AutoLabel *> shown{form.labKopf_nr, form.labPfName, form.labReiter, form.labFehler,
                                   form.Zeit};
    for (const AutoLabel *label : shown) {
        QVERIFY2(panel.contains(label->geometry()), qPrintable(label->objectName()));
        QVERIFY2(label->width() > 0 && label->isVisible(), qPrintable(label->objectName()));
        // No text lies over another.
        for (const AutoLabel *other : shown)
            if (other != label)
                QVERIFY2(!label->geometry().intersects(other->geometry()),
                         qPrintable(label->objectName() + u'/' + other->objectName()));
    }
    QVERIFY(form.Zeit->font().pixelSize() >= form.labFehler->font().pixelSize());
    // The type grows with the screen.
    if (screen.width() >= 1920)
        QVERIFY(form.labFehler->font().pixelSize() > form.labFehler->designPixelSize());
    // The rank is kept but never shown.
    QCOMPARE(form.labRang->text(), QStringLiteral(" R: 3"));
    QVERIFY(!form.labRang->isVisible());

    form.activateWindow();
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestVistrel::gridFollowsByDifference_data() {
    // Rows written as their first cell; every row has a second cell of its own.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("changed");
    QTest::newRow("nothing") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0 << 0 << 0;
    QTest::newRow("one leaves the middle")
        << QStringList{"a", "b", "c", "d"} << QStringList{"a", "c", "d"} << 1 << 0 << 0;
    QTest::newRow("one comes into the middle")
        << QStringList{"a", "c", "d"} << QStringList{"a", "b", "c", "d"} << 0 << 1 << 0;
    QTest::newRow("first and last") << QStringList{"a", "b", "c"} << QStringList{"b", "c", "d"} << 0 << 0
                                    << 3;
    QTest::newRow("one changes") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"} << 0 << 0 << 1;
    QTest::newRow("three become two")
        << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "x", "y", "e"} << 1 << 0 << 2;
    QTest::newRow("from none") << QStringList{} << QStringList{"a", "b"} << 0 << 2 << 0;
    QTest::newRow("to none") << QStringList{"a", "b"} << QStringList{} << 2 << 0 << 0;
    QTest::newRow("the same row twice") << QStringList{"a", "a", "b"} << QStringList{"a", "b"} << 1 << 0 << 0;
}

// The grids change only the rows that differ from the last read: the grid keeps its place and
// redraws little, and what it shows is the new list, row for row.
void TestVistrel::gridFollowsByDifference() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, removed);
    QFETCH(int, inserted);
    QFETCH(int, changed);
    const auto texts = [](const QStringList &rows) {
        QVector<QStringList> out;
        for (const QString &row : rows)
            out.append({row, row + QStringLiteral("-Reiter")});
        return out;
    };
    ListModel model({{QStringLiteral("A"), {}, 10}, {QStringLiteral("B"), {}, 10}});
    model.setTexts(texts(before));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    int removedRows = 0, insertedRows = 0, changedRows = 0;
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) { removedRows += last - first + 1; });
    connect(&model, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) { insertedRows += last - first + 1; });
    connect(
        &model, &QAbstractItemModel::dataChanged, this,
        [&](const QModelIndex &from, const QModelIndex &to) { changedRows += to.row() - from.row() + 1; });
    model.setTexts(texts(after));
    QCOMPARE(reset.size(), 0);
    QCOMPARE(removedRows, removed);
    QCOMPARE(insertedRows, inserted);
    QCOMPARE(changedRows, changed);
    QCOMPARE(column(&model, "A"), after);
    QStringList riders;
    for (const QString &row : after)
        riders << row + QStringLiteral("-Reiter");
    QCOMPARE(column(&model, "B"), riders);
}

void TestVistrel::outsideDisplayDrag_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("grab");   // in the control
    QTest::addColumn<QPoint>("target"); // in the panel: where the mouse is released
    QTest::addColumn<bool>("moved");
    QTest::newRow("time to a free place, grabbed anywhere")
        << "Zeit" << QPoint(20, 5) << QPoint(300, 520) << true;
    QTest::newRow("head number to a free place") << "labKopf_nr" << QPoint(3, 3) << QPoint(40, 600) << true;
    QTest::newRow("onto another control") << "Zeit" << QPoint(2, 2) << QPoint(70, 40) << false;
    QTest::newRow("outside the panel") << "labReiter" << QPoint(2, 2) << QPoint(-30, 700) << false;
}

void TestVistrel::outsideDisplayDrag() {
    QFETCH(QString, control);
    QFETCH(QPoint, grab);
    QFETCH(QPoint, target);
    QFETCH(bool, moved);
    LiveReceiver live;
    TForm1 form(&live);
    form.resize(1366, 721);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *label = form.Panel1->findChild<AutoLabel *>(control);
    QVERIFY(label);
    const QPoint before = label->pos();
    const QPoint release = label->mapFrom(form.Panel1, target);

    QTest::mousePress(label, Qt::LeftButton, {}, grab);
    // A move within the drag threshold starts nothing.
    QTest::mouseMove(label, grab + QPoint(1, 0));
    QCOMPARE(label->pos(), before);
    QTest::mouseMove(label, release);
    QTest::mouseRelease(label, Qt::LeftButton, {}, release);
    QCOMPARE(label->pos(), moved ? target : before);
    QVERIFY(!form.gezogen());

    // A click without moving leaves it where it is.
    const QPoint now = label->pos();
    QTest::mouseClick(label, Qt::LeftButton, {}, grab);
    QCOMPARE(label->pos(), now);
}

int main(int argc, char *argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "--schreiben") == 0)
        return schreiben(argc, argv);
    QApplication app(argc, argv);
    TestVistrel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vistrel.moc"
