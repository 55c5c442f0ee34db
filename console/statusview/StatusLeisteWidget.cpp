/*
 * Draws the status strip as a row of labels, one per entry of StatusLeiste::felder(). Each label
 * is refilled from the model's Anzeige whenever geaendert() fires and on a one-second timer, so
 * the ages keep moving. A StatusFeld keeps its full words in text() and in the tooltip, but paints
 * a version shortened to its width, with the background colour from farbe() set through a style
 * sheet. The label list is built in the order of felder(), and feld() and neuZeichnen() depend on
 * that shared order.
 */
#include "StatusLeisteWidget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Pixels kept free on each side of the words; sizeHint() adds twice this, so the painted inset
// does not cut a text that would otherwise fit.
constexpr int innenAbstand = 6;
}

void StatusFeld::zeigen(const StatusLeiste::Anzeige &anzeige) {
    setText(anzeige.text);
    setToolTip(tooltipText(anzeige));
    // Only the background follows the level; the text colour and the border stay the same for
    // every level.
    setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: black; padding: 1px 0px; border: 1px solid #888; }")
            .arg(StatusLeisteWidget::farbe(anzeige.stufe)));
}

// Without details the tooltip is just the field's words; with details "locked", the words are
// followed by a blank line and "Letzter Fehler: locked".
QString StatusFeld::tooltipText(const StatusLeiste::Anzeige &anzeige) {
    return anzeige.details.isEmpty()
               ? anzeige.text
               : anzeige.text + QStringLiteral("\n\nLetzter Fehler: ") + anzeige.details;
}

QString StatusFeld::passend(const QString &text, const QFontMetrics &metrik, int breite) {
    if (metrik.horizontalAdvance(text) <= breite)
        return text;
    static const QList<std::pair<QString, QString>> kurz = {
        {QStringLiteral("Zeitmessung"), QStringLiteral("Zeit")},
        {QStringLiteral("Anzeigetafel"), QStringLiteral("Tafel")},
        {QStringLiteral("Roboter"), QStringLiteral("Rob.")},
        {QStringLiteral("Datenbank"), QStringLiteral("DB")},
        {QStringLiteral("Sicherung"), QStringLiteral("Sich.")},
    };
    QString kuerzer = text;
    // The short name replaces only what stands before the first colon, and only when that whole
    // prefix is a listed long name; e.g. "Datenbank: hängt seit 10:02:00" becomes "DB: hängt seit
    // 10:02:00". With no colon (-1) or a leading one (0), the text is left as it is.
    const qsizetype doppelpunkt = text.indexOf(u':');
    for (const auto &[lang, k] : kurz)
        if (doppelpunkt > 0 && text.left(doppelpunkt) == lang) {
            kuerzer = k + text.mid(doppelpunkt);
            break;
        }
    // A shortened text that now fits comes back unchanged; otherwise its end is replaced with an
    // ellipsis.
    return metrik.elidedText(kuerzer, Qt::ElideRight, breite);
}

QSize StatusFeld::sizeHint() const {
    return QLabel::sizeHint() + QSize(2 * innenAbstand, 0);
}

void StatusFeld::paintEvent(QPaintEvent *) {
    // The background and the border are the style sheet's; the words are drawn so that they fit.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect innen = contentsRect().adjusted(innenAbstand, 0, -innenAbstand, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    // QLabel's own painting is not called, so the words appear only here; passend() gets the width
    // of the inset rectangle, the same inset that sizeHint() allows for.
    painter.drawText(innen, Qt::AlignVCenter | Qt::AlignLeft, passend(text(), fontMetrics(), innen.width()));
}

void StatusFeld::mousePressEvent(QMouseEvent *event) {
    // Shows the tooltip at the click point at once instead of after the hover delay; the event
    // still goes on to QLabel.
    QToolTip::showText(event->globalPosition().toPoint(), toolTip(), this);
    QLabel::mousePressEvent(event);
}

StatusLeisteWidget::StatusLeisteWidget(StatusLeiste *leiste, QWidget *parent)
    : QWidget(parent), m_leiste(leiste) {
    setObjectName(QStringLiteral("Statusleiste"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(3);
    const QStringList namen = {QStringLiteral("statusZeitmessung"), QStringLiteral("statusTafel"),
                               QStringLiteral("statusNetz"),        QStringLiteral("statusRoboter"),
                               QStringLiteral("statusDatenbank"),   QStringLiteral("statusSicherung")};
    const QList<StatusLeiste::Feld> felder = StatusLeiste::felder();
    for (int i = 0; i < felder.size(); ++i) {
        auto *f = new StatusFeld(this);
        // value() gives an empty name if felder() ever has more entries than this list.
        f->setObjectName(namen.value(i));
        f->setTextInteractionFlags(Qt::NoTextInteraction);
        // A long field (several channels) is cut rather than widening the window; the tooltip
        // has it whole.
        f->setMinimumWidth(1);
        m_felder.append(f);
        layout->addWidget(f);
    }
    // The stretch keeps the fields at their hinted widths on the left instead of spreading them
    // over the row.
    layout->addStretch(1);
    connect(m_leiste, &StatusLeiste::geaendert, this, &StatusLeisteWidget::neuZeichnen);
    m_takt.setInterval(1000);
    connect(&m_takt, &QTimer::timeout, this, &StatusLeisteWidget::neuZeichnen);
    m_takt.start();
    // Fills the fields once now, so they are not empty until the first tick or change.
    neuZeichnen();
}

StatusFeld *StatusLeisteWidget::feld(StatusLeiste::Feld feld) const {
    // A field missing from felder() gives index -1, for which value() returns nullptr.
    return m_felder.value(StatusLeiste::felder().indexOf(feld));
}

void StatusLeisteWidget::neuZeichnen() {
    const QList<StatusLeiste::Feld> felder = StatusLeiste::felder();
    for (int i = 0; i < felder.size(); ++i)
        m_felder[i]->zeigen(m_leiste->anzeige(felder[i]));
}

QString StatusLeisteWidget::farbe(StatusLeiste::Stufe stufe) {
    switch (stufe) {
    case StatusLeiste::Stufe::Ruhe:
        return QStringLiteral("#dcdcdc");
    case StatusLeiste::Stufe::Gut:
        return QStringLiteral("#b6e3b0");
    case StatusLeiste::Stufe::Warnung:
        return QStringLiteral("#ffe08a");
    case StatusLeiste::Stufe::Fehler:
        return QStringLiteral("#ff9c9c");
    }
    // Reached only for a value outside the four levels, which gets an empty colour.
    return {};
}
