#pragma once

#include "ResultEntry.h"
#include "ResultRules.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>

class ConsoleContext;
class PrfRepository;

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
            Eingereiht,        // queued for the database thread: the answer comes later
        };
        Art art = Gespeichert;
        QString text; // German, for the timekeeper; empty when stored
        bool ok() const { return art == Gespeichert || art == NichtsGespeichert || art == Eingereiht; }
    };
    // The answer of a write that was queued (Eingereiht): Gespeichert once it committed, or
    // Fehlgeschlagen. It comes on the user-interface thread, after the store's own signals.
    using Antwort = std::function<void(const Ausgang &)>;

    // The writes below are queued on the console's database thread in the order given and
    // return at once: Eingereiht, and the answer comes later; or, when nothing was queued, what
    // stopped them (the answer is not called then).

    // The provisional store of a finish: the entry's faults, time, status and key into the
    // current starter's row; its list state stays. The row's earlier values are kept (see
    // vorlaeufigMerken) before the round fills the entry.
    Ausgang vorlaeufigSpeichern(Antwort antwort = {});

    // "&Speichern": the first commas become points, the texts are checked, the mode's key is
    // built, the robot gets the result and the status bar its line, and the entry is stored into
    // the current row with its list state; then the list is read again (listeGeaendert), whose
    // first row is the next starter still to start. In "Ohne Speichern" only the robot and the
    // status line. The robot is handed a result only once it is stored. Without an answer, a
    // failure that comes later is said through fehler.
    Ausgang speichern(verlauf::Quelle quelle = verlauf::Quelle::Manuell, Antwort antwort = {});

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
    // Without an answer, a failure that comes later is said through fehler.
    Ausgang zuruecknehmen(Antwort antwort = {});

    // The list read again after a confirmed store: arbeit runs on the database thread right
    // behind the write, and anwenden shows what it read on this thread, where the store would
    // otherwise say listeGeaendert (ok false: the read failed). The window that shows the list
    // gives a fresh pair for each store; without one, listeGeaendert is said.
    struct Nachlesen {
        std::function<bool(PrfRepository &repository, QString *error)> arbeit;
        std::function<void(bool ok)> anwenden;
    };
    void setNachlesen(std::function<Nachlesen()> nachlesen) { m_nachlesen = std::move(nachlesen); }

    // Result writes queued and not answered yet ("Speichern läuft").
    int ausstehend() const { return m_ausstehend; }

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
    // A restore from the history, which is written on this thread: committed, or refused or not
    // reached with the database's text.
    void datenbankGeschrieben();
    void datenbankFehler(const QString &text);
    // Result writes are waiting for the database (true), or all are answered (false).
    void speichernLaeuft(bool laeuft);
    // A write that was queued without an answer of its caller failed.
    void fehler(const QString &text);

private:
    // Takes the current row's result into the entry, as the list transfers it.
    void zeileUebernehmen();
    // Queues the write; fertig gets whether it committed, and the database's text.
    void schreiben(qint64 id, const prf::ResultColumns &spalten, const prf::ResultValues &werte,
                   verlauf::Quelle quelle, std::function<void(bool, const QString &)> fertig,
                   const QString &roboterDatei = {}, const QStringList &roboterZeilen = {});
    // What the robot gets for the entry now: its file and lines; empty when nothing (a record that
    // cannot be built is said on the status line).
    std::pair<QString, QStringList> roboterSatz();

    ConsoleContext &m_console;
    qint64 m_vorlaeufigID = 0;
    ResultTexts m_alt;
    int m_ausstehend = 0;
    std::function<Nachlesen()> m_nachlesen;
};
