// bench_backup: does a backup of the database disturb the timing? Two hot paths, each measured
// in blocks that alternate between "no backup" and "a backup of a 5,000-starter database running
// all the time" (backup, read back into a temporary database, rename, as the console's backup
// thread does it, one after the other):
//
// - the serial line's stamp to the end of the round's step in the handler (as bench_serial's
//   "journal" without the journal): one byte on a pseudo-terminal, a start or a finish;
// - the timing window's finish up to the rank shown (as bench_timing) on the 5,000 starters the
//   backup reads.
//
// Target: the p99 of each changes by less than 20 % with the backup running. A backup running
// all the time is the worst case: the console's interval backup waits while a rider is on
// course, so what it meets is a backup asked for by hand or one still running from between two
// rides; the length of one backup is printed for that.
//
//   bench_backup [impulses [finishes]]    (default 5000 and 200)

#include "bench/support/PtyLine.h"
#include "bench/support/Starters.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "console/backup/Sicherungslauf.h"
#include "console/core/ConsoleContext.h"
#include "console/core/Round.h"
#include "console/line/SerialLine.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"
#include "tests/competition/ConsoleFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const SteadyClock &steady = SteadyClock::instance();

struct Figures {
    double median = 0, p99 = 0; // microseconds
};

Figures figures(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[size_t(q * double(us.size() - 1))]; };
    return {at(0.5), at(0.99)};
}

void print(const char *what, const Figures &f, const Figures &without) {
    std::printf("  %-30s median %9.1f us   p99 %9.1f us   p99 ratio to no backup %5.2f\n", what, f.median,
                f.p99, f.p99 / without.p99);
}

// Backups of the database one after the other on a thread of their own while it lives.
class Backups {
public:
    Backups(const QString &database, const QString &folder) {
        m_thread = std::thread([this, database, folder] {
            sicherung::Auftrag a;
            a.datenbank = database;
            a.ordner = {folder};
            a.behalten = 2;
            sicherung::imHintergrund();
            while (!m_stop) {
                a.zeit = QDateTime::currentDateTime();
                const auto begin = std::chrono::steady_clock::now();
                if (sicherung::sicherungslauf(a).ok()) {
                    ++m_done;
                    m_seconds.push_back(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
                } else {
                    ++m_failed;
                }
            }
        });
    }
    ~Backups() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int done() const { return m_done; }
    int failed() const { return m_failed; }
    // The length of each backup that stood (read once the backups have ended).
    std::vector<double> seconds() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_seconds;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0}, m_failed{0};
    std::vector<double> m_seconds;
    std::thread m_thread;
};

