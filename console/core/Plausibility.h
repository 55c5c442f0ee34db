#pragma once

#include <QString>
#include <optional>

class IniFile;

// Checks that question a reading before it becomes a result. Each is a pure function of its
// values and can be switched off in the INI (section "Plausibilitaet").
namespace plausibel {

struct Regeln {
    // A finish whose net time is under the minimum is held with a question.
    bool mindestzeit = true;
    double mindestSekunden = 5.0;
    // A finish that follows the start on the same channel this close is a bounce of one
    // passage, held with a question.
    bool prellen = true;
    double prellSekunden = 0.3;
    // A running time past the limit is flagged: the given seconds, or twice the allowed time.
    bool zeitlimit = true;
    int zeitlimitSekunden = 0;
};

// The rules of the INI; a missing key keeps its default, a value that is no number too.
Regeln ausIni(const IniFile &ini);

// The question for a finish, or none when it is plausible. netto: the time the finish gives
// (penalty seconds and jury stops counted as the round counts them); abstand: seconds from the
// start stamp to the finish stamp; gleicherKanal: both came from the same channel of a line.
std::optional<QString> zielFrage(const Regeln &r, double netto, double abstand, bool gleicherKanal);

// The limit of the running time in seconds, 0 when there is none (no allowed time, switched
// off).
int zeitlimit(const Regeln &r, int erlaubteZeit);
bool zeitlimitUeberschritten(const Regeln &r, double laufzeit, int erlaubteZeit);

// Seconds in the German way, cut to hundredths: "0,21".
QString sekundenText(double sekunden);

} // namespace plausibel
