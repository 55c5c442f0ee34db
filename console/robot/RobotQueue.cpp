/*
 * Hands the queued robot lines to the robot one file at a time and keeps the queue in a JSON file
 * so it outlasts the program. enqueue appends the lines, saves them and runs one tick at once;
 * after that the timer runs a tick every intervalMs. Each tick deals only with the first entry: it
 * retries a failed save, clears debris at the result file's place, waits while the previous file
 * is still there and writes the line only when it is gone. The entries, the time since the robot
 * was last seen to block, and the load, save and tick problems are shared by these steps, and the
 * problems are merged into one status text.
 */
#include "RobotQueue.h"

#include "RoboToris.h"
#include "common/Clock.h"
#include "common/Home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// These are the JSON keys of each queue object; load sets aside a queue file whose objects do not
// have both of them as strings.
const QString keyFile = QStringLiteral("datei");
const QString keyLine = QStringLiteral("zeile");

QString shown(const QString &path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// load runs before anything can be queued, and the timer is started only when it found entries, so
// results left from the previous run are handed over without a new save.
RobotQueue::RobotQueue(QString queueFile, const Clock &clock, QObject *parent)
    : QObject(parent), m_queueFile(std::move(queueFile)), m_clock(clock) {
    TimerRobotoris.setInterval(intervalMs);
    connect(&TimerRobotoris, &QTimer::timeout, this, &RobotQueue::TimerRobotorisTimer);
    load();
    if (!m_entries.isEmpty())
        TimerRobotoris.start();
}

QString RobotQueue::defaultQueueFile() {
    return home::file(QStringLiteral("robotoris-warteschlange.json"));
}

// An empty list returns without saving or ticking. The immediate tick writes the first line at
// once when the robot's file is free, instead of up to intervalMs later.
void RobotQueue::enqueue(const QString &resultFile, const QStringList &lines) {
    if (lines.isEmpty())
        return;
    for (const QString &line : lines)
        m_entries.append({resultFile, line});
    save();
    TimerRobotoris.start();
    TimerRobotorisTimer();
}

void RobotQueue::TimerRobotorisTimer() {
    QString problem;
    // A queue file that could not be written is tried again until it can.
    if (!m_saveProblem.isEmpty())
        save();
    // With an empty queue the timer keeps running only while a save problem exists, so the queue
    // file is retried.
    if (m_entries.isEmpty()) {
        if (m_saveProblem.isEmpty())
            TimerRobotoris.stop();
    } else if (!clearDebris(m_entries.first().file, &problem)) {
        problem = QStringLiteral("RoboToris: %1 – %2.").arg(problem, waitingText());
    } else if (QFileInfo::exists(m_entries.first().file)) {
        // The robot has not taken the previous result yet.
        const qint64 now = m_clock.nowNs();
        // The stall is measured from the hand-over when this queue wrote the file; a file found
        // already there is timed from the first tick that sees it. With stalledAfterMs 20000 the
        // limit is 20 000 000 000 ns, and after that every tick reports the stall until the file
        // is gone.
        if (!m_blockedSinceNs)
            m_blockedSinceNs = now;
        if (now - *m_blockedSinceNs >= stalledAfterMs * 1'000'000)
            problem = QStringLiteral("RoboToris holt „%1“ nicht ab – %2.")
                          .arg(shown(m_entries.first().file), waitingText());
    } else {
        // The timer is cleared before the write; if the write fails it stays cleared, and the next
        // tick that finds a file starts counting again.
        m_blockedSinceNs.reset();
        QString error;
        if (writeResultFile(m_entries.first(), &error)) {
            // From now on the robot owes us this file.
            m_blockedSinceNs = m_clock.nowNs();
            m_entries.removeFirst();
            save();
        } else {
            problem = QStringLiteral("RoboToris: %1 – %2.").arg(error, waitingText());
        }
        if (m_entries.isEmpty() && m_saveProblem.isEmpty())
            TimerRobotoris.stop();
    }
    // A problem of this tick wins, then a save problem, then the load problem, so the load problem
    // shows whenever nothing else is reported.
    if (problem.isEmpty())
        problem = m_saveProblem.isEmpty() ? m_loadProblem : m_saveProblem;
    setStatus(problem);
}

QString RobotQueue::waitingText() const {
    const auto n = m_entries.size();
    // A count of 1 gets the singular text; any other count, 0 included, gets the plural.
    return n == 1 ? QStringLiteral("1 Ergebnis wartet") : QStringLiteral("%1 Ergebnisse warten").arg(n);
}

// The signal is emitted only on a change, so a problem repeated on every tick is reported once.
void RobotQueue::setStatus(const QString &text) {
    if (text == m_status)
        return;
    m_status = text;
    emit statusTextChanged(m_status);
}

bool RobotQueue::clearDebris(const QString &file, QString *error) {
    const QFileInfo info(file);
    const bool folder = info.isDir();
    // Only a folder or a regular file of size 0 is in the way; a missing file, or one with
    // content, returns true untouched.
    if (!folder && !(info.isFile() && info.size() == 0))
        return true;
    // Not "*.tor": the robot must not take what is set aside.
    QString aside = file + QStringLiteral(".beiseite");
    // Tries ".beiseite", then ".beiseite-2", "-3" and so on; the symlink test also skips a
    // dangling link, which exists() reports as missing.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = file + QStringLiteral(".beiseite-%1").arg(n);
    const QString what = folder ? QStringLiteral("ein Ordner") : QStringLiteral("eine leere Datei");
    // On failure the entry stays queued and the caller reports the reason on every tick.
    if (!QDir().rename(file, aside)) {
        *error = QStringLiteral("„%1“ ist %2 und lässt sich nicht beiseitelegen").arg(shown(file), what);
        return false;
    }
    emit notice(QStringLiteral("RoboToris: „%1“ war %2 und liegt jetzt unter „%3“.")
                    .arg(shown(file), what, shown(aside)));
    return true;
}

bool RobotQueue::writeResultFile(const Entry &entry, QString *error) const {
    const QFileInfo target(entry.file);
    const QDir folder = target.absoluteDir();
    // A missing folder is not created, so the line waits until the folder is there.
    if (!folder.exists()) {
        *error = QStringLiteral("Verzeichnis „%1“ fehlt").arg(shown(folder.path()));
        return false;
    }
    // The robot takes every "*.tor" it finds, so the file is completed under another name and
    // only then renamed into place; it never sees half a line.
    const QString temporary = folder.filePath(target.completeBaseName() + QStringLiteral(".tmp"));
    QFile file(temporary);
    const QByteArray bytes = robot::fileContents(entry.line);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        *error = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                     .arg(shown(temporary), file.errorString());
        file.close();
        QFile::remove(temporary);
        return false;
    }
    file.close();
    // QFile::rename does not overwrite, so a file that appeared at the target in the meantime
    // makes this fail and the entry stays queued.
    if (!QFile::rename(temporary, entry.file)) {
        *error = QStringLiteral("„%1“ kann nicht angelegt werden").arg(shown(entry.file));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

void RobotQueue::load() {
    QFile file(m_queueFile);
    // A missing queue file means an empty queue and no problem.
    if (!file.exists())
        return;
    QJsonParseError parseError{};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly))
        document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();

    // An unopenable file leaves the document empty, which is not an array and counts as
    // unreadable; one bad element rejects the whole file, while an empty array is read as an empty
    // queue.
    bool readable = document.isArray();
    QList<Entry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        if (!object.value(keyFile).isString() || !object.value(keyLine).isString()) {
            readable = false;
            break;
        }
        entries.append({object.value(keyFile).toString(), object.value(keyLine).toString()});
    }
    if (readable) {
        m_entries = entries;
        return;
    }
    // Set the file aside rather than overwrite it with the next save: whoever looks at it may
    // still find results in it.
    const QString aside = m_queueFile + QStringLiteral(".defekt");
    // An older ".defekt" file is removed first, because QFile::rename does not replace an existing
    // file.
    QFile::remove(aside);
    QFile::rename(m_queueFile, aside);
    m_loadProblem =
        QStringLiteral("RoboToris: Warteschlange „%1“ ist nicht lesbar und liegt jetzt unter „%2“.")
            .arg(shown(m_queueFile), shown(aside));
    setStatus(m_loadProblem);
}

void RobotQueue::save() {
    QJsonArray array;
    for (const Entry &entry : std::as_const(m_entries))
        array.append(QJsonObject{{keyFile, entry.file}, {keyLine, entry.line}});
    // QSaveFile writes beside the queue file and commit replaces it, so a crash leaves either the
    // old or the new list whole.
    QSaveFile file(m_queueFile);
    const QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Indented);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    // A failed save keeps the entries in memory and sets the problem; the next successful save
    // clears it.
    m_saveProblem = ok ? QString()
                       : QStringLiteral("RoboToris: Warteschlange „%1“ kann nicht gespeichert werden: %2")
                             .arg(shown(m_queueFile), file.errorString());
    // The count is compared with the last one reported, not with the save's success; it starts at
    // 0, so entries taken up by load are first reported by the next save.
    if (m_entries.size() != m_wartendGemeldet) {
        m_wartendGemeldet = m_entries.size();
        emit wartendGeaendert(int(m_wartendGemeldet));
    }
}
