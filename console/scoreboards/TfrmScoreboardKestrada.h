#pragma once

#include "console/broadcast/OutputTargets.h"

#include <QWidget>

class Line;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

// "ScoreboardKestrada": which of the timing window's values go to the Kestrada matrix board, on
// which of its numbered lines and with which text attached; switches the board on and off and
// sets its brightness.
class TfrmScoreboardKestrada : public QWidget, public BoardOutput {
    Q_OBJECT
public:
    explicit TfrmScoreboardKestrada(QWidget *parent = nullptr);

    // VaComm2 of the timing window; writes to a closed line are dropped.
    void setLine(Line *line) { m_line = line; }
    void setSchnittstelle(int com);

    QPushButton *btnTafelOn, *btnTafelOff, *btnBrightness, *btnsendScrollText;
    QSlider *tbBrightness;
    QCheckBox *cbFehler, *cbZeit, *cbK_No, *cbRang;
    QComboBox *cboxPenalty, *cboxTime, *cboxNr, *cboxRang, *ComboBox1;
    QLineEdit *edtFehler, *edtTime, *edtKopfNr, *edtRang, *Edit5;
    QCheckBox *cbFehlerAnhang, *cbZeitAnhang, *cbK_NrAnhang, *cbRangAnhang;

    void btnTafelOnClick();
    void btnTafelOffClick();
    void btnBrightnessClick();
    void cbFehlerClick();
    void cbZeitClick();

    // The text on the board line chosen in the combo box; nothing when its text is no line.
    void KestradaTextSenden(const QComboBox *zeile, const QString &text);

    bool penaltyOn() const override;
    bool timeOn() const override;
    bool kopfNrOn() const override;
    bool rankOn() const override;
    void faultsOut(const QString &faults) override;
    void timeOut(const QString &time) override;
    void kopfNrOut(const QString &kopfNr) override;
    void rankOut(const QString &faults, const QString &rank) override;

signals:
    // "Penalty" or "Time" ticked: the timing window's faults or time outputs run again, so
    // that every board whose output is on shows the value at once.
    void penaltyTicked();
    void timeTicked();
    // A line number that is not one of the board's lines, for the status bar.
    void statusText(const QString &text);

private:
    static QString withSuffix(const QString &value, const QCheckBox *attach, const QLineEdit *suffix);
    void write(const QByteArray &frame);

    Line *m_line = nullptr;
};
