#pragma once

#include "Competition.h"
#include "CurrentStarter.h"
#include "DatabaseWorker.h"
#include "OutputHub.h"
#include "ResultEntry.h"
#include "ResultStore.h"
#include "Round.h"
#include "TimingSettings.h"
#include "WindowRequests.h"
#include "common/DatabaseConnection.h"
#include "common/PrfRepository.h"

#include <QObject>
#include <QString>
#include <memory>

class Clock;
class QWidget;
class IniFile;
class RobotQueue;

// What every window of the console sees of it: the home folder, the INI file and the clock; the
// domain objects (the competition, the current starter, the result being entered and its store,
// the round, the timing settings, the output hub, the database connection and the robot's
// queue); and the requests that cross from one window to another, which the console object that
// owns the windows carries out (requests()). A window changes the domain or asks the console,
// and every window redraws itself from the domain's signals; no window writes another's
// controls.
class ConsoleContext : public QObject {
    Q_OBJECT
public:
    // homeDir holds parcoura.ini, log/, the grid layouts and the help files.
    ConsoleContext(const QString &homeDir, Clock &clock);
    ~ConsoleContext() override;
    ConsoleContext(const ConsoleContext &) = delete;
    ConsoleContext &operator=(const ConsoleContext &) = delete;

    QString homeDir() const { return m_home; }
    QString homeFile(const QString &relative) const;
    IniFile &ini() { return *m_ini; }
    Clock &clock() { return m_clock; }

    Competition &competition() { return m_competition; }
    CurrentStarter &starter() { return m_starter; }
    ResultEntry &entry() { return m_entry; }
    OutputHub &hub() { return m_hub; }
    // The console's one connection to the competition database and its statements.
    DatabaseConnection &connection() { return m_connection; }
    PrfRepository &repository() { return m_connection.repository(); }
    ResultStore &store() { return *m_store; }
    // The database thread of the timing path: the result writes, the rank and the list after a
    // store, in order, without the user-interface thread waiting.
    DatabaseWorker &datenbank() { return *m_datenbank; }
    // False while the database thread says that the database does not answer: a read or write
    // on this thread would freeze every window. *error says since when, and that nothing was
    // done.
    bool datenbankAntwortet(QString *error) const;
    // Writes the last run left waiting are kept in this file of the home folder. They are given
    // to the database thread when the console starts, before anything else is written, and
    // said through datenbankMeldung.
    QString wartendeDatei() const;
    // The orderly end of the database thread: up to ms for what is queued; the writes not done
    // are kept in wartendeDatei() for the next start. False when the thread still hangs in the
    // database: the process should then end without waiting for it.
    bool datenbankBeenden(int ms);
    bool datenbankHaengt() const { return m_datenbankBeendet && !m_datenbankFrei; }
    // The writes the last run left waiting, as they were read at the start.
    const QList<Schreibauftrag> &ausLetzterSitzung() const { return m_ausLetzterSitzung; }
    // The last word about the writes of the last run (empty when there were none).
    QString letzteDatenbankMeldung() const { return m_datenbankMeldung; }
    // The round being timed.
    Round &round() { return *m_round; }
    // Results waiting for the tournament software's robot.
    RobotQueue &robot() { return *m_robot; }

    const TimingSettings &timingSettings() const { return m_timingSettings; }
    // Settings taken over at OK: the windows that show them redraw.
    void setTimingSettings(const TimingSettings &settings);
    // A field read as typed changed; nothing is redrawn for it.
    void setTimingSettingsAsTyped(const TimingSettings &settings) { m_timingSettings = settings; }

    // The impulse log of the day; the main window names it when the list loads.
    QString logFilePath() const { return m_logFilePath; }
    void setLogFilePath(const QString &path) { m_logFilePath = path; }

    // The main window, parent of the console's dialogs.
    QWidget *mainWindow() const { return m_mainWindow; }

    // The requests that cross windows; the console object answers them.
    WindowRequests &requests() { return *m_requests; }

signals:
    void timingSettingsChanged();
    // "Zeitspringen": the save turned the faults into seconds of the time; the timing window
    // shows the converted time with no faults.
    void zeitspringenUmgerechnet(const QString &zeit);
    // The score-mark dialog took a mark over: in the winning round as the faults carried into
    // it, else as the mark shown in place of the faults.
    void wertnoteUebernommen(const QString &mark, bool siegerrunde);
    // The score-mark dialog was left without a mark: the rank is not shown.
    void wertnoteAbgebrochen();
    // The score-mark dialog was closed, after either of the two above or without a word.
    void wertnoteGeschlossen();
    // What became of the writes the last run left waiting.
    void datenbankMeldung(const QString &text);

protected:
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    void setRequests(WindowRequests *requests) { m_requests = requests; }

private:
    QString m_home;
    Clock &m_clock;
    std::unique_ptr<IniFile> m_ini;
    Competition m_competition;
    CurrentStarter m_starter;
    ResultEntry m_entry;
    OutputHub m_hub;
    DatabaseConnection m_connection;
    std::unique_ptr<RobotQueue> m_robot;
    // Destroyed before the store and the round (children): no answer reaches them after.
    std::unique_ptr<DatabaseWorker> m_datenbank;
    QList<Schreibauftrag> m_ausLetzterSitzung, m_nichtNachgetragen;
    int m_nachtragOffen = 0, m_nachgetragen = 0;
    QString m_nachtragFehler, m_datenbankMeldung, m_dateiFehler;
    bool m_datenbankBeendet = false, m_datenbankFrei = true;
    void nachtragen();
    void datenbankMelden(const QString &text);
    // Writes what could not be written last time and wartend into the file of waiting results
    // (removes it when both are empty); a failure is said.
    bool wartendeBehalten(const QList<Schreibauftrag> &wartend);
    ResultStore *m_store = nullptr; // children of this object
    Round *m_round = nullptr;
    TimingSettings m_timingSettings;
    QString m_logFilePath;
    QWidget *m_mainWindow = nullptr;
    WindowRequests *m_requests = nullptr;
};
