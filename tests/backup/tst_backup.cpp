#include "console/backup/FirebirdService.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void onlineBackupWhileAnotherConnectionWrites();
    void serviceFailuresAreSaid();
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

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
