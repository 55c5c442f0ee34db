#pragma once

#include "console/core/DatabaseWorker.h"
#include "console/core/ResultEntry.h"
#include "console/core/Round.h"
#include "console/core/TimingSettings.h"
#include "console/ranking/JudgingMode.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class ConsoleContext;
class FileWriter;

// The crash journal of the ride in progress: a small file in the home folder that holds, after
// every change of the round, everything needed to go on with the ride should the program end in
// the middle of it (a crash, kill -9, a power cut). It is written whole on a thread of its own;
// the timing path only hands over a copy of the round's values. A ride at rest (confirmed, reset,
// never begun) leaves no journal.
namespace fahrtjournal {

// One record of the journal.
struct Eintrag {
    // When it was written: the boot of the machine, and a reading of the monotonic clock and the
    // time of day taken at one moment. Together they carry the readings across a restart of the
    // program (same boot: the monotonic clock went on) or of the machine (the time of day).
    QString bootId;
    qint64 monoNs = 0;
    qint64 wandMs = 0;
    // The starter and the competition the ride belongs to.
    qint64 starterId = 0;
    QString kopfNr, pferd, reiter;
    QString datenbank;
    int prfNr = 0, abtNr = 0;
    ranking::JudgingMode wertung = ranking::JudgingMode::NoStore;
    TimingSettings einstellungen;
    Round::Stand runde;
    // The result being entered, and the provisional row of a finish with its earlier values.
    ResultTexts eintrag;
    qint64 vorlaeufigId = 0;
    ResultTexts vorlaeufigAlt;
};

QByteArray kodieren(const Eintrag &e);
// False, with a German reason, when the bytes are not one whole record of this format: nothing
// of such a record is to be used.
bool dekodieren(const QByteArray &bytes, Eintrag *e, QString *grund);

// The clock of the moment a record is taken up.
struct Uhr {
    QString bootId;
    qint64 monoNs = 0;
    qint64 wandMs = 0;
};
// The round's readings on the clock of now. On the same boot the monotonic readings stand as
// they are; after a restart of the machine they are moved by the time of day, and the round is
// marked as reconstructed.
Round::Stand aufUhr(const Eintrag &e, const Uhr &jetzt);

// A ride worth going on with: started, or its countdown running or halted. An armed side alone
// is none.
bool lohnt(const Eintrag &e);
// When the ride (or its countdown) began, as a time of day in ms since the epoch.
qint64 beginnWandMs(const Eintrag &e);
// The offer at the next start: "Ritt von 285 Casall Ask läuft seit 09:42:13 – fortsetzen?".
QString frage(const Eintrag &e);
// What the next start says of a ride it does not offer because bestaetigt holds.
QString bestaetigtText(const Eintrag &e);
// True when the writes the last run left waiting hold the confirmation of this ride: a confirmed
// result of its starter's row in its database, given after the ride was last recorded in the
// finish. The database did not answer before the end; the result is written from the queue, and
// the ride is not to be offered (and confirmed) a second time.
bool bestaetigt(const Eintrag &e, const QList<Schreibauftrag> &wartend);

} // namespace fahrtjournal

class RideJournal : public QObject {
    Q_OBJECT
public:
    // Where the journal reads the time of day and which boot of the machine this is; tests play
    // a restart of the machine with these.
    struct Umgebung {
        std::function<qint64()> wandMs;
        std::function<QString()> bootId;
    };
    static Umgebung system();
    static QString dateiName() { return QStringLiteral("fahrtjournal.json"); }

    RideJournal(ConsoleContext &console, Umgebung umgebung = system(), QObject *parent = nullptr);
    ~RideJournal() override;

    QString datei() const { return m_datei; }

    // What the last run left, read at start before the round moves. An unreadable journal is set
    // aside beside itself and named in text; a journal of a ride not worth going on with is
    // dropped; one of a ride whose confirmation waits in the console's queue (see bestaetigt) is
    // set aside and said in text.
    struct Fund {
        enum Art { Nichts, Fahrt, Unlesbar, Bestaetigt };
        Art art = Nichts;
        fahrtjournal::Eintrag eintrag;
        QString text;
    };
    Fund lesen();

    // From now on every change of the round and of the current starter is written.
    void beginnen();
    bool schreibt() const { return m_schreibt; }

    // Takes up the ride of a record: the timing settings, the round, the entry and the provisional
    // row. The competition's mode and the current starter are the caller's (the list must show the
    // starter first). Text for the timekeeper when the time is reconstructed, else empty.
    QString fortsetzen(const fahrtjournal::Eintrag &e);
    // The ride found was not taken up: its journal is kept beside, under a name of its own.
    QString verwerfen();

    // The orderly end: nothing more is written, and what is written stays for the next start.
    void anhalten();
    // Waits until what was handed over is on the disk.
    void warten();

signals:
    // A journal that cannot be written (once per cause, German), or empty when it can again.
    void meldung(const QString &text);

private:
    void aufnehmen();
    fahrtjournal::Uhr jetzt() const;
    QString beiseite(const QString &endung);

    ConsoleContext &m_console;
    Umgebung m_umgebung;
    QString m_bootId;
    QString m_datei;
    FileWriter *m_schreiber;
    bool m_schreibt = false;
    bool m_leer = true;
};
