// Import and export of a TORIS competition file of 300 and of 5,000 starters through the
// competition selection window, with the embedded database (forced writes on, as a show's
// database): the import reads the file and replaces the competition's rows in one transaction,
// the export selects the results and updates the file. Each figure is given as wall-clock time
// (median, p99) and as processor time of this thread (median), which does not depend on what
// else the machine runs. Baselines, measured in the same run:
//  - the file read of the import (readStarters): targets import <= 10x, export <= 5x;
//  - the rows replaced plainly by the client (delete, one prepared insert, commit) and inside
//    the engine (one statement that inserts as many rows): what the engine costs whatever the
//    import computes, the honest floor of the import.
// Every import waits for an online backup of the database before it deletes rows; its share is
// shown, and the import is measured once more without it.
//
//     bench_import [runs]   (default 30; a tenth of it at 5,000 starters)

#include "common/Clock.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/Console.h"
#include "console/competition/TfrmStart.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/exchange/Toris.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The layout of the tournament software's file as the test fixtures have it.
bool writeTorisFile(const QString &path, int starters) {
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    if (!h)
        return false;
    const char *const text[][2] = {
        {"PRNUM", "2"},       {"ABTEILUNG", "1"}, {"STARTNUM", "4"}, {"KOPFNR", "4"},  {"PFNAM", "30"},
        {"NAME", "30"},       {"VNAME", "30"},    {"TEAM", "3"},     {"SBEREIT", "1"}, {"AUSGRUND", "2"},
        {"ERGVISUMME", "40"}, {"STEXT", "30"},    {"STARTDS", "5"},  {"LISTABT", "1"}};
    for (const auto &f : text)
        DBFAddField(h, f[0], FTString, atoi(f[1]), 0);
    for (const char *name : {"DRE_E", "DRE_H", "DRE_C", "DRE_M", "DRE_B", "ZEIT1", "ZEIT2", "ZEIT3", "ZEIT4",
                             "ZEIT5", "FEHLER", "FEHLER2", "FEHLER3", "FEHLER4", "FEHLER5"})
        DBFAddField(h, name, FTDouble, 7, 2);
    DBFAddField(h, "MANUM", FTDouble, 3, 0);
    DBFAddField(h, "MSPLATZ", FTDouble, 2, 0);
    auto field = [&](const char *name) { return DBFGetFieldIndex(h, name); };
    for (int i = 0; i < starters; ++i) {
        DBFWriteStringAttribute(h, i, field("PRNUM"), "06");
        DBFWriteStringAttribute(h, i, field("ABTEILUNG"), "");
        DBFWriteStringAttribute(h, i, field("STARTNUM"), QByteArray::number(i + 1).constData());
        DBFWriteStringAttribute(h, i, field("KOPFNR"),
                                QByteArray::number(i + 1).rightJustified(4, '0').constData());
        DBFWriteStringAttribute(h, i, field("PFNAM"),
                                "W\xe4ldchens Gl\xfc"
                                "ck");
        DBFWriteStringAttribute(h, i, field("NAME"), "M\xfcller");
        DBFWriteStringAttribute(h, i, field("VNAME"), "RV G\xf6\xdfweinstein");
        DBFWriteStringAttribute(h, i, field("TEAM"), "GER");
        DBFWriteStringAttribute(h, i, field("SBEREIT"), i % 10 == 9 ? "\x12" : "\x11");
        DBFWriteDoubleAttribute(h, i, field("ZEIT1"), 60.0 + i % 17);
        DBFWriteDoubleAttribute(h, i, field("FEHLER"), 4.0 * (i % 3));
        DBFWriteStringAttribute(h, i, field("STARTDS"), "10:30");
    }
    DBFClose(h);
    return true;
}

// The columns of the import's insert, as the repository writes them.
const QStringList &insertColumns = prf::importColumns();

