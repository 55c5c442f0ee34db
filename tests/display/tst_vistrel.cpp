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

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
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
    explicit Home(const QString &database) {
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
    void startWithoutDatabase();
    void teamWindow();
    void layouts_data();
    void layouts();
    void outsideDisplay();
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

void TestVistrel::startWithoutDatabase() {
    TestDatabase db;
    QVERIFY(db.ok());
    db.addStarter(2, 0, 1, 5, QStringLiteral("Feuerwerk"), QStringLiteral("Tobias Schröder"));
    QVERIFY(PrfRepository(db.connection()).setDisplayedCompetition(2, 0, false));
    Home home({});
    home.setPfad(QDir(home.dir.path()).filePath(QStringLiteral("fehlt/show.fdb")));
    Vistrel vistrel(home.dir.path());
    vistrel.createWindows();
    vistrel.frmPfad->show();

    // The message names the path; the dialog stays for a corrected one and the program goes on.
    QTRY_COMPARE(dialogs::shown().size(), 1);
    QCOMPARE(dialogs::shown().at(0).kind, QStringLiteral("error"));
    QVERIFY(dialogs::shown().at(0).text.contains(QStringLiteral("fehlt/show.fdb")));
    QVERIFY(vistrel.frmPfad->isVisible());
    QVERIFY(!vistrel.frmAnzeige->isVisible());

    vistrel.frmPfad->edtPfad->setText(db.path());
    vistrel.frmPfad->OKBtnClick();
    QTRY_VERIFY(vistrel.frmAnzeige->isVisible());
    QTRY_COMPARE(vistrel.frmAnzeige->IBQuery2->rowCount(), 1);
    QCOMPARE(dialogs::shown().size(), 1);

    // Closing the display keeps its path for the next start.
    vistrel.frmAnzeige->close();
    QCOMPARE(VistrelSettings::read(IniFile(VistrelSettings::fileIn(home.dir.path())), home.dir.path()).pfad,
             db.path());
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
    QTest::newRow("time in red") << QStringList{"7:63.25", "11:clRed"}
                                 << QStringList{"labZeit=63.25", "zeit=rot"};
    QTest::newRow("the next time is drawn normally again")
        << QStringList{"7:63.25", "11:clRed", "7:63.3"} << QStringList{"labZeit=63.3", "zeit=text"};
    QTest::newRow("time hidden by any other colour")
        << QStringList{"7:63.25", "11:clLime"} << QStringList{"zeit=verborgen"};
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
            const QColor expected = want == QStringLiteral("rot") ? QColor(Qt::red)
                                    : want == QStringLiteral("verborgen")
                                        ? anzeige->Panel1->palette().color(QPalette::Window)
                                        : anzeige->palette().color(QPalette::WindowText);
            QVERIFY2(colour == expected, qPrintable(check));
        } else {
            const QString name = check.section(u'=', 0, 0);
            QLabel *label = anzeige->label(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->text(), check.section(u'=', 1));
        }
    }
}

void TestVistrel::outsideDisplay() {
    LiveReceiver live;
    TForm1 form(&live);
    form.zeigen();
    QVERIFY(form.isFullScreen());
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(form.Zeit->text(), QStringLiteral("88,86"));
    const int rightOfFaults = form.labFehler->geometry().right();
    const int rightOfTime = form.Zeit->geometry().right();
    live.receiveDatagram("6:12");
    live.receiveDatagram("7:63.25");
    live.receiveDatagram("8:3");
    QCOMPARE(form.labFehler->text(), QStringLiteral("12 p"));
    QCOMPARE(form.Zeit->text(), QStringLiteral("63.25 s"));
    // Right-aligned texts grow to the left.
    QCOMPARE(form.labFehler->geometry().right(), rightOfFaults);
    QCOMPARE(form.Zeit->geometry().right(), rightOfTime);
    QVERIFY(form.labFehler->width() > 0);
    // The rank is kept but never shown.
    QCOMPARE(form.labRang->text(), QStringLiteral(" R: 3"));
    QVERIFY(!form.labRang->isVisible());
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
