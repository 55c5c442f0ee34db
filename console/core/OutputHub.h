#pragma once

#include "console/core/TimingState.h"

#include <QMetaType>
#include <QObject>
#include <QString>

// The displayed values of the timing window that the network and the scoreboards follow.
enum class OutputField {
    Faults,         // faults plus time faults, or a score mark, as shown
    Time,           // running time, net time, countdown or a status word, as shown
    Rank,           // the rank, empty when there is none
    TimeFaults,     // the time faults alone
    PenaltySeconds, // the penalty seconds
};

// The current starter as the timing window shows it.
struct StarterInfo {
    QString kopfNr, pferd, reiter, verein, nation;
    bool operator==(const StarterInfo &) const = default;
};

// One new text of a displayed value, with the state of the round at that moment. timeRed is
// whether the time is shown in red (countdown, second phase, a jury stop) when the field is the
// time.
struct OutputChange {
    OutputField field = OutputField::Faults;
    QString text;
    Zeitzustand zustand = Bereit;
    bool timeRed = false;
};

Q_DECLARE_METATYPE(StarterInfo)
Q_DECLARE_METATYPE(OutputChange)

// One hub of typed changes: the round and the current starter announce every displayed value
// here, and the outputs (network, scoreboards) listen, without knowing the timing window. Every
// write of a value is announced, also when its text did not change; the routing of the outputs
// decides what a repeated text sends.
class OutputHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void announceStarter(const StarterInfo &starter) { emit starterChanged(starter); }
    void announce(const OutputChange &change) { emit valueChanged(change); }
    void announceNetworkSwitchedOn() { emit networkSwitchedOn(); }

signals:
    void starterChanged(const StarterInfo &starter);
    void valueChanged(const OutputChange &change);
    // "Netz senden(UDP)" was switched on.
    void networkSwitchedOn();
};
