#pragma once

#include <QDialog>
#include <array>
#include <optional>

class ConsoleContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the points calculator reads from the round it serves and writes into it. The timing
// window provides it; the calculator knows nothing else of that window.
class PointsRound {
public:
    virtual ~PointsRound() = default;
    virtual int refusals() const = 0;
    virtual float timeFaults() const = 0;
    // The timing settings' points per refusal, as typed.
    virtual QString pointsPerRefusal() const = 0;
    // The new faults value and the text of the faults field, whose change feeds the boards
    // and the display.
    virtual void setFaults(float faults, const QString &text) = 0;
};

// "Punkterechner": ticks the fences cleared in points jumping, and lets the timekeeper time the
// whole course from here.
class TfrmPunkterechner : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPunkterechner(ConsoleContext *console);

    // The round whose faults the calculation writes; without one only the points are shown.
    void setRound(PointsRound *round) { m_round = round; }

    // The obstacle-count panel: "Anzahl Hindernisse" and "set".
    QWidget *Panel2;
    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *set;

    QCheckBox *cb1, *cb2, *cb3, *cb4, *cb5, *cb6, *cb7, *cb8, *cb9, *cb10;
    QCheckBox *cbAltern, *cbJoker, *cbJokerFault;
    QLineEdit *edtPunkte;
    QPushButton *btnClear, *btnVerweigerung, *btnStart, *btnStop, *btnSpeichern, *Button1;

    void setClick();
    void cb1Click();
    void btnClearClick();
    void btnVerweigerungClick();
    void btnStartClick();
    void btnStopClick();
    void btnSpeichernClick();
    void Button1Click();
    // True when the key was handed on and is used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormClose();

    // Fence box k (1 to 10).
    QCheckBox *fenceBox(int k) const { return m_fences.at(k - 1); }

signals:
    // Forwarded to the timing window: its start-side and finish-side "Aktivieren", its
    // "Speichern", and a key for its key handling.
    void startAktivieren();
    void stopAktivieren();
    void speichern();
    void tasteWeitergeben(int key, Qt::KeyboardModifiers modifiers);

public slots:
    // The close box and Escape both end here.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void allesAbwaehlen();
    std::optional<int> anzahlHindernisse();

    ConsoleContext *m_console;
    PointsRound *m_round = nullptr;
    std::array<QCheckBox *, 10> m_fences;
};
