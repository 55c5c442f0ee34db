#pragma once

#include "ZeitmessungForm.h"
#include "console/core/OutputHub.h"
#include "console/core/TimingState.h"
#include "console/ranking/JudgingMode.h"

#include <QMainWindow>
#include <QSet>
#include <QString>

class ConsoleContext;
class ImpulseInput;
class ImpulseLog;
class Line;
class Round;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolButton;
class QCheckBox;
class QMenu;

// "Zeitmessung": the timing window. One round of one starter is run here; the starter is
// always the current row of the competition list. The window is a view: the round times, the
// timing input takes the line's impulses, the impulse log keeps the lists; the window shows
// them and hands them what the timekeeper does.
class TfrmZeitmessung : public QMainWindow, public ZeitmessungForm {
    Q_OBJECT
public:
    TfrmZeitmessung(ConsoleContext *console, ImpulseInput *eingang, ImpulseLog *log, Line *zeitLeitung,
                    Line *tafelLeitung);
    ~TfrmZeitmessung() override;

    ConsoleContext *console() const { return m_console; }
    // The round this window shows, the input that takes the impulses and the impulse lists.
    Round &round() const;
    ImpulseInput &eingang() const { return *m_eingang; }
    ImpulseLog &impulsLog() const { return *m_log; }

    // ---- operations ------------------------------------------------------------------------
    // Where a start or finish impulse came from: the button itself (mouse, keys that click it,
    // the end of the countdown, the delayed key impulse), a line of the timing line, the timing
    // device, the keyboard finish key, or an entry taken from an impulse list. For all but the
    // button, ticks is the impulse's stamp (Clock nanoseconds).
    enum ImpulsQuelle { quelleKnopf, quelleLeitung, quelleGeraet, quelleTaste, quelleListe };
    void btnStartClick(ImpulsQuelle quelle = quelleKnopf, qint64 ticks = 0);
    void btnZielClick(ImpulsQuelle quelle = quelleKnopf, qint64 ticks = 0);

    void btnStartAktivClick();
    void btnZielAktivClick();
    // Running-time refresh, every 100 ms while Timer1 runs.
    void Timer1Timer();
    // Confirms the result into the list and resets.
    void btnSpeichernClick();
    void btnResetClick();
    void Zuruecksetzen();
    // Undoes a finish: the time runs on from the first start reading.
    void btnRueckgangigClick();

    // The starter fields follow the console's current starter.
    void starterAnzeigen();
    // The second-phase controls follow the judging mode.
    void wertungAnzeigen(ranking::JudgingMode mode);
    // The settings summary and the dead times follow the timing settings.
    void einstellungenAnzeigen();

    // Key preview; true when the key is consumed.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void abwurf(bool entfernen);
    void verweigerung();
    void verweigerungEntfernen();
    void strafsekundenAendern(int delta);
    // F8 (status 1) and F9 (status 2) with their question; the answer comes later.
    void ausscheiden(int status);
    // F10.
    void nichtAngetreten();
    // F7.
    void ergebnisLoeschen();
    // Ctrl+F1: starts the time as many seconds back as edtZeit says (decimals allowed).
    void startZurueck();
    // One handler for the three countdown buttons: countdown before the start, jury stop and
    // restart during the round.
    void btnCountdownHaltClick();
    void TimerCountdownTimer();
    void btn2tePhaseClick();
    void btnSucheClick();
    void sbtnStartClick();
    void sbtnStopClick();
    void edtFehlerExit();
    void edtZeitExit();
    // "EZ" and a double-click on labEinstellungen: the timing settings, not modal.
    void EZ1Click();
    void Punkterechner1Click();

    // "Netz senden(UDP)": switched on, the network hears of it.
    void insNetzsenden1Click();

    // Colour of a button or panel: "face", "blue", "green" or "red"; and of the time's font:
    // "window", "black", "red" or "grey".
    static QString farbe(const QWidget *control);
    QString zeitFarbe() const;

    // The music jingles and their controls.
    class Musik *musik = nullptr;
    class MusikLeiste *PanelMusik = nullptr;

    // The state of a serial line (empty when it is well) and a passing status text.
    void leitungsStatus(bool tafel, const QString &text);
    void meldung(const QString &text);

    // ---- timing input ------------------------------------------------------------------------
    // The timing line and the scoreboard line; the serial settings open and close them.
    Line *VaComm1 = nullptr;
    Line *VaComm2 = nullptr;
    // The serial settings open this window's lines; the window shows what they report.
    void schnittstelleVerbinden(class TfrmSerielleSchnitt *einstellungen);
    // Taking an impulse from the lists ("Puls", double-click, space bar).
    void btnPulsStartClick();
    void btnPulsStopClick();
    void stgStartDblClick(int zeile);
    void stgStopDblClick(int zeile);
    // A channel selector changed: the input takes the channels, the focus goes back to the blue
    // button.
    void cbKanalChange();

protected:
    // The first time it is shown the window goes to the top right corner of the screen, where
    // it leaves the competition list's entry panel in view.
    void showEvent(QShowEvent *event) override;

private:
    void rittMarkeZeigen();
    QString m_zeitlimitText;
    bool m_rekonstruiert = false;
    void installTastenvorschau();
    void setFarbe(QWidget *control, const QString &colour);
    void setZeitFarbe();
    // An entry of the impulse log into its list (whose last row is always empty).
    void eingangVerbinden();
    // The selectors' texts as the input's channels.
    void kanaeleUebernehmen();
    void listeEintragen(bool ziel, int index);
    void panelZeigen(bool ziel, int anzeige);
    bool istWertung(ranking::JudgingMode mode) const;
    void listeZeigen(QTableWidget *list, bool starts);
    // The view follows the round.
    void rundeVerbinden();
    void verweigerungZeigen(int verweigerungen);
    void fuehrungZeigen(const struct Fuehrung &f);

    ConsoleContext *m_console;
    ImpulseInput *m_eingang;
    ImpulseLog *m_log;
    // The buttons shown blue: the one the timekeeper is expected to press next.
    QSet<const QWidget *> m_blaue;
    QObject *m_feldbeobachter = nullptr;
    bool m_platziert = false;
};