// The second baseline: the same rows replaced by the client as plainly as it can (the old rows
// deleted, one insert prepared once and run for every row, one transaction), without the
// history, the checks and the window.
bool bareReplace(QSqlDatabase &con, const QList<toris::StarterRecord> &starters, QString *error) {
    if (!con.transaction()) {
        *error = con.lastError().text();
        return false;
    }
    QSqlQuery remove(con);
    QSqlQuery insert(con);
    bool ok = remove.exec(QStringLiteral("delete from PRF where PRNUM = 6 and ABTEILUNG = 0")) &&
              insert.prepare(QStringLiteral("insert into PRF(") + insertColumns.join(u',') +
                             QStringLiteral(")values (") +
                             QStringList(insertColumns.size(), QStringLiteral("?")).join(u',') + u')');
    for (int r = 0; ok && r < starters.size(); ++r) {
        const QVariantMap values = toris::insertParameters(starters[r]);
        for (int c = 0; c < insertColumns.size(); ++c)
            insert.bindValue(c, values.value(insertColumns[c]));
        ok = insert.exec();
    }
    if (!ok) {
        *error = (remove.lastError().isValid() ? remove.lastError() : insert.lastError()).text();
        con.rollback();
        return false;
    }
    return con.commit();
}

// The third baseline, the engine's own work: as many rows of the same kind deleted and inserted
// by one statement inside the engine, with the table's triggers and indexes, and committed.
bool engineReplace(QSqlDatabase &con, int starters, QString *error) {
    if (!con.transaction())
        return false;
    QSqlQuery block(con);
    const bool ok = block.exec(
        QStringLiteral("execute block as declare i integer = 0; begin "
                       "delete from PRF where PRNUM = 6 and ABTEILUNG = 0; "
                       "while (i < %1) do begin "
                       "insert into PRF (PRNUM, ABTEILUNG, KOPFNR, PFNAM, NAME, VNAME, TEAM, ZEIT1UMLAUF, "
                       "FEHLER1UMLAUF, STEXT, STARTNUM, STARTZEIT) values (6, 0, :i + 1, "
                       "'W\u00e4ldchens Gl\u00fcck', 'M\u00fcller', 'RV G\u00f6\u00dfweinstein', 'GER', "
                       "60 + mod(:i, 17), 4 * mod(:i, 3), '', :i + 1, '10:30'); "
                       "i = i + 1; end end")
            .arg(starters));
    if (!ok) {
        *error = block.lastError().text();
        con.rollback();
        return false;
    }
    return con.commit();
}

struct Figures {
    double median = 0, p99 = 0, cpu = 0; // ms; cpu: median processor time of this thread
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Figures measure(int runs, const std::function<bool()> &work) {
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "run %d failed: %s\n", i, qPrintable(dialogs::shownTexts().join(" | ")));
            std::exit(1);
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuMs() - cpu0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    const auto at = [](const std::vector<double> &v, double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    };
    return {at(ms, 0.5), at(ms, 0.99), at(cpu, 0.5)};
}

