#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

class Clock;

namespace live {

// When the export folder is written: after a change, but never sooner than minIntervalMs after
// the previous write began, and at the latest heartbeatMs after it even without a change, so
// that a mirror's readers can tell a quiet show from a dead line. One write at a time; changes
// during a write make one more write after it.
class ExportSchedule {
public:
    ExportSchedule(qint64 minIntervalMs, qint64 heartbeatMs)
        : m_minInterval(minIntervalMs), m_heartbeat(heartbeatMs) {}

    void changed() { m_dirty = true; }
    // When the next write is due (monotonic milliseconds); nothing while one runs.
    std::optional<qint64> dueAt() const;
    void started(qint64 nowMs);
    void finished() { m_busy = false; }
    bool busy() const { return m_busy; }

private:
    qint64 m_minInterval;
    qint64 m_heartbeat;
    std::optional<qint64> m_lastStart;
    bool m_dirty = false;
    bool m_busy = false;
};

// The files of one write, by path relative to the export folder.
using ExportFiles = QList<std::pair<QString, QByteArray>>;

// Writes the files into the folder, each whole through a temporary file beside it and a rename,
// so that a web server or an upload never hands out half a file. Runs on the writer's thread.
class ExportFileWriter : public QObject {
    Q_OBJECT
public:
    explicit ExportFileWriter(const QString &folder) : m_folder(folder) {}
    void write(const ExportFiles &files);

signals:
    // error empty: everything was written.
    void done(const QString &error);

private:
    QString m_folder;
};

// Keeps the export folder up to date: at most two writes a second, on a thread of its own so
// that a slow disk or share never holds up the live values. The contents are taken when a write
// begins, so they are always the newest.
class ExportWriter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 minIntervalMs = 500;
    static constexpr qint64 heartbeatMs = 10000;

    // contents() is called on this object's thread at the start of each write. withStatic asks
    // for the files that never change (script, style sheet) as well: on the first write and
    // after a failure.
    using Contents = std::function<ExportFiles(bool withStatic)>;
    ExportWriter(const QString &folder, Contents contents, const Clock &clock, QObject *parent = nullptr);
    ~ExportWriter() override;

    QString folder() const { return m_folder; }
    void changed();
    // The timer's handler: starts the write that is due.
    void writeDue();
    int writesStarted() const { return m_started; }
    bool writing() const { return m_schedule.busy(); }

signals:
    void written();
    // Once per cause; recovered() when a write succeeds again.
    void failed(const QString &message);
    void recovered();

private:
    void finishedWrite(const QString &error);
    void reschedule();
    qint64 nowMs() const;

    QString m_folder;
    Contents m_contents;
    const Clock &m_clock;
    ExportSchedule m_schedule{minIntervalMs, heartbeatMs};
    QTimer m_timer;
    QThread m_thread;
    ExportFileWriter *m_writer;
    bool m_staticWritten = false;
    QString m_lastError;
    int m_started = 0;
};

} // namespace live
