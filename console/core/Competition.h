#pragma once

#include "common/PrfRepository.h"
#include "console/ranking/JudgingMode.h"

#include <QObject>
#include <QString>

// The competition the console works on: the database, competition number and section, the
// judging mode with the result columns it writes, and team jumping. The competition selection
// sets number, section and team jumping, the main window the mode; every other window reads
// them here.
class Competition : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    int prfNr() const { return m_prfNr; }
    int abtNr() const { return m_abtNr; }
    void setNumber(int prfNr, int abtNr);

    bool mannschaft() const { return m_mannschaft; }
    void setMannschaft(bool on);

    ranking::JudgingMode wertung() const { return m_wertung; }
    bool speichert() const { return m_wertung != ranking::JudgingMode::NoStore; }
    bool ist(ranking::JudgingMode mode) const { return m_wertung == mode; }
    // Chooses the mode; every mode but "Ohne Speichern" brings its result columns (that one keeps
    // the columns in force, as it stores nothing).
    void setWertung(ranking::JudgingMode mode);

    // The result columns of the mode in force; the second phase only in "Zwei Phasen".
    const prf::ResultColumns &spalten() const { return m_spalten; }

signals:
    void databaseNameChanged();
    void numberChanged();
    void mannschaftChanged(bool on);
    void wertungChanged(ranking::JudgingMode mode);

private:
    QString m_databaseName;
    int m_prfNr = 0, m_abtNr = 0;
    bool m_mannschaft = false;
    ranking::JudgingMode m_wertung = ranking::JudgingMode::NoStore;
    prf::ResultColumns m_spalten;
};
