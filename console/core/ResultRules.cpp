/*
 * Turns the texts of the entry panel into the values of the three PRF writes and into the status
 * bar line. lesen parses the texts once into an Eingabe. vorlaeufig, bestaetigt and zurueck each
 * turn that Eingabe into ResultValues by their own rule. pruefen and kommaZuPunkt work on the
 * texts before a confirmed store, and nachStatusTaste rewrites them for the status keys.
 */
#include "ResultRules.h"

#include "common/NumberText.h"

#include <cmath>

namespace ergebnis {

namespace {

std::optional<double> zahl(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return numtext::toDouble(text, 0);
}

std::optional<int> status(const QString &text) {
    // A "0" counts as no status, so a cleared status and a zero status both leave the value unset.
    if (text.isEmpty() || text == QLatin1String("0"))
        return std::nullopt;
    return numtext::toInt(text, 0);
}

} // namespace

Eingabe lesen(const ResultTexts &t) {
    Eingabe e;
    e.fehler = zahl(t.fehler);
    e.zeit = zahl(t.zeit);
    e.status = status(t.ausgrund);
    e.schluessel = t.ergebnis;
    e.fehler2 = zahl(t.fehler2);
    e.zeit2 = zahl(t.zeit2);
    e.status2 = status(t.ausgrund2);
    return e;
}

prf::ResultValues vorlaeufig(const Eingabe &e) {
    // A clear round stores no faults, not 0.
    prf::ResultValues v;
    // An explicit "0" text is dropped just like an empty one, so it writes NULL.
    if (const double f = e.fehler.value_or(0); f != 0)
        v.fehler = f;
    if (const double t = e.zeit.value_or(0); t != 0)
        v.zeit = t;
    if (const int s = e.status.value_or(0); s != 0)
        v.ausgrund = s;
    if (!e.schluessel.isEmpty())
        v.ergebnis = e.schluessel;
    return v;
}

int listenstatus(const Eingabe &e) {
    if (!e.schluessel.isEmpty())
        return 0;
    const int s = e.status.value_or(0);
    // Only the three known codes take the row off as a status; status 10 without a key gives -10,
    // while status 3 gives 1.
    if (s == 1 || s == 2 || s == 10)
        return -s;
    return 1;
}

prf::ResultValues bestaetigt(ranking::JudgingMode mode, const Eingabe &e) {
    prf::ResultValues v;
    v.boolStart = listenstatus(e);
    const double f = e.fehler.value_or(0), t = e.zeit.value_or(0);
    // Example: faults 4 with an empty time writes 4 and 0; faults and time both 0 write neither.
    if (f != 0 || t != 0) {
        v.fehler = f;
        v.zeit = t;
    }
    const int s = e.status.value_or(0);
    // This runs after faults and time, so a jump-off status above 0 writes time 0 even when
    // nothing else was set.
    if (ranking::isJumpOff(mode) && s > 0)
        v.zeit = 0.0;
    if (s != 0)
        v.ausgrund = s;
    // The second phase follows the same both-or-neither rule, and only in "Zwei Phasen".
    if (mode == ranking::JudgingMode::TwoPhases) {
        const double f2 = e.fehler2.value_or(0), t2 = e.zeit2.value_or(0);
        if (f2 != 0 || t2 != 0) {
            v.fehler2 = f2;
            v.zeit2 = t2;
        }
        if (const int s2 = e.status2.value_or(0); s2 != 0)
            v.ausgrund2 = s2;
    }
    if (!e.schluessel.isEmpty())
        v.ergebnis = e.schluessel;
    return v;
}

prf::ResultValues zurueck(const Eingabe &e) {
    prf::ResultValues v;
    // The optionals pass through unchanged, so a "0" fault text writes 0 while an empty one writes
    // NULL.
    v.fehler = e.fehler;
    v.zeit = e.zeit;
    v.ausgrund = e.status;
    if (!e.schluessel.isEmpty())
        v.ergebnis = e.schluessel;
    return v;
}

prf::ResultColumns spalten(const prf::ResultColumns &mode, bool zweitePhase) {
    prf::ResultColumns c = mode;
    if (!zweitePhase)
        c.fehler2 = c.zeit2 = c.ausgrund2 = QString();
    return c;
}

QString pruefen(const ResultTexts &t, bool zweiPhasen) {
    QList<std::pair<QString, QString>> felder = {{t.fehler, QStringLiteral("Fehler")},
                                                 {t.zeit, QStringLiteral("Zeit")}};
    if (zweiPhasen)
        felder +=
            {{t.fehler2, QStringLiteral("Fehler 2. Phase")}, {t.zeit2, QStringLiteral("Zeit 2. Phase")}};
    // Fields are checked in order (faults, time, then the second phase), and only the first bad
    // field is reported.
    for (const auto &[text, name] : felder) {
        if (text.isEmpty())
            continue;
        const std::optional<double> wert = numtext::toDouble(text);
        if (!wert)
            return QStringLiteral("'%1' ist kein gültiger Gleitkommawert für das Feld %2.").arg(text, name);
        // No ride reaches this; the key's fields and the database driver, which wraps an
        // oversized value silently into a wrong one, both need the limit.
        if (std::fabs(*wert) >= 100000)
            return QStringLiteral("'%1' ist zu groß für das Feld %2 (höchstens 99999.99).").arg(text, name);
    }
    return {};
}

ResultTexts kommaZuPunkt(ResultTexts t) {
    // Only these four fields change; the status and key texts stay as typed.
    for (QString *feld : {&t.fehler, &t.zeit, &t.fehler2, &t.zeit2})
        *feld = numtext::firstCommaToPoint(*feld);
    return t;
}

QString statuszeile(const StarterTexte &starter, const ResultTexts &t, bool zweiPhasen) {
    auto wort = [](int s, bool zweitePhase) {
        switch (s) {
        case 1:
            return QStringLiteral(" ele.");
        case 2:
            return QStringLiteral(" ret.");
        case 10:
            return zweitePhase ? QStringLiteral(" n. angetr.") : QStringLiteral(" n.angetr.");
        default:
            return QString();
        }
    };
    QString line = starter.kopfNr + u' ' + starter.pferd + starter.reiter + u' ' + t.fehler +
                   QStringLiteral(" /") + t.zeit + u' ' + wort(numtext::toInt(t.ausgrund, 0), false);
    if (zweiPhasen)
        line += u' ' + t.fehler2 + u'/' + t.zeit2 + u' ' + wort(numtext::toInt(t.ausgrund2, 0), true);
    return line;
}

ResultTexts nachStatusTaste(ResultTexts t, StatusTaste taste, bool stechen) {
    // Every key clears the faults; the second-phase texts are never touched.
    t.fehler.clear();
    switch (taste) {
    case StatusTaste::Loeschen:
        t.zeit.clear();
        t.ausgrund.clear();
        t.ergebnis.clear();
        return t;
    case StatusTaste::Ausgeschieden:
        t.ausgrund = QStringLiteral("1");
        break;
    case StatusTaste::Aufgegeben:
        t.ausgrund = QStringLiteral("2");
        break;
    case StatusTaste::NichtAngetreten:
        // In a jump-off, not starting gets code 2, the same code as retiring.
        t.ausgrund = stechen ? QStringLiteral("2") : QStringLiteral("10");
        break;
    }
    // A jump-off keeps the key and sets the time to "0"; a round clears both the time and the key.
    if (stechen) {
        t.zeit = QStringLiteral("0");
    } else {
        t.zeit.clear();
        t.ergebnis.clear();
    }
    return t;
}

} // namespace ergebnis
