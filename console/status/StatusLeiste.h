#pragma once

#include "console/line/Line.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class Clock;
class IniFile;

// The state and age of every link of the console, as the status strip shows it: the timing
// line, the scoreboard line, the network, the result robot, the database and the backup. It is
// fed by the signals the objects already have and computes each field's word, level and full
// error text on demand from the monotonic clock, so the strip only redraws once a second to
// let the ages move on. A link that was never opened reads differently from one that was
// lost; every level has its own words, colour is never the only sign.
class StatusLeiste : public QObject {
    Q_OBJECT
public:
    enum class Feld { Zeitmessung, Tafel, Netz, Roboter, Datenbank, Sicherung };
    // Ruhe: nothing to say (never opened, switched off); Gut: working; Warnung: look at it
    // soon; Fehler: broken now.
    enum class Stufe { Ruhe, Gut, Warnung, Fehler };

    struct Anzeige {
        QString text; // the field as the strip shows it, e.g. "Zeitmessung: offen · DSR vor 12 s"
        Stufe stufe = Stufe::Ruhe;
        QString details; // the last error text in full (tooltip and click), empty when none
    };

    // Thresholds from the INI section [Statusleiste]; 0 switches a warning off.
    struct Schwellen {
        int zeitmessungStillSek = 900; // no impulse on an open timing line for this long
        int tafelStillSek = 120;       // no telegram on an open scoreboard line for this long
        int roboterWartetSek = 60;     // the oldest line for the robot waits this long
        int sicherungAlterMin = 30;    // the last good backup is this old
        bool operator==(const Schwellen &) const = default;
    };
    static Schwellen schwellenLesen(const IniFile &ini);
    static const QString iniAbschnitt;

    explicit StatusLeiste(const Clock &clock, QObject *parent = nullptr);

    void setSchwellen(const Schwellen &s);
    const Schwellen &schwellen() const { return m_schwellen; }
    // The time of day for "seit HH:MM:SS" and the age of a backup; tests set their own.
    void setWanduhr(std::function<QDateTime()> uhr) { m_wanduhr = std::move(uhr); }

    static QList<Feld> felder();
    Anzeige anzeige(Feld feld) const;

    // "vor 12 s", "vor 3 min", "vor 2 h 5 min".
    static QString alterText(qint64 ns);

    // The lines are watched through their own signals (opened, closed, events, writes).
    void zeitLeitungBeobachten(Line *line);
    void tafelLeitungBeobachten(Line *line);

public slots:
    // ---- network: every datagram, good or failed ------------------------------------------
    void netzGesendet();
    void netzFehler(const QString &text);
    // ---- robot: the number of lines waiting after each change; the queue's trouble --------
    void roboterWartend(int anzahl);
    void roboterStoerung(const QString &text);
    // ---- database ---------------------------------------------------------------------------
    void datenbankGeschrieben();                 // a commit succeeded now
    void datenbankHaengt(const QDateTime &seit); // a call has not returned since
    void datenbankAntwortet();                   // it returned
    void datenbankFehler(const QString &text);   // a call failed
    // ---- backup -----------------------------------------------------------------------------
    void backupGesichert(const QDateTime &wann, const QString &datei);
    void backupFehlgeschlagen(const QString &text);

signals:
    // Something other than the passing of time changed a field.
    void geaendert();

private:
    enum class LeitungsZustand {
        NieGeoeffnet,
        KeineSchnittstelle,
        NichtGeoeffnet,
        Offen,
        Geschlossen,
        Verloren
    };
    struct Leitung {
        QPointer<Line> line;
        LeitungsZustand zustand = LeitungsZustand::NieGeoeffnet;
        qint64 seitNs = 0;             // when the state began
        QDateTime seitUhr;             // the same, as time of day
        QString fehler;                // last error text
        int leitungsfehler = 0;        // line errors since the line was opened
        QMap<QString, qint64> impulse; // channel -> last impulse
        std::optional<qint64> geschriebenNs;
        std::optional<QDateTime> verworfenSeit;
    };
    void beobachten(Leitung &l, Line *line);
    void ereignis(Leitung &l, const SerialEvent &event);
    void zustand(Leitung &l, LeitungsZustand z, const QString &fehler = {});
    Anzeige leitungAnzeige(const Leitung &l, const QString &name, bool tafel) const;
    QString uhrText(const QDateTime &t) const;
    qint64 jetzt() const;
    QDateTime uhr() const { return m_wanduhr(); }

    const Clock &m_clock;
    Schwellen m_schwellen;
    std::function<QDateTime()> m_wanduhr;

    Leitung m_zeit, m_tafel;

    std::optional<qint64> m_netzGesendetNs;
    int m_netzFehler = 0;
    bool m_netzGestoert = false;
    std::optional<QDateTime> m_netzGestoertSeit;
    QString m_netzFehlerText;

    std::deque<qint64> m_roboterWartet; // when each waiting line came, oldest first
    std::optional<qint64> m_roboterUebergebenNs;
    QString m_roboterStoerung;

    std::optional<qint64> m_dbGeschriebenNs;
    std::optional<QDateTime> m_dbHaengtSeit;
    std::optional<QDateTime> m_dbFehlerUm;
    QString m_dbFehlerText;

    std::optional<QDateTime> m_backupZuletzt;
    QString m_backupDatei;
    std::optional<QDateTime> m_backupFehlerUm;
    QString m_backupFehlerText;
};
