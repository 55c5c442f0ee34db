// Reading the competition list with its ranks, reloading it in the console, and one stored
// result (UPDATE, commit, reload), for competitions of 50, 500 and 5000 starters on the embedded
// engine. Baselines measured in the same run:
//  - isql's fetch of the same rows (the rank statement and the list statement, rows written to
//    /dev/null, its own elapsed times): the engine's speed with a client of its own;
//  - the same two statements fetched value by value through Qt's driver, as the lists were read
//    before.
// Each figure is given as wall-clock time (median, p99) and as processor time of this thread
// (median), which does not depend on what else the machine runs. Targets (quiet machine): the
// list of 500 starters with ranks read in < 10 ms, of 5000 in < 60 ms.
//
//     bench_reload [runs]   (default 100; a tenth of it at 5000 starters)
#include "common/Clock.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "console/Console.h"
#include "console/competition/StartList.h"
#include "console/competition/TfrmStart.h"
#include "console/core/DatabaseWorker.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

struct Figures {
    double median = 0, p99 = 0, cpu = 0; // milliseconds; cpu: median processor time
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Figures figures(std::vector<double> wall, std::vector<double> cpu = {}) {
    Figures f;
    if (wall.empty())
        return f;
    std::sort(wall.begin(), wall.end());
    f.median = wall[wall.size() / 2];
    f.p99 = wall[std::min(wall.size() - 1, size_t(double(wall.size()) * 0.99))];
    if (!cpu.empty()) {
        std::sort(cpu.begin(), cpu.end());
        f.cpu = cpu[cpu.size() / 2];
    }
    return f;
}

Figures measure(int runs, const std::function<void()> &work) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(threadCpuMs() - cpu0);
    }
    return figures(wall, cpu);
}

bool fill(const QString &path, int starters) {
    QString error;
    QSqlDatabase con = db::open(path, db::Login{}, &error);
    if (!con.isOpen())
        return false;
    db::Transaction tx(con);
    for (int i = 1; i <= starters; ++i) {
        db::Statement insert(con);
        insert
            .add("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM, BOOL_START, "
                 "FEHLER1UMLAUF, ZEIT1UMLAUF, ERGVISUMME)")
            .add("values (1, 0, :s, :k, :p, :n, 'RV Bench', 'GER', :b, :f, :z, :e)");
        insert.set("s", i)
            .set("k", i % 30000)
            .set("p", QString("Pferd %1").arg(i))
            .set("n", QString("Reiter %1").arg(i));
        // Two of three starters have ridden, the rest wait.
        if (i % 3) {
            const double faults = (i % 4) * 4, time = 55 + (i * 37 % 2000) / 100.0;
            insert.set("b", 0).set("f", faults).set("z", time);
            insert.set("e", QString(65, '9') + QString::number(int(faults * 1000)).rightJustified(8, '0') +
                                "0" + QString::number(int(time * 1000)).rightJustified(8, '0'));
        } else {
            insert.set("b", 1);
        }
        if (!insert.execInTransaction(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    const bool ok = tx.commit(&error);
    db::close(con);
    return ok;
}

// isql with the embedded engine the programs use (FIREBIRD points at its folder), fetching the
// rank statement and the list statement `runs` times; its elapsed time of each pair, in ms.
Figures isqlFetch(const QString &path, const QStringList &statements, int runs, QString *error) {
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("fetch.sql")));
    if (!script.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("no script");
        return {};
    }
    script.write("SET STATS ON;\nSET HEADING OFF;\nOUTPUT /dev/null;\n");
    for (int i = 0; i < runs + 1; ++i) // the first pair warms the cache, as the others' first run
        for (const QString &s : statements)
            script.write((s + QStringLiteral(";\n")).toUtf8());
    script.close();
    const db::Login login;
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), login.user, QStringLiteral("-password"),
                login.password, path, QStringLiteral("-i"), script.fileName()});
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0) {
        *error = QStringLiteral("isql-fb: ") + QString::fromLocal8Bit(isql.readAllStandardError());
        return {};
    }
    static const QRegularExpression elapsed(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+) sec"));
    std::vector<double> perStatement;
    auto it = elapsed.globalMatch(QString::fromLocal8Bit(isql.readAllStandardOutput()));
    while (it.hasNext())
        perStatement.push_back(it.next().captured(1).toDouble() * 1000);
    std::vector<double> pairs;
    const size_t n = size_t(statements.size());
    for (size_t i = n; i + n <= perStatement.size(); i += n) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j)
            sum += perStatement[i + j];
        pairs.push_back(sum);
    }
    if (pairs.size() != size_t(runs))
        *error = QStringLiteral("isql-fb gave %1 figures instead of %2").arg(pairs.size()).arg(runs);
    return figures(pairs);
}

