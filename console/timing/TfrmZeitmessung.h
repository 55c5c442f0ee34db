#pragma once

#include "console/core/OutputHub.h"
#include "console/core/TimingState.h"
#include "console/ranking/JudgingMode.h"

#include <QMainWindow>
#include <QString>

class ConsoleContext;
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
// always the current row of the competition list.
class TfrmZeitmessung : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmZeitmessung(ConsoleContext *console);
    ~TfrmZeitmessung() override;

    // ---- controls --------------------------------------------------------------------------
    QLineEdit *dbedtKopf_nr, *dbedtPferd, *dbedtReiter, *dbedtVerein, *dbedtNation;
    QLineEdit *edtZeit;   // running time, net time, countdown or status word
    QLineEdit *edtFehler; // faults plus time faults, or a score mark
    QLineEdit *labZeitfehler;
    QLineEdit *labStrafsec;
    QLineEdit *edtRang;
    QLabel *labelVerweigerung;
    QLabel *labEinstellungen;
    QWidget *PanelStart;
    QPushButton *btnStartAktiv, *btnStart, *btnPulsStart;
    QToolButton *sbtnStart;
    QComboBox *cbStart;
    QWidget *PanelStop;
    QPushButton *btnZielAktiv, *btnZiel, *btnPulsStop;
    QToolButton *sbtnStop;
    QComboBox *cbZiel;
    QComboBox *cb2Phase;
    QPushButton *btnRueckgangig, *btnSpeichern, *btnReset;
    QWidget *Panel2Phase;
    QPushButton *btnCountdown, *btnCountdownHalt, *btnCountdownWeiter;
    QLabel *labCountdown;
    QPushButton *btn2tePhase;
    QCheckBox *cb2PhasePause;
    QTableWidget *stgStart, *stgStop;
    QWidget *PanelHeuer;
    QLabel *Label36;
    QStatusBar *StatusBar1;
    // The state of the two serial lines stays in the status bar, the timing line's first, until
    // the line is opened again; passing texts (line errors, settings) go beside them.
    QLabel *labLeitungZeit, *labLeitungTafel;
    // The key legend below the impulse lists.
    QWidget *PanelTasten;
    QTimer *Timer1;
    QTimer *TimerCountdown;
    QAction *insNetzsenden1;

    // ---- the view's own state ---------------------------------------------------------------
    // The round's state lives in the round (round()); the window keeps what its impulse lists
    // need to show readings as times of day.
    qint64 frequenz = 0;
    double tagesbasis = 0;
    double zaehlerbasis = 0;
    // Long time format of the impulse texts ("HH:NN:SS,ZZZ"); see StartProtokollieren.
    QString langesZeitformat = QStringLiteral("HH:NN:SS,ZZZ");

    // Menu.
    QMenu *Einstellungen1, *Tafel1, *Punkterechner1Menu, *Hilfe1, *LSSystem1;
    QAction *EZ1, *Alge1Fehler1, *Alge1KopfNrFehler1, *Alge2Zeit1, *Alge3KopfNrRang1, *ScoreboardPraeniteo1,
        *ScoreboardKestrada1, *Punkterechner1, *Tastaturbelegung1, *GAZ4loeschen1;

    ConsoleContext *console() const { return m_console; }
    // The round this window shows.
    Round &round() const;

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

    // Enter an impulse into the start or stop list and append it to the impulse log. name is
    // "Startline", "Stopline", "StartlineH", "StoplineH", "JuryStop", "JuryStart" or
    // "Initialisieren"; marker is empty for an impulse of a side that was not armed, "*." for
    // the buttons, "*" for a line, the device or the finish key, "Pulse*" for an entry taken
    // from a list and "J*" for the jury. The timing input uses these for its not-armed rule.
    void StartProtokollieren(const QString &name, const QString &marker, qint64 ticks);
    void StopProtokollieren(const QString &name, const QString &marker, qint64 ticks);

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

    // ---- timing device input ---------------------------------------------------------------
    // (the serial line handlers and their state live in TfrmZeitmessungEingang.cpp)
