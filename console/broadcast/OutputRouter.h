#pragma once

#include "console/broadcast/OutputTargets.h"
#include "console/core/OutputHub.h"

#include <QObject>
#include <functional>
#include <optional>

// Runs the outputs of every displayed value of the timing window in their fixed order: the
// network, the ALGE boards and the Praeniteo and Kestrada boards. A value's outputs run when its
// text changes (a new head number for the starter); the hub announces every write, and a text
// written again runs nothing. The scoreboards share one remembered second, so that of several
// boards on the time only the first in the order gets the running seconds; the network
// remembers its own second for code 17.
class OutputRouter : public QObject {
    Q_OBJECT
public:
    explicit OutputRouter(OutputHub *hub, QObject *parent = nullptr);

    // Targets that are not set are skipped; none is owned.
    void setNetwork(DisplayOutput *network) { m_network = network; }
    void setAlge(AlgeOutput *alge) { m_alge = alge; }
    void setPraeniteo(BoardOutput *board) { m_praeniteo = board; }
    void setKestrada(BoardOutput *board) { m_kestrada = board; }
    // The team number of the current starter for code 22: nothing when team jumping is off, the
    // team ranking list is not open or no team of the list matches.
    void setTeamNumberSource(std::function<std::optional<QString>()> source) {
        m_teamNumber = std::move(source);
    }

    const ShownValues &values() const { return m_values; }
    double letzteTafelSekunde() const { return m_letzteTafelSekunde; }
    QString tafelZeittext() const { return m_tafelZeittext; }

public slots:
    void starterChanged(const StarterInfo &starter);
    void valueChanged(const OutputChange &change);
    // "Netz senden(UDP)" was switched on: it gates the network from now on, and 50:S goes out.
    // Switching it off goes to the sender alone (setNetzSenden(false)): nothing is sent then.
    void networkSwitchedOn();
    // The Kestrada window's "Penalty" and "Time" boxes, when ticked, run the faults and the
    // time outputs again with the values shown.
    void repeatFaults();
    void repeatTime();

private:
    bool netOn() const { return m_network && m_network->netzSenden(); }
    void send(int code, const QString &text);
    void starterOutputs();
    void faultsOutputs();
    void rankOutputs();
    void timeOutputs();
    // One scoreboard's time rule: the whole seconds once per new second while ready or
    // running, the full time when finished (which the boards repeat); nothing in a jury stop.
    template <typename Output> void boardTime(double value, Output output);

    ShownValues m_values;
    // The last text of each field, as the timing window starts: the time faults and the penalty
    // seconds show "0", the others nothing.
    QString m_zuletzt[5] = {{}, {}, {}, QStringLiteral("0"), QStringLiteral("0")};
    DisplayOutput *m_network = nullptr;
    AlgeOutput *m_alge = nullptr;
    BoardOutput *m_praeniteo = nullptr;
    BoardOutput *m_kestrada = nullptr;
    std::function<std::optional<QString>()> m_teamNumber;

    double m_letzteTafelSekunde = 0;
    QString m_tafelZeittext;
    double m_letzteNetzSekunde = 0;
};
