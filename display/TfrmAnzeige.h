#pragma once

#include "display/core/SpeakerInfo.h"
#include "display/core/VistrelSettings.h"
#include "display/lists/DisplayLists.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QTimer>

class ListModel;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class QTableView;
class TfrmMannschaft;
class Vistrel;

// "Modul Sprecher Anzeige": the current starter with faults, time and rank as the console
// broadcasts them, above the starters still to go and the ranking from the database. The live
// values come from the receiver on every datagram; the lists from the reader's thread after
// every event "update", so neither ever waits for the other.
//
// Made to be read from a few metres: places, type and grids grow with the window (designed for
// 1366 by 768), the grids' columns fill their width, and nothing is said by colour alone: a
// stale state has a banner across the window, the time says in words why it is red. A strip
// tells the speaker what to say next (switched off in the context menu, kept in vistrel.INI);
// the team ranking stands beside the ranking in team jumping.
class TfrmAnzeige : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmAnzeige(Vistrel *vistrel);

    // The label of that name in any of the three layouts (labKopf_nr, labE, labKurRang, ...).
    QLabel *label(const QString &name) const { return m_labels.value(name); }

    // ---- controls ------------------------------------------------------------------------
    QWidget *Panel1;       // upper panel: show jumping
    QWidget *PanelDressur; // over Panel1: dressage
    QWidget *PanelKuer;    // over Panel1: freestyle
    QFrame *Panel4;
    QLabel *Label7; // the last-rider line
    QLabel *labKopf_nr, *labPfName, *labReiter, *labVerein, *labNation, *labFehler, *labZeit, *labRang,
        *labZeitfehler, *labStrafsec;
    // Why the time is shown as it is ("Zeit überschritten", "Countdown", "Jurystopp ...").
    QLabel *labZeitGrund;
    // Across the window while the lists are stale.
    QLabel *labBanner;
    // The speaker's information: title, leader, rider on course, counts.
    QFrame *Sprecherinfo;
    QLabel *labInfoTitel, *labInfoFuehrend, *labInfoKurs, *labInfoZahlen;
    QSplitter *Splitter1;
    QWidget *Panel2, *Panel3;
    QLabel *Label4, *Label5;
    QTableView *SMDBGrid2; // start list
    QTableView *SMDBGrid1; // ranking
    ListModel *IBQuery2;
    ListModel *IBQuery1;
    QMenu *PopupMenu1;
    QAction *Aussenanzeige1, *Datenpfad1, *Sprecherinfo1, *Mannschaft1;
    // Status bar: how old the lists are, and what became of the live page.
    QLabel *labStand, *labSeite;
    // What vistrel.INI holds that cannot be used, and what is used instead; hidden when all is
    // well.
    QLabel *labEinstellungen;

    // ---- handlers ------------------------------------------------------------------------
    // The event "update" (the path dialog's OK calls it too): the last-rider line, then the
    // lists are read afresh. Other names are ignored.
    void IBEvents1EventAlert(const QString &name);
    void Aussenanzeige1Click();
    void Datenpfad1Click();
    // Switches the speaker's information on or off and keeps the choice in vistrel.INI.
    void Sprecherinfo1Click(bool on);
    // Opens the team ranking again after the speaker closed it.
    void Mannschaft1Click();
    void FormClose();
    // The path dialog's OK: connect to its database, then show the display and refresh.
    void uebernehmen(const VistrelSettings &settings);
    // The team ranking's pane, beside the ranking.
    void mannschaftAufnehmen(TfrmMannschaft *team);

    // Redraws the upper panel from the live values.
    void anzeigen();
    // The lists of the last read that reached the window.
    const speaker::Lists &listen() const { return m_listen; }
    // When the lists were read; invalid before the first read.
    QDateTime stand() const { return m_listen.readAt; }
    // What the strip says now.
    const speaker::Info &info() const { return m_info; }
    // Places and type against the design size (1 at 1366 by 768).
    double scale() const { return m_scale; }

signals:
    // Both lists of a read are in their grids.
    void listenAngezeigt();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSpringen();
    void buildDressur();
    void buildKuer();
    void buildLists();
    void buildStrip();
    QLabel *fixedLabel(const QString &name, QWidget *parent, int x, int y, int w, int h, int px);
    QLabel *autoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y,
                      const QFont &font, Qt::Alignment alignment = Qt::AlignLeft);
    void letzterReiter();
    void optionenSenden();
    void verbunden(int request);
    void nichtVerbunden(int request, const QString &error);
    void listenUebernehmen(const speaker::Lists &lists);
    void verloren(const QString &error);
    void standAnzeigen();
    void infoAnzeigen();
    void zeitGrundAnzeigen();
    void skalieren();
    void platzieren();
    void spaltenAnpassen(QTableView *grid);
    void titelAnzeigen();

    Vistrel *m_vistrel;
    QHash<QString, QLabel *> m_labels;
    speaker::Lists m_listen;
    speaker::Pace m_pace;
    QList<speaker::RoundResults> m_nochZuStarten;
    QList<std::optional<int>> m_nochKopfnr;
    speaker::Info m_info;
    QString m_pfad;
    int m_startRequest = 0;
    int m_okRequest = 0;
    QDateTime m_verlorenSeit;
    // The ranking of the last read is on its way to its grid.
    bool m_ranglisteFolgt = false;
    QString m_verlorenWeil;
    double m_scale = 1;
    // The time text and when it last changed, to see a time that stands.
    QString m_zeitText;
    qint64 m_zeitSeit = 0;
    QTimer m_zeitUhr;
    QTimer m_infoUhr;
    TfrmMannschaft *m_mannschaft = nullptr;
    // The speaker closed the team ranking: it stays closed until opened again.
    bool m_mannschaftZu = false;
};
