#include "NumberText.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace numtext {

QString general(double value) {
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value > 0 ? "INF" : "-INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QString text = QString::fromLatin1(buf);
    // %g trims trailing zeros itself; only the exponent form needs to become plain text for
    // the magnitudes that occur (below 1e15 and not tiny).
    if (text.contains(u'e')) {
        const double magnitude = std::fabs(value);
        if (magnitude < 1e15 && magnitude >= 1e-5) {
            std::snprintf(buf, sizeof buf, "%.15f", value);
            text = QString::fromLatin1(buf);
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        } else {
            text = text.toUpper();
        }
    }
    return text;
}

QString fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return general(value);
    // Round on the value's decimal digits (17 significant ones), half away from zero, so that
    // 0.125 gives 0.13 as on the timekeeper's printed lists, not 0.12 as binary ties would.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(value));
    // buf: d.ddddddddddddddddde±XX
    QString mantissa = QString::fromLatin1(buf, 19).remove(u'.');
    const int exponent = std::atoi(buf + 20);
    // digits[i] has weight 10^(exponent - i)
    QString digits = mantissa;
    int pointPos = exponent + 1; // digits before the decimal point
    if (pointPos <= 0) {
        digits = QString(1 - pointPos, u'0') + digits;
        pointPos = 1;
    }
    const int keep = pointPos + decimals;
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), u'0');
    QString kept = digits.left(keep);
    if (digits.at(keep) >= u'5') {
        int i = keep - 1;
        while (i >= 0) {
            if (kept[i] == u'9') {
                kept[i] = u'0';
                --i;
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(u'1');
            ++pointPos;
        }
    }
    QString intPart = kept.left(pointPos);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    const QString fracPart = kept.mid(pointPos, decimals);
    QString text = decimals > 0 ? intPart + u'.' + fracPart : intPart;
    const bool allZero = !QString(text).remove(u'0').remove(u'.').size();
    if (value < 0 && !allZero)
        text.prepend(u'-');
    return text;
}

QString format(const QString &pattern, double value) {
    const int point = pattern.indexOf(u'.');
    return fixed(value, point < 0 ? 0 : int(pattern.size() - point - 1));
}

std::optional<double> toDouble(const QString &text) {
    // One way to split the digits only: "\d+\.?\d*" would try every split of a long row of
    // digits before a stray letter, which takes hours for a field of megabytes.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double toDouble(const QString &text, double fallback) {
    return toDouble(text).value_or(fallback);
}

std::optional<int> toInt(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

int toInt(const QString &text, int fallback) {
    return toInt(text).value_or(fallback);
}

QString firstCommaToPoint(const QString &text) {
    QString out = text;
    const auto i = out.indexOf(u',');
    if (i >= 0)
        out[i] = u'.';
    return out;
}

QString fieldText(const QVariant &value, const QString &format) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return format.isEmpty() ? general(value.toDouble()) : numtext::format(format, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return format.isEmpty() ? value.toString() : numtext::format(format, value.toDouble());
    default:
        return value.toString();
    }
}

} // namespace numtext
