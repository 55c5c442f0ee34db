/*
 * Keeps the start and stop impulse lists and appends each impulse as one line to the day's log
 * file. The constructor notes the time of day and the counter reading of a single moment, so that
 * any later reading can be turned into a time of day. It also tracks the starter's head number for
 * the lines. eintragen adds the entry to its list, builds the line and appends it only to a file
 * that already exists. It then signals the new row's index.
 */
#include "ImpulseLog.h"

#include "common/Clock.h"
#include "common/Win1252.h"
#include "console/core/ConsoleContext.h"
#include "console/core/TimingMath.h"

#include <QFile>
#include <QTime>

ImpulseLog::ImpulseLog(ConsoleContext &console) : QObject(&console), m_console(console) {
    // Round impulses go straight into eintragen, so they take the same path as entries made from
    // elsewhere.
    connect(&console.round(), &Round::impuls, this, &ImpulseLog::eintragen);
    connect(&console.starter(), &CurrentStarter::changed, this, [this] {
        // An unset starter leaves m_kopfNr unchanged, so later lines keep the last head number.
        if (m_console.starter().isSet())
            m_kopfNr = m_console.starter().kopfNr();
    });
    const qint64 jetzt = console.clock().nowNs();
    // Fraction of the day gone by, e.g. at 12:00:00 this is 43200000 / 86400000 = 0.5.
    tagesbasis = double(QTime(0, 0).msecsTo(QTime::currentTime())) / 86400000.0;
    zaehlerbasis = double(jetzt) / double(Clock::frequency);
    langesZeitformat = QStringLiteral("HH:NN:SS:ZZZ");
    // Start list first, then stop list, both with the same reading.
    eintragen(false, QStringLiteral("Initialisieren"), QString(), jetzt);
    eintragen(true, QStringLiteral("Initialisieren"), QString(), jetzt);
}

qint64 ImpulseLog::ticks(bool ziel, int index) const {
    const QList<Eintrag> &l = liste(ziel);
    return index >= 0 && index < l.size() ? l[index].ticks : 0;
}

qint64 ImpulseLog::neuester(bool ziel) const {
    const QList<Eintrag> &l = liste(ziel);
    return l.isEmpty() ? 0 : l.last().ticks;
}

void ImpulseLog::eintragen(bool ziel, const QString &name, const QString &marker, qint64 ticks) {
    // The time of day is made with the format in force before this entry is written.
    const timing::TimeOfDay zeit =
        timing::timeOfDay(tagesbasis, zaehlerbasis, ticks, Clock::frequency, langesZeitformat);
    QList<Eintrag> &l = ziel ? m_stops : m_starts;
    l.append({ticks, zeit.text});

    const Round &round = m_console.round();
    const QString netto = round.zeitText();
    // The net time goes only into a stop line written while the round is ImZiel.
    const bool mitNetto = ziel && round.zustand() == ImZiel;
    const QString line = timing::logEntry(name, m_kopfNr, zeit, marker, mitNetto ? &netto : nullptr);
    const QString path = m_console.logFilePath();
    // The log is the main window's; an entry is never the one to create it.
    if (!path.isEmpty() && QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(win1252::encode(line)) < 0) {
            // Said once for a file; timing goes on.
            if (m_nichtGeschrieben != path)
                emit nichtGeschrieben(
                    QStringLiteral("Das Impulsprotokoll %1 kann nicht geschrieben werden: %2")
                        .arg(path, file.errorString()));
            // Remembering the path suppresses repeated messages, and a successful write clears it,
            // so a later failure is reported again.
            m_nichtGeschrieben = path;
        } else {
            m_nichtGeschrieben.clear();
        }
    }
    langesZeitformat = QStringLiteral("HH:NN:SS,ZZZ");
    // The appended entry is always the last row, so its index is size minus one.
    emit eingetragen(ziel, int(l.size()) - 1);
}
