#pragma once

#include "console/broadcast/OutputTargets.h"

#include <QWidget>
#include <functional>

class Line;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// "Score Board Praeniteo": which of the timing window's values go to the Praeniteo board, on
// which of its lettered lines, and how bright the board is. Sends at once when a value is
// switched on or off; the router sends the changes.
class TfrmTafelPraeniteo : public QWidget, public BoardOutput {
    Q_OBJECT
public:
    explicit TfrmTafelPraeniteo(QWidget *parent = nullptr);

    // VaComm2 of the timing window; writes to a closed line are dropped.
    void setLine(Line *line) { m_line = line; }
    // The timing window's values that a ticked box sends.
    void setValueSource(std::function<ShownValues()> source) { m_values = std::move(source); }
    // The caption the serial settings give the window once the scoreboard port is chosen.
    void setSchnittstelle(int com);

    QCheckBox *cbSend, *cbFehler, *cbZeit, *cbK_No, *cbRang, *CheckBox1;
    QComboBox *cboxPenalty, *cboxTime, *cboxNr, *cboxRang;
    QSlider *TrackBar1;
    QLabel *Label1, *Label2, *Label3;

    void cbSendClick();
    void cbFehlerClick();
    void cbZeitClick();
    void cbK_NoClick();
    void cbRangClick();
    void TrackBar1Change();
    void CheckBox1Click();
    void FormShow();

    void PraeniteoFehlerSenden(const QString &value);
    void PraeniteoZeitSenden(const QString &value);
    void PraeniteoKopfNrSenden(const QString &value);
    void PraeniteoFehlerRangSenden(const QString &first, const QString &second);
    void PraeniteoKopfNrRangSenden(const QString &kopfNr, const QString &rank);

    bool penaltyOn() const override;
    bool timeOn() const override;
    bool kopfNrOn() const override;
    bool rankOn() const override;
    void faultsOut(const QString &faults) override;
    void timeOut(const QString &time) override;
    void kopfNrOut(const QString &kopfNr) override;
    void rankOut(const QString &faults, const QString &rank) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void write(const QByteArray &telegram);
    ShownValues shown() const { return m_values ? m_values() : ShownValues{}; }

    Line *m_line = nullptr;
    std::function<ShownValues()> m_values;
};
