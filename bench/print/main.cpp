// The result list of 500 starters: from the call to the first page drawn and to a written PDF
// of all its pages, and from the menu entry to a filled print preview, on the embedded engine.
// The baseline is a bare select of the same rows and ranks in the same run.
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/Home.h"
#include "console/aids/Druck.h"
#include "console/aids/DruckPlatzierte.h"
#include "console/aids/PrintedLists.h"
#include "console/aids/PrintedListsPages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Millis = std::chrono::duration<double, std::milli>;

struct Figures {
    double median, p99;
};

// Sorts the copy it is given and takes the element at size/2 as the median and the one at
// floor(size × 0.99), held to the last index, as p99; with 30 runs that is index 15 and index
// min(29, 29) = 29, so p99 is the slowest run.
Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))]};
}

// Times each of `runs` calls of `work` alone on the steady clock, in milliseconds, and reduces
// them with figures.
Figures measure(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(Millis(std::chrono::steady_clock::now() - t0).count());
    }
    return figures(ms);
}

// 500 starters of competition 1: most with a result, every tenth eliminated without rank.
bool fill(QSqlDatabase con, int starters) {
    // All inserts share one transaction that is committed only after the last row; the first
    // failed insert prints its error and returns false before the commit.
    QString error;
    db::Transaction tx(con);
    for (int i = 1; i <= starters; ++i) {
        db::Statement insert(con);
        insert
            .add("insert into PRF (PRNUM, ABTEILUNG, STARTNUM, KOPFNR, PFNAM, NAME, VNAME, TEAM, BOOL_START, "
                 "AUSGRUND, FEHLER1UMLAUF, ZEIT1UMLAUF, ERGVISUMME)")
            .add("values (1, 0, :s, :k, :p, :n, :v, 'GER', :b, :a, :f, :z, :e)");
        insert.set("s", i)
            .set("k", 100 + i)
            .set("p", QString("Pferd %1").arg(i))
            .set("n", QString("Reiter %1").arg(i))
            .set("v", QString("Reitverein %1").arg(i % 40));
        // Every tenth starter (10, 20, …) gets BOOL_START -1 and AUSGRUND 1 and no faults, time or
        // ERGVISUMME.
        if (i % 10 == 0) {
            insert.set("b", -1).set("a", 1);
        } else {
            // Faults cycle through 0, 4, 8 and 12, and the time lies between 55 and 74.99 s.
            // ERGVISUMME puts the faults and then the time in ms, each zero-padded to 8 digits, so
            // 4 faults give "00004000" as its first half and the text orders like the numbers.
            const double faults = (i % 4) * 4, time = 55 + (i * 37 % 2000) / 100.0;
            insert.set("b", 0).set("f", faults).set("z", time);
            insert.set("e", QString::number(int(faults * 1000)).rightJustified(8, '0') +
                                QString::number(int(time * 1000)).rightJustified(8, '0'));
        }
        if (!insert.execInTransaction(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    return tx.commit(&error);
}

} // namespace

int main(int argc, char *argv[]) {
    // Set before QApplication exists, so no display is needed for the windows and the preview.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogs::setScripted(true);
    constexpr int starters = 500;
    constexpr int runs = 30;

    // The database and the PDF live in this folder, which goes away when main returns.
    QTemporaryDir home;
    home::set(home.path());
    const QString path = home.filePath("bench.fdb");
    QString error;
    if (!db::createDatabase(path, db::schemaFile(), db::Login{}, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase con = db::open(path, db::Login{}, &error);
    // fill prints its own error; an unopened connection exits silently.
    if (!con.isOpen() || !fill(con, starters))
        return 1;
    PrfRepository repository(con);

    // The baseline fetches the same rows and ranks with every value, and nothing else.
    const Figures bare = measure(runs, [&] {
        // Each run reads inside its own transaction, committed at the end of the run.
        con.transaction();
        QSqlQuery ranks(con);
        ranks.setForwardOnly(true);
        // Competition 1, section 0, as fill wrote them; the values are read and dropped only to
        // force every fetch.
        ranks.exec("select RANG, ID from rang(1 ,0)");
        while (ranks.next()) {
            ranks.value(0);
            ranks.value(1);
        }
        ranks.finish();
        QSqlQuery rows(con);
        rows.setForwardOnly(true);
        // bool_start < 1 keeps both riders (0) and eliminated starters (-1), all 500, with riders
        // first through the descending order.
        rows.exec(
            "select prf.ID, prf.STARTNUM, prf.KOPFNR, prf.PFNAM, prf.NAME, prf.VNAME, prf.TEAM, prf.SUMME, "
            "prf.BOOL_START from prf where prf.prnum = 1 and prf.abteilung = 0 and prf.bool_start < 1 "
            "order by prf.bool_start desc, prf.startnum, prf.id");
        while (rows.next())
            for (int c = 0; c < 9; ++c)
                rows.value(c);
        con.commit();
    });

    // Receives the rows of each run; only the timing is kept.
    QList<printedlists::PrintRow> rows;
    const Figures read =
        measure(runs, [&] { printedlists::readRows(repository, printedlists::List::Ergebnis, 1, 0, &rows); });

    // From the call to the first page drawn, and to the PDF of all pages on disk.
    std::vector<double> firstPage, wholePdf;
    int pages = 0;
    const QString pdfPath = home.filePath("ergebnis.pdf");
    // Each run times the whole chain: reading rows, building the options, laying out pages and
    // writing the file.
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        QList<printedlists::PrintRow> list;
        printedlists::readRows(repository, printedlists::List::Ergebnis, 1, 0, &list);
        printedlists::Options options;
        options.title = printedlists::titleText(printedlists::List::Ergebnis, 1, 0);
        // The same 20 placed as the dialog answer in the preview loop below.
        options.placed = 20;
        options.printedAt = QDateTime::currentDateTime();
        QSaveFile file(pdfPath);
        file.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&file);
            printedlists::preparePage(&writer);
            pages = printedlists::render(
                printedlists::reportOf(printedlists::List::Ergebnis), list, options, &writer, [&](int page) {
                    if (page == 1)
                        firstPage.push_back(Millis(std::chrono::steady_clock::now() - t0).count());
                });
        }
        // The stop time is taken after the commit, so the PDF of all pages counts as on disk.
        file.commit();
        wholePdf.push_back(Millis(std::chrono::steady_clock::now() - t0).count());
    }

    // From the menu entry (dialog answered with "OK") to the preview holding every page: the
    // preview shows its first page only once all are drawn.
    QWidget window;
    std::vector<double> preview;
    for (int i = 0; i < runs; ++i) {
        // Dialogs are answered in the order queued: the placement dialog first, with 20 entered
        // and OK clicked.
        dialogs::queueDialog([](QDialog *d) {
            auto *placed = qobject_cast<TfrmPlatzierte *>(d);
            placed->edtPlatz->setText("20");
            placed->btnOKClick();
            return int(QDialog::Accepted);
        });
        // The clock starts after both handlers would be queued only in part; it starts before the
        // preview handler is queued and before the menu call.
        auto t0 = std::chrono::steady_clock::now();
        dialogs::queueDialog([&](QDialog *d) {
            // Forces every page to be drawn before the time is taken; Rejected closes the preview
            // so the call returns for the next run.
            d->findChild<QPrintPreviewWidget *>()->updatePreview();
            preview.push_back(Millis(std::chrono::steady_clock::now() - t0).count());
            return int(QDialog::Rejected);
        });
        druck::Ergebnis(repository, 1, 0, &window);
    }
    // Each ratio printed below divides a median by the bare select's median.
    const Figures first = figures(firstPage), pdf = figures(wholePdf), shown = figures(preview);

    // Pages is the count from the last PDF run.
    std::printf("result list, %d starters, %d pages, %d runs\n", starters, pages, runs);
    std::printf("%-36s %10s %10s %8s\n", "operation", "median ms", "p99 ms", "ratio");
    std::printf("%-36s %10.2f %10.2f %8s\n", "bare select (baseline)", bare.median, bare.p99, "1.00");
    std::printf("%-36s %10.2f %10.2f %8.2f\n", "read rows", read.median, read.p99, read.median / bare.median);
    std::printf("%-36s %10.2f %10.2f %8.2f\n", "call to first page drawn", first.median, first.p99,
                first.median / bare.median);
    std::printf("%-36s %10.2f %10.2f %8.2f\n", "call to PDF of all pages written", pdf.median, pdf.p99,
                pdf.median / bare.median);
    std::printf("%-36s %10.2f %10.2f %8.2f\n", "menu to preview with all pages", shown.median, shown.p99,
                shown.median / bare.median);
    db::close(con);
    return 0;
}