// Stamp to the end of the round's step in the handler for `count` impulses.
std::vector<double> stampToHandler(int count) {
    QTemporaryDir home;
    ConsoleContext console(home.path(), SteadyClock::instance());
    console.competition().setNumber(1, 0);
    console.competition().setWertung(ranking::JudgingMode::Round);
    console.starter().set(1, {{QStringLiteral("ID"), 1}, {QStringLiteral("KOPFNR"), 285}});
    Round &round = console.round();
    bench::Pty pty;
    SerialLine line;
    bench::oeffnen(line, pty);
    std::vector<double> us;
    us.reserve(size_t(count));
    int bytes = 0;
    QEventLoop loop;
    QObject::connect(&line, &SerialLine::lineEvent, &line, [&](const SerialEvent &event) {
        if (round.zustand() == Bereit) {
            round.starten(event.stampNs, Round::Quelle::Leitung);
        } else {
            round.zielnehmen(event.stampNs, false);
            round.zuruecksetzen();
        }
        us.push_back(double(steady.nowNs() - event.stampNs) / 1000.0);
        bytes += int(event.data.size());
        if (bytes >= count)
            loop.quit();
    });
    std::thread writer([&] {
        const char byte = 0;
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (::write(pty.master, &byte, 1) != 1)
                break;
            int waiting = 1;
            while (ioctl(pty.slave, FIONREAD, &waiting) == 0 && waiting > 0)
                std::this_thread::yield();
        }
    });
    loop.exec();
    writer.join();
    line.close();
    return us;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dialogs::setScripted(true);
    const QStringList args = app.arguments().mid(1);
    const int impulses = std::max(100, args.value(0, QStringLiteral("5000")).toInt());
    const int finishes = std::max(20, args.value(1, QStringLiteral("200")).toInt());
    constexpr int blocks = 5;

    ConsoleFixture f;
    bench::addStarters(f.database, 5000);
    QTemporaryDir folder;
    std::printf("bench_backup: the timing's p99 with a backup of a 5,000-starter database running\n\n");

    // Stamp to handler.
    std::vector<double> serialWithout, serialWith;
    int backupsSerial = 0;
    std::vector<double> backupSeconds; // each backup that stood, both parts
    stampToHandler(100);               // warm up
    for (int b = 0; b < blocks; ++b) {
        const auto a = stampToHandler(impulses / blocks);
        serialWithout.insert(serialWithout.end(), a.begin(), a.end());
        Backups running(f.database.path(), folder.path());
        const auto w = stampToHandler(impulses / blocks);
        serialWith.insert(serialWith.end(), w.begin(), w.end());
        backupsSerial += running.done();
        const auto d = running.seconds();
        backupSeconds.insert(backupSeconds.end(), d.begin(), d.end());
    }

    // Finish to rank.
    TfrmStart *s = f.start();
    s->wertungWaehlen(ranking::JudgingMode::Round);
    f.console->frmUhrEinstellungen->edtErlaubteZeit->setText(QStringLiteral("60"));
    f.console->frmUhrEinstellungen->FormCreate();
    TfrmZeitmessung *w = f.console->frmZeitmessung;
    const auto finish = [&](int n) {
        std::vector<double> us;
        for (int i = 0; i < n; ++i) {
            w->Zuruecksetzen();
            // The reset's take-back of the finish before is a write of its own: done first.
            f.console->datenbank().abwarten(60'000);
            w->btnStartClick();
            f.clock.advanceMs(61230);
            const auto begin = std::chrono::steady_clock::now();
            // The store and the rank run on the console's database thread: up to its answer.
            w->btnZielClick();
            f.console->datenbank().abwarten(60'000);
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
        return us;
    };
    finish(20); // warm up
    std::vector<double> rankWithout, rankWith;
    int backupsRank = 0, failed = 0;
    for (int b = 0; b < blocks; ++b) {
        const auto a = finish(finishes / blocks);
        rankWithout.insert(rankWithout.end(), a.begin(), a.end());
        Backups running(f.database.path(), folder.path());
        const auto x = finish(finishes / blocks);
        rankWith.insert(rankWith.end(), x.begin(), x.end());
        backupsRank += running.done();
        failed += running.failed();
        const auto d = running.seconds();
        backupSeconds.insert(backupSeconds.end(), d.begin(), d.end());
    }
    const bool rankShown = !w->edtRang->text().isEmpty();

    const Figures sOhne = figures(serialWithout), sMit = figures(serialWith);
    const Figures rOhne = figures(rankWithout), rMit = figures(rankWith);
    std::printf("serial line: stamp to the end of the round's step, %d impulses each\n", impulses);
    print("no backup", sOhne, sOhne);
    print("backup running", sMit, sOhne);
    std::printf("  backups completed meanwhile: %d\n\n", backupsSerial);
    std::printf("finish to rank shown, 5000 starters, %d finishes each%s\n", finishes,
                rankShown ? "" : " (no rank shown: not valid)");
    print("no backup", rOhne, rOhne);
    print("backup running", rMit, rOhne);
    std::printf("  backups completed meanwhile: %d (failed: %d)\n\n", backupsRank, failed);
    if (!backupSeconds.empty()) {
        // What a backup held for the end of a ride needs between two rides.
        std::sort(backupSeconds.begin(), backupSeconds.end());
        std::printf(
            "one backup (backup, read back, rename) beside the timing: median %.2f s, longest %.2f s\n\n",
            backupSeconds[backupSeconds.size() / 2], backupSeconds.back());
    }
    const double serialChange = sMit.p99 / sOhne.p99 - 1.0;
    const double rankChange = rMit.p99 / rOhne.p99 - 1.0;
    std::printf("targets:\n");
    std::printf("  stamp-to-handler p99 changes by less than 20 %%: %s (%+.0f %%)\n",
                std::abs(serialChange) < 0.2 ? "met" : "NOT MET", serialChange * 100);
    std::printf("  finish-to-rank p99 changes by less than 20 %%: %s (%+.0f %%)\n",
                std::abs(rankChange) < 0.2 ? "met" : "NOT MET", rankChange * 100);
    return 0;
}
