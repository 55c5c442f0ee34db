#pragma once

#include "Competition.h"
#include "CurrentStarter.h"
#include "OutputHub.h"
#include "Provisional.h"
#include "ResultEntry.h"
#include "Round.h"
#include "TimingSettings.h"
#include "common/PrfRepository.h"

#include <QObject>
#include <QString>
#include <memory>

class Clock;
class QWidget;
class IniFile;
struct ModeSettings;

// What every window of the console sees of it: the home folder, the INI file and the clock; the
// domain objects (the competition, the current starter, the result being entered, the timing
// settings, the provisional result, the output hub and the PRF repository); and the requests
// that cross from one window to another. The console object that owns the windows implements
// the requests, so that no window library links another's and no window writes another's
// controls: a window changes the domain or asks the console, and every window redraws itself.
class ConsoleBase : public QObject {
    Q_OBJECT
public:
    // homeDir holds parcoura.ini, log/, the grid layouts and the help files.
    ConsoleBase(const QString &homeDir, Clock &clock);
    ~ConsoleBase() override;
    ConsoleBase(const ConsoleBase &) = delete;
    ConsoleBase &operator=(const ConsoleBase &) = delete;

    QString homeDir() const { return m_home; }
    QString homeFile(const QString &relative) const;
    IniFile &ini() { return *m_ini; }
    Clock &clock() { return m_clock; }

    Competition &competition() { return m_competition; }
    CurrentStarter &starter() { return m_starter; }
    ResultEntry &entry() { return m_entry; }
    OutputHub &hub() { return m_hub; }
    PrfRepository &repository() { return m_repository; }
    Vorlaeufig &vorlaeufig() { return m_vorlaeufig; }
    // The round being timed.
    Round &round() { return *m_round; }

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

    // ---- requests that cross windows --------------------------------------------------------
    // The main window's save of the entered result ("&Speichern"); false when nothing was stored.
    virtual bool speichern() = 0;
    // Chooses a judging mode as its menu item does.
    virtual bool wertungWaehlen(ranking::JudgingMode mode) = 0;
    // "Aktualisierung": reloads the competition list.
    virtual bool listeAktualisieren() = 0;
    // The search for a head number in the list.
    virtual void sucheZeigen() = 0;
    virtual void teilnehmerEinfuegen() = 0;
    virtual void teilnehmerEntfernen() = 0;
    // "Prüfungen › Import" and "Export".
    virtual void pruefungWaehlen() = 0;
    virtual void exportieren() = 0;
    // The timing window: shown, armed (F11, F12 typed in the main window), given the keys.
    virtual void zeitnahmeZeigen() = 0;
    // fokus: the timing window also comes to the front and takes the keys.
    virtual void zeitnahmeAktivieren(bool ziel, bool fokus = true) = 0;
    virtual void zeitnahmeFokussieren() = 0;
    // The timing settings, modal; with the penalty defaults of a judging mode when given.
    virtual void zeitEinstellungenZeigen(const ModeSettings *vorgaben) = 0;
    // "EZ": the timing settings beside the timing window, not modal.
    virtual void zeitEinstellungenBearbeiten() = 0;
    virtual void schnittstelleEinstellen() = 0;
    // The jump-off setup, modal; the grid's column list; the team ranking window.
    virtual void stechenEinstellen() = 0;
    virtual void gridausehenZeigen() = 0;
    virtual void mannschaftZeigen() = 0;
    // The score-mark dialog, with a value filled in when given. It does not wait for the answer:
    // false when it could not be opened, else its closing is announced (wertnoteGeschlossen),
    // after the mark was taken over or the input cancelled.
    virtual bool wertnoteEingeben(const QString *vorgabe) = 0;
    virtual bool wertnoteSichtbar() const = 0;
    virtual bool punkterechnerSichtbar() const = 0;
    virtual void punkterechnerZeigen() = 0;
    // The menu's windows of the outputs, prints and help.
    enum class Liste { Startliste, Ergebnis, Stechliste, Startertafel };
    virtual void drucken(Liste liste) = 0;
    virtual void ledSteuerungZeigen() = 0;
    virtual void dressurZeigen() = 0;
    virtual void hilfeZeigen() = 0;
    virtual void infoZeigen() = 0;
    virtual void tastaturbelegungZeigen() = 0;
    // Refreshes the team ranking window after a save in a team competition.
    virtual void mannschaftAktualisieren() = 0;
    // Hands a saved result to the robot file writer of the tournament software.
    virtual void roboTorisSchreiben() = 0;
    // Text for the Kestrada scoreboard's time line.
    virtual void kestradaTextSenden(const QString &text) = 0;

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

protected:
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

private:
    QString m_home;
    Clock &m_clock;
    std::unique_ptr<IniFile> m_ini;
    Competition m_competition;
    CurrentStarter m_starter;
    ResultEntry m_entry;
    OutputHub m_hub;
    PrfRepository m_repository;
    Vorlaeufig m_vorlaeufig;
    Round *m_round = nullptr; // a child of this object
    TimingSettings m_timingSettings;
    QString m_logFilePath;
    QWidget *m_mainWindow = nullptr;
};
