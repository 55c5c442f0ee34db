#include "ListModel.h"

#include "common/NumberText.h"

#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

ListModel::ListModel(QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

int ListModel::column(const QString &field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

QVector<QStringList> textsOf(const QVector<QVector<QVariant>> &rows) {
    QVector<QStringList> texts;
    texts.reserve(rows.size());
    for (const QVector<QVariant> &row : rows) {
        QStringList line;
        line.reserve(row.size());
        for (const QVariant &value : row)
            line << numtext::fieldText(value);
        texts << line;
    }
    return texts;
}

// Draws a cell as the display's grids show it, background, text clipped to the cell, without
// the style's item machinery, and with each text laid out once: a read of the lists repaints
// hundreds of cells on the thread that also shows the running time, and most of their texts
// (names, horses) are the same as at the last read.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = option.palette;
        const QColor background = selected ? palette.color(QPalette::Highlight)
                                  : (option.features & QStyleOptionViewItem::Alternate)
                                      ? palette.color(QPalette::AlternateBase)
                                      : palette.color(QPalette::Base);
        painter->fillRect(option.rect, background);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        // The type changes with the window: then every text is laid out anew.
        if (m_font != option.font) {
            m_layouts.clear();
            m_font = option.font;
        }
        auto found = m_layouts.constFind(text);
        if (found == m_layouts.cend()) {
            if (m_layouts.size() > 4096)
                m_layouts.clear();
            QStaticText layout(text);
            layout.setTextFormat(Qt::PlainText);
            layout.prepare(QTransform(), option.font);
            found = m_layouts.insert(text, layout);
        }
        const QRect cell = option.rect.adjusted(3, 0, -3, 0);
        const int top = cell.top() + (cell.height() - option.fontMetrics.height()) / 2;
        painter->save();
        painter->setClipRect(cell);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        if (found->size().width() <= cell.width()) {
            painter->drawStaticText(cell.left(), top, *found);
        } else {
            // Too long for its column: it ends in "…", never in the middle of a letter.
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, cell.width()));
        }
        painter->restore();
    }

private:
    mutable QHash<QString, QStaticText> m_layouts;
    mutable QFont m_font;
};

} // namespace

void ListModel::setRows(QVector<QVector<QVariant>> rows) {
    setTexts(textsOf(rows));
}

void ListModel::setTexts(QVector<QStringList> texts) {
    // Most reads change a row or two, or nothing (the event comes for every change of PRF): the
    // rows before and after the change stay as they are, and only the rows between are changed,
    // taken out or put in. The grid keeps its scroll position, and redraws what changed.
    const qsizetype oldCount = m_texts.size(), newCount = texts.size();
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_texts[prefix] == texts[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_texts[oldCount - 1 - suffix] == texts[newCount - 1 - suffix])
        ++suffix;
    const qsizetype oldMiddle = oldCount - prefix - suffix, newMiddle = newCount - prefix - suffix;
    if (oldMiddle == 0 && newMiddle == 0)
        return;
    const qsizetype same = std::min(oldMiddle, newMiddle);
    if (oldMiddle > newMiddle) {
        beginRemoveRows({}, int(prefix + same), int(prefix + oldMiddle - 1));
        m_texts.remove(prefix + same, oldMiddle - same);
        endRemoveRows();
    } else if (newMiddle > oldMiddle) {
        beginInsertRows({}, int(prefix + same), int(prefix + newMiddle - 1));
        m_texts.insert(prefix + same, newMiddle - same, QStringList());
        for (qsizetype i = prefix + same; i < prefix + newMiddle; ++i)
            m_texts[i] = texts[i];
        endInsertRows();
    }
    for (qsizetype i = prefix; i < prefix + same; ++i)
        m_texts[i] = texts[i];
    findLongest();
    if (same > 0)
        emit dataChanged(index(int(prefix), 0), index(int(prefix + same - 1), columnCount() - 1),
                         {Qt::DisplayRole});
}

void ListModel::findLongest() {
    m_longest = QStringList(m_columns.size());
    for (const QStringList &row : std::as_const(m_texts))
        for (qsizetype c = 0; c < row.size() && c < m_longest.size(); ++c)
            if (row[c].size() > m_longest[c].size())
                m_longest[c] = row[c];
}

QString ListModel::longestText(int column) const {
    return m_longest.value(column);
}

QVariant ListModel::value(int row, const QString &field) const {
    const int c = column(field);
    if (row < 0 || row >= m_texts.size() || c < 0)
        return {};
    return m_texts[row].value(c);
}

int ListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_texts.size());
}

int ListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_texts.size())
        return {};
    return m_texts[index.row()].value(index.column());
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
    grid->setItemDelegate(new GridDelegate(grid));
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
    titles->setMinimumSectionSize(8);
    for (int i = 0; i < model->columnCount(); ++i)
        grid->setColumnWidth(i, model->columns().at(i).width);
}

void ListModel::scaleGrid(QTableView *grid, const QFont &font) {
    if (grid->font() == font)
        return;
    grid->setFont(font);
    const int px = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    grid->verticalHeader()->setDefaultSectionSize(int(px * 1.35) + 2);
    QFont titles = font;
    titles.setPixelSize(std::max(10, int(px * 0.8)));
    grid->horizontalHeader()->setFont(titles);
    grid->horizontalHeader()->setFixedHeight(QFontMetrics(titles).height() + 10);
    // The columns are set to fill the grid exactly; the header must not widen a narrow one.
    grid->horizontalHeader()->setMinimumSectionSize(8);
}

void ListModel::fitColumns(QTableView *grid, const QList<int> &weights) {
    auto *model = qobject_cast<ListModel *>(grid->model());
    if (!model)
        return;
    const QFontMetrics cells(grid->font());
    const QFontMetrics titles(grid->horizontalHeader()->font());
    const int columns = model->columnCount();
    int fixed = 0, shares = 0;
    QList<int> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        const int weight = weights.value(c, 1);
        if (weight > 0) {
            shares += weight;
            continue;
        }
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const QString sample = weight < 0 ? model->longestText(c) : QStringLiteral("0000");
        widths[c] = std::max(titles.horizontalAdvance(title), cells.horizontalAdvance(sample)) + 14;
        if (weight < 0)
            widths[c] = std::min(widths[c], grid->viewport()->width() / 3);
        fixed += widths[c];
    }
    const int rest = std::max(0, grid->viewport()->width() - fixed);
    int given = 0, last = -1;
    for (int c = 0; c < columns; ++c) {
        const int weight = weights.value(c, 1);
        if (weight <= 0)
            continue;
        widths[c] = shares > 0 ? rest * weight / shares : 0;
        given += widths[c];
        last = c;
    }
    // What the division leaves over goes to the last column, so that the grid is filled.
    if (last >= 0)
        widths[last] += rest - given;
    for (int c = 0; c < columns; ++c)
        if (grid->columnWidth(c) != widths[c])
            grid->setColumnWidth(c, widths[c]);
}
