#pragma once

#include <QLabel>

// A label that sizes itself to its text and keeps one edge where it was placed: the left edge,
// the centre or the right edge, as its alignment says. The displays' values change length all
// the time (a time of 9.80 becomes 10.20); a right-aligned time must not wander to the right.
// It always stays inside its parent: a text too wide for the room from its place to the parent's
// edge (or a limit) is set smaller, and where even the smallest type does not fit, it ends in
// "…".
class AutoLabel : public QLabel {
    Q_OBJECT
public:
    // x is the left edge, the centre or the right edge by the alignment; x, y and the font's
    // pixel size are design values, which setScale multiplies.
    AutoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y, const QFont &font,
              Qt::Alignment alignment = Qt::AlignLeft);

    void setText(const QString &text);
    // The text as set, also when the label shows it cut.
    QString fullText() const { return m_fullText; }
    // Moves the label so that its top-left corner lies at the point; its anchor follows.
    void moveTopLeft(const QPoint &point);
    // The window's size against its design: places and font grow or shrink by this factor.
    void setScale(double scale);
    double scale() const { return m_scale; }
    // The font's pixel size before any shrinking to fit.
    int designPixelSize() const { return m_designPx; }
    // The label ends before this x of its parent (another label's place); 0: the parent's edge.
    void setRightLimit(int x);
    // The same in design units, which the scale multiplies.
    void setDesignRightLimit(int designX);
    // The font is never set larger than this (0: no cap).
    void setPixelCap(int px);

private:
    void place();

    QString m_fullText;
    int m_anchorX;  // design units
    int m_designY;  // design units
    int m_designPx; // design font size
    double m_scale = 1;
    Qt::Alignment m_alignment;
    int m_rightLimit = 0;
    int m_designRightLimit = 0;
    int m_pixelCap = 0;
};

// A label of fixed place and size (design units, multiplied by setScale) whose text is set
// smaller when it is too long for its place, down to a limit, and ends in "…" only beyond it:
// a long horse or rider name is read whole where the place allows it, and never cut in the
// middle of a letter.
class FitLabel : public QLabel {
    Q_OBJECT
public:
    FitLabel(const QString &name, QWidget *parent, const QRect &design, int designPx, bool bold = true);

    void setText(const QString &text);
    QString fullText() const { return m_text; }
    void setScale(double scale);

private:
    void fit();

    QString m_text;
    QRect m_design;
    int m_designPx;
    double m_scale = 1;
    bool m_fitted = false;
};
