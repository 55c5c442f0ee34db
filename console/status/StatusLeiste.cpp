/*
 * Keeps the state behind six status-bar fields (timing line, scoreboard line, network, robot,
 * database and backup) and turns each into an Anzeige of text, details and level whenever anzeige
 * is called. The two serial lines are followed through the Line signals that beobachten connects.
 * The other four report through public calls. Each change emits geaendert so the view can redraw.
 * Ages are worked out at display time against the Clock in jetzt or the wall clock in uhr.
 * Thresholds read from the ini file turn a quiet line, a long wait or an old backup into a
 * warning.
 */
#include "StatusLeiste.h"

#include "common/Clock.h"
#include "common/IniFile.h"

#include <QStringList>

const QString StatusLeiste::iniAbschnitt = QStringLiteral("Statusleiste");

namespace {

// Clock ticks per second. Every stamp difference is divided by this to get seconds.
constexpr qint64 nsProSek = Clock::frequency;

// The result is the key under which the line's last rising edge is stored in impulse.
QString kanalName(ModemLine line) {
    switch (line) {
    case ModemLine::Dsr:
        return QStringLiteral("DSR");
    case ModemLine::Cts:
        return QStringLiteral("CTS");
    case ModemLine::Ring:
        return QStringLiteral("RI");
    case ModemLine::Dcd:
        return QStringLiteral("DCD");
    }
    return {};
}

// Kinds that are not line errors get an empty text.
QString fehlerName(SerialEvent::Kind kind) {
    using K = SerialEvent::Kind;
    switch (kind) {
    case K::Break:
        return QStringLiteral("Break auf der Leitung");
    case K::FramingError:
        return QStringLiteral("Rahmenfehler");
    case K::ParityError:
        return QStringLiteral("Paritätsfehler");
    case K::Overrun:
        return QStringLiteral("Zeichen verloren (Überlauf)");
    case K::BufferOverflow:
        return QStringLiteral("Zeichen verloren (Puffer voll)");
    default:
        return {};
    }
}

} // namespace

StatusLeiste::Schwellen StatusLeiste::schwellenLesen(const IniFile &ini) {
    Schwellen s;
    auto zahl = [&](const char *key, int fallback) {
        const int v = ini.readInteger(iniAbschnitt, QString::fromLatin1(key), fallback);
        // A missing key gives the Schwellen default, and so does a negative value. Zero is kept
        // and switches that check off, because every check tests for a threshold above 0.
        return v < 0 ? fallback : v;
    };
    s.zeitmessungStillSek = zahl("ZeitmessungStillSekunden", s.zeitmessungStillSek);
    s.tafelStillSek = zahl("TafelStillSekunden", s.tafelStillSek);
    s.roboterWartetSek = zahl("RoboterWartetSekunden", s.roboterWartetSek);
    s.sicherungAlterMin = zahl("SicherungAlterMinuten", s.sicherungAlterMin);
    return s;
}

