// Import and export of a TORIS competition file of 300 starters, against a bare read of the same
// file through shapelib. Prints median and p99 of each, and their ratio to the bare read.
//
//     bench_toris [runs]   (default 200)

#include "console/exchange/Toris.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <shapefil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int starters = 300;

const char *const importFields[] = {"PRNUM",   "ABTEILUNG", "STARTNUM",   "KOPFNR",  "PFNAM",   "NAME",
                                    "VNAME",   "TEAM",      "SBEREIT",    "DRE_E",   "DRE_H",   "DRE_C",
                                    "DRE_M",   "DRE_B",     "STARTDS",    "ZEIT1",   "ZEIT2",   "ZEIT3",
                                    "ZEIT4",   "ZEIT5",     "FEHLER",     "FEHLER2", "FEHLER3", "FEHLER4",
                                    "FEHLER5", "AUSGRUND",  "ERGVISUMME", "MANUM",   "STEXT",   "MSPLATZ"};

// The layout of the tournament software's file as the test fixtures have it; written here with
// shapelib so that the bench needs nothing but itself.
bool writeTorisFile(const QString &path) {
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

struct Figures {
    double median;
    double p99;
};

Figures measure(int runs, const std::function<bool()> &work) {
    std::vector<double> us;
    us.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "run %d failed\n", i);
            std::exit(1);
        }
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
        return us[std::min(us.size() - 1, size_t(q * double(us.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99)};
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    QTemporaryDir dir;
    // shapelib names the file it creates with a lower-case extension.
    const QString path = dir.filePath("P06V8.dbf");
    if (!dir.isValid() || !writeTorisFile(path)) {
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

    const Figures bare = measure(runs, [&] { return bareRead(path) > 0; });
    const Figures import = measure(runs, [&] {
        QList<toris::StarterRecord> s;
        return toris::readStarters(path, &s) && s.size() == starters;
    });
    const Figures exportFigures = measure(runs, [&] { return toris::writeResults(path, results); });

    std::printf("TORIS file of %d starters (%lld bytes), %d runs each\n", starters,
                static_cast<long long>(QFileInfo(path).size()), runs);
    std::printf("%-34s %10s %10s %12s\n", "", "median us", "p99 us", "ratio (med)");
    std::printf("%-34s %10.1f %10.1f %12.2f\n", "baseline: bare shapelib read", bare.median, bare.p99, 1.0);
    std::printf("%-34s %10.1f %10.1f %12.2f\n", "import (readStarters)", import.median, import.p99,
                import.median / bare.median);
    std::printf("%-34s %10.1f %10.1f %12.2f\n", "export (writeResults, copy+rename)", exportFigures.median,
                exportFigures.p99, exportFigures.median / bare.median);
    return 0;
}
