#pragma once

#include <QObject>
#include <chrono>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, as a shutdown, a Ctrl+C or a closed terminal send them, become a
// signal on the user-interface thread, so that the program ends the way closing its main window
// ends it.
//
// Firebird's client library catches SIGINT and SIGTERM for itself: it shuts every connection of
// the process and leaves the program running on a dead database. While an object of this class
// lives, the library is told to keep its connections on those signals (its shutdown callback
// refuses a shutdown for a signal), and the program's own handler takes them instead.
//
// The handler only writes the signal's number into a pipe, which a socket notifier reads on the
// thread that made the object. A second signal, or an orderly end that takes longer than the
// deadline given, ends the process at once: whatever can wait for the program is written when
// it changes, not at its end.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One object per process. deadline: how long the orderly end may take after the first
    // signal before the process is ended at once; zero for none.
    explicit TerminationSignals(std::chrono::milliseconds deadline, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // False, with *error set, when the handlers could not be put in place.
    bool installed(QString *error = nullptr) const;

signals:
    // The first of the signals arrived (its number); the program should end now.
    void received(int signal);

private:
    void readPipe();

    std::chrono::milliseconds m_deadline;
    bool m_owner = false;
    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
};
