#pragma once

#include "GridLayout.h"

#include <QDialog>

class QListWidget;
class QSpinBox;
class QLineEdit;

// "Grid setup": shows, hides, orders and sizes the competition grid's columns.
class GridSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridSetupDialog(QWidget *parent = nullptr);

    // All fields of the list, in the order to offer them; the visible ones ticked.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const;

    QListWidget *lstSpalten;
    QLineEdit *edtTitel;
    QSpinBox *spnBreite;

private:
    void moveCurrent(int delta);
    void currentChanged();
    QList<GridColumn> m_columns;
};
