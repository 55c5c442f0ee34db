#pragma once

#include "display/lists/DisplayLists.h"

#include <QWidget>

class ListModel;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class Vistrel;

// "Mannschaftrangierung" of the speaker's display: how the teams stand (RANG_MANNSCHAFT) and the
// riders of the selected team. Both grids only show: the display never writes the database. It
// stands beside the ranking inside the speaker's display, never over it, and once the speaker
// closes it, it stays closed until opened again.
class TfrmMannschaft : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMannschaft(Vistrel *vistrel);

    ListModel *IBQuery1; // team ranking
    ListModel *IBTable1; // riders of the selected team
    QTableView *SMDBGrid1;
    QTableView *SMDBGrid2;
    QSplitter *Splitter1;
    QLabel *labTitel;
    QPushButton *btnSchliessen;

    // Re-reads the team ranking (on the reader's thread; the grids follow when it arrives).
    void FormActivate();
    void FormClose();
    // Display message 22: selects the team of that number, when the ranking has been read.
    void MannschaftSuchen(int nummer);
    // A read of the team ranking arrived.
    void uebernehmen(const speaker::Teams &teams);
    // True once the ranking has been read and until the window is closed.
    bool geoeffnet() const { return m_geoeffnet; }
    // The team number of the selected row; 0 when none.
    int gewaehlteMannschaft() const;

signals:
    // The speaker closed it.
    void geschlossen();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void reiterZeigen();
    void zeileWaehlen(int row);

    Vistrel *m_vistrel;
    speaker::Teams m_teams;
    bool m_geoeffnet = false;
};
