// Cost of the timing window's hot paths on the embedded engine: one running-time refresh, and
// a finish up to the rank shown (provisional store + key + the starter's rank) at 50, 500 and
// 5000 starters, half of them with a result. Each figure comes with a baseline measured in the
// same run. Targets: the finish at 5000 starters within 5x the bare UPDATE+commit, at 500 below
// 2 ms median (on a quiet machine).

#include "bench/support/Starters.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PrfRepository.h"
#include "console/core/ResultRules.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    double median = 0, p99 = 0; // microseconds
};

Figures measure(int iterations, const std::function<void()> &prepare, const std::function<void()> &body) {
    std::vector<double> us;
    us.reserve(size_t(iterations));
    for (int i = 0; i < iterations; ++i) {
        prepare();
        const auto begin = std::chrono::steady_clock::now();
        body();
        const auto end = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    std::sort(us.begin(), us.end());
    Figures f;
    f.median = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))];
    return f;
}

void print(const char *what, const Figures &f, const Figures &baseline) {
    std::printf("%-44s median %10.1f us  p99 %10.1f us  ratio to baseline %6.2f\n", what, f.median, f.p99,
                baseline.median > 0 ? f.median / baseline.median : 0.0);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogs::setScripted(true);

    {
        ConsoleFixture f;
        TfrmZeitmessung *w = f.console->frmZeitmessung;
        f.console->frmUhrEinstellungen->edtErlaubteZeit->setText(QStringLiteral("60"));
        f.console->frmUhrEinstellungen->FormCreate();
        w->btnStartClick();
        const Figures baseline = measure(
            20000, [] {}, [w] { w->edtZeit->setText(numtext::fixed(63.4, 1)); });
        const Figures refresh = measure(
            20000, [&f] { f.clock.advanceMs(100); }, [w] { w->Timer1Timer(); });
        std::printf("running-time refresh (baseline: one setText of the time text)\n");
        print("  baseline setText", baseline, baseline);
        print("  Timer1Timer", refresh, baseline);
    }

    QStringList verdicts;
    for (int starters : {50, 500, 5000}) {
        ConsoleFixture f;
        bench::addStarters(f.database, starters);
        TfrmStart *s = f.start();
        s->wertungWaehlen(ranking::JudgingMode::Round);
        f.console->frmUhrEinstellungen->edtErlaubteZeit->setText(QStringLiteral("60"));
        f.console->frmUhrEinstellungen->FormCreate();
        TfrmZeitmessung *w = f.console->frmZeitmessung;
        const qint64 id = s->currentId();

        db::Statement bare(f.console->connection().database());
        bare.add(QStringLiteral("update PRF set ZEIT1UMLAUF = :Zeit where ID = :ID"));
        const Figures baseline = measure(
            200, [] {},
            [&bare, id] {
                bare.set(QStringLiteral("Zeit"), 61.23).set(QStringLiteral("ID"), id);
                bare.exec();
            });
        const int iterations = starters >= 5000 ? 100 : 200;
        // The store and the rank run on the console's database thread: the figure is the finish
        // up to the rank shown, the thread's work and its answers included.
        const auto aufDerStrecke = [&f, w] {
            w->Zuruecksetzen();
            // The reset takes back the finish before (a write of its own): done before the next
            // finish is timed.
            f.console->datenbank().abwarten(60'000);
            w->btnStartClick();
            f.clock.advanceMs(61230);
        };
        const Figures finish = measure(iterations, aufDerStrecke, [&f, w] {
            w->btnZielClick();
            f.console->datenbank().abwarten(60'000);
        });
        // What the user-interface thread itself spends on the finish: the store is only queued.
        const Figures finishUi = measure(
            iterations,
            [&f, w] {
                f.console->datenbank().abwarten(60'000);
                w->Zuruecksetzen();
                w->btnStartClick();
                f.clock.advanceMs(61230);
            },
            [w] { w->btnZielClick(); });
        f.console->datenbank().abwarten(60'000);
        if (w->edtRang->text().isEmpty())
            std::printf("  (no rank shown: the measurement is not valid)\n");
        // The parts of the finish, on the console's own connection and with the values and key
        // of the last finish: the write with its history row (what the store runs on the database
        // thread) and the rank of the one starter.
        PrfRepository &repository = f.console->repository();
        const prf::ResultColumns spalten = ergebnis::spalten(f.console->competition().spalten(), false);
        aufDerStrecke();
        w->btnZielClick();
        const prf::ResultValues werte = ergebnis::vorlaeufig(ergebnis::lesen(f.console->entry().texts()));
        f.console->datenbank().abwarten(60'000);
        const Figures write = measure(
            iterations, [] {},
            [&] {
                if (!repository.writeResult(id, spalten, werte, nullptr, {verlauf::Quelle::Zeitmessung, {}}))
                    std::printf("  (the write failed: the measurement is not valid)\n");
            });
        std::optional<int> rang;
        const Figures rank = measure(
            iterations, [] {}, [&] { repository.rank(s->prfNr(), s->abtNr(), id, &rang, nullptr); });
        if (!rang)
            std::printf("  (no rank read: the measurement is not valid)\n");
        std::printf("finish to rank shown, %d starters (baseline: bare UPDATE+commit)\n", starters);
        print("  baseline UPDATE+commit", baseline, baseline);
        print("  btnZielClick (store + key + rank)", finish, baseline);
        print("  btnZielClick, user-interface thread only", finishUi, baseline);
        print("  part: write with history row", write, baseline);
        print("  part: rank of the starter", rank, baseline);
        if (starters == 5000)
            verdicts << QStringLiteral("finish at 5000 starters <= 5x bare UPDATE+commit: %1 (%2x; of it the "
                                       "write with history %3x, the rank's count %4x)")
                            .arg(finish.median <= 5 * baseline.median ? "ja" : "NEIN")
                            .arg(finish.median / baseline.median, 0, 'f', 1)
                            .arg(write.median / baseline.median, 0, 'f', 1)
                            .arg(rank.median / baseline.median, 0, 'f', 1);
        if (starters == 500)
            verdicts << QStringLiteral("finish at 500 starters < 2 ms median: %1 (%2 ms)")
                            .arg(finish.median < 2000 ? "ja" : "NEIN")
                            .arg(finish.median / 1000, 0, 'f', 2);
    }
    std::printf("targets:\n");
    for (const QString &v : std::as_const(verdicts))
        std::printf("  %s\n", qPrintable(v));
    return 0;
}
