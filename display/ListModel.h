#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

class QTableView;

// A read-only table for the display's grids: fixed columns (field, title, width) over rows of
// texts. The windows hand over all rows after each read of the database; the model changes only
// the rows that differ.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title; // empty: the field's name
        int width;
    };
    explicit ListModel(QList<Column> columns, QObject *parent = nullptr);

    const QList<Column> &columns() const { return m_columns; }
    int column(const QString &field) const;
    void setRows(QVector<QVector<QVariant>> rows);
    // The rows as the grid shows them, a text per column (made where there is time for it, off
    // the user-interface thread); only the rows that differ from the last are changed.
    void setTexts(QVector<QStringList> texts);
    // The text of a cell.
    QVariant value(int row, const QString &field) const;
    // The text of the column with the most characters, over all rows.
    QString longestText(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Sets up a grid as the display's grids look: titles, widths, rows of one height, lines,
    // alternating row colours, no row header, vertical scroll bar only, no editing, no focus.
    static void setUpGrid(QTableView *grid, ListModel *model, const QFont &font, int rowHeight,
                          const QColor &base, const QColor &alternate);
    // The grid's type, with rows and titles to match.
    static void scaleGrid(QTableView *grid, const QFont &font);
    // Columns of weight 0 as wide as their title and a four-digit number, of weight -1 as wide as
    // their title and longest text (at most a third of the grid); the others share the rest of
    // the grid's width by their weights.
    static void fitColumns(QTableView *grid, const QList<int> &weights);

private:
    void findLongest();

    QList<Column> m_columns;
    // The cells' texts, made once per read rather than at every paint.
    QVector<QStringList> m_texts;
    QStringList m_longest;
};
