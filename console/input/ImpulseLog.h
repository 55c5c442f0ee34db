#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

class ConsoleContext;

// The impulse lists of the timing window (starts and stops) and the impulse log of the day:
// every impulse the round or the input enters goes into its list and, as one tab-separated line,
// onto the end of the log file the main window named when the list loaded. The file is never
// created here; when it cannot be written the entry is lost from the file, not from the list.
//
// Times of day are derived from the counter reading: at creation the time of day and the
// reading of the same moment are kept (tagesbasis, zaehlerbasis).
class ImpulseLog : public QObject {
    Q_OBJECT
public:
    struct Eintrag {
        qint64 ticks = 0;
        QString zeit; // time of day as the list shows it
    };

    // Makes the two "Initialisieren" entries of a fresh window, with the creation's reading.
    explicit ImpulseLog(ConsoleContext &console);

    const QList<Eintrag> &starts() const { return m_starts; }
    const QList<Eintrag> &stops() const { return m_stops; }
    const QList<Eintrag> &liste(bool ziel) const { return ziel ? m_stops : m_starts; }
    // The reading of an entry; 0 for a row that holds none (the list's empty last row).
    qint64 ticks(bool ziel, int index) const;
    // The newest entry's reading; 0 when the list is empty.
    qint64 neuester(bool ziel) const;

    // Enters an impulse: name "Startline", "Stopline", "StartlineH", "StoplineH", "JuryStop",
    // "JuryStart" or "Initialisieren"; marker empty for a side that was not armed, "*." for a
    // button, "*" for a line, the device or the finish key, "Pulse*" for a list entry, "J*" for
    // the jury. A stop entered while the round is finished carries the net time.
    void eintragen(bool ziel, const QString &name, const QString &marker, qint64 ticks);

    // The time base; a test sets it to see known times of day.
    double tagesbasis = 0;
    double zaehlerbasis = 0;
    // The long time format of the next entry's time of day: "HH:NN:SS:ZZZ" for the creation's
    // entries, "HH:NN:SS,ZZZ" after the first entry was written.
    QString langesZeitformat = QStringLiteral("HH:NN:SS,ZZZ");

signals:
    void eingetragen(bool ziel, int index);
    // The log file was there and could not be written.
    void nichtGeschrieben(const QString &text);

private:
    ConsoleContext &m_console;
    QList<Eintrag> m_starts, m_stops;
    // The head number of the starter shown last: a list left without rows keeps it.
    QString m_kopfNr;
    QString m_nichtGeschrieben;
};
