#pragma once

#include <QDialog>
#include <QSqlDatabase>

class ConsoleBase;
class QStandardItemModel;
class QTableView;

// "Mannschaftrangierung": how the teams of the competition stand (procedure RANG_MANNSCHAFT),
// and the riders of the selected team. Reads through a connection of its own.
class TfrmMannschaft : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMannschaft(ConsoleBase *console);
    ~TfrmMannschaft() override;

    QSqlDatabase IBDatabase1;
    QStandardItemModel *IBQueryMannschaft; // upper grid: the team ranking
    QStandardItemModel *IBQueryReiter;     // lower grid: the riders of the selected team
    QTableView *DBGrid1;
    QTableView *DBGrid2;

    // Reconnects to the main window's database and opens both grids; false when the ranking
    // cannot be read (the grids stay empty).
    bool FormActivate();
    void FormClose();
    // The selected team changed: lists its riders.
    void teamGewaehlt(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ConsoleBase *m_console;
};
