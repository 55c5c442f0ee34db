#include "AutoLabel.h"

AutoLabel::AutoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y,
                     const QFont &font, Qt::Alignment alignment)
    : QLabel(parent), m_anchorX(x), m_alignment(alignment & Qt::AlignHorizontal_Mask) {
    setObjectName(name);
    setFont(font);
    setAlignment(m_alignment | Qt::AlignTop);
    move(x, y);
    QLabel::setText(text);
    place();
}

void AutoLabel::setText(const QString &text) {
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    place();
}

void AutoLabel::place() {
    const QSize size = sizeHint();
    int left = m_anchorX;
    if (m_alignment & Qt::AlignRight)
        left = m_anchorX - size.width();
    else if (m_alignment & Qt::AlignHCenter)
        left = m_anchorX - size.width() / 2;
    setGeometry(left, y(), size.width(), size.height());
}

void AutoLabel::moveTopLeft(const QPoint &point) {
    const int width = sizeHint().width();
    if (m_alignment & Qt::AlignRight)
        m_anchorX = point.x() + width;
    else if (m_alignment & Qt::AlignHCenter)
        m_anchorX = point.x() + width / 2;
    else
        m_anchorX = point.x();
    move(x(), point.y());
    if (m_rightMargin >= 0 && parentWidget())
        m_rightMargin = parentWidget()->width() - m_anchorX;
    place();
}

void AutoLabel::anchorRight(int designParentWidth) {
    m_rightMargin = designParentWidth - m_anchorX;
}

void AutoLabel::parentResized(int parentWidth) {
    if (m_rightMargin < 0)
        return;
    m_anchorX = parentWidth - m_rightMargin;
    place();
}
