#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The current row of the competition list: the current starter of the whole console. The main
// window publishes it whenever its current row changes; the round, the result store, the timing
// and dressage windows and the entry windows read it here. The starter's own fields have named
// accessors; the result columns, which the judging mode chooses by name, are read by value().
class CurrentStarter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isSet() const { return m_id != 0 || !m_fields.isEmpty(); }
    qint64 id() const { return m_id; }
    // The starter as the lists show it; empty when there is none.
    QString kopfNr() const { return text(QStringLiteral("KOPFNR")); }
    QString pferd() const { return text(QStringLiteral("PFNAM")); }
    QString reiter() const { return text(QStringLiteral("NAME")); }
    QString verein() const { return text(QStringLiteral("VNAME")); }
    QString nation() const { return text(QStringLiteral("TEAM")); }
    std::optional<int> mannschaftsnummer() const {
        const QVariant v = value(QStringLiteral("MANNSCHAFTNUMMER"));
        return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
    }
    // A column of the row by its name (any case); NULL when there is no row or no such column.
    QVariant value(const QString &field) const { return m_fields.value(field.toUpper()); }
    const QVariantMap &fields() const { return m_fields; }

    void set(qint64 id, const QVariantMap &fields) {
        m_id = id;
        m_fields = fields;
        emit changed();
    }
    void clear() { set(0, {}); }

signals:
    void changed();

private:
    QString text(const QString &field) const;

    qint64 m_id = 0;
    QVariantMap m_fields;
};
