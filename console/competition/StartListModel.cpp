/*
 * Holds a fully read competition list as a table model: the field names, one row of QVariants per
 * entry, and a field-to-column map rebuilt on each setList. Column 0 carries only the state glyph
 * chosen from BOOL_START, and model column k shows field k-1, formatted through numtext with that
 * field's display format. Titles start from the default columns, are changed by setTitle and
 * outlast reloads. setZeitmarken adds the measured times by row ID; a row whose stored time in the
 * named column differs is drawn amber and italic, with a tooltip.
 */
#include "StartListModel.h"

#include "StartList.h"
#include "ZeitMarke.h"
#include "common/Database.h"
#include "common/NumberText.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Draws a 12x12 icon with a 2-pixel pen: a cross when cross is set, otherwise a tick.
QIcon glyph(const QColor &color, bool cross) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    if (cross) {
        p.drawLine(2, 2, 10, 10);
        p.drawLine(10, 2, 2, 10);
    } else {
        p.drawLine(2, 6, 5, 10);
        p.drawLine(5, 10, 10, 2);
    }
    return QIcon(pixmap);
}

} // namespace

StartListModel::StartListModel(QObject *parent) : QAbstractTableModel(parent) {
    // Entry 0 stays an empty icon; data never returns it, because glyph index 0 means no
    // decoration.
    m_glyphs[1] = glyph(QColor(0, 120, 0), false); // has a result
    m_glyphs[2] = glyph(QColor(190, 0, 0), true);  // out
    for (const auto &c : startlist::defaultColumns())
        m_titles.insert(c.field, c.title);
}

bool StartListModel::load(PrfRepository &repository, int prnum, int abteilung, const QString &orderLine,
                          QString *error) {
    prf::ListRows list;
    // The outcome of the read becomes the open flag, so a failed read still resets the model with
    // whatever readList left in list.
    const bool ok = repository.readList(prnum, abteilung, orderLine, &list, error);
    setList(std::move(list), ok);
    return ok;
}

void StartListModel::setList(prf::ListRows list, bool open) {
    beginResetModel();
    m_open = open;
    m_fields = list.fields;
    m_rows = std::move(list.rows);
    m_columnOf.clear();
    // Only the first occurrence of a name is mapped, and indexes are shifted by one for the glyph
    // column: fields ID, NAME, ID map ID to 1 and NAME to 2.
    for (int i = 0; i < m_fields.size(); ++i)
        if (!m_columnOf.contains(m_fields[i]))
            m_columnOf.insert(m_fields[i], i + 1);
    endResetModel();
}

void StartListModel::clear() {
    beginResetModel();
    // m_fields is kept, so columnCount stays the same while rowCount drops to 0.
    m_rows.clear();
    m_open = false;
    endResetModel();
}

int StartListModel::fieldColumn(const QString &field) const {
    // The lookup upper-cases the name; a field that is not in the map gives -1.
    return m_columnOf.value(field.toUpper(), -1);
}

QString StartListModel::fieldAt(int column) const {
    return column >= 1 && column <= m_fields.size() ? m_fields[column - 1] : QString();
}

QVariant StartListModel::value(int row, const QString &field) const {
    const int column = fieldColumn(field);
    // An out-of-range row or an unknown field gives an invalid QVariant.
    if (row < 0 || row >= m_rows.size() || column < 1)
        return {};
    return m_rows[row][column - 1];
}

void StartListModel::setTitle(const QString &field, const QString &title) {
    // The title is kept even when the current statement lacks the field; the header is refreshed
    // only when the field has a column.
    m_titles.insert(field.toUpper(), title);
    const int column = fieldColumn(field);
    if (column > 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString StartListModel::title(const QString &field) const {
    // With no stored title, the upper-cased field name is shown.
    return m_titles.value(field.toUpper(), field.toUpper());
}

int StartListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StartListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_fields.size()) + 1;
}

QString StartListModel::displayText(const QVariant &value, const QString &format) {
    return numtext::fieldText(value, format);
}

QVariant StartListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto &row = m_rows[index.row()];
    if (index.column() == 0) {
        if (role == Qt::DecorationRole) {
            const int c = fieldColumn(QStringLiteral("BOOL_START"));
            // No glyph when the statement has no BOOL_START field or the row's value is null.
            if (c < 1 || row[c - 1].isNull())
                return {};
            const int g = startlist::glyphIndex(row[c - 1].toInt());
            return g ? QVariant(m_glyphs[g]) : QVariant();
        }
    } else if (role == Qt::DisplayRole) {
        const QString field = m_fields[index.column() - 1];
        return displayText(row[index.column() - 1], startlist::displayFormat(field));
    } else if (role == Qt::EditRole) {
        return row[index.column() - 1];
    }
    // Only cells of the time column are marked, and only for background, tooltip and font;
    // zeitmarke, the lookup per row, is checked last.
    const bool markiert = index.column() > 0 && !m_zeitSpalte.isEmpty() &&
                          m_fields[index.column() - 1].compare(m_zeitSpalte, Qt::CaseInsensitive) == 0 &&
                          (role == Qt::BackgroundRole || role == Qt::ToolTipRole || role == Qt::FontRole) &&
                          !zeitmarke(index.row()).isEmpty();
    if (markiert) {
        // A corrected time: amber, italic, and the measured time in words.
        if (role == Qt::ToolTipRole)
            return zeitmarke(index.row());
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(0xFF, 0xC8, 0x60));
        QFont font;
        font.setItalic(true);
        return font;
    }
    // Unmarked cells alternate by row: even rows grey-green, odd rows cream.
    if (role == Qt::BackgroundRole)
        return QBrush(index.row() % 2 ? QColor(0xFF, 0xFB, 0xF0) : QColor(0xC0, 0xDC, 0xC0));
    return {};
}

void StartListModel::setZeitmarken(QHash<qint64, double> gemessen, const QString &zeitSpalte) {
    m_gemessen = std::move(gemessen);
    m_zeitSpalte = zeitSpalte;
    // The whole table is reported changed, since the marking of any row may have changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString StartListModel::zeitmarke(int row) const {
    if (m_zeitSpalte.isEmpty() || m_gemessen.isEmpty())
        return {};
    const auto it = m_gemessen.constFind(value(row, QStringLiteral("ID")).toLongLong());
    if (it == m_gemessen.cend())
        return {};
    const QVariant gespeichert = value(row, m_zeitSpalte);
    bool ok = false;
    const double zeit = gespeichert.toDouble(&ok);
    // Marked only when the stored time is a number and zeitmarke::abweichend finds it different
    // from the measured one.
    if (gespeichert.isNull() || !ok || !zeitmarke::abweichend(zeit, *it))
        return {};
    return zeitmarke::hinweis(zeit, *it);
}

QVariant StartListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The glyph column has an empty header.
    if (section == 0)
        return QString();
    return title(fieldAt(section));
}

Qt::ItemFlags StartListModel::flags(const QModelIndex &index) const {
    // The invalid index, the root, accepts drops, so rows can be dropped onto the empty area;
    // every item can be dragged and dropped onto.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}