void print(const char *what, const Figures &f, const Figures &base) {
    std::printf("%-44s %10.2f %10.2f %8.2f %10.2f %8.2f\n", what, f.median, f.p99, f.median / base.median,
                f.cpu, f.cpu / base.cpu);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int defaultRuns = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    dialogs::setScripted(true);
    QStringList verdicts;

    for (const int starters : {300, 5000}) {
        const int runs = starters > 1000 ? std::max(5, defaultRuns / 10) : defaultRuns;
        QTemporaryDir home;
        const QString database = home.filePath("db/bench.fdb");
        QString error;
        if (!db::createDatabase(database, db::schemaFile(), db::Login(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const QString torisFile = home.filePath("P06V8.dbf");
        if (!writeTorisFile(torisFile, starters))
            return 1;
        IniFile(home.filePath("parcoura.ini")).writeString("Datenbank", "FileName", database);
        ManualClock clock;
        Console console(home.path(), clock);
        console.createWindows();
        TfrmUebernahme *w = console.frmUebernahme;
        w->edtVerzeichnis->setText(home.path() + u'/');
        w->edtPrfwahl->setText("P06V8.DBF");

        const Figures read = measure(runs, [&] {
            QList<toris::StarterRecord> s;
            return toris::readStarters(torisFile, &s) && s.size() == starters;
        });
        // The online backup that every import waits for before it deletes rows, timed on its
        // own inside each import.
        const auto backup = w->vorDemLoeschen;
        std::vector<double> backupMs;
        w->vorDemLoeschen = [&](const QString &vorgang) {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = backup(vorgang);
            backupMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            return ok;
        };
        const Figures import = measure(runs, [&] {
            dialogs::clear();
            dialogs::queueAnswer(QMessageBox::Ok);
            return w->btnImportClick();
        });
        std::sort(backupMs.begin(), backupMs.end());
        const double backupMedian = backupMs.empty() ? 0.0 : backupMs[backupMs.size() / 2];
        w->vorDemLoeschen = nullptr;
        const Figures importOnly = measure(runs, [&] {
            dialogs::clear();
            dialogs::queueAnswer(QMessageBox::Ok);
            return w->btnImportClick();
        });
        w->vorDemLoeschen = backup;
        QList<toris::StarterRecord> records;
        QSqlDatabase con = db::open(database, db::Login(), &error);
        if (!con.isOpen() || !toris::readStarters(torisFile, &records, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        const Figures bare = measure(runs, [&] { return bareReplace(con, records, &error); });
        const Figures engine = measure(runs, [&] { return engineReplace(con, starters, &error); });
        db::close(con);
        // Results for every starter, then the export writes every row.
        {
            QSqlDatabase con = db::open(database, db::Login(), &error);
            auto *st = new db::Statement(con);
            st->add("update PRF set ZEIT1UMLAUF = 55.5 + mod(KOPFNR, 23), FEHLER1UMLAUF = 4, AUSGRUND = "
                    "iif(mod(KOPFNR, 25) = 0, 2, null)");
            const bool ok = st->exec(&error);
            delete st;
            db::close(con);
            if (!ok) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        w->setCompetition(6, 0);
        const Figures exportFigures = measure(runs, [&] {
            dialogs::clear();
            return w->btnExportClick();
        });

        std::printf("TORIS file of %d starters, embedded database, %d runs each\n", starters, runs);
        std::printf("%-44s %10s %10s %8s %10s %8s\n", "", "median ms", "p99 ms", "ratio", "cpu ms", "ratio");
        print("baseline: read the file (readStarters)", read, read);
        print("import (btnImportClick, one transaction)", import, read);
        std::printf("%-44s %10.2f %10s %8.2f\n", "  of it the backup before it (median)", backupMedian, "",
                    backupMedian / read.median);
        print("import without the backup", importOnly, read);
        print("export (btnExportClick)", exportFigures, read);
        print("baseline: rows replaced plainly by the client", bare, read);
        print("baseline: rows replaced inside the engine", engine, read);
        std::printf("%-44s %10.2f %10s %8.2f\n", "import without the backup / plain replacement",
                    importOnly.median / bare.median, "", importOnly.cpu / bare.cpu);
        std::printf("\n");
        const auto verdict = [&](const char *what, const Figures &f, double times) {
            verdicts << QStringLiteral("%1 starters: %2 <= %3x reading: %4 (%5x; processor time %6x)")
                            .arg(starters)
                            .arg(QLatin1String(what))
                            .arg(times)
                            .arg(f.median <= times * read.median ? "ja" : "NEIN")
                            .arg(f.median / read.median, 0, 'f', 1)
                            .arg(f.cpu / read.cpu, 0, 'f', 1);
        };
        verdict("import with the backup", import, 10);
        verdict("import without the backup", importOnly, 10);
        verdict("export with the select", exportFigures, 5);
        verdicts << QStringLiteral("%1 starters: the engine alone replaces the rows in %2x reading "
                                   "(processor time %3x); the import without the backup takes %4x that")
                        .arg(starters)
                        .arg(engine.median / read.median, 0, 'f', 1)
                        .arg(engine.cpu / read.cpu, 0, 'f', 1)
                        .arg(importOnly.median / engine.median, 0, 'f', 2);
    }
    std::printf("targets:\n");
    for (const QString &v : std::as_const(verdicts))
        std::printf("  %s\n", qPrintable(v));
    return 0;
}
