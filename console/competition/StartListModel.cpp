#include "StartListModel.h"

#include "StartList.h"
#include "common/Database.h"
#include "common/NumberText.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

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
    m_glyphs[1] = glyph(QColor(0, 120, 0), false); // has a result
    m_glyphs[2] = glyph(QColor(190, 0, 0), true);  // out
    for (const auto &c : startlist::defaultColumns())
        m_titles.insert(c.field, c.title);
}

namespace {

QVariant trimmed(QVariant v) {
    if (v.typeId() == QMetaType::QString && !v.isNull()) {
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        v = s;
    }
    return v;
}

} // namespace

QStringList StartListModel::fieldNames(const QSqlQuery &query, const QString &sql) {
    // The driver builds a record with one catalogue query per column; the names of a statement
    // never change, so they are asked for once.
    const auto cached = m_namesOf.constFind(sql);
    if (cached != m_namesOf.cend())
        return *cached;
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toUpper();
    m_namesOf.insert(sql, names);
    return names;
}

bool StartListModel::load(QSqlDatabase database, const QString &listSql, const QString &rankSql,
                          QString *error) {
    beginResetModel();
    m_rows.clear();
    m_fields.clear();
    m_columnOf.clear();
    m_open = false;
    QString failure;
    // One snapshot for both statements, so that ranks and rows belong together.
    const bool ownTransaction = database.transaction();
    {
        QSqlQuery ranks(database);
        ranks.setForwardOnly(true);
        QHash<qint64, QVector<QVariant>> rankOf;
        QStringList rankFields;
        if (!ranks.exec(rankSql)) {
            failure = db::engineText(ranks.lastError());
        } else {
            rankFields = fieldNames(ranks, rankSql);
            const int idColumn = int(rankFields.indexOf(QStringLiteral("ID")));
            while (ranks.next()) {
                QVector<QVariant> values(rankFields.size());
                for (int i = 0; i < rankFields.size(); ++i)
                    values[i] = trimmed(ranks.value(i));
                rankOf.insert(ranks.value(idColumn).toLongLong(), values);
            }
            if (ranks.lastError().isValid())
                failure = db::engineText(ranks.lastError());
        }
        ranks.finish();

        QSqlQuery list(database);
        list.setForwardOnly(true);
        if (failure.isEmpty() && !list.exec(listSql))
            failure = db::engineText(list.lastError());
        if (failure.isEmpty()) {
            const QStringList listFields = fieldNames(list, listSql);
            const int listCount = int(listFields.size());
            m_fields = listFields + rankFields;
            for (int i = 0; i < m_fields.size(); ++i)
                if (!m_columnOf.contains(m_fields[i]))
                    m_columnOf.insert(m_fields[i], i + 1);
            const int idColumn = int(listFields.indexOf(QStringLiteral("ID")));
            const QVector<QVariant> noRank(rankFields.size());
            while (list.next()) {
                QVector<QVariant> row(m_fields.size());
                for (int i = 0; i < listCount; ++i)
                    row[i] = trimmed(list.value(i));
                const auto found = rankOf.constFind(list.value(idColumn).toLongLong());
                const QVector<QVariant> &rank = found == rankOf.cend() ? noRank : *found;
                for (int i = 0; i < rank.size(); ++i)
                    row[listCount + i] = rank[i];
                m_rows.append(row);
            }
            if (list.lastError().isValid())
                failure = db::engineText(list.lastError());
        }
        list.finish();
    }
    if (ownTransaction)
        database.commit();
    if (!failure.isEmpty()) {
        m_rows.clear();
        m_fields.clear();
        m_columnOf.clear();
        if (error)
            *error = failure;
    }
    m_open = failure.isEmpty();
    endResetModel();
    return m_open;
}

void StartListModel::clear() {
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

int StartListModel::fieldColumn(const QString &field) const {
    return m_columnOf.value(field.toUpper(), -1);
}

QString StartListModel::fieldAt(int column) const {
    return column >= 1 && column <= m_fields.size() ? m_fields[column - 1] : QString();
}

QVariant StartListModel::value(int row, const QString &field) const {
    const int column = fieldColumn(field);
    if (row < 0 || row >= m_rows.size() || column < 1)
        return {};
    return m_rows[row][column - 1];
}

void StartListModel::setTitle(const QString &field, const QString &title) {
    m_titles.insert(field.toUpper(), title);
    const int column = fieldColumn(field);
    if (column > 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
}

QString StartListModel::title(const QString &field) const {
    return m_titles.value(field.toUpper(), field.toUpper());
}

int StartListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StartListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_fields.size()) + 1;
}

QString StartListModel::displayText(const QVariant &value, const QString &format) {
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return format.isEmpty() ? numtext::general(value.toDouble())
                                : numtext::format(format, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return format.isEmpty() ? value.toString() : numtext::format(format, value.toDouble());
    default:
        return value.toString();
    }
}

QVariant StartListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto &row = m_rows[index.row()];
    if (index.column() == 0) {
        if (role == Qt::DecorationRole) {
            const int c = fieldColumn(QStringLiteral("BOOL_START"));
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
    if (role == Qt::BackgroundRole)
        return QBrush(index.row() % 2 ? QColor(0xFF, 0xFB, 0xF0) : QColor(0xC0, 0xDC, 0xC0));
    return {};
}

QVariant StartListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QString();
    return title(fieldAt(section));
}

Qt::ItemFlags StartListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}
