#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Number texts as the console writes and reads them: "." as decimal separator everywhere, no
// thousands separator, and the formats the lists, keys and telegrams expect.
namespace numtext {

// Shortest text of the value with up to 15 significant digits ("65120", "0.25", "-4",
// "0.100000001490116"); a whole number has no decimal part.
QString general(double value);

// Fixed number of decimals, rounded half away from zero on the decimal digits of the value:
// format "0.00" is fixed(v, 2), "0.0" is fixed(v, 1).
QString fixed(double value, int decimals);
// Applies a format of the form "0", "0.0", "0.00", ... as the grid's display formats do.
QString format(const QString &pattern, double value);

// A decimal number with "." (blanks around it allowed); nothing for any other text.
std::optional<double> toDouble(const QString &text);
double toDouble(const QString &text, double fallback);
// A whole number (blanks around it allowed); nothing for any other text or out of range.
std::optional<int> toInt(const QString &text);
int toInt(const QString &text, int fallback);

// The first comma becomes a point, as entry fields do when they are left or saved.
QString firstCommaToPoint(const QString &text);

// A field of a database row as the lists show it: NULL empty, numbers without a format as
// their shortest text (with the format when one is given), other values as their text.
QString fieldText(const QVariant &value, const QString &format = {});

} // namespace numtext
