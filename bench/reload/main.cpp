// Reload of the competition list, and one stored result (UPDATE, commit, reload), for
// competitions of 50, 500 and 5000 starters on the embedded engine. The baseline is a bare
// select of the same rows and ranks in the same run.
#include "common/Clock.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "console/Console.h"
#include "console/competition/StartList.h"
#include "console/competition/TfrmStart.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

struct Figures {
    double median, p99;
};

Figures measure(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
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

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogs::setScripted(true);
    std::printf("%-8s %-26s %10s %10s %8s\n", "starters", "operation", "median ms", "p99 ms", "ratio");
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
        const int runs = n >= 5000 ? 30 : 100;

        const QString sql = prf::listStatementLines(1, 0).join(QString());
        const QString ranks = prf::rankStatement(1, 0);
        // The baseline fetches every value of both statements, with the column counts known.
        QHash<QString, int> columns;
        for (const QString &s : {ranks, sql}) {
            QSqlQuery q(console.connection().database());
            q.exec(s);
            columns.insert(s, q.record().count());
        }
        const Figures bare = measure(runs, [&] {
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
        const Figures reload = measure(runs, [&] { start->Start1Click(); });

        console.competition().setWertung(ranking::JudgingMode::Round);
        int k = 0;
        const Figures store = measure(runs, [&] {
            start->Start1Click();
            start->edtFehler->setText(QString::number(4 * (k % 3)));
            start->edtZeit->setText(QString::number(60 + (k++ % 50) / 10.0));
            start->btnSpeichernClick();
        });
        const Figures storeBare = measure(runs, [&] {
            db::Statement st(console.connection().database());
            st.add("update PRF set FEHLER1UMLAUF = :f where ID = :id").set("f", 4).set("id", 1);
            st.exec();
        });
        std::printf("%-8d %-26s %10.2f %10.2f %8s\n", n, "bare select (baseline)", bare.median, bare.p99,
                    "1.00");
        std::printf("%-8d %-26s %10.2f %10.2f %8.2f\n", n, "reload", reload.median, reload.p99,
                    reload.median / bare.median);
        std::printf("%-8d %-26s %10.2f %10.2f %8s\n", n, "bare update+commit", storeBare.median,
                    storeBare.p99, "");
        std::printf("%-8d %-26s %10.2f %10.2f %8.2f\n", n, "reload+save+reload", store.median, store.p99,
                    store.median / bare.median);
    }
    return 0;
}
