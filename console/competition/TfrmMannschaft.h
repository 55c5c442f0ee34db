#pragma once

#include <QDialog>

class ConsoleContext;
class QStandardItemModel;
class QTableView;

// "Mannschaftrangierung": how the teams of the competition stand (procedure RANG_MANNSCHAFT),
// and the riders of the selected team. Reads on the console's database thread, behind the
// results queued before: a database that hangs leaves the window empty, never the console
// frozen.
class TfrmMannschaft : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMannschaft(ConsoleContext *console);
    ~TfrmMannschaft() override;

    QStandardItemModel *IBQueryMannschaft; // upper grid: the team ranking
    QStandardItemModel *IBQueryReiter;     // lower grid: the riders of the selected team
    QTableView *DBGrid1;
    QTableView *DBGrid2;

    // Empties both grids and reads them anew; they fill when the read answers (they stay empty
    // when the ranking cannot be read).
    void FormActivate();
    // The selected team changed: lists its riders.
    void teamGewaehlt(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext *m_console;
    // Only the answer of the last read is shown.
    quint64 m_lesung = 0;
    // The grids are being filled by an answer: the selection it sets reads nothing.
    bool m_fuellt = false;
};