void print(int starters, const char *what, const Figures &f, const Figures &isql, const Figures &driver) {
    std::printf("%-8d %-30s %9.2f %9.2f %9.2f %9.2f %9.2f\n", starters, what, f.median, f.p99, f.cpu,
                isql.median > 0 ? f.median / isql.median : 0.0,
                driver.median > 0 ? f.median / driver.median : 0.0);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogs::setScripted(true);
    const int defaultRuns = argc > 1 ? std::max(10, atoi(argv[1])) : 100;
    QStringList verdicts;
    std::printf("%-8s %-30s %9s %9s %9s %9s %9s\n", "starters", "operation", "median ms", "p99 ms", "cpu ms",
                "/ isql", "/ driver");
    for (int n : {50, 500, 5000}) {
        QTemporaryDir home;
        const QString path = home.filePath("bench.fdb");
        QString error;
        if (!db::createDatabase(path, db::schemaFile(), db::Login{}, &error) || !fill(path, n)) {
            std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
            return 1;
        }
        IniFile ini(home.filePath("parcoura.ini"));
        ini.writeString("Datenbank", "FileName", path);
        ini.writeInteger("Torisprf", "PRF", 1);
        ManualClock clock;
        Console console(home.path(), clock);
        console.createWindows();
        TfrmStart *start = console.frmStart;
        if (!start->Start1Click())
            return 1;
        const int runs = n >= 5000 ? std::max(10, defaultRuns / 10) : defaultRuns;

        const QString sql = prf::listStatementLines(1, 0).join(QString());
        const QString ranks = prf::rankStatement(1, 0);
        const Figures isql = isqlFetch(path, {ranks, sql}, runs, &error);
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(error));

        // The lists' read before: both statements through the driver, every value fetched.
        QHash<QString, int> columns;
        for (const QString &s : {ranks, sql}) {
            QSqlQuery q(console.connection().database());
            q.exec(s);
            columns.insert(s, q.record().count());
        }
        const Figures driver = measure(runs, [&] {
            console.connection().database().transaction();
            for (const QString &s : {ranks, sql}) {
                QSqlQuery q(console.connection().database());
                q.setForwardOnly(true);
                q.exec(s);
                const int count = columns.value(s);
                while (q.next())
                    for (int c = 0; c < count; ++c)
                        q.value(c);
            }
            console.connection().database().commit();
        });
        PrfRepository &repository = console.repository();
        int rows = 0;
        const Figures read = measure(runs, [&] {
            prf::ListRows list;
            repository.readList(1, 0, prf::defaultOrder, &list);
            rows = int(list.rows.size());
        });
        if (rows != n)
            std::fprintf(stderr, "the list read %d rows instead of %d\n", rows, n);
        const Figures reload = measure(runs, [&] { start->Start1Click(); });

        console.competition().setWertung(ranking::JudgingMode::Round);
        int k = 0;
        const Figures store = measure(runs, [&] {
            start->Start1Click();
            start->edtFehler->setText(QString::number(4 * (k % 3)));
            start->edtZeit->setText(QString::number(60 + (k++ % 50) / 10.0));
            start->btnSpeichernClick();
            // The save and the reload after it run through the console's database thread.
            console.datenbank().abwarten(60'000);
        });
        const Figures storeBare = measure(runs, [&] {
            db::Statement st(console.connection().database());
            st.add("update PRF set FEHLER1UMLAUF = :f where ID = :id").set("f", 4).set("id", 1);
            st.exec();
        });
        print(n, "isql fetch (baseline)", isql, isql, driver);
        print(n, "through the driver (baseline)", driver, isql, driver);
        print(n, "list read (readList)", read, isql, driver);
        print(n, "reload (Start1Click)", reload, isql, driver);
        print(n, "bare update+commit", storeBare, {}, {});
        print(n, "reload+save+reload", store, isql, driver);
        if (n == 500 || n == 5000) {
            const double limit = n == 500 ? 10 : 60;
            verdicts << QStringLiteral(
                            "list of %1 starters with ranks < %2 ms: %3 (median %4 ms, processor %5 ms)")
                            .arg(n)
                            .arg(limit)
                            .arg(read.median < limit ? "ja" : "NEIN")
                            .arg(read.median, 0, 'f', 2)
                            .arg(read.cpu, 0, 'f', 2);
        }
    }
    std::printf("targets (on a quiet machine):\n");
    for (const QString &v : std::as_const(verdicts))
        std::printf("  %s\n", qPrintable(v));
    return 0;
}
