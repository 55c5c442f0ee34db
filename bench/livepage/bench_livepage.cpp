// Cost of writing the live result page for a field of 500 finished starters: building the page
// text, and building plus writing it through a temporary file renamed over the page. The
// baseline is a bare QFile write of the same bytes in the same run.

#include "display/core/LivePage.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    double median = 0, p99 = 0; // milliseconds
};

Figures measure(int iterations, const std::function<void()> &body) {
    std::vector<double> ms;
    ms.reserve(size_t(iterations));
    for (int i = 0; i < iterations; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        body();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(ms.begin(), ms.end());
    Figures f;
    f.median = ms[ms.size() / 2];
    // With 500 runs the median is ms[250] and the p99 is ms[495], the fifth-largest value.
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    return f;
}

void print(const char *what, const Figures &f, const Figures &baseline) {
    // A zero baseline median prints a ratio of 0 instead of dividing by zero.
    std::printf("%-46s median %8.3f ms  p99 %8.3f ms  ratio to baseline %6.2f\n", what, f.median, f.p99,
                baseline.median > 0 ? f.median / baseline.median : 0.0);
}

// Builds `count` rows with id and rank 1..count, start numbers from 100, and names with non-ASCII
// letters and an ampersand. The sum cycles through 0..11 and 60..89, so the text varies from row
// to row.
QList<livepage::RankingRow> field(int count) {
    QList<livepage::RankingRow> rows;
    for (int i = 0; i < count; ++i) {
        livepage::RankingRow r;
        r.id = i + 1;
        r.rang = i + 1;
        r.kopfnr = 100 + i;
        r.pfnam = QStringLiteral("Cöeur de Lion %1").arg(i);
        r.name = QStringLiteral("Jürgen Weiß & Söhne %1").arg(i);
        r.team = QStringLiteral("GER");
        r.summe = QStringLiteral("%1/%2.25").arg(i % 12).arg(60 + i % 30);
        r.pruefung = 7;
        r.abt = 1;
        rows << r;
    }
    return rows;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QList<livepage::RankingRow> rows = field(500);
    // The page bytes are built once, so the baseline writes exactly what the page holds without
    // paying for building it.
    const QByteArray bytes = livepage::pageBytes(rows);
    const QString bare = dir.filePath(QStringLiteral("bare.htm"));
    const int iterations = 500;

    // A failed open is skipped silently here; only the page write below counts failures.
    const Figures baseline = measure(iterations, [&] {
        QFile f(bare);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    });
    // The result is thrown away, so this times only the building of the page text.
    const Figures text = measure(iterations, [&] { (void)livepage::pageBytes(rows); });
    bool ok = true;
    // The write is the left operand, so it runs every iteration; ANDing into `ok` keeps any single
    // failure, which turns the exit status into 1.
    const Figures page = measure(iterations, [&] { ok = livepage::write(dir.path(), rows).written && ok; });

    std::printf("live page, %lld rows, %lld bytes, %d runs each\n", qlonglong(rows.size()),
                qlonglong(bytes.size()), iterations);
    print("baseline: bare QFile write of the page bytes", baseline, baseline);
    print("page text (expand templates, Windows-1252)", text, baseline);
    print("page write (text, temporary file, rename)", page, baseline);
    std::printf("target: page write under 20 ms; %s\n", ok ? "every write succeeded" : "A WRITE FAILED");
    return ok ? 0 : 1;
}
