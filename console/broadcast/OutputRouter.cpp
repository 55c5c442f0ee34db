/*
 * Routes starter changes and displayed-value changes from an OutputHub to the network sender and
 * to the ALGE, Praeniteo and Kestrada boards. valueChanged drops a text that repeats the field's
 * last text, stores the new value in m_values and calls that field's output method. Each output
 * method checks that its target is set and switched on. Time outputs are thinned to whole seconds
 * through boardTime and the remembered seconds, while the full time goes out at the finish.
 */
#include "OutputRouter.h"

#include "common/NumberText.h"

#include <cmath>

namespace {

// The clock counts up in these two states, so only whole seconds are shown in them.
bool ticksPerSecond(Zeitzustand zustand) {
    return zustand == Bereit || zustand == Laeuft;
}

// Whole seconds of a time; adding 0 turns -0 into 0.
double wholeSeconds(double value) {
    // For example, trunc(-0.4) gives -0.0, and adding 0.0 yields 0.0, so it compares and formats
    // like zero.
    return std::trunc(value) + 0.0;
}

// For example, 4.25 is scaled to 425 before it is formatted.
QString hundredths(double value) {
    return numtext::general(value * 100);
}

} // namespace

OutputRouter::OutputRouter(OutputHub *hub, QObject *parent) : QObject(parent) {
    connect(hub, &OutputHub::starterChanged, this, &OutputRouter::starterChanged);
    connect(hub, &OutputHub::valueChanged, this, &OutputRouter::valueChanged);
    connect(hub, &OutputHub::networkSwitchedOn, this, &OutputRouter::networkSwitchedOn);
}

// The same head number returns without any output, even when the other starter fields differ.
void OutputRouter::starterChanged(const StarterInfo &starter) {
    // A new starter is a new head number.
    if (starter.kopfNr == m_values.starter.kopfNr)
        return;
    m_values.starter = starter;
    starterOutputs();
}

void OutputRouter::valueChanged(const OutputChange &change) {
    // The outputs of a value run when its text changes; the same text again sends nothing.
    QString &zuletzt = m_zuletzt[int(change.field)];
    if (change.text == zuletzt)
        return;
    zuletzt = change.text;
    m_values.zustand = change.zustand;
    switch (change.field) {
    case OutputField::Faults:
        m_values.faults = change.text;
        faultsOutputs();
        break;
    case OutputField::Time:
        m_values.time = change.text;
        m_values.timeRed = change.timeRed;
        timeOutputs();
        break;
    case OutputField::Rank:
        m_values.rank = change.text;
        rankOutputs();
        break;
    case OutputField::TimeFaults:
        m_values.timeFaults = change.text;
        // Time faults and penalty seconds go only to the network, as codes 9 and 10.
        send(9, change.text);
        break;
    case OutputField::PenaltySeconds:
        m_values.penaltySeconds = change.text;
        send(10, change.text);
        break;
    }
}

void OutputRouter::networkSwitchedOn() {
    // Without a network target, switching it on does nothing, and no 50:S is sent.
    if (!m_network)
        return;
    m_network->setNetzSenden(true);
    m_network->UdpSenden(50, QStringLiteral("S"));
}

void OutputRouter::repeatFaults() {
    faultsOutputs();
}

void OutputRouter::repeatTime() {
    timeOutputs();
}

void OutputRouter::send(int code, const QString &text) {
    if (netOn())
        m_network->UdpSenden(code, text);
}

void OutputRouter::starterOutputs() {
    const StarterInfo &s = m_values.starter;
    // The order is the Praeniteo head number, then network codes 1–5 and the heading 99, then
    // ALGE, team code 22 and Kestrada.
    if (m_praeniteo && m_praeniteo->kopfNrOn())
        m_praeniteo->kopfNrOut(s.kopfNr);
    if (netOn()) {
        send(1, s.kopfNr);
        send(2, s.pferd);
        send(3, s.reiter);
        send(4, s.verein);
        send(5, s.nation);
        send(99, QStringLiteral("Überschrift"));
    }
    if (m_alge && m_alge->kopfNrRangSenden()) {
        // The rank sent here is whatever m_values still holds from earlier.
        m_alge->AlgeKopfNrRangSenden('C', s.kopfNr, m_values.rank);
        m_alge->AlgeKopfNrRangSenden('C', s.kopfNr, m_values.rank);
    }
    if (netOn() && m_teamNumber) {
        if (const std::optional<QString> team = m_teamNumber())
            send(22, *team);
    }
    if (m_kestrada && m_kestrada->kopfNrOn())
        m_kestrada->kopfNrOut(s.kopfNr);
}

