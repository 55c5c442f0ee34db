#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Writes small files whole, on a thread of its own, so that nobody on the user-interface thread
// waits for a disk. Each file goes to a temporary file beside it, is forced to the disk, renamed
// over the old one and the folder forced after it: after a crash or a power cut the file is the
// old one or the new one, never half of either.
//
// Only the newest content of a file counts: a file asked for again before the thread got to it
// is written once, with the latest content. The content is made on the writer thread by the
// function handed over, so that the caller pays only for a copy of its values.
class FileWriter : public QObject {
    Q_OBJECT
public:
    explicit FileWriter(QObject *parent = nullptr);
    // Writes what is still pending, then ends the thread.
    ~FileWriter() override;

    void write(const QString &path, std::function<QByteArray()> content);
    void remove(const QString &path);
    // Waits until everything asked for so far is on the disk (or failed).
    void flush();

signals:
    // A write or removal failed (text in German, naming the file), or went through again after
    // a failure (empty text). Delivered on the thread that owns the writer, once per change.
    void problem(const QString &path, const QString &text);

private:
    struct Job {
        bool remove = false;
        std::function<QByteArray()> content;
    };
    void run();
    static bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);
    static bool removeFile(const QString &path, QString *error);
    void report(const QString &path, const QString &text);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<QString, Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::map<QString, QString> m_failing; // writer thread only
    std::thread m_thread;
};
