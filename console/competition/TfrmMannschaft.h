#pragma once

#include <QDialog>

class ConsoleContext;
class QStandardItemModel;
class QTableView;

// "Mannschaftrangierung": how the teams of the competition stand (procedure RANG_MANNSCHAFT),
// and the riders of the selected team. Reads through the console's connection.
class TfrmMannschaft : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMannschaft(ConsoleContext *console);
    ~TfrmMannschaft() override;

    QStandardItemModel *IBQueryMannschaft; // upper grid: the team ranking
    QStandardItemModel *IBQueryReiter;     // lower grid: the riders of the selected team
    QTableView *DBGrid1;
    QTableView *DBGrid2;

    // Reads both grids anew on the console's connection (opened when it is not yet); false when
    // the ranking cannot be read (the grids stay empty).
    bool FormActivate();
    // The selected team changed: lists its riders.
    void teamGewaehlt(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext *m_console;
};