void OutputRouter::faultsOutputs() {
    const QString &text = m_values.faults;
    send(6, text);
    if (m_alge) {
        // The faults text is converted to a number (0 passed as the second argument) and scaled to
        // hundredths, e.g. "4" becomes 400.
        const QString value = hundredths(numtext::toDouble(text, 0));
        if (m_alge->fehlerSenden()) {
            m_alge->AlgeFehlerSenden('A', value);
            m_alge->AlgeFehlerSenden('A', value);
        }
        if (m_alge->kopfNrFehlerSenden()) {
            m_alge->AlgeKopfNrWertSenden('A', m_values.starter.kopfNr, value);
            m_alge->AlgeKopfNrWertSenden('A', m_values.starter.kopfNr, value);
        }
    }
    if (m_praeniteo && m_praeniteo->penaltyOn())
        m_praeniteo->faultsOut(text);
    if (m_kestrada && m_kestrada->penaltyOn())
        m_kestrada->faultsOut(text);
}

void OutputRouter::rankOutputs() {
    const QString &rank = m_values.rank;
    if (m_praeniteo && m_praeniteo->rankOn())
        m_praeniteo->rankOut(m_values.faults, rank);
    send(8, rank);
    if (m_alge && m_alge->kopfNrRangSenden()) {
        m_alge->AlgeKopfNrRangSenden('C', m_values.starter.kopfNr, rank);
        m_alge->AlgeKopfNrRangSenden('C', m_values.starter.kopfNr, rank);
    }
    // The board's rank telegram also carries the current faults text.
    if (m_kestrada && m_kestrada->rankOn()) {
        // An emptied rank is not shown; the board gets the whole starter again instead.
        if (!rank.isEmpty())
            m_kestrada->rankOut(m_values.faults, rank);
        else
            starterOutputs();
    }
}

template <typename Output> void OutputRouter::boardTime(double value, Output output) {
    if (ticksPerSecond(m_values.zustand)) {
        const double seconds = wholeSeconds(value);
        if (seconds != wholeSeconds(m_letzteTafelSekunde)) {
            output(seconds, false);
            m_letzteTafelSekunde = value;
        }
    } else if (m_values.zustand == ImZiel) {
        output(value, true);
    }
}

void OutputRouter::timeOutputs() {
    const QString &text = m_values.time;
    const double value = numtext::toDouble(text, 0);
    // An empty time skips the boards, but the network still gets code 7 with the empty text.
    if (m_kestrada && m_kestrada->timeOn() && !text.isEmpty()) {
        boardTime(value, [this](double shown, bool finished) {
            m_tafelZeittext = numtext::fixed(shown, 2);
            m_kestrada->timeOut(m_tafelZeittext);
            if (finished)
                m_kestrada->timeOut(m_tafelZeittext);
        });
    }
    if (m_praeniteo && m_praeniteo->timeOn() && !text.isEmpty()) {
        boardTime(value, [this](double shown, bool finished) {
            m_praeniteo->timeOut(numtext::fixed(shown, 2));
            if (finished)
                m_praeniteo->timeOut(numtext::fixed(shown, 2));
        });
    }
    if (netOn()) {
        send(7, text);
        if (m_values.timeRed)
            send(11, QStringLiteral("clRed"));
        // Code 17 keeps its own remembered second, so it thins independently of the boards.
        if (ticksPerSecond(m_values.zustand)) {
            const double seconds = wholeSeconds(value);
            if (seconds != wholeSeconds(m_letzteNetzSekunde)) {
                send(17, numtext::fixed(seconds, 2));
                m_letzteNetzSekunde = value;
            }
        } else if (m_values.zustand == ImZiel) {
            send(17, numtext::fixed(value, 2));
            m_letzteNetzSekunde = value;
        }
    }
    // ALGE runs after the other boards and shares their remembered second, so it gets a running
    // second only when neither earlier board took it.
    if (m_alge && m_alge->zeitSenden() && !text.isEmpty()) {
        // The ALGE boards get every telegram twice, the running seconds too.
        boardTime(value, [this](double shown, bool) {
            m_alge->AlgeWertSenden('C', hundredths(shown));
            m_alge->AlgeWertSenden('C', hundredths(shown));
        });
    }
}
