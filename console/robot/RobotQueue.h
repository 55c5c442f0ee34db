#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

class Clock;

// The lines waiting for the result robot (RoboTorisListe) and the writer that hands them over
// one file at a time: a line is written only when the robot has taken the previous file away.
// Each line remembers its own file, so a line queued before the competition was changed still
// goes to its own competition's file.
//
// What is queued is kept in a small file in the home folder, rewritten whole on every change,
// so that results the robot has not yet taken survive a restart or a crash. A line is dropped
// from that file only after its robot file is in place: a crash in between hands the robot
// the same result twice, which it takes as a correction, rather than never.
//
// Trouble (a robot folder that is missing or cannot be written, a robot that does not take
// its file, a queue file that cannot be written) never interrupts the timekeeper: it is
// reported through statusTextChanged for the status bar, and the line stays queued and is
// tried again on every tick until the trouble is gone.
//
// A folder or an empty file where a result file goes is nothing the robot will ever take;
// waiting for it would hold back every later result. It is renamed beside itself, kept for
// whoever looks, and said through notice.
class RobotQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 1100;
    // A result file still there after this long means the robot has stopped taking files.
    static constexpr qint64 stalledAfterMs = 20'000;

    struct Entry {
        QString file; // full path of the result file
        QString line; // record without line end
        bool operator==(const Entry &) const = default;
    };

    // Takes up what the queue file still holds from the previous run.
    RobotQueue(QString queueFile, const Clock &clock, QObject *parent = nullptr);

    // Appends the lines for the file and runs the writer once.
    void enqueue(const QString &resultFile, const QStringList &lines);

    // The tick of TimerRobotoris: writes the first queued line when its file is gone, switches
    // the timer off when nothing is left.
    void TimerRobotorisTimer();

    QList<Entry> pending() const { return m_entries; }
    bool timerActive() const { return TimerRobotoris.isActive(); }
    // Empty while everything goes well.
    QString statusText() const { return m_status; }

    // The queue file's name in the home folder.
    static QString defaultQueueFile();

signals:
    void statusTextChanged(const QString &text);
    // Something was done about the robot folder that the timekeeper should know of.
    void notice(const QString &text);
    // The number of lines waiting changed (a line queued, or handed to the robot).
    void wartendGeaendert(int anzahl);

private:
    void load();
    void save();
    bool writeResultFile(const Entry &entry, QString *error) const;
    // Renames a folder or an empty file at the result file's place; false with the reason
    // when it is in the way and stays.
    bool clearDebris(const QString &file, QString *error);
    void setStatus(const QString &text);
    QString waitingText() const;

    QString m_queueFile;
    const Clock &m_clock;
    QList<Entry> m_entries;
    QTimer TimerRobotoris;
    QString m_status;
    QString m_loadProblem;
    QString m_saveProblem;
    std::optional<qint64> m_blockedSinceNs;
    qsizetype m_wartendGemeldet = 0;
};
