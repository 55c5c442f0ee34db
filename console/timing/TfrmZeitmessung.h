#pragma once

#include <QMainWindow>
#include <QString>

class Console;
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

// Where a round stands.
enum Zeitzustand { Bereit = 0, Laeuft = 1, Jurystopp = 2, ImZiel = 3 };

// "Zeitmessung": the timing window. One round of one starter is run here; the starter is
// always the current row of the competition list.
class TfrmZeitmessung : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmZeitmessung(Console *console);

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
    QTimer *Timer1;
    QTimer *TimerCountdown;
    QAction *insNetzsenden1;

    // ---- timing state ----------------------------------------------------------------------
    Zeitzustand zustand = Bereit;
    bool startAktiv = false;
    bool zielAktiv = false;
    int phase = 0;
    int countdownZustand = 0;
    qint64 frequenz = 0;
    qint64 startTicks = 0;
    qint64 zielTicks = 0;
    int strafsekunden = 0;
    float fehlerpunkte = 0;
    float zeitfehler = 0;
    double juryPause = 0;
    int verweigerungen = 0;
    bool rangAnzeigen = true;
    bool zielUeberTaste = false;
    // The row written by the last finish and not yet confirmed, and what it held before.
    qint64 vorlaeufigID = 0;
    QString altFehler = QStringLiteral("0"), altZeit = QStringLiteral("0"), altAusgrund = QStringLiteral("0"),
            altErgebnis;
    double tagesbasis = 0;
    double zaehlerbasis = 0;
    quint32 geraetStartMs = 0, geraetZielMs = 0, geraetNettoMs = 0;

    Console *console() const { return m_console; }

private:
    Console *m_console;
};
