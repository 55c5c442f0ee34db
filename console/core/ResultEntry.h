#pragma once

#include <QObject>
#include <QString>

// The result of the current starter as it is being entered: the texts of the main window's
// entry panel (faults, time, status, key and the second phase). The panel shows and edits them;
// the round, the score-mark dialog and the status keys fill them; the result store reads them
// (ergebnis::lesen) and stores them. Texts, because the timekeeper types them: "4,5" becomes
// "4.5" when the field is left, and a text that is not a number must stop a save with a message
// naming it.
struct ResultTexts {
    QString fehler, zeit, ausgrund, ergebnis;
    QString fehler2, zeit2, ausgrund2;
    bool operator==(const ResultTexts &) const = default;
};

// The starter the entry belongs to, as the panel shows it: taken from the list's current row
// with its result, so in "Ohne Speichern" (where nothing is taken over) the panel keeps the
// starter of the last result taken over.
struct StarterTexte {
    QString kopfNr, pferd, reiter, verein, nation;
    bool operator==(const StarterTexte &) const = default;
};

class ResultEntry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const ResultTexts &texts() const { return m_texts; }
    QString fehler() const { return m_texts.fehler; }
    QString zeit() const { return m_texts.zeit; }
    QString ausgrund() const { return m_texts.ausgrund; }
    QString ergebnis() const { return m_texts.ergebnis; }
    QString fehler2() const { return m_texts.fehler2; }
    QString zeit2() const { return m_texts.zeit2; }
    QString ausgrund2() const { return m_texts.ausgrund2; }
    const StarterTexte &starter() const { return m_starter; }

    void setTexts(const ResultTexts &texts) {
        if (texts == m_texts)
            return;
        m_texts = texts;
        emit changed();
    }
    void setFehler(const QString &t) { set(&ResultTexts::fehler, t); }
    void setZeit(const QString &t) { set(&ResultTexts::zeit, t); }
    void setAusgrund(const QString &t) { set(&ResultTexts::ausgrund, t); }
    void setErgebnis(const QString &t) { set(&ResultTexts::ergebnis, t); }
    void setFehler2(const QString &t) { set(&ResultTexts::fehler2, t); }
    void setZeit2(const QString &t) { set(&ResultTexts::zeit2, t); }
    void setAusgrund2(const QString &t) { set(&ResultTexts::ausgrund2, t); }
    void setStarter(const StarterTexte &starter) {
        if (starter == m_starter)
            return;
        m_starter = starter;
        emit starterChanged();
    }

signals:
    void changed();
    void starterChanged();

private:
    void set(QString ResultTexts::*field, const QString &text) {
        if (m_texts.*field == text)
            return;
        m_texts.*field = text;
        emit changed();
    }
    ResultTexts m_texts;
    StarterTexte m_starter;
};
