/*
 * Turns the result columns of a PRF row into the compact JSON text a history row keeps and back,
 * compares two rows on those columns, and gives the short text and account name a history row
 * shows. Every conversion and comparison goes through one normal form, jsonWert: NULL drops out,
 * texts lose trailing blanks, and other values become doubles where they convert. The map forms
 * find columns by name, while the span forms take values by position in spalten(). The comparisons
 * never look at SUMME, which only spalten() adds, as the last column.
 */
#include "ResultHistory.h"

#include "Database.h"
#include "Logging.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace verlauf {

// Gives an empty string for a value outside the listed enumerators.
QString quelleText(Quelle quelle) {
    switch (quelle) {
    case Quelle::Zeitmessung:
        return QStringLiteral("Zeitmessung");
    case Quelle::Manuell:
        return QStringLiteral("Manuell");
    case Quelle::Import:
        return QStringLiteral("Import");
    case Quelle::Dressur:
        return QStringLiteral("Dressur");
    case Quelle::Ruecknahme:
        return QStringLiteral("Rücknahme");
    case Quelle::Wiederherstellung:
        return QStringLiteral("Wiederherstellung");
    case Quelle::Startliste:
        return QStringLiteral("Startliste");
    }
    return {};
}

// Twenty-nine columns in a fixed order. The span forms of werteText and gleich index rows by this
// order, so inserting a column shifts every later position.
const QStringList &ergebnisSpalten() {
    static const QStringList list = {
        "ZEIT1UMLAUF",    "ZEIT2UMLAUF",    "ZEIT1STECHEN",  "ZEIT2STECHEN",   "ZEIT3STECHEN",
        "ZEIT4STECHEN",   "FEHLER1UMLAUF",  "FEHLER2UMLAUF", "FEHLER1STECHEN", "FEHLER2STECHEN",
        "FEHLER3STECHEN", "FEHLER4STECHEN", "AUSGRUND",      "STECHEN",        "ERGVISUMME",
        "BOOL_START",     "DRE_E",          "DRE_H",         "DRE_C",          "DRE_M",
        "DRE_B",          "DRE_E_B",        "DRE_H_B",       "DRE_C_B",        "DRE_M_B",
        "DRE_B_B",        "DRE_SUMME",      "DRE_SUM_B",     "DRE_PROZENT",
    };
    return list;
}

const QStringList &spalten() {
    // SUMME comes last, at index 29, so a row in spalten() order has the compared columns at
    // 0..28.
    static const QStringList list = ergebnisSpalten() + QStringList{QStringLiteral("SUMME")};
    return list;
}

namespace {

// A QString or QByteArray stays text; anything else becomes a double when it converts. So int 5
// and double 5.0 are equal, while the text "5" stays text and differs from both.
QJsonValue jsonWert(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // CHAR columns come back padded.
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
    default:
        break;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QJsonValue(d) : QJsonValue(v.toString());
}

} // namespace

QString werteText(const QVariantMap &werte) {
    QJsonObject o;
    for (auto it = werte.begin(); it != werte.end(); ++it) {
        const QJsonValue v = jsonWert(it.value());
        // NULL is left out, so reading the text back gives no key for it. Keys are upper-cased:
        // two keys differing only in case become one, and the later key in the map's order wins.
        if (!v.isNull())
            o.insert(it.key().toUpper(), v);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object gives an empty map. Names in nur must match the stored upper-case
// keys exactly; a name absent from the text is left out rather than set to NULL.
QVariantMap werteAus(const QString &text, const QStringList &nur) {
    if (text.isEmpty())
        return {};
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    if (nur.isEmpty())
        return o.toVariantMap();
    QVariantMap werte;
    for (const QString &spalte : nur)
        if (const auto it = o.constFind(spalte); it != o.constEnd())
            werte.insert(spalte, it->toVariant());
    return werte;
}

bool gleich(const QVariantMap &a, const QVariantMap &b) {
    // A column missing from a map reads as an invalid QVariant, which jsonWert makes Null, so
    // missing and NULL compare equal.
    for (const QString &c : ergebnisSpalten())
        if (jsonWert(a.value(c)) != jsonWert(b.value(c)))
            return false;
    return true;
}

QString werteText(std::span<const QVariant> werte) {
    const QStringList &namen = spalten();
    QJsonObject o;
    // Stops at the shorter of names and values. Values past SUMME, such as a caller's spare
    // columns, are ignored.
    for (qsizetype i = 0; i < namen.size() && i < qsizetype(werte.size()); ++i) {
        const QJsonValue v = jsonWert(werte[size_t(i)]);
        if (!v.isNull())
            o.insert(namen[i], v);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

namespace {

bool istNull(const QVariant &v) {
    return v.isNull() || !v.isValid();
}

bool istText(const QVariant &v) {
    return v.typeId() == QMetaType::QString;
}

bool istZahl(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// jsonWert(a) == jsonWert(b) without building either for the values the engine gives: NULL,
// a text (compared without its trailing blanks), a number (equal as a double, as the JSON
// value of one is equal exactly when the numbers are).
bool gleicherWert(const QVariant &a, const QVariant &b) {
    const bool aNull = istNull(a), bNull = istNull(b);
    if (aNull || bNull)
        return aNull && bNull;
    if (istText(a) && istText(b)) {
        QStringView x = *static_cast<const QString *>(a.constData());
        QStringView y = *static_cast<const QString *>(b.constData());
        while (x.endsWith(u' '))
            x.chop(1);
        while (y.endsWith(u' '))
            y.chop(1);
        return x == y;
    }
    if (istZahl(a) && istZahl(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN never equals itself, so such a value goes on to the jsonWert comparison, as do mixed
        // kinds such as a text and a number.
        if (!std::isnan(x) && !std::isnan(y))
            return x == y;
    }
    return jsonWert(a) == jsonWert(b);
}

} // namespace

bool gleich(std::span<const QVariant> a, std::span<const QVariant> b) {
    // Read as NULL at positions past the end of the shorter row.
    static const QVariant fehlt;
    const qsizetype n = ergebnisSpalten().size();
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant &x = size_t(i) < a.size() ? a[size_t(i)] : fehlt;
        const QVariant &y = size_t(i) < b.size() ? b[size_t(i)] : fehlt;
        if (!gleicherWert(x, y))
            return false;
    }
    return true;
}

// SUMME "12 " with BOOL_START 2 gives "12 (Startfolge 2)"; a BOOL_START that is zero, negative or
// not a number adds nothing.
QString kurzText(const QVariantMap &werte, bool da) {
    if (!da)
        return QStringLiteral("nicht vorhanden");
    QString text = werte.value(QStringLiteral("SUMME")).toString().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("kein Ergebnis");
    const int liste = werte.value(QStringLiteral("BOOL_START")).toInt();
    if (liste > 0)
        text += QStringLiteral(" (Startfolge %1)").arg(liste);
    return text;
}

QString konto() {
    // The first non-blank variable in this order wins.
    for (const char *name : {"USERNAME", "USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name).trimmed();
        if (!v.isEmpty())
            return v;
    }
    // A service or a session without those variables: the account's name from the system.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("unbekannt");
}

} // namespace verlauf
