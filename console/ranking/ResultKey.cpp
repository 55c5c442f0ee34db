#include "console/ranking/ResultKey.h"

#include "common/NumberText.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace ranking {

namespace {

constexpr int firstRoundPosition = 65;
constexpr int secondRoundPosition = 49;
constexpr int firstJumpOffPosition = 33;
constexpr int secondJumpOffPosition = 17;
constexpr int thirdJumpOffPosition = 1;
constexpr int keyNines = 65;

double number(const QString &text) {
    return numtext::toDouble(text, 0.0);
}

// Thousandths pass through single precision on purpose: that absorbs the binary error of
// inputs with up to three decimals (65.12 * 1000 is 65120.000000000007 as a double) and gives
// the texts the stored keys have always had. Finer inputs keep their decimals in the field.
double held(double thousandths) {
    if (std::fabs(thousandths) > double(FLT_MAX))
        return std::copysign(std::numeric_limits<double>::infinity(), thousandths);
    return double(float(thousandths));
}

QString numberText(double thousandths) {
    return numtext::general(held(thousandths));
}

QString zeroFilled(QString text) {
    if (!text.isEmpty() && text.size() < 8)
        text.prepend(QString(8 - text.size(), u'0'));
    return text;
}

QString field(double thousandths) {
    return zeroFilled(numberText(thousandths));
}

QString assemble(int position, const QString &faultField, const QString &timeField) {
    return QString(position, u'9') + faultField + u'0' + timeField + QString(keyNines - position, u'9');
}

// Status 1 ranks behind every real result with fewer than 98 faults, 2 and 10 behind those.
double withStatusRule(double faultThousandths, int status) {
    if (status == 1)
        return 98000;
    if (status == 2 || status == 10)
        return 99000;
    return faultThousandths;
}

std::optional<int> readStatus(const QString &text, const QString &fieldName, KeyResult &result) {
    if (text.isEmpty())
        return 0;
    const auto status = numtext::toInt(text);
    if (!status)
        result.error =
            QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert für das Feld %2.").arg(text, fieldName);
    return status;
}

const QString statusField = QStringLiteral("Ausgrund");
const QString status2Field = QStringLiteral("Ausgrund 2. Phase");

struct Fields {
    QString fault;
    QString time;
};

struct Built {
    std::optional<QString> key;
    std::optional<QString> fault;
    std::optional<QString> time;
};

// Guard, "0" into empty fields, key. `measure` turns F and T into the two field texts.
template <typename Measure>
Built standardKey(const QString &faultText, const QString &timeText, bool passesOnStatus, int position,
                  Measure measure) {
    Built built;
    if (faultText.isEmpty() && timeText.isEmpty() && !passesOnStatus)
        return built;
    if (faultText.isEmpty())
        built.fault = QStringLiteral("0");
    if (timeText.isEmpty())
        built.time = QStringLiteral("0");
    const Fields fields =
        measure(number(built.fault.value_or(faultText)), number(built.time.value_or(timeText)));
    built.key = assemble(position, fields.fault, fields.time);
    return built;
}

KeyResult toResult(const Built &built) {
    KeyResult result;
    result.key = built.key;
    result.fault = built.fault;
    result.time = built.time;
    return result;
}

// Builders without status rule still refuse a status text that is not a whole number, so a
// mistyped status stops the save instead of being stored as 0.
template <typename Measure> KeyResult roundLikeKey(const EntryFields &in, int position, Measure measure) {
    KeyResult checked;
    if (!readStatus(in.status, statusField, checked))
        return checked;
    return toResult(standardKey(in.fault, in.time, false, position, measure));
}

Built jumpOffBuilt(const QString &faultText, const QString &timeText, int status, int position) {
    return standardKey(faultText, timeText, status > 0, position, [status](double f, double t) {
        return Fields{field(withStatusRule(f * 1000, status)), field(t * 1000)};
    });
}

KeyResult jumpOffKey(const EntryFields &in, int position) {
    KeyResult result;
    const auto status = readStatus(in.status, statusField, result);
    if (!status)
        return result;
    return toResult(jumpOffBuilt(in.fault, in.time, *status, position));
}

Fields plainFields(double f, double t) {
    return {field(f * 1000), field(t * 1000)};
}

// 999999 - P * 1000 turns negative above 999.999 points. Written as a plain number the
// order among such riders would be reversed ("000-1001" before "000-2001"), so a negative
// value is written as "-" and its distance to -9999999: it still sorts before every
// non-negative field, and more points still sort first (up to 10999.998 points; beyond that
// all share "-0000000").
QString pointsField(double thousandths) {
    const double value = held(thousandths);
    if (!(value < 0))
        return zeroFilled(numtext::general(value));
    QString digits = numtext::general(std::max(0.0, 9999999 + value));
    const qsizetype point = digits.indexOf(u'.');
    const qsizetype wholeDigits = point < 0 ? digits.size() : point;
    if (wholeDigits < 7)
        digits.prepend(QString(7 - wholeDigits, u'0'));
    return u'-' + digits;
}

} // namespace

KeyResult roundKey(const EntryFields &in) {
    return roundLikeKey(in, firstRoundPosition, plainFields);
}

KeyResult faultsOnlyKey(const EntryFields &in) {
    return roundLikeKey(in, firstRoundPosition, [](double f, double) {
        return Fields{field(f * 1000), field(0)};
    });
}

