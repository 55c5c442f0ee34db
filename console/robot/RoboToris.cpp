/*
 * Builds the comma-separated record lines the result robot reads, names the result file and its
 * folder, and turns one line into file bytes. buildRecords reads the main window's field texts:
 * the head number becomes four digits, the judging mode a round code and the status text a status
 * code, and an out status (codes 1 to 3) replaces fault and time by "0". The folder comes from the
 * INI file or a platform default, and resultFilePath joins it with the file name. The lines go to
 * the queue, and the queue writes each one through fileContents.
 */
#include "RoboToris.h"

#include "common/Home.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/Win1252.h"

#include <QDir>

namespace robot {

namespace {

// The value is trimmed, so a value of blanks counts as unset and gives the fallback just like a
// missing key.
QString configuredFolder(const IniFile &ini, const char *key, const QString &fallback) {
    const QString value = ini.readString(QLatin1String(iniSection), QLatin1String(key)).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The sign goes in front of the padded magnitude: 7 gives "0007", -7 gives "-0007", 12345 stays
// "12345". Widening to qint64 keeps qAbs of the smallest int from overflowing.
QString fourDigits(int number) {
    const QString digits = QStringLiteral("%1").arg(qAbs(qint64(number)), 4, 10, QChar(u'0'));
    return number < 0 ? u'-' + digits : digits;
}

// These are the non-zero codes statusCode can return; "0" and the empty code are not out.
bool isOutStatus(const QString &code) {
    return code == u"1" || code == u"2" || code == u"3";
}

} // namespace

QString defaultResultFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\FN20\\");
#else
    return home::file(QStringLiteral("FN20"));
#endif
}

QString defaultMarksFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\fn20\\roboToris\\");
#else
    // One tree as on Windows, where "fn20" and "FN20" are the same folder.
    return home::file(QStringLiteral("FN20/roboToris"));
#endif
}

QString resultFolder(const IniFile &ini) {
    return configuredFolder(ini, iniResultFolder, defaultResultFolder());
}

QString marksFolder(const IniFile &ini) {
    return configuredFolder(ini, iniMarksFolder, defaultMarksFolder());
}

// The competition is padded to two digits and the section is added unpadded only when it is above
// 0: competition 123 with section 2 gives "1232.tor".
QString resultFileName(int competition, int section) {
    QString name = QStringLiteral("%1").arg(competition, 2, 10, QChar(u'0'));
    if (section > 0)
        name += QString::number(section);
    return name + QStringLiteral(".tor");
}

// fromNativeSeparators lets a configured backslash folder such as "c:\FN20\" be joined with "/" by
// QDir.
QString resultFilePath(const QString &folder, int competition, int section) {
    return QDir(QDir::fromNativeSeparators(folder)).filePath(resultFileName(competition, section));
}

std::optional<QString> roundCode(ranking::JudgingMode mode) {
    using M = ranking::JudgingMode;
    switch (mode) {
    case M::Round:
    case M::StyleMark:
    case M::TwoPhases:
    case M::PointsJumping:
    case M::IdealTime:
    case M::TimeJumping:
        return QStringLiteral("1");
    case M::SecondRound:
        return QStringLiteral("2");
    case M::JumpOff:
        return QStringLiteral("3");
    case M::NoStore:
    case M::FaultsOnly:
    case M::SecondJumpOff:
    case M::ThirdJumpOff:
    case M::WinningRound:
        return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators.
    return std::nullopt;
}

// The comparisons are exact, so " 1" or "01" give the empty code, and no round record is built
// from them.
QString statusCode(const QString &statusField) {
    if (statusField.isEmpty() || statusField == u"0")
        return QStringLiteral("0");
    if (statusField == u"1" || statusField == u"2")
        return statusField;
    if (statusField == u"10")
        return QStringLiteral("3");
    return {};
}

RecordResult buildRecords(const RecordFields &in) {
    RecordResult result;
    const std::optional<int> head = numtext::toInt(in.headNumber);
    // No lines are built when the head number is not a whole number.
    if (!head) {
        result.error = QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld Kopf-Nr.")
                           .arg(in.headNumber);
        return result;
    }

    // Only "Wertnote" is sent as dressage; its records have five fields and no time.
    const bool dressage = in.mode == ranking::JudgingMode::StyleMark;
    const QString discipline = dressage ? QStringLiteral("DS") : QStringLiteral("SP");
    const QString headText = fourDigits(*head);
    const QString round = roundCode(in.mode).value_or(QString());
    const QString status = statusCode(in.status);
    const bool out = isOutStatus(status);
    const QString fault = out ? QStringLiteral("0") : in.fault;
    const QString time = out ? QStringLiteral("0") : in.time;

    // The round record needs a round code, a known status and a fault text, while an empty time is
    // written as an empty field. For example, head 7 in "Umlauf" with status empty, faults "4" and
    // time "65.3" gives "SP,0007,1,0,4,65.3,".
    if (!round.isEmpty() && !status.isEmpty() && !fault.isEmpty()) {
        QStringList fields{discipline, headText, round, status, fault};
        if (!dressage)
            fields << time << QString(); // time faults stay empty: the robot computes them
        result.lines << fields.join(u',');
    }

    // The second-phase record always has round "3" and seven fields, and it is built only in "Zwei
    // Phasen" while the timing window is in its second phase and at least one second-phase field
    // has text.
    const bool secondPhaseFilled = !in.fault2.isEmpty() || !in.time2.isEmpty() || !in.status2.isEmpty();
    if (in.mode == ranking::JudgingMode::TwoPhases && in.inSecondPhase && secondPhaseFilled) {
        QString status2 = status, fault2 = fault, time2 = time;
        // Status2 is read as a number with 0 as the default; case 0 takes the second-phase fault
        // and time as typed, and 1, 2 and 10 map as in statusCode with fault and time set to "0".
        switch (numtext::toInt(in.status2, 0)) {
        case 0:
            status2 = QStringLiteral("0");
            fault2 = in.fault2;
            time2 = in.time2;
            break;
        case 1:
        case 2:
        case 10: {
            const int code = numtext::toInt(in.status2, 0);
            status2 = code == 10 ? QStringLiteral("3") : QString::number(code);
            fault2 = time2 = QStringLiteral("0");
            break;
        }
        default:
            break; // an unknown status repeats the first phase's values
        }
        result.lines
            << QStringList{discipline, headText, QStringLiteral("3"), status2, fault2, time2, QString()}.join(
                   u',');
    }
    return result;
}

// Encodes in Windows-1252 and appends CR LF, with no other line in the file.
QByteArray fileContents(const QString &line) {
    return win1252::encode(line) + "\r\n";
}

} // namespace robot
