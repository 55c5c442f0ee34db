#include "common/Dialogs.h"
#include "common/PrfRepository.h"
#include "console/backup/FirebirdService.h"
#include "console/backup/Sicherung.h"
#include "console/exchange/TfrmUebernahme.h"
#include "tests/competition/ConsoleFixture.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Every row of the results table by ID, all its columns.
QMap<qint64, QVariantMap> prfRows(QSqlDatabase db) {
    db::Statement st(db);
    st.add(QStringLiteral("select * from PRF order by ID"));
    QList<QVariantMap> rows;
    QString error;
    if (!st.select(&rows, &error))
        qWarning("%s", qPrintable(error));
    QMap<qint64, QVariantMap> out;
    for (const QVariantMap &row : std::as_const(rows))
        out.insert(row.value("ID").toLongLong(), row);
    return out;
}

QMap<qint64, QVariantMap> prfRowsOf(const QString &path) {
    QString error;
    QSqlDatabase db =
        db::open(path, db::Login{}, &error, QStringLiteral("lesen-") + QFileInfo(path).fileName());
    if (!db.isOpen()) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    auto rows = prfRows(db);
    db::close(db);
    return rows;
}

// A plain file where a folder is expected.
bool writeAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("kein Ordner") > 0;
}

QStringList backupsIn(const QString &folder) {
    return QDir(folder).entryList({"parcoura-*"}, QDir::Files, QDir::Name);
}

// Runs one backup of the object and waits for its end through its own signal.
bool runOnce(Sicherung &s, bool onlyWhenChanged, QString *error = nullptr) {
    QSignalSpy done(&s, &Sicherung::fertig);
    if (onlyWhenChanged)
        s.wennGeaendert();
    else
        s.jetzt();
    if (!done.wait(60000))
        return false;
    if (error)
        *error = done.first().at(2).toString();
    return done.first().at(1).toBool();
}

// A folder the process cannot write into: for root, whom permissions do not stop, one of the
// kernel's, where no file can be created.
QString unwritableFolder(QTemporaryDir &dir) {
    if (::geteuid() == 0)
        return QStringLiteral("/proc/self");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    return dir.path();
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void onlineBackupWhileAnotherConnectionWrites();
    void serviceFailuresAreSaid();
    void foldersRotationAndFailuresSaidOnce();
    void unwritableFolderIsSaidNeverSkipped();
    void intervalBackupWaitsForTheRide();
    void backupBeforeImportThatDeletes();
    void restoreFromTheCommandLine();
};

void TestBackup::onlineBackupWhileAnotherConnectionWrites() {
    TestDatabase d;
    QVERIFY(d.ok());
    for (int i = 1; i <= 300; ++i)
        d.addStarter(1 + i % 3, 0, i, i, QStringLiteral("Pferd %1").arg(i),
                     QStringLiteral("Reiter %1").arg(i));
    d.exec("update PRF set ZEIT1UMLAUF = 61.25, FEHLER1UMLAUF = 4, ERGVISUMME = 'x' where KOPFNR < 50");
    const qint64 before = d.rows("select count(*) as N from PRF").first().value("N").toLongLong();

    // Another connection inserts and commits row after row while the backup runs.
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    const QString path = d.path();
    std::thread writer([&] {
        QString error;
        QSqlDatabase w = db::open(path, db::Login{}, &error, QStringLiteral("schreiber"));
        for (int k = 1000; !stop && k < 100000; ++k) {
            db::Statement st(w);
            st.add("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME) values (9, 0, :s, :k, "
                   ":p, 'Laufend')");
            st.set("s", k).set("k", k).set("p", QStringLiteral("Pferd %1").arg(k));
            if (!st.exec(&error))
                break;
            ++written;
        }
        db::close(w);
    });
    while (written < 5)
        std::this_thread::yield();

    QTemporaryDir out;
    const QString backup = out.filePath("online.fbk");
    QString error;
    const bool saved = sicherung::sichern(path, backup, db::Login{}, &error);
    const int writtenAtEnd = written;
    stop = true;
    writer.join();
    QVERIFY2(saved, qPrintable(error));
    QVERIFY(writtenAtEnd > 5);

    const QString restored = out.filePath("zurueck.fdb");
    QVERIFY2(sicherung::wiederherstellen(backup, restored, db::Login{}, &error), qPrintable(error));
    const auto copy = prfRowsOf(restored);
    const auto source = prfRows(d.connection());
    // The backup is one consistent moment: every row the writer had committed by then, none
    // half, and each row as the source holds it.
    QVERIFY(copy.size() >= before + 5);
    QVERIFY(copy.size() <= source.size());
    for (auto it = copy.begin(); it != copy.end(); ++it)
        QCOMPARE(it.value(), source.value(it.key()));
    const qint64 last = copy.lastKey();
    for (auto it = source.begin(); it != source.end() && it.key() <= last; ++it)
        QVERIFY2(copy.contains(it.key()), qPrintable(QString::number(it.key())));
    QCOMPARE(sicherung::starterZeilen(restored, db::Login{}), qint64(copy.size()));
}

