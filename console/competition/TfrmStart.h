#pragma once

#include "GridLayout.h"
#include "common/ResultHistory.h"
#include "console/core/ResultStore.h"
#include "console/ranking/JudgingMode.h"

#include <QLabel>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QStringList>

class ConsoleContext;
class QAction;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class StartListModel;

// The competition list: the main window of the console. It lists the starters of the current
// competition and section with results and ranks; its current row is the current starter of
// the whole console.
class TfrmStart : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmStart(ConsoleContext *console);
    ~TfrmStart() override;

    // ---- state ----------------------------------------------------------------------------
    QStringList RoboTorisListe;
    QString RoboTorisDatei;

    // ---- the list (its connection is the console's) ----------------------------------------
    StartListModel *IBQueryStart;

    // ---- controls --------------------------------------------------------------------------
    QTableView *DBGrid1;
    QWidget *PanelEingabe;
    QLineEdit *edtK_Nr, *edtPferd, *edtReiter, *edtVerein, *edtNation;
    QLineEdit *edtFehler, *edtZeit, *edtAusgrund, *edtErgsumme;
    QPushButton *btnSpeichern;
    QWidget *Panel_2Phase;
    QLineEdit *edtFehler2Phase, *edtZeit2Pase, *edtAusStechen;
    QTimer *TimerRobotoris;
    QAction *Beenden1, *Import1, *Export1, *Einfuegen1, *Entfernen1, *Mannschaftsrangierung1, *Nationenpreis1,
        *Zeitnahme1, *Dressur1, *Start1, *Suche1, *Schnittstelle1, *EinstellungGrid1, *DruckStartliste1,
        *DruckErgebnis1, *DruckStechliste1, *DruckStartertafel1, *LEDSteuerung1, *Hilfe1, *Info1;
    QAction *DruckAenderungsprotokoll1 = nullptr;
    QList<QAction *> wertungItems; // the judging modes, in menu order

    // ---- operations ------------------------------------------------------------------------
    // "Aktualisierung": reloads the competition list. False when the list stays closed.
    bool Start1Click();
    // Reloads with the given order line; writes the log file header when asked to.
    bool reloadList(const QString &orderLine, bool withLogFile);
    // Closes the list and the connection.
    void closeList();

    // "Verlauf…" of the list's context menu for the current row.
    void verlaufZeigen();
    int currentRow() const;
    void setCurrentRow(int row);
    int rowCount() const;
    // A field of the current row (NULL when there is none).
    QVariant currentValue(const QString &field) const;
    qint64 currentId() const;

    // Competition and section chosen in the competition selection.
    int prfNr() const;
    int abtNr() const;
    ranking::JudgingMode wertung() const;

    // ---- handlers --------------------------------------------------------------------------
    // The current row changed: fills the entry panel.
    void DataSource1DataChange();
    // Key preview: true when the key was taken.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void edtFehlerExit();
    void edtZeitExit();
    void edtFehler2PhaseExit();
    void edtZeit2PaseExit();
    void Import1Click();
    void Beenden1Click();
    void Dressur1Click();
    void EinstellungGrid1Click();

    // ---- judging modes and result storage --------------------------------------------------
    // One handler per item of "Springen-Wertung"; each switches the mode.
    void OhneSpeichern1Click();
    void Idealzeit1Click();
    void Wertnote1Click();
    void NullFehlerOhneZeit1Click();
    void Umlauf1Click();
    void Umlauf2Click();
    void Stechen1Click();
    void Stechen2Click();
    void Stechen3Click();
    void Siegerrunde1Click();
    void ZweiPhasen1Click();
    void Zeitspringen1Click();
    void Punktespringen1Click();
    // Switches to a mode; false when it stopped early (a missing layout file).
    bool wertungWaehlen(ranking::JudgingMode mode);
    // The mode of a ride taken up after a restart: as wertungWaehlen, without the jump-off setup
    // and the timing settings (the ride brings its own); the list is loaded in any mode.
    bool wertungWiederherstellen(ranking::JudgingMode mode);
    // Loads a grid layout file of the home folder; false with a message when it cannot.
    bool layoutLaden(const QString &fileName);

    // "&Speichern": the result store saves the entry into the current row; a failure is shown.
    bool btnSpeichernClick();
    // F7 to F10: fill the entry with a status (they store nothing themselves).
    void statusTaste(int key);
    // A change by hand of the result of a starter other than the one of the ride (a starter
    // whose result is in the list already) asks once "Ergebnis von 285 Casall Ask ändern?";
    // false when the answer was no. The timing window's confirmation never comes here.
    bool fremdesErgebnisBestaetigen();

    // ---- start order, teams and search
    // Moves the starter at list position from to position to (both 1-based) and numbers the
    // starters still to start 1, 2, 3, ... in the new order. False when nothing was written.
    bool MoveStarter(int from, int to);
    // Drag and drop in the grid: a press remembers the row, a drop on another row moves it.
    void DBGrid1StartDrag(int gridRow);
    bool DBGrid1DragOver(QObject *source) const;
    void DBGrid1DragDrop(int gridRow);
    void Export1Click();
    void Einfuegen1Click();
    void Entfernen1Click();
    void Mannschaftsrangierung1Click();
    bool Nationenpreis1Click();
    void Suche1Click();
    // Makes the first row whose head number begins with the text the current row.
    bool KopfnummerSuchen(const QString &text);
    // Makes the row with this ID the current row, the last row when it is gone.
    void zeileMitId(qint64 id);
    // Makes the first row with exactly this head number the current row; false when none has.
    bool zeileMitKopfNr(int kopfNr);
    class FindDialog *frmSuche = nullptr;
    // Lets the grid's rows be dragged (called once while the window is built).
    void dragAndDropEinrichten();
    int dragGridRow = -1;
    int dragListPosition = 0;
    // ---- end of start order

signals:
    // The window was closed: the console ends.
    void geschlossen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Reopens the list on the open connection; the cursor goes to the first row.
    bool refreshList();
    void buildMenu();
    void buildEntryPanel();
    // The entry panel shows the result being entered.
    void eintragZeigen();
    // Publishes the current row as the console's current starter.
    void starterVeroeffentlichen();
    bool connectDatabase(QString *error);
    void writeLogHeader();
    // The measured times of the list's rows, for the marker of a corrected time.
    void zeitmarkenLaden();
    // Whether the list marks corrected times; the marks from a competition's history.
    bool zeitmarkenNoetig() const;
    void zeitmarkenSetzen(const QList<verlauf::Version> &verlauf);
    // The list read again behind a store, on the database thread.
    ResultStore::Nachlesen nachlesen();
    void showError(const QString &text);

    ConsoleContext *m_console;
    // The column arrangement in force (defaults until a layout file is loaded); every reload
    // keeps it.
    QList<GridColumn> m_layout;
    // The impulse log that could not be created and was reported.
    QString m_logFehlerGemeldet;
    // The row whose change by hand was confirmed; asked again once the row changes.
    qint64 m_aenderungBestaetigt = 0;
};
