#pragma once

#include "common/PrfRepository.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QVector>

// The competition list as the grid shows it. The whole result of the list statement is read at
// once, so that the read transaction ends with the load and the grid never waits on the
// database while the timekeeper scrolls. Column 0 is the state glyph, then one column per
// field of the statement.
class StartListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StartListModel(QObject *parent = nullptr);

    // Reads the competition's list with its ranks and replaces the rows; on failure the list is
    // left empty (closed).
    bool load(PrfRepository &repository, int prnum, int abteilung, const QString &orderLine, QString *error);
    // Replaces the rows with a list read elsewhere (the database thread); open false: a read
    // that failed (the list is closed).
    void setList(prf::ListRows list, bool open = true);
    void clear();
    bool isOpen() const { return m_open; }

    // Model column of a field (first occurrence), -1 when the statement has none.
    int fieldColumn(const QString &field) const;
    QString fieldAt(int column) const;
    QStringList fields() const { return m_fields; }
    QVariant value(int row, const QString &field) const;
    void setTitle(const QString &field, const QString &title);
    QString title(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString displayText(const QVariant &value, const QString &format);

    // The time each row's timing measured (by ID) and the time column of the judging mode: a
    // stored time that differs is shown marked, with the measured one in its tooltip.
    void setZeitmarken(QHash<qint64, double> gemessen, const QString &zeitSpalte);
    // The tooltip of the row's marked time; empty when it is not marked.
    QString zeitmarke(int row) const;

private:
    QStringList m_fields;
    QHash<QString, int> m_columnOf;
    QHash<QString, QString> m_titles;
    QVector<QVector<QVariant>> m_rows;
    QIcon m_glyphs[3];
    bool m_open = false;
    QHash<qint64, double> m_gemessen;
    QString m_zeitSpalte;
};
