#pragma once

#include <QLabel>

// A label that sizes itself to its text and keeps one edge where it was placed: the left edge,
// the centre or the right edge, as its alignment says. The displays' values change length all
// the time (a time of 9.80 becomes 10.20); a right-aligned time must not wander to the right.
class AutoLabel : public QLabel {
    Q_OBJECT
public:
    // x is the left edge, the centre or the right edge by the alignment.
    AutoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y, const QFont &font,
              Qt::Alignment alignment = Qt::AlignLeft);

    void setText(const QString &text);
    // Moves the label so that its top-left corner lies at the point; its anchor follows.
    void moveTopLeft(const QPoint &point);
    // Keeps the anchor a fixed distance from the parent's right edge (a control anchored to the
    // top right of a maximised window).
    void anchorRight(int designParentWidth);
    void parentResized(int parentWidth);

private:
    void place();

    int m_anchorX;
    Qt::Alignment m_alignment;
    int m_rightMargin = -1; // distance of the anchor from the parent's right edge, when anchored
};
