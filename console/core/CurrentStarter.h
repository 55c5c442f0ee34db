#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The current row of the competition list: the current starter of the whole console. The main
// window publishes it whenever its current row changes; the timing and dressage windows and
// the entry windows read it here.
class CurrentStarter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isSet() const { return m_id != 0 || !m_fields.isEmpty(); }
    qint64 id() const { return m_id; }
    // A field of the row by its upper-case name; NULL when there is no row or no such field.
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
    qint64 m_id = 0;
    QVariantMap m_fields;
};