StatusLeiste::StatusLeiste(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_wanduhr([] { return QDateTime::currentDateTime(); }) {}

void StatusLeiste::setSchwellen(const Schwellen &s) {
    m_schwellen = s;
    emit geaendert();
}

QList<StatusLeiste::Feld> StatusLeiste::felder() {
    // This is the order of the fields in the status bar.
    return {Feld::Zeitmessung, Feld::Tafel, Feld::Netz, Feld::Roboter, Feld::Datenbank, Feld::Sicherung};
}

qint64 StatusLeiste::jetzt() const {
    return m_clock.nowNs();
}

QString StatusLeiste::alterText(qint64 ns) {
    // Example: 3725 s gives "vor 1 h 2 min", 3600 s gives "vor 1 h" and 125 s gives "vor 2 min". A
    // negative age shows as "vor 0 s".
    const qint64 s = qMax<qint64>(0, ns / nsProSek);
    if (s < 60)
        return QStringLiteral("vor %1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("vor %1 min").arg(s / 60);
    const qint64 min = (s % 3600) / 60;
    return min == 0 ? QStringLiteral("vor %1 h").arg(s / 3600)
                    : QStringLiteral("vor %1 h %2 min").arg(s / 3600).arg(min);
}

QString StatusLeiste::uhrText(const QDateTime &t) const {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

// ---- the lines ------------------------------------------------------------------------------

void StatusLeiste::zeitLeitungBeobachten(Line *line) {
    beobachten(m_zeit, line);
}

void StatusLeiste::tafelLeitungBeobachten(Line *line) {
    beobachten(m_tafel, line);
}

void StatusLeiste::beobachten(Leitung &l, Line *line) {
    // Drops all connections from the previous line to this object, and wipes its history, before
    // following the new line.
    if (l.line)
        disconnect(l.line, nullptr, this, nullptr);
    l = Leitung{};
    l.line = line;
    if (!line)
        return;
    // The lambdas keep a pointer to the member Leitung. Since this object is their context, the
    // connections end with it.
    Leitung *p = &l;
    // A line that is already open starts as Offen, because its opened signal has already gone.
    if (line->isOpen())
        zustand(l, LeitungsZustand::Offen);
    connect(line, &Line::opened, this, [this, p] { zustand(*p, LeitungsZustand::Offen); });
    connect(line, &Line::openFailed, this, [this, p](const QString &text) {
        // An empty device name means no port was chosen, which is shown differently from a failed
        // open.
        const bool keine = p->line && p->line->settings().device.isEmpty();
        zustand(*p, keine ? LeitungsZustand::KeineSchnittstelle : LeitungsZustand::NichtGeoeffnet, text);
    });
    connect(line, &Line::closed, this, [this, p] {
        // A close only counts after Offen, so an earlier failed or lost state is not overwritten
        // by it.
        if (p->zustand == LeitungsZustand::Offen)
            zustand(*p, LeitungsZustand::Geschlossen);
    });
    connect(line, &Line::lineEvent, this, [this, p](const SerialEvent &e) { ereignis(*p, e); });
    connect(line, &Line::outputQueued, this, [this, p] {
        // Only the first telegram redraws at once. Later ones just move the stamp, and the shown
        // age catches up with the next redraw.
        const bool erstes = !p->geschriebenNs;
        p->geschriebenNs = jetzt();
        if (erstes)
            emit geaendert();
    });
}

void StatusLeiste::zustand(Leitung &l, LeitungsZustand z, const QString &fehler) {
    l.zustand = z;
    l.seitNs = jetzt();
    l.seitUhr = uhr();
    // An empty text keeps the last error in the details.
    if (!fehler.isEmpty())
        l.fehler = fehler;
    if (z == LeitungsZustand::Offen) {
        // A new start of the line: what it heard before is history.
        l.leitungsfehler = 0;
        l.impulse.clear();
        l.geschriebenNs.reset();
        l.verworfenSeit.reset();
    }
    emit geaendert();
}

void StatusLeiste::ereignis(Leitung &l, const SerialEvent &e) {
    using K = SerialEvent::Kind;
    switch (e.kind) {
    case K::ModemLine:
        // An impulse is the rising edge; the falling one ends the passage.
        if (e.level)
            l.impulse[kanalName(e.line)] = e.stampNs;
        break;
    case K::Bytes:
        // Each received byte is its own key: a printable byte as "Zeichen A", any other byte by
        // its code, so a carriage return becomes "Zeichen 13".
        for (const char c : e.data)
            l.impulse[QStringLiteral("Zeichen %1")
                          .arg(QChar::fromLatin1(c).isPrint() ? QString(QChar::fromLatin1(c))
                                                              : QString::number(uchar(c)))] = e.stampNs;
        break;
    case K::DeviceLine:
        l.impulse[QStringLiteral("Gerät")] = e.stampNs;
        break;
    case K::LineTooLong:
        ++l.leitungsfehler;
        l.fehler = e.text;
        break;
    case K::Break:
    case K::FramingError:
    case K::ParityError:
    case K::Overrun:
    case K::BufferOverflow:
        ++l.leitungsfehler;
        // The count and the text stay until the line opens again and zustand resets them.
        l.fehler = QStringLiteral("%1 um %2").arg(fehlerName(e.kind), uhrText(uhr()));
        break;
    case K::PortLost:
        zustand(l, LeitungsZustand::Verloren, e.text);
        // zustand already emits geaendert, so the method returns here to avoid a second emit.
        return;
    case K::OutputDropped:
        // Keeps the wall time of the first dropped output until the line opens again.
        if (!l.verworfenSeit)
            l.verworfenSeit = uhr();
        l.fehler = e.text;
        break;
    }
    emit geaendert();
}

// Only an open line gets the age parts. The other states show just the name and state, and only a
// failed open or a lost line counts as an error.
StatusLeiste::Anzeige StatusLeiste::leitungAnzeige(const Leitung &l, const QString &name, bool tafel) const {
    Anzeige a;
    a.details = l.fehler;
    switch (l.zustand) {
    case LeitungsZustand::NieGeoeffnet:
        a.text = name + QStringLiteral(": nie geöffnet");
        return a;
    case LeitungsZustand::KeineSchnittstelle:
        a.text = name + QStringLiteral(": keine Schnittstelle gewählt");
        return a;
    case LeitungsZustand::NichtGeoeffnet:
        a.text = name + QStringLiteral(": nicht geöffnet seit %1").arg(uhrText(l.seitUhr));
        a.stufe = Stufe::Fehler;
        return a;
    case LeitungsZustand::Geschlossen:
        a.text = name + QStringLiteral(": geschlossen");
        return a;
    case LeitungsZustand::Verloren:
        a.text = name + QStringLiteral(": verloren seit %1").arg(uhrText(l.seitUhr));
        a.stufe = Stufe::Fehler;
        return a;
    case LeitungsZustand::Offen:
        break;
    }
    const qint64 now = jetzt();
    QStringList teile{name + QStringLiteral(": offen")};
    a.stufe = Stufe::Gut;
    // zuletzt starts at the moment the line opened, so a line that hears nothing goes "still" once
    // the threshold has passed since opening.
    qint64 zuletzt = l.seitNs;
    int stillSek = 0;
    if (tafel) {
        stillSek = m_schwellen.tafelStillSek;
        if (l.geschriebenNs) {
            teile << QStringLiteral("Telegramm %1").arg(alterText(now - *l.geschriebenNs));
            zuletzt = *l.geschriebenNs;
        } else {
            teile << QStringLiteral("noch nichts gesendet");
        }
        if (l.verworfenSeit) {
            teile << QStringLiteral("Ausgabe verworfen seit %1").arg(uhrText(*l.verworfenSeit));
            a.stufe = Stufe::Fehler;
        }
    } else {
        stillSek = m_schwellen.zeitmessungStillSek;
        if (l.impulse.isEmpty())
            teile << QStringLiteral("kein Impuls");
        for (auto it = l.impulse.cbegin(); it != l.impulse.cend(); ++it) {
            teile << QStringLiteral("%1 %2").arg(it.key(), alterText(now - it.value()));
            // The newest impulse of any kind decides whether the line is still.
            zuletzt = qMax(zuletzt, it.value());
        }
    }
    if (l.leitungsfehler > 0) {
        teile << (l.leitungsfehler == 1 ? QStringLiteral("1 Leitungsfehler")
                                        : QStringLiteral("%1 Leitungsfehler").arg(l.leitungsfehler));
        // A warning never lowers an error that is already set.
        if (a.stufe == Stufe::Gut)
            a.stufe = Stufe::Warnung;
    }
    // Example: with tafelStillSek 30 and the last telegram 45 s ago, "still" is appended and the
    // level becomes a warning.
    if (stillSek > 0 && now - zuletzt > qint64(stillSek) * nsProSek) {
        teile << QStringLiteral("still");
        if (a.stufe == Stufe::Gut)
            a.stufe = Stufe::Warnung;
    }
    a.text = teile.join(QStringLiteral(" · "));
    return a;
}

// ---- network --------------------------------------------------------------------------------

void StatusLeiste::netzGesendet() {
    // Ten datagrams a second: only the first and the first after a failure redraw at once, the
    // ages move on with the strip's second.
    const bool neu = !m_netzGesendetNs || m_netzGestoert;
    m_netzGesendetNs = jetzt();
    m_netzGestoert = false;
    if (neu)
        emit geaendert();
}

void StatusLeiste::netzFehler(const QString &text) {
    ++m_netzFehler;
    m_netzFehlerText = QStringLiteral("%1 (%2)").arg(text, uhrText(uhr()));
    // Only the first failure of a run sets the "since" time. netzGesendet ends the run.
    if (!m_netzGestoert) {
        m_netzGestoert = true;
        m_netzGestoertSeit = uhr();
    }
    emit geaendert();
}

// ---- robot ----------------------------------------------------------------------------------

void StatusLeiste::roboterWartend(int anzahl) {
    const qint64 now = jetzt();
    anzahl = qMax(0, anzahl);
    bool genommen = false;
    // Keeps one stamp per waiting item, oldest at the front. When the count falls, the oldest
    // stamps go first and the handover time is set; new items get now. Example: stamps t1, t2, t3
    // with anzahl 1 leaves only t3.
    while (int(m_roboterWartet.size()) > anzahl) {
        m_roboterWartet.pop_front();
        genommen = true;
    }
    while (int(m_roboterWartet.size()) < anzahl)
        m_roboterWartet.push_back(now);
    if (genommen)
        m_roboterUebergebenNs = now;
    emit geaendert();
}

void StatusLeiste::roboterStoerung(const QString &text) {
    // An empty text clears the fault.
    m_roboterStoerung = text;
    emit geaendert();
}

// ---- database -------------------------------------------------------------------------------

void StatusLeiste::datenbankGeschrieben() {
    // A successful write clears both an earlier error and a hang.
    m_dbGeschriebenNs = jetzt();
    m_dbFehlerUm.reset();
    m_dbHaengtSeit.reset();
    emit geaendert();
}

void StatusLeiste::datenbankHaengt(const QDateTime &seit) {
    m_dbHaengtSeit = seit;
    emit geaendert();
}

void StatusLeiste::datenbankAntwortet() {
    // Ends the hang and leaves any earlier write error in place.
    m_dbHaengtSeit.reset();
    emit geaendert();
}

void StatusLeiste::datenbankFehler(const QString &text) {
    m_dbFehlerUm = uhr();
    m_dbFehlerText = text;
    emit geaendert();
}

// ---- backup ---------------------------------------------------------------------------------

void StatusLeiste::backupGesichert(const QDateTime &wann, const QString &datei) {
    m_backupZuletzt = wann;
    m_backupDatei = datei;
    // A successful backup clears the earlier failure; its text stays until the next failure
    // replaces it.
    m_backupFehlerUm.reset();
    emit geaendert();
}

void StatusLeiste::backupFehlgeschlagen(const QString &text) {
    m_backupFehlerUm = uhr();
    m_backupFehlerText = text;
    emit geaendert();
}

// ---- the fields -----------------------------------------------------------------------------

StatusLeiste::Anzeige StatusLeiste::anzeige(Feld feld) const {
    // Taken once, so every age within a field is measured against the same instant.
    const qint64 now = jetzt();
    Anzeige a;
    switch (feld) {
    case Feld::Zeitmessung:
        return leitungAnzeige(m_zeit, QStringLiteral("Zeitmessung"), false);
    case Feld::Tafel:
        return leitungAnzeige(m_tafel, QStringLiteral("Anzeigetafel"), true);
    case Feld::Netz: {
        QStringList teile;
        if (m_netzGestoert) {
            teile << QStringLiteral("Netz: Fehler seit %1").arg(uhrText(*m_netzGestoertSeit));
            a.stufe = Stufe::Fehler;
        } else if (m_netzGesendetNs) {
            teile << QStringLiteral("Netz: gesendet %1").arg(alterText(now - *m_netzGesendetNs));
            a.stufe = Stufe::Gut;
        } else {
            teile << QStringLiteral("Netz: nichts gesendet");
        }
        if (m_netzFehler > 0) {
            teile << (m_netzFehler == 1 ? QStringLiteral("1 Sendefehler")
                                        : QStringLiteral("%1 Sendefehler").arg(m_netzFehler));
            // The count warns without lowering a Fehler level.
            if (a.stufe != Stufe::Fehler)
                a.stufe = Stufe::Warnung;
        }
        a.text = teile.join(QStringLiteral(" · "));
        a.details = m_netzFehlerText;
        return a;
    }
    case Feld::Roboter: {
        QStringList teile;
        // With nothing waiting, the level stays at its default unless a handover has happened.
        if (m_roboterWartet.empty()) {
            teile << QStringLiteral("Roboter: nichts wartet");
        } else {
            const int n = int(m_roboterWartet.size());
            const qint64 alter = now - m_roboterWartet.front();
            teile << (n == 1 ? QStringLiteral("Roboter: 1 wartet")
                             : QStringLiteral("Roboter: %1 warten").arg(n))
                  << QStringLiteral("ältestes %1").arg(alterText(alter));
            a.stufe = Stufe::Gut;
            // Only the oldest waiting item is measured against the threshold.
            if (m_schwellen.roboterWartetSek > 0 && alter > qint64(m_schwellen.roboterWartetSek) * nsProSek)
                a.stufe = Stufe::Warnung;
        }
        if (m_roboterUebergebenNs) {
            teile << QStringLiteral("zuletzt übergeben %1").arg(alterText(now - *m_roboterUebergebenNs));
            if (a.stufe == Stufe::Ruhe)
                a.stufe = Stufe::Gut;
        }
        // A fault wins over every other level, and its text becomes the details.
        if (!m_roboterStoerung.isEmpty()) {
            teile << QStringLiteral("Störung");
            a.stufe = Stufe::Fehler;
            a.details = m_roboterStoerung;
        }
        a.text = teile.join(QStringLiteral(" · "));
        return a;
    }
    case Feld::Datenbank: {
        a.details = m_dbFehlerText;
        // The priority is a hang, then an error, then the last write.
        if (m_dbHaengtSeit) {
            a.text = QStringLiteral("Datenbank: antwortet nicht seit %1").arg(uhrText(*m_dbHaengtSeit));
            a.stufe = Stufe::Fehler;
        } else if (m_dbFehlerUm) {
            a.text = QStringLiteral("Datenbank: Fehler um %1").arg(uhrText(*m_dbFehlerUm));
            a.stufe = Stufe::Fehler;
        } else if (m_dbGeschriebenNs) {
            a.text = QStringLiteral("Datenbank: gespeichert %1").arg(alterText(now - *m_dbGeschriebenNs));
            a.stufe = Stufe::Gut;
        } else {
            a.text = QStringLiteral("Datenbank: noch nichts gespeichert");
        }
        return a;
    }
    case Feld::Sicherung: {
        QStringList teile;
        if (m_backupZuletzt) {
            // The age is in wall-clock seconds, scaled to clock ticks so that alterText can format
            // it.
            const qint64 alterSek = m_backupZuletzt->secsTo(uhr());
            teile << QStringLiteral("Sicherung: %1").arg(alterText(alterSek * nsProSek));
            a.stufe = Stufe::Gut;
            if (m_schwellen.sicherungAlterMin > 0 && alterSek > qint64(m_schwellen.sicherungAlterMin) * 60) {
                teile << QStringLiteral("zu alt");
                a.stufe = Stufe::Warnung;
            }
            a.details = m_backupDatei;
        } else {
            teile << QStringLiteral("Sicherung: keine Sicherung");
        }
        if (m_backupFehlerUm) {
            teile << QStringLiteral("fehlgeschlagen um %1").arg(uhrText(*m_backupFehlerUm));
            // A failed backup warns even when an older backup exists, and its text replaces the
            // file name in the details.
            a.stufe = Stufe::Warnung;
            a.details = m_backupFehlerText;
        }
        a.text = teile.join(QStringLiteral(" · "));
        return a;
    }
    }
    // Reached only for a value outside the listed fields.
    return a;
}