void TestBackup::serviceFailuresAreSaid() {
    TestDatabase d;
    QVERIFY(d.ok());
    QTemporaryDir out;
    QString error;
    // A folder that does not exist.
    QVERIFY(!sicherung::sichern(d.path(), out.filePath("fehlt/x.fbk"), db::Login{}, &error));
    QVERIFY2(error.startsWith("Die Sicherung von "), qPrintable(error));
    // A database that does not exist.
    QVERIFY(!sicherung::sichern(out.filePath("keine.fdb"), out.filePath("y.fbk"), db::Login{}, &error));
    QVERIFY(error.contains("keine.fdb"));
    // A restore neither overwrites nor takes something that is no backup.
    QVERIFY(sicherung::sichern(d.path(), out.filePath("gut.fbk"), db::Login{}, &error));
    QVERIFY(!sicherung::wiederherstellen(out.filePath("gut.fbk"), d.path(), db::Login{}, &error));
    QVERIFY(error.contains("wird nicht überschrieben"));
    QFile junk(out.filePath("kaputt.fbk"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY(
        !sicherung::wiederherstellen(out.filePath("kaputt.fbk"), out.filePath("k.fdb"), db::Login{}, &error));
    QVERIFY2(error.startsWith("Die Sicherung "), qPrintable(error));
    QVERIFY(!QFileInfo::exists(out.filePath("k.fdb")));
}

void TestBackup::foldersRotationAndFailuresSaidOnce() {
    TestDatabase d;
    QVERIFY(d.ok());
    const qint64 id = d.addStarter(6, 0, 1, 11, "Alpha", "Reiter A");
    QTemporaryDir root;
    const QString first = root.filePath("Sicherung");
    const QString second = root.filePath("Stick");
    QVERIFY(QDir().mkpath(second));
    sicherung::Einstellungen e;
    e.ordner = first; // missing at first
    e.zweiterOrdner = second;
    e.behalten = 2;
    Sicherung s(
        e, [&] { return d.path(); }, db::Login{});
    QSignalSpy saved(&s, &Sicherung::gesichert);
    QSignalSpy failed(&s, &Sicherung::fehlgeschlagen);

    // The missing folder is said, and the second folder takes the backup all the same.
    QVERIFY(runOnce(s, false));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed.first().first().toString().contains("fehlt"),
             qPrintable(failed.first().first().toString()));
    QVERIFY(failed.first().first().toString().contains(first));
    QString error;
    QCOMPARE(saved.size(), 1);
    QCOMPARE(QFileInfo(saved.first().at(1).toString()).absolutePath(), second);
    QVERIFY(QFileInfo(saved.first().at(1).toString())
                .fileName()
                .startsWith(sicherung::dateiname(saved.first().at(0).toDateTime()).chopped(4)));
    // Failing again, it is not said again, but it still stands.
    QVERIFY(runOnce(s, false));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(s.stehendeFehler().size(), 1);

    // A failed folder is retried at the next interval even when nothing changed since.
    QVERIFY(QDir().mkpath(first));
    QVERIFY(runOnce(s, true));
    QCOMPARE(saved.size(), 3);
    QCOMPARE(QFileInfo(saved.last().at(1).toString()).absolutePath(), first);
    QVERIFY(s.stehendeFehler().isEmpty());
    QCOMPARE(backupsIn(first).size(), 1);
    // Nothing changed: the interval writes nothing.
    QVERIFY(runOnce(s, true));
    QCOMPARE(saved.size(), 3);
    // A change of a result row, which the repository records: the interval writes.
    PrfRepository repository(d.connection());
    QVERIFY2(repository.setStartStates({{id, 0}}, &error), qPrintable(error));
    QVERIFY(runOnce(s, true));
    QCOMPARE(saved.size(), 4);

    // The last two are kept in each folder; no temporary file stays, and one that a backup cut
    // short left long ago goes, while a young one (a backup under way) stays.
    const auto leftover = [&](const QString &name, int hoursAgo) {
        QFile f(QDir(first).filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("halb") == 4 && f.flush() &&
               f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hoursAgo),
                             QFileDevice::FileModificationTime);
    };
    QVERIFY(leftover("parcoura-2026-01-01-0101.fbk.tmp", 30));
    QVERIFY(leftover("parcoura-2026-01-01-0102.fbk.tmp", 0));
    QVERIFY(runOnce(s, false));
    QCOMPARE(saved.size(), 5);
    QStringList inFirst = backupsIn(first);
    QCOMPARE(inFirst.size(), 3);
    QVERIFY(inFirst.removeAll("parcoura-2026-01-01-0102.fbk.tmp") == 1);
    QCOMPARE(backupsIn(second), inFirst);
    QVERIFY(inFirst.contains(QFileInfo(saved.last().at(1).toString()).fileName()));
    QVERIFY(inFirst.contains(QFileInfo(saved.at(3).at(1).toString()).fileName()));
    // Each kept file restores, and the copy in the second folder is the same backup.
    for (const QString &name : inFirst) {
        const QString target = root.filePath(name + ".fdb");
        QVERIFY2(sicherung::wiederherstellen(QDir(second).filePath(name), target, db::Login{}, &error),
                 qPrintable(error));
        QCOMPARE(sicherung::starterZeilen(target, db::Login{}), qint64(1));
    }

    // The folder gone again is news again.
    QVERIFY(QDir(first).removeRecursively());
    QVERIFY(runOnce(s, false));
    QCOMPARE(failed.size(), 2);
}

