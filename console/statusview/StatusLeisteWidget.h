#pragma once

#include "console/status/StatusLeiste.h"

#include <QLabel>
#include <QList>
#include <QTimer>
#include <QWidget>

// One field of the strip: its words on the colour of its level. The tooltip holds the last
// error text in full; a click shows it at once.
class StatusFeld : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void zeigen(const StatusLeiste::Anzeige &anzeige);
    // The tooltip's text: the field's words and, below, the last error text.
    static QString tooltipText(const StatusLeiste::Anzeige &anzeige);
    // What fits into `breite` pixels: the whole text; else the link's short name with the rest
    // ("Zeit: nie geöffnet"); else that cut with "…", so a cut is always seen as one. text()
    // keeps the whole words.
    static QString passend(const QString &text, const QFontMetrics &metrik, int breite);
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The status strip: one row under a window with a field for every link of the console. It
// shows the model and redraws once a second so that the ages move on; it asks no device.
class StatusLeisteWidget : public QWidget {
    Q_OBJECT
public:
    explicit StatusLeisteWidget(StatusLeiste *leiste, QWidget *parent = nullptr);

    StatusFeld *feld(StatusLeiste::Feld feld) const;
    // Draws every field from the model now.
    void neuZeichnen();

    // The colour of a level (the words carry the meaning; the colour only helps the eye).
    static QString farbe(StatusLeiste::Stufe stufe);

private:
    StatusLeiste *m_leiste;
    QList<StatusFeld *> m_felder;
    QTimer m_takt;
};
