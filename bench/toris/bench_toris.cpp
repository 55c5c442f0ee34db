// Reading and writing a TORIS competition file of 300 and of 5,000 starters, against baselines
// measured in the same run:
//  - the bare read of the same fields through shapelib (reading and export are measured against
//    it: targets reading <= 5x, export <= 5x);
//  - the durable replacement of a file of the same size (write a copy, flush it to the disk,
//    rename it over the file, flush the folder), which every export pays whatever it computes:
//    on a disk that other programs keep busy the flushes alone can exceed the target.
// Each figure is given as wall-clock time (median, p99) and as processor time of this thread
// (median), which does not depend on what else the machine runs.
//
//     bench_toris [runs]   (default 200)

#include "console/exchange/Toris.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char *const importFields[] = {"PRNUM",   "ABTEILUNG", "STARTNUM",   "KOPFNR",  "PFNAM",   "NAME",
                                    "VNAME",   "TEAM",      "SBEREIT",    "DRE_E",   "DRE_H",   "DRE_C",
                                    "DRE_M",   "DRE_B",     "STARTDS",    "ZEIT1",   "ZEIT2",   "ZEIT3",
                                    "ZEIT4",   "ZEIT5",     "FEHLER",     "FEHLER2", "FEHLER3", "FEHLER4",
                                    "FEHLER5", "AUSGRUND",  "ERGVISUMME", "MANUM",   "STEXT",   "MSPLATZ"};

