#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <span>

// The history of PRF's result rows: every change of a row's result columns leaves one row in
// PRF_VERLAUF, written by the repository in the same transaction as the change, with when, who,
// from where, the values before and after and an optional reason.
namespace verlauf {

// Where a change came from; stored as the German word of quelleText.
enum class Quelle {
    Zeitmessung,       // the provisional store of a finish and the round's confirmation
    Manuell,           // the entry panel's "&Speichern", the status keys, a starter removed by hand
    Import,            // the tournament software's import and the deletion of competitions
    Dressur,           // the dressage window
    Ruecknahme,        // a provisional result written back to what it was before the finish
    Wiederherstellung, // a version of the history restored
    Startliste,        // the start list windows' new list states (jump-off setup)
};
QString quelleText(Quelle quelle);

// What the caller tells about a change: where it came from and why.
struct Anlass {
    Quelle quelle = Quelle::Manuell;
    QString grund;
};

// The columns whose values a history row keeps. SUMME is kept for reading only: the database
// builds it from the others, so it is neither compared nor written back.
const QStringList &spalten();
// The columns a restore writes back: spalten() without SUMME.
const QStringList &ergebnisSpalten();

// One row of PRF_VERLAUF.
struct Version {
    qint64 id = 0, prfId = 0;
    std::optional<int> prnum, abteilung, kopfnr;
    QDateTime zeitUtc, zeitLokal;
    QString wer, quelle, grund;
    // Horse and rider of the row as it is now; empty when it is gone.
    QString pferd, reiter;
    // Column -> value of the result columns before and after; a column missing is NULL. A row
    // that did not exist (an import's new row, a deleted row) has no values.
    QVariantMap vorher, nachher;
    bool vorherDa = true, nachherDa = true;
};

// The values of a history column as text and back (a JSON object of the non-NULL columns);
// werteAus gives only the columns named in nur when it names any.
QString werteText(const QVariantMap &werte);
QVariantMap werteAus(const QString &text, const QStringList &nur = {});
// True when the result columns of a and b hold the same values (SUMME not compared).
bool gleich(const QVariantMap &a, const QVariantMap &b);
// The same two for a row read as values in the order of spalten() (an invalid QVariant is
// NULL), as the repository reads hundreds of rows at an import: the same text, the same answer.
QString werteText(std::span<const QVariant> werte);
bool gleich(std::span<const QVariant> a, std::span<const QVariant> b);

// A version's values as the timekeeper reads them: the printable result (SUMME) or "kein
// Ergebnis", and the list state when the starter is still to start; "nicht vorhanden" for a
// row that did not exist.
QString kurzText(const QVariantMap &werte, bool da = true);

// The account the program runs under, for a history row without a timekeeper's name.
QString konto();

} // namespace verlauf
