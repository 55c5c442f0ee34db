#pragma once

#include "console/line/SerialSettings.h"

#include <QDialog>
#include <QStringList>

class ConsoleContext;
class QButtonGroup;
class QComboBox;
class QPushButton;
class Line;

// How a port selector's item is kept in the INI file: the port number under "Com" and, where a
// device stands for it, the device under "Geraet".
namespace serialports {

struct Choice {
    int com = 0;
    QString geraet;
    bool operator==(const Choice &) const = default;
};

// Items of a port selector: "keine", "COM 1" to "COM 9", then the devices found on this machine.
QStringList portItems(const QStringList &found);

// What choosing an item stores. "COM n" keeps a device configured by hand (a pseudo-terminal of
// the simulator, an adapter named in the file) but drops one that the list shows as an item of
// its own, since that belonged to choosing that item. A found device is kept as port 1 with its
// name, which the line prefers over the port number.
Choice choiceForItem(int item, const QStringList &found, const QString &configured);

// The item that shows a stored choice.
int itemForChoice(const Choice &choice, const QStringList &found);

} // namespace serialports

// "Einstellungen der seriellen Schnittstelle": the ports of the timing line and the scoreboard
// line, the scoreboard's speed and the timing method. Kept in the program's INI file; the lines
// are opened at program start and again whenever the dialog closes.
class TfrmSerielleSchnitt : public QDialog {
    Q_OBJECT
public:
    // zeitLeitung, tafelLeitung: the timing line and the scoreboard line it opens and closes.
    // found: the devices to offer besides COM 1 to 9; by default those QSerialPortInfo finds.
    TfrmSerielleSchnitt(ConsoleContext *console, Line *zeitLeitung, Line *tafelLeitung,
                        const QStringList &found = foundDevices());

    QComboBox *cbSchnittstelle;
    QButtonGroup *RadioGroup1; // 0 "Computer", 1 "Tag Heuer CP 540"
    QComboBox *cbSchnittstelleScoreboard;
    QComboBox *cbBaut;
    QPushButton *btnOK;

    // Reads the INI file into the controls and opens the lines.
    void FormCreate();
    // Writes the INI file and reopens the lines; runs whenever the dialog closes.
    void FormClose();

    TimingMethod zeitmessmethode() const;
    static QStringList foundDevices();

signals:
    // The scoreboard line was (re)opened on this port; the board windows show it in their
    // captions.
    void tafelSchnittstelle(int com);
    // The timing method taken over: the timing window shows the device's net time or not.
    void zeitmessmethodeGewaehlt(bool heuer);
    // The lines are opened anew: earlier texts about them go.
    void leitungenNeu();
    // A line's state (empty when it is well) and a passing text.
    void leitungsStatus(bool tafel, const QString &text);
    void meldung(const QString &text);
    // The timing window's caption names the timing line's port.
    void zeitmessungBeschriftung(const QString &caption);

private:
    // Closes both lines and opens those with a port, with the method's speed and framing.
    void LeitungenOeffnen(bool captionsWithoutPort);
    serialports::Choice timingChoice() const;
    serialports::Choice scoreboardChoice() const;
    bool openLine(Line *line, const SerialLineSettings &settings, const QString &what);

    ConsoleContext *m_console;
    Line *m_zeitLeitung, *m_tafelLeitung;
    QStringList m_found;
    QString m_timingDevice, m_scoreboardDevice; // "Geraet" as read or last written
};
