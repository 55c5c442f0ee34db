#include "ListModel.h"

#include "common/NumberText.h"

#include <QHeaderView>
#include <QTableView>

ListModel::ListModel(QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

int ListModel::column(const QString &field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ListModel::setRows(QVector<QVector<QVariant>> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant ListModel::value(int row, const QString &field) const {
    const int c = column(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return m_rows[row].value(c);
}

int ListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return numtext::fieldText(m_rows.value(index.row()).value(index.column()));
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_columns.size())
        return {};
    const Column &c = m_columns[section];
    return c.title.isEmpty() ? c.field : c.title;
}

Qt::ItemFlags ListModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ListModel::setUpGrid(QTableView *grid, ListModel *model, const QFont &font, int rowHeight,
                          const QColor &base, const QColor &alternate) {
    grid->setModel(model);
    grid->setFont(font);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setShowGrid(true);
    grid->setAlternatingRowColors(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setWordWrap(false);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    grid->setPalette(palette);
    // Every row has the same height, so a list of hundreds of starters is laid out at once.
    QHeaderView *rows = grid->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(rowHeight);
    QHeaderView *titles = grid->horizontalHeader();
    titles->setFixedHeight(24);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < model->columnCount(); ++i)
        grid->setColumnWidth(i, model->columns().at(i).width);
}
