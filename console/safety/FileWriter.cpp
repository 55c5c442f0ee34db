/*
 * Writes or removes files on a background thread so that callers never wait for the disk. write
 * and remove store one job per path in m_jobs under m_mutex, and a newer job replaces one for the
 * same path not yet taken; the content function is called only on the worker thread. run takes one
 * job at a time and drops the lock during the file work, marking itself busy so that flush can
 * wait until everything is done. report keeps the last error of each path and emits problem on
 * this object's thread only when it changes. The destructor ends the thread after the queued jobs
 * are done.
 */
#include "FileWriter.h"

#include "common/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Converts the C library's text for an errno value from the local 8-bit encoding.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The rename of a file is on the disk only once its folder is.
bool syncFolder(const QString &path) {
    // The folder is opened read-only only to fsync it; a failed open or sync returns false and
    // leaves errno for the caller's message.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

FileWriter::FileWriter(QObject *parent) : QObject(parent) {
    m_thread = std::thread([this] { run(); });
}

// m_stop is set under the mutex so the worker cannot miss it between its check and its wait, and
// join returns only after run has emptied m_jobs.
FileWriter::~FileWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void FileWriter::write(const QString &path, std::function<QByteArray()> content) {
    {
        std::lock_guard lock(m_mutex);
        // A second write to a path the worker has not yet taken replaces the first, so only the
        // newest content is produced; a remove replaces a waiting write the same way.
        m_jobs[path] = Job{false, std::move(content)};
    }
    m_wake.notify_one();
}

void FileWriter::remove(const QString &path) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs[path] = Job{true, {}};
    }
    m_wake.notify_one();
}

void FileWriter::flush() {
    std::unique_lock lock(m_mutex);
    // Waits for both conditions, because m_jobs is already empty while the worker still works on
    // the last job it took.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void FileWriter::run() {
    // The writer gives way to every other thread: an idle-class thread never preempts the thread
    // that woke it, so a handler that hands over a file goes on to its end first, and the
    // encoding takes no core the timing path needs. The scheduler still gives it a small share
    // of a busy machine, so a file is never held back for long.
    sched_param param{};
    // SCHED_IDLE can be refused; the fallback lowers only this thread to nice 10, found by its
    // kernel thread id.
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) != 0)
        setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        // While stopping, queued jobs are still done first; only an empty queue ends the loop.
        if (m_jobs.empty()) {
            // Stopping, and nothing left to write.
            return;
        }
        auto next = m_jobs.begin();
        const QString path = next->first;
        Job job = std::move(next->second);
        m_jobs.erase(next);
        m_busy = true;
        // The lock is released during the file work so write, remove and flush do not wait for the
        // disk; jobs for the same path that arrive meanwhile are taken next.
        lock.unlock();

        QString error;
        const bool ok = job.remove ? removeFile(path, &error) : writeWhole(path, job.content(), &error);
        report(path, ok ? QString() : error);

        lock.lock();
        m_busy = false;
        // flush waiters are woken only when no new job came in during this one.
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}

// m_failing is used only by the worker thread. A path that fails again with the same text reports
// nothing new, and a success after a failure reports an empty text. The path and text are copied
// into the queued call, which emits problem on this object's thread.
void FileWriter::report(const QString &path, const QString &text) {
    const auto it = m_failing.find(path);
    const QString before = it == m_failing.end() ? QString() : it->second;
    if (before == text)
        return;
    if (text.isEmpty())
        m_failing.erase(path);
    else
        m_failing[path] = text;
    if (!text.isEmpty())
        qCWarning(lcTiming) << "file not written:" << text;
    QMetaObject::invokeMethod(
        this, [this, path, text] { emit problem(path, text); }, Qt::QueuedConnection);
}

bool FileWriter::writeWhole(const QString &path, const QByteArray &bytes, QString *error) {
    // The content goes to "<path>.neu", is synced, and is renamed over the path, so readers see
    // either the old or the new file whole.
    const QString temporary = path + QStringLiteral(".neu");
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("„%1“ kann nicht angelegt werden: %2")
                     .arg(QDir::toNativeSeparators(temporary), systemText(errno));
        return false;
    }
    qsizetype done = 0;
    // A write interrupted by a signal is retried, and a short write continues from where it
    // stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const int writeError = done == bytes.size() ? 0 : errno;
    const bool synced = writeError == 0 && ::fdatasync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    // On failure the temporary file is unlinked, so no partial ".neu" file is left behind.
    if (!synced) {
        ::unlink(name.constData());
        *error =
            QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                .arg(QDir::toNativeSeparators(temporary), systemText(writeError ? writeError : syncError));
        return false;
    }
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        ::unlink(name.constData());
        *error = QStringLiteral("„%1“ kann nicht ersetzt werden: %2")
                     .arg(QDir::toNativeSeparators(path), systemText(renameError));
        return false;
    }
    // By now the path already holds the new content; a failure here reports that the rename may
    // not yet be on the disk.
    if (!syncFolder(path)) {
        *error = QStringLiteral("Der Ordner von „%1“ kann nicht auf die Platte geschrieben werden: %2")
                     .arg(QDir::toNativeSeparators(path), systemText(errno));
        return false;
    }
    return true;
}

bool FileWriter::removeFile(const QString &path, QString *error) {
    // A file that is already gone counts as removed; the result of the folder sync is not checked.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = QStringLiteral("„%1“ kann nicht gelöscht werden: %2")
                     .arg(QDir::toNativeSeparators(path), systemText(errno));
        return false;
    }
    syncFolder(path);
    return true;
}
