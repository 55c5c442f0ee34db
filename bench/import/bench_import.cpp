// Import and export of a TORIS competition file of 300 starters through the competition
// selection window, with the embedded database: the import reads the file and replaces the
// competition's rows in one transaction, the export selects the results and updates the file.
// The baseline, measured in the same run, is the bare file read of the import.
//
//     bench_import [runs]   (default 30)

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
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int starters = 300;

// The layout of the tournament software's file as the test fixtures have it.
bool writeTorisFile(const QString &path) {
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

struct Figures {
    double median;
    double p99;
};

Figures measure(int runs, const std::function<bool()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "run %d failed: %s\n", i, qPrintable(dialogs::shownTexts().join(" | ")));
            std::exit(1);
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99)};
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    dialogs::setScripted(true);

    QTemporaryDir home;
    const QString database = home.filePath("db/bench.fdb");
    QString error;
    if (!db::createDatabase(database, db::schemaFile(), db::Login(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString torisFile = home.filePath("P06V8.dbf");
    if (!writeTorisFile(torisFile))
        return 1;
    IniFile(home.filePath("parcoura.ini")).writeString("Datenbank", "FileName", database);
    ManualClock clock;
    Console console(home.path(), clock);
    console.createWindows();
    TfrmUebernahme *w = console.frmUebernahme;
    w->edtVerzeichnis->setText(home.path() + u'/');
    w->edtPrfwahl->setText("P06V8.DBF");

    const Figures bare = measure(runs, [&] {
        QList<toris::StarterRecord> s;
        return toris::readStarters(torisFile, &s) && s.size() == starters;
    });
    const Figures import = measure(runs, [&] {
        dialogs::clear();
        dialogs::queueAnswer(QMessageBox::Ok);
        return w->btnImportClick();
    });
    // Results for every starter, then the export writes all 300 rows.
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
    std::printf("%-44s %10s %10s %12s\n", "", "median ms", "p99 ms", "ratio (med)");
    std::printf("%-44s %10.2f %10.2f %12.2f\n", "baseline: read the file (readStarters)", bare.median,
                bare.p99, 1.0);
    std::printf("%-44s %10.2f %10.2f %12.2f\n", "import (btnImportClick, one transaction)", import.median,
                import.p99, import.median / bare.median);
    std::printf("%-44s %10.2f %10.2f %12.2f\n", "export (btnExportClick)", exportFigures.median,
                exportFigures.p99, exportFigures.median / bare.median);
    return 0;
}