KeyResult idealTimeKey(const EntryFields &in) {
    // An allowed time with decimals ("75.5") is not a whole number and counts as 0.
    const int ideal = numtext::toInt(in.allowedTime, 0);
    return roundLikeKey(in, firstRoundPosition, [ideal](double f, double t) {
        return Fields{field(f * 1000), field(std::fabs(t - ideal) * 1000)};
    });
}

KeyResult secondRoundKey(const EntryFields &in) {
    const double faults1 = in.firstRoundFaults.value_or(0);
    const double time1 = in.firstRoundTime.value_or(0);
    return roundLikeKey(in, secondRoundPosition, [=](double f, double t) {
        return Fields{field((f + faults1) * 1000), field((t + time1) * 1000)};
    });
}

KeyResult firstJumpOffKey(const EntryFields &in) {
    return jumpOffKey(in, firstJumpOffPosition);
}
KeyResult secondJumpOffKey(const EntryFields &in) {
    return jumpOffKey(in, secondJumpOffPosition);
}
KeyResult thirdJumpOffKey(const EntryFields &in) {
    return jumpOffKey(in, thirdJumpOffPosition);
}

KeyResult twoPhasesKey(const EntryFields &in) {
    // Both status texts are checked before anything is built, so a refused second-phase status
    // leaves the first phase's fields untouched as well.
    KeyResult result;
    if (!readStatus(in.status, statusField, result))
        return result;
    const auto status2 = readStatus(in.status2, status2Field, result);
    if (!status2)
        return result;
    result = toResult(standardKey(in.fault, in.time, false, firstRoundPosition, plainFields));
    if (!in.fault2.isEmpty() || !in.time2.isEmpty() || *status2 > 0) {
        const Built second = jumpOffBuilt(in.fault2, in.time2, *status2, firstJumpOffPosition);
        result.key = second.key;
        result.fault2 = second.fault;
        result.time2 = second.time;
    }
    return result;
}

KeyResult timeJumpingKey(const EntryFields &in) {
    KeyResult result = roundLikeKey(in, firstRoundPosition, [](double f, double t) {
        return Fields{field(0), field((t + f) * 1000)};
    });
    if (result.key) {
        // The stored time carries the converted faults; the stored faults are 0.
        const double total = number(result.time.value_or(in.time)) + number(result.fault.value_or(in.fault));
        result.time = numtext::general(total);
        result.fault = QStringLiteral("0");
    }
    return result;
}

KeyResult pointsJumpingKey(const EntryFields &in) {
    return roundLikeKey(in, firstRoundPosition, [](double points, double t) {
        return Fields{pointsField(999999 - points * 1000), field(t * 1000)};
    });
}

KeyResult styleMarkKey(const EntryFields &in) {
    KeyResult result;
    if (!in.fault.isEmpty())
        result.key = MarkKey(in.fault);
    return result;
}

KeyBuilder keyBuilderFor(JudgingMode mode) {
    switch (mode) {
    case JudgingMode::NoStore:
        return nullptr;
    case JudgingMode::IdealTime:
        return idealTimeKey;
    case JudgingMode::StyleMark:
        return styleMarkKey;
    case JudgingMode::FaultsOnly:
        return faultsOnlyKey;
    case JudgingMode::Round:
        return roundKey;
    case JudgingMode::SecondRound:
        return secondRoundKey;
    case JudgingMode::JumpOff:
    case JudgingMode::WinningRound:
        return firstJumpOffKey;
    case JudgingMode::SecondJumpOff:
        return secondJumpOffKey;
    case JudgingMode::ThirdJumpOff:
        return thirdJumpOffKey;
    case JudgingMode::TwoPhases:
        return twoPhasesKey;
    case JudgingMode::TimeJumping:
        return timeJumpingKey;
    case JudgingMode::PointsJumping:
        return pointsJumpingKey;
    }
    return nullptr;
}

KeyResult buildKey(JudgingMode mode, const EntryFields &in) {
    const KeyBuilder builder = keyBuilderFor(mode);
    return builder ? builder(in) : KeyResult{};
}

QString MarkKey(const QString &mark) {
    // The thousandths are cut from the decimal digits of the text, never from a binary double:
    // 1.001 is 1000.9999999999999 thousandths as a double and must count 1001, and
    // 7.4999999999 must count 7499, which rounding near a thousandth would make 7500.
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const auto match = decimal.match(mark);
    qint64 m = 0;
    if (match.hasMatch() && match.capturedLength(2) + match.capturedLength(3) > 0) {
        const QString digits = match.captured(2) + match.captured(3);
        // Far beyond any mark either way; keeps the arithmetic defined.
        const qint64 exponent = std::clamp(match.captured(4).toLongLong(), qint64(-100), qint64(100));
        const qint64 wholeThousandths = match.capturedLength(2) + exponent + 3;
        if (wholeThousandths > 0) {
            QString kept = digits.left(wholeThousandths);
            kept += QString(wholeThousandths - kept.size(), u'0');
            while (kept.size() > 1 && kept.startsWith(u'0'))
                kept.remove(0, 1);
            m = kept.size() > 15 ? qint64(1e15) : kept.toLongLong();
        }
        if (match.captured(1) == QLatin1String("-"))
            m = -m;
    }
    return QString(keyNines, u'9') + QString::number(qint64(99999999) - m);
}

QString MarkKey(double value) {
    return MarkKey(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

} // namespace ranking
