/*
 * Stores the settings of the competition the console works on, each setter followed by its signal:
 * the name and team setters stay silent when nothing changes, the number and mode setters always
 * emit.
 */
#include "Competition.h"

#include "ModeTable.h"

void Competition::setDatabaseName(const QString &name) {
    if (name == m_databaseName)
        return;
    m_databaseName = name;
    emit databaseNameChanged();
}

void Competition::setNumber(int prfNr, int abtNr) {
    m_prfNr = prfNr;
    m_abtNr = abtNr;
    emit numberChanged();
}

void Competition::setMannschaft(bool on) {
    if (on == m_mannschaft)
        return;
    m_mannschaft = on;
    emit mannschaftChanged(on);
}

void Competition::setWertung(ranking::JudgingMode mode) {
    m_wertung = mode;
    if (mode != ranking::JudgingMode::NoStore) {
        const ModeSettings settings = modetable::settings(mode);
        // A mode other than NoStore starts from empty columns, so leaving TwoPhases drops its
        // Stechen columns; NoStore keeps the columns in force.
        m_spalten = prf::ResultColumns{};
        m_spalten.fehler = settings.fehlerSpalte;
        m_spalten.zeit = settings.zeitSpalte;
        m_spalten.ausgrund = settings.ausgrundSpalte;
        if (mode == ranking::JudgingMode::TwoPhases) {
            m_spalten.fehler2 = QStringLiteral("Fehler1Stechen");
            m_spalten.zeit2 = QStringLiteral("Zeit1Stechen");
            m_spalten.ausgrund2 = QStringLiteral("Stechen");
        }
    }
    emit wertungChanged(mode);
}
