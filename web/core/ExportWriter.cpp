/*
 * Writes the export folder off the main thread, at a pace set by ExportSchedule. ExportWriter asks
 * the schedule when a write is due and sets its single-shot timer for then. writeDue() takes fresh
 * contents and queues them to ExportFileWriter on m_thread. Its done() signal returns to
 * finishedWrite(), which clears the busy flag, reports each new error once and reschedules.
 */
#include "ExportWriter.h"

#include "common/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace live {

// Example: a write that began at 2000 is next due at 2500 when dirty, or at 12000 when clean;
// before the first write it is due at 0 when dirty, else never.
std::optional<qint64> ExportSchedule::dueAt() const {
    if (m_busy)
        return std::nullopt;
    if (!m_lastStart)
        return m_dirty ? std::optional<qint64>(0) : std::nullopt;
    return *m_lastStart + (m_dirty ? m_minInterval : m_heartbeat);
}

void ExportSchedule::started(qint64 nowMs) {
    // m_dirty is cleared at the start, so a change during the write sets it again and leads to one
    // more write.
    m_lastStart = nowMs;
    m_dirty = false;
    m_busy = true;
}

void ExportFileWriter::write(const ExportFiles &files) {
    const QDir folder(m_folder);
    // The folder itself is the user's (perhaps a share that is not mounted): it is never
    // created here, only the folders inside it.
    if (!folder.exists()) {
        emit done(QStringLiteral("Das Exportverzeichnis %1 fehlt.").arg(QDir::toNativeSeparators(m_folder)));
        return;
    }
    // Stops at the first file that fails; files written before it stay as they are.
    for (const auto &[relative, bytes] : files) {
        const QString path = folder.filePath(relative);
        const QString dir = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(dir)) {
            emit done(QStringLiteral("Im Exportverzeichnis kann %1 nicht angelegt werden.")
                          .arg(QDir::toNativeSeparators(dir)));
            return;
        }
        QSaveFile file(path);
        // QSaveFile writes a temporary file and renames it only on commit(); if any step fails,
        // the old file is left unchanged.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            emit done(QStringLiteral("%1 kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
            return;
        }
    }
    emit done(QString());
}

ExportWriter::ExportWriter(const QString &folder, Contents contents, const Clock &clock, QObject *parent)
    : QObject(parent), m_folder(folder), m_contents(std::move(contents)), m_clock(clock),
      m_writer(new ExportFileWriter(folder)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ExportWriter::writeDue);
    m_thread.setObjectName(QStringLiteral("live-export"));
    m_writer->moveToThread(&m_thread);
    connect(m_writer, &ExportFileWriter::done, this, &ExportWriter::finishedWrite);
    m_thread.start();
}

ExportWriter::~ExportWriter() {
    // A write under way is finished first: the files stay whole.
    m_thread.quit();
    m_thread.wait();
    delete m_writer;
}

qint64 ExportWriter::nowMs() const {
    return m_clock.nowNs() / 1'000'000;
}

void ExportWriter::changed() {
    m_schedule.changed();
    reschedule();
}

void ExportWriter::reschedule() {
    const std::optional<qint64> due = m_schedule.dueAt();
    if (!due) {
        m_timer.stop();
        return;
    }
    // Example: due 2500 and now 2100 give 400 ms; a past due time gives 0, and the wait never goes
    // beyond heartbeatMs.
    m_timer.start(int(std::clamp<qint64>(*due - nowMs(), 0, heartbeatMs)));
}

void ExportWriter::writeDue() {
    const std::optional<qint64> due = m_schedule.dueAt();
    const qint64 now = nowMs();
    // The timer can fire while a write is still running, or before the due time once the state has
    // moved on; the due time is checked again and the timer rearmed.
    if (!due || *due > now) {
        reschedule();
        return;
    }
    m_schedule.started(now);
    ++m_started;
    // The static files are asked for until one write has succeeded.
    const ExportFiles files = m_contents(!m_staticWritten);
    ExportFileWriter *writer = m_writer;
    // The writer lives on m_thread, so the queued call runs the write there with its own copy of
    // the file list.
    QMetaObject::invokeMethod(
        writer, [writer, files] { writer->write(files); }, Qt::QueuedConnection);
}

void ExportWriter::finishedWrite(const QString &error) {
    // Busy is cleared first so that reschedule() gets a due time again.
    m_schedule.finished();
    if (error.isEmpty()) {
        m_staticWritten = true;
        if (!m_lastError.isEmpty()) {
            m_lastError.clear();
            emit recovered();
        }
        emit written();
    } else {
        // After a failure, the next write includes the static files again.
        m_staticWritten = false;
        // A failed write is tried again with the next change or heartbeat.
        if (error != m_lastError) {
            m_lastError = error;
            emit failed(error);
        }
    }
    reschedule();
}

} // namespace live
