/*
 * Tests how the console and display programs start and stop as separate processes, and the German
 * texts of Qt's standard dialogs. runConsole starts the console executable with no display
 * variables, waits up to two minutes and collects its exit code and output. The database tests use
 * it to create a database from the command line and to check the refusals. The signal test starts
 * each program offscreen and waits until /proc shows that the program catches the signal. It then
 * sends the signal and expects a normal exit with code 0.
 */
#include "common/Database.h"
#include "common/GermanTranslation.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace {

struct Run {
    // A run that timed out or crashed keeps -1 here, a value no test expects.
    int exitCode = -1;
    QString out;
    QString err;
};

// The console's executable as a script or a headless server starts it: no display, no platform
// chosen for it.
Run runConsole(const QStringList &arguments, const QString &workingDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the program has no platform chosen and no display, as on a headless
    // server, and the database option must still work there.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(PARCOURA_EXECUTABLE), arguments);
    Run run;
    // On a timeout or a crash only the standard error read so far is kept, as the reason.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        run.err = QStringLiteral("did not end normally: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

QString withoutMnemonic(QString text) {
    // Removes every ampersand, so the shortcut marker in a button text does not affect the
    // comparison.
    return text.remove(u'&');
}

// Whether the process has a handler of its own for the signal (the "SigCgt" mask of /proc).
bool catches(qint64 pid, int number) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has ended, or whose status cannot be read, counts as not catching the signal.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void germanStandardTexts();
    void createDatabaseWithoutDisplay_data();
    void createDatabaseWithoutDisplay();
    void createDatabaseRefusals();
    void signalsEndTheProgramsInOrder_data();
    void signalsEndTheProgramsInOrder();
};

void TestStartup::germanStandardTexts() {
    QString error;
    // Installs the German translation into the test application; the checks below read the texts
    // that Qt's own widgets take from it.
    QVERIFY2(installGermanTranslation(qApp, &error), qPrintable(error));

    QMessageBox box(QMessageBox::Question, QStringLiteral("Achtung"), QStringLiteral("Löschen?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::Yes)->text()), QStringLiteral("Ja"));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::No)->text()), QStringLiteral("Nein"));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::Ok)->text()), QStringLiteral("OK"));
    QCOMPARE(withoutMnemonic(box.button(QMessageBox::Cancel)->text()), QStringLiteral("Abbrechen"));

    // Qt's own file dialog, as the console shows it for the tournament software's file.
    QFileDialog dialog(nullptr, QStringLiteral("Toris Prüfung wählen"));
    // The non-native dialog is Qt's own widget, so its labels can be found by object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    auto *fileName = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    QVERIFY(lookIn && fileName);
    QCOMPARE(withoutMnemonic(lookIn->text()), QStringLiteral("Suchen in:"));
    // Only the start of the text is compared, so any ending of the translated label still passes.
    QVERIFY2(withoutMnemonic(fileName->text()).startsWith(QStringLiteral("Dateiname")),
             qPrintable(fileName->text()));
}

void TestStartup::createDatabaseWithoutDisplay_data() {
    QTest::addColumn<QString>("given");    // relative to the working folder unless absolute
    QTest::addColumn<QString>("reported"); // relative to the working folder
    QTest::newRow("relative path") << "shows/sommer.fdb"
                                   << "shows/sommer.fdb";
    QTest::newRow("absolute path") << "@/abs.fdb"
                                   << "abs.fdb";
}

void TestStartup::createDatabaseWithoutDisplay() {
    QFETCH(QString, given);
    QFETCH(QString, reported);
    QTemporaryDir work;
    QTemporaryDir home;
    // "@/abs.fdb" becomes <work>/abs.fdb, an absolute path, while "shows/sommer.fdb" stays
    // relative and is resolved against the working folder the console runs in.
    const QString path = given.startsWith(u'@') ? work.path() + given.mid(1) : given;
    // The console must report the absolute path in both cases.
    const QString file = QDir(work.path()).absoluteFilePath(reported);

    const Run run = runConsole(
        {QStringLiteral("--home"), home.path(), QStringLiteral("--create-database"), path}, work.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("Datenbank %1 angelegt.\n").arg(file));

    // A database with the schema, not just a file.
    QString error;
    // Opening the file and counting PRF rows shows it holds the schema; a fresh database has 0
    // rows.
    QSqlDatabase database = db::open(file, db::Login{}, &error, QStringLiteral("created"));
    QVERIFY2(database.isOpen(), qPrintable(error));
    {
        QSqlQuery q(database);
        QVERIFY(q.exec(QStringLiteral("select count(*) from PRF")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    db::close(database);
}

void TestStartup::createDatabaseRefusals() {
    QTemporaryDir work;
    TestDatabase existing;
    QVERIFY2(existing.ok(), qPrintable(existing.error()));
    // The first 4096 bytes of the existing database serve as its fingerprint, and the refused call
    // must leave them unchanged.
    const QByteArray before = [&] {
        QFile f(existing.path());
        return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
    }();

    Run run = runConsole(
        {QStringLiteral("--home"), work.path(), QStringLiteral("--create-database"), existing.path()},
        work.path());
    // Exit code 1 marks the refusal of a file that already exists.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("gibt es schon")), qPrintable(run.err));
    QFile f(existing.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(4096), before);

    // Without a file argument the console prints its usage and exits with 2, a code distinct from
    // the refusal's.
    run = runConsole({QStringLiteral("--create-database")}, work.path());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QStringLiteral("Aufruf: parcoura --create-database DATEI\n"));
}

void TestStartup::signalsEndTheProgramsInOrder_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("number");
    // Each of the two programs is paired with each of the three signals, giving six rows.
    for (const char *program : {PARCOURA_EXECUTABLE, VISTREL_EXECUTABLE}) {
        const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
        for (const auto &[signalName, number] :
             {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT}, std::pair{"SIGHUP", SIGHUP}})
            QTest::addRow("%s %s", qPrintable(name), signalName) << QString::fromLocal8Bit(program) << number;
    }
}

// A shutdown, Ctrl+C or a closed terminal ends either program as closing its main window does:
// exit code 0, where an end cut short by the program's deadline would give 128 + the signal.
void TestStartup::signalsEndTheProgramsInOrder() {
    QFETCH(QString, program);
    QFETCH(int, number);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets both programs build their windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(program, {QStringLiteral("--home"), home.path()});
    QVERIFY(p.waitForStarted(30000));
    // A signal sent before the handler is installed would end the process by its default action.
    // The wait also stops if the process ends early, and the next check then fails the row.
    QTRY_VERIFY_WITH_TIMEOUT(catches(p.processId(), number) || p.state() != QProcess::Running, 60000);
    QCOMPARE(p.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(p.processId()), number), 0);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // The exit code and standard error go into the message, so a failing row explains itself.
    QVERIFY2(p.exitCode() == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(p.exitCode()).arg(err)));
    // The display writes its settings when its path dialog closes.
    if (program == QStringLiteral(VISTREL_EXECUTABLE))
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("vistrel.INI"))));
}

int main(int argc, char *argv[]) {
    // A QApplication is needed because the German text test builds widgets.
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
