#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;

// The controls of the timing window and their layout, as a form editor would give them: built
// once by formAufbauen, with their names, captions, fonts and first visibility. What they do is
// the window's (TfrmZeitmessung).
class ZeitmessungForm {
public:
    // ---- controls, by the names the tests and the settings use
    // --------------------------------------------------------------------------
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
    // The question of an implausible finish (answered by J or N), and what marks the running
    // ride: past its time limit, its time reconstructed after a restart of the machine.
    QLabel *labPlausibel, *labRittMarke;
    // Impulses of this ride that fit no step: a finish while nobody runs, a start while a rider
    // runs.
    QLabel *labFehlimpulse;
    // A failure of the round (a result that could not be stored), until a store goes through.
    QLabel *labFehler;
    // "Speichern läuft" while a result waits for the database; a database that does not answer.
    QLabel *labSpeichern, *labDatenbank;
    // The key legend below the impulse lists.
    QWidget *PanelTasten;
    QTimer *Timer1;
    QTimer *TimerCountdown;
    QAction *insNetzsenden1;

    // Menu.
    QMenu *Einstellungen1, *Tafel1, *Punkterechner1Menu, *Hilfe1, *LSSystem1;
    QAction *EZ1, *Alge1Fehler1, *Alge1KopfNrFehler1, *Alge2Zeit1, *Alge3KopfNrRang1, *ScoreboardPraeniteo1,
        *ScoreboardKestrada1, *Punkterechner1, *Tastaturbelegung1, *GAZ4loeschen1;

protected:
    // Builds the controls on the window, its menu, central widget and status bar.
    void formAufbauen(QMainWindow *window);
    // The central widget's grid, for what the window adds below the key legend.
    QGridLayout *raster = nullptr;
};
