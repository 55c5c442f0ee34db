#pragma once

#include "common/RowReader.h"
#include "console/exchange/DbfTable.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>

// The exchange of one competition with the tournament software TORIS through its dBASE file
// "P<competition><section>V8.DBF": the import turns the file's ready rows into starter records
// for PRF, the export writes the results of PRF back into the rows of the same file.
//
// The window does the SQL; everything here works on plain records, so that it is tested without
// windows or database:
//   readStarters(file)          -> the starter records to insert (insertParameters() for each);
//   writeResults(file, results) -> the file updated (resultRowFrom() for each selected PRF row).
namespace toris {

struct Competition {
    int number = 0;
    int section = 0;
    bool operator==(const Competition &) const = default;
};

// Characters 2 and 3 of the file name are the competition number, character 4 the section
// ("P06V8.DBF" is 6/0, "P061V8.DBF" is 6/1; anything but a digit in place 4 is section 0).
// Anything but two digits in places 2 and 3 fails with the message for a text that is no
// whole number.
std::optional<Competition> competitionFromFileName(const QString &fileName, QString *error = nullptr);

// "06", "12": the number in at least two digits.
QString competitionText(int number);
// The empty text for section 0.
QString sectionText(int section);
// Head number in at least four digits ("0007").
QString headNumberText(int headNumber);
// "P06V8.DBF", "P062V8.DBF".
QString fileName(const Competition &competition);

// Ready codes of field SBEREIT: the import takes rows with either; the export marks a starter
// with status 1 to 5 with readyOut and every other one with readyPlain.
inline constexpr char16_t readyPlain = 0x11;
inline constexpr char16_t readyOut = 0x12;
QChar readyCode(std::optional<int> status);

// ---- import -------------------------------------------------------------------------------

// One record of the file as the import reads it: every field as text, blanks removed.
struct TorisRow {
    QString prnum, abteilung, startnum, kopfnr, pfnam, name, vname, team, sbereit;
    QString dreE, dreH, dreC, dreM, dreB, startds;
    QString zeit1, zeit2, zeit3, zeit4, zeit5;
    QString fehler, fehler2, fehler3, fehler4, fehler5;
    QString ausgrund, ergvisumme, manum, stext, msplatz;
};

// Only rows with a start number and a ready code are starters.
bool takesRow(const TorisRow &row);

// One PRF row to insert. Numbers without a value (0 in the file) stay NULL.
struct StarterRecord {
    int prnum = 0;
    int abteilung = 0;
    int kopfnr = 0;
    int startnum = 0;
    QString pfnam, name, vname, team;
    std::optional<double> dreE, dreH, dreC, dreM, dreB;
    std::optional<double> zeit1Umlauf, zeit2Umlauf, zeit1Stechen, zeit2Stechen, zeit3Stechen;
    std::optional<double> fehler1Umlauf, fehler2Umlauf, fehler1Stechen, fehler2Stechen, fehler3Stechen;
    std::optional<int> ausgrund;
    std::optional<double> mannschaftnummer, mannschaftsplatz;
    QString stext;
    std::optional<QString> ergvisumme;
    QString startzeit;
};

// Fails, with the field named in *problem, when PRNUM, KOPFNR or STARTNUM is no whole number,
// AUSGRUND holds something other than a status code, or a number does not fit its PRF column
// (the driver would store it wrapped into another number).
std::optional<StarterRecord> toStarter(const TorisRow &row, QString *problem = nullptr);

// The named parameters of the insert into PRF (names as in the statement, upper case); a value
// that is NULL is left out, so that the statement writes NULL.
QVariantMap insertParameters(const StarterRecord &starter);

// The starters of a TORIS file, in the file's order. Fails with a German message naming the
// file and the problem (missing, no dBASE file, cut short, a field missing, a bad value).
// *codePage gets the code page the texts were read in.
bool readStarters(const QString &path, QList<StarterRecord> *starters, QString *error = nullptr,
                  dbfcodepage::CodePage *codePage = nullptr);

// ---- export -------------------------------------------------------------------------------

// One PRF row of the competition as the export selects it.
struct ResultRow {
    int prnum = 0;
    int abteilung = 0;
    std::optional<int> kopfnr;
    std::optional<double> dreE, dreH, dreC, dreM, dreB;
    std::optional<double> zeit1Umlauf, zeit2Umlauf, zeit1Stechen, zeit2Stechen, zeit3Stechen;
    std::optional<double> fehler1Umlauf, fehler2Umlauf, fehler1Stechen, fehler2Stechen, fehler3Stechen;
    std::optional<int> ausgrund;
    bool operator==(const ResultRow &) const = default;
};

// A selected PRF row (column names upper case, NULL as an invalid or null QVariant).
ResultRow resultRowFrom(const QVariantMap &row);
// Every row of a select, each as resultRowFrom() makes it of the same columns.
QList<ResultRow> resultRowsFrom(const db::Rows &rows);

// What one result does to the file: the key its rows must carry and the values they get.
struct TorisUpdate {
    QString kopfnr;    // "0007"; "0000" when the starter has no head number
    QString prnum;     // "06"
    QString abteilung; // "2"; empty for section 0, where the section is not compared
    QList<std::pair<QString, DbfValue>> values;
};
TorisUpdate updateFor(const ResultRow &row);

// The number a field of the file spells, read as numtext::toDouble reads it ("." as separator,
// nothing for a text that is no number); the plain decimals of the file without its pattern
// match.
std::optional<double> fileNumber(const QString &text);

// Whether a key field of a record holds the key: a character field by its text, a numeric
// field by its value.
bool keyMatches(const QString &stored, bool numericField, const QString &key);

struct ExportSummary {
    int updatedRecords = 0;
    // Indexes into the result rows whose head number the file does not have.
    QList<int> unmatchedRows;
};

// Writes the results into the rows of the file with the same head number, competition and
// (unless 0) section; rows without a result stay as they are and no row is added. All or
// nothing: on failure the file is unchanged.
bool writeResults(const QString &path, const QList<ResultRow> &rows, ExportSummary *summary = nullptr,
                  QString *error = nullptr);

} // namespace toris
