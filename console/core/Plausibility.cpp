/*
 * Reads the plausibility rules from the INI and applies them to a finish and to the running time.
 * Each function only reads its arguments.
 */
#include "Plausibility.h"

#include "TimingMath.h"
#include "common/IniFile.h"
#include "common/NumberText.h"

namespace plausibel {

namespace {

const QString abschnitt = QStringLiteral("Plausibilitaet");

bool schalter(const IniFile &ini, const QString &key, bool fallback) {
    // Any integer other than 0 switches a check on; the default is passed as 1 or 0.
    return ini.readInteger(abschnitt, key, fallback ? 1 : 0) != 0;
}

double sekunden(const IniFile &ini, const QString &key, double fallback) {
    // A German INI writes "3,5".
    const std::optional<double> v =
        numtext::toDouble(numtext::firstCommaToPoint(ini.readString(abschnitt, key)));
    // A negative value falls back to the default, as a text that is no number does.
    return v && *v >= 0 ? *v : fallback;
}

} // namespace

Regeln ausIni(const IniFile &ini) {
    Regeln r;
    r.mindestzeit = schalter(ini, QStringLiteral("MindestzeitPruefen"), r.mindestzeit);
    r.mindestSekunden = sekunden(ini, QStringLiteral("Mindestzeit"), r.mindestSekunden);
    r.prellen = schalter(ini, QStringLiteral("PrellenPruefen"), r.prellen);
    r.prellSekunden = sekunden(ini, QStringLiteral("Prellzeit"), r.prellSekunden);
    r.zeitlimit = schalter(ini, QStringLiteral("ZeitlimitPruefen"), r.zeitlimit);
    r.zeitlimitSekunden =
        qMax(0, ini.readInteger(abschnitt, QStringLiteral("Zeitlimit"), r.zeitlimitSekunden));
    return r;
}

std::optional<QString> zielFrage(const Regeln &r, double netto, double abstand, bool gleicherKanal) {
    const bool zuKurz = r.mindestzeit && netto < r.mindestSekunden;
    const bool prellt = r.prellen && gleicherKanal && abstand < r.prellSekunden;
    if (!zuKurz && !prellt)
        return std::nullopt;
    return QStringLiteral("Zeit %1 s unplausibel – übernehmen? (J/N)")
        .arg(sekundenText(prellt ? abstand : netto));
}

int zeitlimit(const Regeln &r, int erlaubteZeit) {
    if (!r.zeitlimit)
        return 0;
    // Example: with no seconds set, an allowed time of 70 gives 140; an allowed time of 0 or less
    // gives 0, which is no limit.
    return r.zeitlimitSekunden > 0 ? r.zeitlimitSekunden : 2 * qMax(0, erlaubteZeit);
}

bool zeitlimitUeberschritten(const Regeln &r, double laufzeit, int erlaubteZeit) {
    const int limit = zeitlimit(r, erlaubteZeit);
    // The limit must be passed strictly: 140.0 s against a limit of 140 is not flagged.
    return limit > 0 && laufzeit > limit;
}

QString sekundenText(double sekunden) {
    return numtext::fixed(timing::truncateDecimals(sekunden, 2), 2).replace(u'.', u',');
}

} // namespace plausibel
