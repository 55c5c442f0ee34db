#pragma once

#include <QString>
#include <array>
#include <optional>

// The arithmetic of the dressage window: marks of the judges E, H, C, M, B (always in this
// order), the totals and the percentage, the result key, and the judges' marks file of the
// TORIS robot. The window hands in the texts of its fields and shows what comes back.
namespace dressage {

enum class Mode {
    Separate,  // "-WMS-": each judge scores the test in points
    Freestyle, // "-Kür-": an A mark and a B mark per judge, in percent
};

inline constexpr int judgeCount = 5;
using MarkTexts = std::array<QString, judgeCount>; // E, H, C, M, B
using Judges = std::array<bool, judgeCount>;       // who takes part

// What a mark field holds after it is left: the first comma becomes a point.
QString normaliseMark(const QString &text);

// "Rechne". In "-WMS-" the sum of the points and the percentage of n judges times p points;
// in "-Kür-" the averages of the A and the B marks over n judges and their mean. A mark that is
// not a number counts 0; n and p must be whole numbers, and n (and in "-WMS-" p) not 0.
struct Computation {
    QString sum;     // edtSum: the points, or the A average
    QString sumB;    // edtSum_b: the B average ("-Kür-" only)
    QString percent; // edtProzent, three decimals
    QString error;   // German message; nothing to show then

    bool ok() const { return error.isEmpty(); }
};
Computation compute(Mode mode, const QString &judges, const QString &pointsPerJudge, const MarkTexts &marks,
                    const MarkTexts &marksB = {});

// The ERGVISUMME of a scored result: MarkKey of the points, or of A + B in "-Kür-".
QString resultKey(Mode mode, double sum, double sumB);

// What "Speichern" writes, read from the fields. Judges who do not take part have no value
// (NULL in their columns); the B marks and the B average only in "-Kür-".
struct ScoredResult {
    std::array<std::optional<double>, judgeCount> marks;
    std::array<std::optional<double>, judgeCount> marksB;
    double sum = 0;
    std::optional<double> sumB;
    double percent = 0;
    QString key;
    QString error; // German message naming the field that holds no number

    bool ok() const { return error.isEmpty(); }
};
ScoredResult scoredResult(Mode mode, const Judges &judges, const MarkTexts &marks, const MarkTexts &marksB,
                          const QString &sum, const QString &sumB, const QString &percent);

// The judges' marks file of the robot, "<competition>.tor" in the robot's dressage folder.
QString marksFileName(int competition);

// The first line of the marks file: field 2 is the head number, fields 5 to 9 the marks of
// H, C, M, B and E.
struct MarksLine {
    int headNumber = 0;
    MarkTexts marks; // E, H, C, M, B
    QString error;   // German message naming the file and the field; nothing is taken then

    bool ok() const { return error.isEmpty(); }
};
MarksLine parseMarksLine(const QString &line, const QString &fileName);
// Reads the file's first line (Windows-1252) and parses it; a missing, unreadable or empty
// file is an error naming the file.
MarksLine readMarksFile(const QString &path);

} // namespace dressage