// The layout of the tournament software's file as the test fixtures have it; written here with
// shapelib so that the bench needs nothing but itself.
bool writeTorisFile(const QString &path, int starters) {
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    if (!h)
        return false;
    struct FieldDef {
        const char *name;
        DBFFieldType type;
        int width, decimals;
    };
    const FieldDef fields[] = {
        {"PRNUM", FTString, 2, 0},    {"ABTEILUNG", FTString, 1, 0},   {"STARTNUM", FTString, 4, 0},
        {"KOPFNR", FTString, 4, 0},   {"PFNAM", FTString, 30, 0},      {"NAME", FTString, 30, 0},
        {"VNAME", FTString, 30, 0},   {"TEAM", FTString, 3, 0},        {"SBEREIT", FTString, 1, 0},
        {"DRE_E", FTDouble, 7, 2},    {"DRE_H", FTDouble, 7, 2},       {"DRE_C", FTDouble, 7, 2},
        {"DRE_M", FTDouble, 7, 2},    {"DRE_B", FTDouble, 7, 2},       {"ZEIT1", FTDouble, 7, 2},
        {"ZEIT2", FTDouble, 7, 2},    {"ZEIT3", FTDouble, 7, 2},       {"ZEIT4", FTDouble, 7, 2},
        {"ZEIT5", FTDouble, 7, 2},    {"FEHLER", FTDouble, 7, 2},      {"FEHLER2", FTDouble, 7, 2},
        {"FEHLER3", FTDouble, 7, 2},  {"FEHLER4", FTDouble, 7, 2},     {"FEHLER5", FTDouble, 7, 2},
        {"AUSGRUND", FTString, 2, 0}, {"ERGVISUMME", FTString, 40, 0}, {"MANUM", FTDouble, 3, 0},
        {"STEXT", FTString, 30, 0},   {"MSPLATZ", FTDouble, 2, 0},     {"STARTDS", FTString, 5, 0},
        {"LISTABT", FTString, 1, 0},
    };
    for (const FieldDef &s : fields)
        DBFAddField(h, s.name, s.type, s.width, s.decimals);
    auto field = [&](const char *name) { return DBFGetFieldIndex(h, name); };
    for (int i = 0; i < starters; ++i) {
        const QByteArray startnum = QByteArray::number(i + 1);
        const QByteArray kopfnr = QByteArray::number(i + 1).rightJustified(4, '0');
        DBFWriteStringAttribute(h, i, field("PRNUM"), "06");
        DBFWriteStringAttribute(h, i, field("ABTEILUNG"), "");
        DBFWriteStringAttribute(h, i, field("STARTNUM"), startnum.constData());
        DBFWriteStringAttribute(h, i, field("KOPFNR"), kopfnr.constData());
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

// The baseline: every field the import uses, read as text straight from shapelib.
qint64 bareRead(const QString &path) {
    DBFHandle h = DBFOpen(QFile::encodeName(path).constData(), "rb");
    if (!h)
        return -1;
    std::vector<int> fields;
    for (const char *name : importFields)
        fields.push_back(DBFGetFieldIndex(h, name));
    qint64 bytes = 0;
    for (int r = 0; r < DBFGetRecordCount(h); ++r) {
        for (int f : fields) {
            const char *text = DBFReadStringAttribute(h, r, f);
            bytes += text ? qint64(std::char_traits<char>::length(text)) : 0;
        }
    }
    DBFClose(h);
    return bytes;
}

void flush(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The second baseline: the file written anew as the export writes it, without computing
// anything.
bool replaceDurably(const QString &path, const QByteArray &bytes) {
    const QFileInfo info(path);
    QTemporaryFile copy(info.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.dbf").arg(info.fileName())));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return false;
    copy.close();
    flush(copy.fileName());
    if (::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    copy.setAutoRemove(false);
    flush(info.absolutePath());
    return true;
}

double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Figures {
    double median = 0, p99 = 0, cpu = 0; // microseconds; cpu: median processor time
};

Figures measure(int runs, const std::function<bool()> &work) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = threadCpuUs();
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "run %d failed\n", i);
            std::exit(1);
        }
        wall.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuUs() - cpu0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const auto at = [](const std::vector<double> &v, double q) {
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    };
    return {at(wall, 0.5), at(wall, 0.99), at(cpu, 0.5)};
}

void print(const char *what, const Figures &f, const Figures &base) {
    std::printf("%-42s %10.1f %10.1f %8.2f %10.1f %8.2f\n", what, f.median, f.p99, f.median / base.median,
                f.cpu, f.cpu / base.cpu);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int defaultRuns = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    bool met = true;
    QStringList verdicts;

    for (const int starters : {300, 5000}) {
        const int runs = starters > 1000 ? std::max(10, defaultRuns / 10) : defaultRuns;
        QTemporaryDir dir;
        // shapelib names the file it creates with a lower-case extension.
        const QString path = dir.filePath("P06V8.dbf");
        if (!dir.isValid() || !writeTorisFile(path, starters)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        QList<toris::ResultRow> results;
        for (int i = 0; i < starters; ++i) {
            toris::ResultRow r;
            r.prnum = 6;
            r.kopfnr = i + 1;
            r.zeit1Umlauf = 55.0 + (i % 23) * 0.37;
            r.fehler1Umlauf = 4.0 * (i % 2);
            if (i % 25 == 0)
                r.ausgrund = 2;
            results.append(r);
        }

        // One round of each, to check that they do what is measured.
        QList<toris::StarterRecord> imported;
        toris::ExportSummary summary;
        QString error;
        if (!toris::readStarters(path, &imported, &error) || imported.size() != starters ||
            !toris::writeResults(path, results, &summary, &error) || summary.updatedRecords != starters) {
            std::fprintf(stderr, "check failed: %s\n", qPrintable(error));
            return 1;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        file.close();

        const Figures bare = measure(runs, [&] { return bareRead(path) > 0; });
        const Figures replace = measure(runs, [&] { return replaceDurably(path, bytes); });
        const Figures read = measure(runs, [&] {
            QList<toris::StarterRecord> s;
            return toris::readStarters(path, &s) && s.size() == starters;
        });
        const Figures exportFigures = measure(runs, [&] { return toris::writeResults(path, results); });

        std::printf("TORIS file of %d starters (%lld bytes), %d runs each\n", starters,
                    static_cast<long long>(bytes.size()), runs);
        std::printf("%-42s %10s %10s %8s %10s %8s\n", "", "median us", "p99 us", "ratio", "cpu us", "ratio");
        print("baseline: bare shapelib read", bare, bare);
        print("baseline: file replaced durably", replace, bare);
        print("reading (readStarters)", read, bare);
        print("export (writeResults)", exportFigures, bare);
        std::printf("%-42s %10.1f %10s %8.2f\n", "export less the durable replacement",
                    exportFigures.median - replace.median, "",
                    (exportFigures.median - replace.median) / bare.median);
        const bool readMet = read.median <= 5 * bare.median;
        const bool exportMet = exportFigures.median <= 5 * bare.median;
        met = met && readMet && exportMet;
        verdicts << QStringLiteral("%1 starters: reading <= 5x bare read: %2; export <= 5x bare read: %3")
                        .arg(starters)
                        .arg(readMet ? "ja" : "NEIN", exportMet ? "ja" : "NEIN");
        std::printf("\n");
    }
    std::printf("targets:\n");
    for (const QString &v : std::as_const(verdicts))
        std::printf("  %s\n", qPrintable(v));
    (void)met;
    return 0;
}
