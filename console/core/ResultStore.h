#pragma once

#include "ResultEntry.h"
#include "ResultRules.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class ConsoleContext;

// The one path by which a result reaches its PRF row. The round stores a finish provisionally
// and confirms it here, the main window's "&Speichern" and the status keys save here, and a
// provisional result that is left unconfirmed is reverted here. Each write follows its own
// rule (ResultRules.h), goes through the console's database connection, and says what
// happened: nothing is reset or reloaded by a caller until a store has succeeded.
class ResultStore : public QObject {
    Q_OBJECT
public:
    explicit ResultStore(ConsoleContext &console);

    struct Ausgang {
        enum Art {
            Gespeichert,
            NichtsGespeichert, // "Ohne Speichern": the save ran, nothing was to be stored
            Ungueltig,         // a text of the entry stops the save before anything changed
            KeinStarter,       // no row of the list is chosen
            Fehlgeschlagen,    // the database refused or could not be reached
        };
        Art art = Gespeichert;
        QString text; // German, for the timekeeper; empty when stored
        bool ok() const { return art == Gespeichert || art == NichtsGespeichert; }
    };

    // The provisional store of a finish: the entry's faults, time, status and key into the
    // current starter's row; its list state stays. The row's earlier values are kept (see
    // vorlaeufigMerken) before the round fills the entry.
    Ausgang vorlaeufigSpeichern();

    // "&Speichern": the first commas become points, the texts are checked, the mode's key is
    // built, the robot gets the result and the status bar its line, and the entry is stored into
    // the current row with its list state; then the list is read again (listeGeaendert), whose
    // first row is the next starter still to start. In "Ohne Speichern" only the robot and the
    // status line. The robot is handed a result only once it is stored.
    Ausgang speichern(verlauf::Quelle quelle = verlauf::Quelle::Manuell);

    // Writes a version of the result history back into its row (the values after that change,
    // or with davor those before it); the restore is a change of its own in the history. The
    // list is read again.
    Ausgang wiederherstellen(qint64 versionId, bool davor, const QString &grund);

    // ---- the provisional result --------------------------------------------------------
    // The row written by the last finish and not yet confirmed; 0 when there is none.
    qint64 vorlaeufigID() const { return m_vorlaeufigID; }
    // Before a finish fills the entry: the row and its values as the entry shows them now. A
    // finish after an undo keeps the values kept by the first finish of the same row.
    void vorlaeufigMerken(qint64 id);
    // Confirmed or saved: the row keeps what was stored.
    void vorlaeufigBeenden() { m_vorlaeufigID = 0; }
    // A confirmation that could not be stored: the row is provisional again, with the values
    // kept before.
    void vorlaeufigFortsetzen(qint64 id) { m_vorlaeufigID = id; }
    // A reset forgets the row and its values.
    void vorlaeufigVergessen();
    // The values kept for the provisional row, and a provisional row taken up again with them
    // after a restart (the crash journal keeps both).
    const ResultTexts &vorlaeufigAlt() const { return m_alt; }
    void vorlaeufigWiederherstellen(qint64 id, const ResultTexts &alt) {
        m_vorlaeufigID = id;
        m_alt = alt;
    }
    // Writes the kept values back into the provisional row (the list moved on without a
    // confirmation). The row stays provisional until it is confirmed or the round is reset.
    Ausgang zuruecknehmen();

    // What the robot of the tournament software gets for the entry (the second phase's flag is
    // the round's).
    void roboterMelden();

    // F7 to F10 of the main window fill the entry; "&Speichern" stores it.
    void statusTaste(ergebnis::StatusTaste taste);

signals:
    // A confirmed store changed the list: it is read again.
    void listeGeaendert();
    // The line of the last save for the status bar.
    void statuszeile(const QString &text);
    // A save ran to its end: stored, or in "Ohne Speichern" shown (the team ranking follows).
    void speichernBeendet();
    // Every write of a result: committed, or refused or not reached with the database's text.
    void datenbankGeschrieben();
    void datenbankFehler(const QString &text);

private:
    // Takes the current row's result into the entry, as the list transfers it.
    void zeileUebernehmen();
    bool schreiben(qint64 id, const prf::ResultColumns &spalten, const prf::ResultValues &werte,
                   verlauf::Quelle quelle, QString *error);

    ConsoleContext &m_console;
    qint64 m_vorlaeufigID = 0;
    ResultTexts m_alt;
};