void TestBackup::unwritableFolderIsSaidNeverSkipped() {
    TestDatabase d;
    QVERIFY(d.ok());
    QTemporaryDir dir;
    sicherung::Einstellungen e;
    e.ordner = unwritableFolder(dir);
    Sicherung s(
        e, [&] { return d.path(); }, db::Login{});
    QSignalSpy failed(&s, &Sicherung::fehlgeschlagen);
    QSignalSpy saved(&s, &Sicherung::gesichert);
    QString error;
    QVERIFY(!s.sichernUndWarten(&error));
    QVERIFY2(error.contains("kann nicht geschrieben werden"), qPrintable(error));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), error);
    // The next interval tries again though nothing changed, and stays quiet about it.
    QVERIFY(!runOnce(s, true, &error));
    QVERIFY(error.contains("kann nicht geschrieben werden"));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(saved.size(), 0);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The interval's backup does not start while a rider is on course: it runs once the ride is
// over, or after the longest wait all the same; a backup asked for runs at once.
void TestBackup::intervalBackupWaitsForTheRide() {
    TestDatabase d;
    QVERIFY(d.ok());
    d.addStarter(6, 0, 1, 11, "Alpha", "Reiter A");
    QTemporaryDir dir;
    sicherung::Einstellungen e;
    e.ordner = dir.path();
    Sicherung s(
        e, [&] { return d.path(); }, db::Login{});
    bool unterwegs = true;
    s.setHalten([&] { return unterwegs; }, std::chrono::milliseconds(20), std::chrono::seconds(30));
    QSignalSpy done(&s, &Sicherung::fertig);
    QSignalSpy saved(&s, &Sicherung::gesichert);

    s.wennGeaendert();
    s.wennGeaendert(); // a second tick during the hold gives no second backup
    QVERIFY(s.gehalten());
    QVERIFY(!done.wait(300));
    QVERIFY(!s.laeuft());

    // Asked for, it does not wait.
    QVERIFY(runOnce(s, false));
    QCOMPARE(saved.size(), 1);
    QVERIFY(s.gehalten());

    // The ride over: the held backup runs (nothing changed since the last one, so it is
    // skipped by its own rule, and says so as done).
    done.clear();
    unterwegs = false;
    QVERIFY(done.wait(10000));
    QVERIFY(!s.gehalten());
    QVERIFY(!done.wait(300));
    QCOMPARE(done.size(), 1);

    // A ride that never ends holds it at most the longest wait.
    Sicherung lang(
        e, [&] { return d.path(); }, db::Login{});
    lang.setHalten([] { return true; }, std::chrono::milliseconds(20), std::chrono::milliseconds(200));
    QSignalSpy langSaved(&lang, &Sicherung::gesichert);
    lang.wennGeaendert();
    QVERIFY(lang.gehalten());
    QVERIFY(langSaved.wait(30000));
    QVERIFY(!lang.gehalten());
}

