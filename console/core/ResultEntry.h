#pragma once

#include <QObject>
#include <QString>

// The result of the current starter as it is being entered: the texts of the main window's
// entry panel (faults, time, status, key and the second phase). The main window shows and edits
// them; the timing window, the score-mark dialog and the status keys fill them; the save
// stores them. Texts, not numbers, because the save reads them as the timekeeper typed them.
struct ResultTexts {
    QString fehler, zeit, ausgrund, ergebnis;
    QString fehler2, zeit2, ausgrund2;
    bool operator==(const ResultTexts &) const = default;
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

signals:
    void changed();

private:
    void set(QString ResultTexts::*field, const QString &text) {
        if (m_texts.*field == text)
            return;
        m_texts.*field = text;
        emit changed();
    }
    ResultTexts m_texts;
};