public:
    // The timing line and the scoreboard line; the serial settings open and close them.
    class Line *VaComm1 = nullptr;
    class Line *VaComm2 = nullptr;
    // The timing method "Tag Heuer CP 540" as the serial settings last applied it.
    bool zeitmessungHeuer = false;
    // Input stamps (Clock nanoseconds), taken by the thread that saw the impulse.
    qint64 stempelDsr = 0, stempelCts = 0, stempelRing = 0, stempelGeraet = 0, stempelTaste = 0;
    // The last start-side and stop-side impulse that came while its side was not armed.
    qint64 letzterStartimpuls = 0, letzterZielimpuls = 0;
    // Readings of the last impulses the dead-time rule entered into the lists.
    qint64 protokolliertStart = 0, protokolliertZiel = 0, protokolliertZielRing = 0;
    // "TotZeit-Start/Stop" in ticks; the timing settings set it.
    qint64 totzeitTicks = 500'000'000;
    // A finish by the impulse key is pending (its reading is stempelTaste).
    bool zielUeberTaste = false;
    // The safety delay of the impulse key: a single-shot timer per side and the time it is due
    // (0 = nothing pending). The handlers check the due time on the Clock, so a timer that fires
    // early waits on, and a test moves the clock and calls the handler.
    QTimer *TStart = nullptr, *TZiel = nullptr;
    qint64 tasteStartFaellig = 0, tasteZielFaellig = 0;
    // The 50 ms red blink of a side's panel ends by this timer, never by blocking.
    QTimer *TimerBlinkStart = nullptr, *TimerBlinkStop = nullptr;

    // Creates the lines and timers and connects the input controls; the constructor calls it.
    void EingangEinrichten();
    // The serial settings open this window's lines; the window shows what they report.
    void schnittstelleVerbinden(class TfrmSerielleSchnitt *einstellungen);
    // One event of the timing line, handed to the handler of its kind.
    void VaComm1Event(const struct SerialEvent &event);
    void VaComm1Dsr(qint64 stempel, bool an);
    void VaComm1Cts(qint64 stempel, bool an);
    void VaComm1Ring(qint64 stempel, bool an);
    void VaComm1Rlsd(qint64 stempel, bool an);
    void VaComm1RxBuf(qint64 stempel, const QByteArray &daten);
    void VaComm1RxFlag(qint64 stempel, const QByteArray &zeile);
    void VaComm1Break(qint64 stempel);
    void VaComm1Error(quint32 fehler);
    // Taking an impulse from the lists ("Puls", double-click, space bar).
    void btnPulsStartClick();
    void btnPulsStopClick();
    void stgStartDblClick(int zeile);
    void stgStopDblClick(int zeile);
    // The impulse key (numeric keypad 0) and the ends of its safety delay.
    void ImpulsTaste();
    void TStartTimer();
    void TZielTimer();
    void PanelStartBlinkEnde();
    void PanelStopBlinkEnde();
    // A channel selector changed: the focus goes back to the blue button.
    void cbKanalChange();

    // Helpers of the handlers above.
    bool zweiPhasenWertung() const;
    void startNichtAktiv(qint64 stempel);
    void zielNichtAktiv(qint64 stempel, qint64 &protokolliert);
    // The armed finish from a line or the device through cbZiel or cb2Phase: ends the time or,
    // in the phase it does not end, leaves the finish armed (green when gruenLassen).
    bool zielVonLeitung(qint64 stempel, bool ueberPhasenwahl, ImpulsQuelle quelle, bool gruenLassen);
    void blinkStart();
    void blinkStop();
    static qint64 listenStempel(const QTableWidget *liste, int zeile);
    // ---- end of timing device input --------------------------------------------------------

protected:
    // The first time it is shown the window goes to the top right corner of the screen, where
    // it leaves the competition list's entry panel in view.
    void showEvent(QShowEvent *event) override;

private:
    void installTastenvorschau();
    void setFarbe(QWidget *control, const QString &colour);
    void setZeitFarbe();
    void protokollieren(QTableWidget *list, const QString &name, const QString &marker, qint64 ticks);
    bool istWertung(ranking::JudgingMode mode) const;
    void listeZeigen(QTableWidget *list, bool starts);
    // The view follows the round.
    void rundeVerbinden();
    void verweigerungZeigen(int verweigerungen);
    void gestartetZeigen();
    void zurueckgesetztZeigen();

    ConsoleContext *m_console;
    QObject *m_feldbeobachter = nullptr;
    bool m_platziert = false;
};