void TestBackup::backupBeforeImportThatDeletes() {
    dialogs::setScripted(true);
    ConsoleFixture f(0, 0);
    TestDatabase &d = f.database;
    d.addStarter(6, 0, 1, 1, "A", "Erster");
    d.addStarter(6, 0, 2, 2, "B", "Zweiter");
    d.addStarter(7, 0, 1, 3, "C", "Dritter");
    d.exec("update PRF set ZEIT1UMLAUF = 66.12 where KOPFNR = 2");
    TfrmUebernahme *w = f.console->frmUebernahme;
    // The program's own folder in the home folder, made at the first backup.
    const QString folder = QDir(f.home.path()).filePath("Sicherung");
    QVERIFY(!QFileInfo::exists(folder));

    // The deletion waits for a backup that holds what it deletes.
    w->setCompetition(6, 0);
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    QVERIFY(w->btnLoeschePrfClick());
    QCOMPARE(d.rows("select count(*) as N from PRF").first().value("N").toInt(), 1);
    QStringList files = backupsIn(folder);
    QCOMPARE(files.size(), 1);
    QString error;
    const QString restored = f.home.filePath("zurueck.fdb");
    QVERIFY2(sicherung::wiederherstellen(QDir(folder).filePath(files.first()), restored, db::Login{}, &error),
             qPrintable(error));
    QSqlDatabase back = db::open(restored, db::Login{}, &error, "zurueck");
    {
        db::Statement st(back);
        st.add("select NAME, ZEIT1UMLAUF from PRF where PRNUM = 6 order by KOPFNR");
        QList<QVariantMap> rows;
        QVERIFY2(st.select(&rows, &error), qPrintable(error));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).value("NAME").toString(), QStringLiteral("Zweiter"));
        QCOMPARE(rows.at(1).value("ZEIT1UMLAUF").toDouble(), 66.12);
    }
    db::close(back);
    // The main window's status bar says it.
    QVERIFY(f.start()->statusBar()->currentMessage().startsWith("Gesichert um "));

    // Without a backup the deletion stops, unless the timekeeper goes on without one.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeAll(folder));
    w->setCompetition(7, 0);
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    dialogs::queueAnswer(QMessageBox::No);
    QVERIFY(!w->btnLoeschePrfClick());
    QCOMPARE(d.rows("select count(*) as N from PRF").first().value("N").toInt(), 1);
    const auto shown = dialogs::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().kind, QStringLiteral("question"));
    QVERIFY2(shown.last().text.startsWith("Vor dem Löschen der Prüfung 7 Abt. 0 konnte die Datenbank nicht "
                                          "gesichert werden."),
             qPrintable(shown.last().text));
    QVERIFY(shown.last().text.contains("fehlt"));
    auto *label = f.start()->findChild<QLabel *>("labSicherungFehler");
    QVERIFY(label && !label->isHidden());
    QVERIFY(label->text().contains("fehlt"));
    dialogs::clear();
    dialogs::queueAnswer(QMessageBox::Ok);
    dialogs::queueAnswer(QMessageBox::Yes);
    QVERIFY(w->btnLoeschePrfClick());
    QCOMPARE(d.rows("select count(*) as N from PRF").first().value("N").toInt(), 0);
}

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

// The built program, without a display, on a home folder of the test.
Run parcoura(const QStringList &args, const QString &homeDir) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PARCOURA_EXE), QStringList{"--home", homeDir} + args);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

void TestBackup::restoreFromTheCommandLine() {
    TestDatabase d;
    QVERIFY(d.ok());
    for (int i = 1; i <= 40; ++i)
        d.addStarter(3, i % 2, i, 100 + i, QStringLiteral("Pferd %1").arg(i),
                     QStringLiteral("Reiter ä %1").arg(i));
    QTemporaryDir dir;
    sicherung::Einstellungen e;
    e.ordner = dir.filePath("Sicherung");
    QVERIFY(QDir().mkpath(e.ordner));
    Sicherung s(
        e, [&] { return d.path(); }, db::Login{});
    QSignalSpy saved(&s, &Sicherung::gesichert);
    QString error;
    QVERIFY2(s.sichernUndWarten(&error), qPrintable(error));
    const QString backup = saved.first().at(1).toString();
    const auto source = prfRows(d.connection());

    const QString target = dir.filePath("Ersatz/show.fdb");
    Run r = parcoura({"--restore", backup, target}, dir.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("wiederhergestellt (40 Starter)"), qPrintable(r.out + r.err));
    QCOMPARE(prfRowsOf(target), source);

    // An existing target stays as it is unless the call says to replace it.
    d.addStarter(3, 0, 41, 141, "Neu", "Neu");
    QVERIFY(s.sichernUndWarten(&error));
    const QString newer = saved.last().at(1).toString();
    r = parcoura({"--restore", newer, target}, dir.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("wird nicht überschrieben"), qPrintable(r.err));
    QCOMPARE(prfRowsOf(target).size(), 40);
    // Something that is no backup leaves the target whole, even with --replace.
    r = parcoura({"--restore", d.path(), target, "--replace"}, dir.path());
    QCOMPARE(r.code, 1);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(prfRowsOf(target).size(), 40);
    r = parcoura({"--restore", newer, target, "--replace"}, dir.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(prfRowsOf(target).size(), 41);
    QCOMPARE(QDir(dir.filePath("Ersatz")).entryList(QDir::Files), QStringList{"show.fdb"});

    r = parcoura({"--restore", backup}, dir.path());
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.startsWith("Aufruf: parcoura --restore"));
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
