#pragma once

#include "console/ranking/JudgingMode.h"

#include <QString>
#include <QStringList>
#include <optional>

class IniFile;

// The single-result files of the TORIS result robot. Every stored result becomes one line in
// "<folder>/<competition><section>.tor"; the robot takes the file away after reading it.
//
// Typical use from the save:
//     const robot::RecordResult r = robot::buildRecords(fields);
//     if (!r.ok()) { show r.error; }
//     else queue.enqueue(robot::resultFilePath(robot::resultFolder(ini), prnum, abteilung), r.lines);
namespace robot {

// INI section and keys of the two robot folders. On Windows the defaults are TORIS's own
// folders on drive C; elsewhere they lie below the program home.
inline constexpr auto iniSection = "RoboToris";
inline constexpr auto iniResultFolder = "Ergebnisverzeichnis";
inline constexpr auto iniMarksFolder = "Dressurverzeichnis";

QString defaultResultFolder();
QString defaultMarksFolder();
// The configured folders; a missing or empty value gives the default.
QString resultFolder(const IniFile &ini);
QString marksFolder(const IniFile &ini);

// "06.tor" for competition 6 section 0, "061.tor" for section 1, "122.tor" for 12/2.
QString resultFileName(int competition, int section);
QString resultFilePath(const QString &folder, int competition, int section);

// Field 3 of a record: "1", "2" or "3"; nothing for the modes the robot has no round for
// ("Ohne Speichern", "0 Fehler ohne Zeit", "2.Stechen", "3.Stechen", winning round).
std::optional<QString> roundCode(ranking::JudgingMode mode);

// Field 4 from the status field: "" and "0" give "0", "1" "1", "2" "2", "10" "3"; any other
// text gives the empty field, which keeps the record from being queued.
QString statusCode(const QString &statusField);

// The texts of the main window's entry fields as they stand.
struct RecordFields {
    ranking::JudgingMode mode = ranking::JudgingMode::NoStore;
    QString headNumber{}; // edtK_Nr
    QString fault{};      // edtFehler
    QString time{};       // edtZeit
    QString status{};     // edtAusgrund
    // "Zwei Phasen": whether the timing window is in the second phase, and its fields.
    bool inSecondPhase = false;
    QString fault2{};  // edtFehler2Phase
    QString time2{};   // edtZeit2Pase
    QString status2{}; // edtAusStechen
};

struct RecordResult {
    QStringList lines; // without line end, in queue order
    QString error;     // German message; no lines then

    bool ok() const { return error.isEmpty(); }
};

// The record lines of one save: the round's record when fields 1 to 5 are all filled, and in
// the second phase of "Zwei Phasen" the second-phase record as well. No lines is no error.
RecordResult buildRecords(const RecordFields &fields);

// The bytes of a result file: the line in Windows-1252, ended by CR LF.
QByteArray fileContents(const QString &line);

} // namespace robot
