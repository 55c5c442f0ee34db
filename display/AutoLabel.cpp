/*
 * Provides two labels that follow a window's scale factor and shrink their text to fit. AutoLabel
 * stores an anchor x, a y and a font size in design units; every setter updates one value and
 * calls place(), which recomputes font size, available room, shrinking, eliding and geometry in
 * one pass. FitLabel has a fixed design rectangle; fit() sets the full scaled font, steps it down
 * to 60% at most, then elides and puts the full text in the tooltip.
 */
#include "AutoLabel.h"

#include <QFontMetrics>
#include <cmath>

namespace {

// A text is set no smaller than this part of its design size before it is cut.
constexpr double smallestPart = 0.3;

// Rounds to the nearest integer, e.g. 12 × 1.25 = 15 and 10 × 1.05 = 10.5 → 11.
int scaled(int value, double scale) {
    return int(std::lround(value * scale));
}

} // namespace

AutoLabel::AutoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y,
                     const QFont &font, Qt::Alignment alignment)
    : QLabel(parent), m_anchorX(x), m_designY(y), m_designPx(font.pixelSize() > 0 ? font.pixelSize() : 12),
      m_alignment(alignment & Qt::AlignHorizontal_Mask) {
    setObjectName(name);
    setFont(font);
    setAlignment(m_alignment | Qt::AlignTop);
    move(x, y);
    m_fullText = text;
    QLabel::setText(text);
    place();
}

void AutoLabel::setText(const QString &text) {
    // An equal text returns early, except when the stored text is null.
    if (text == m_fullText && !m_fullText.isNull())
        return;
    m_fullText = text;
    QLabel::setText(text);
    place();
}

void AutoLabel::setScale(double scale) {
    // Also when the scale stays: the parent's width, and so the room, may have changed.
    m_scale = scale;
    place();
}

void AutoLabel::setRightLimit(int x) {
    if (x == m_rightLimit)
        return;
    m_rightLimit = x;
    place();
}

void AutoLabel::setDesignRightLimit(int designX) {
    m_designRightLimit = designX;
    place();
}

void AutoLabel::setPixelCap(int px) {
    if (px == m_pixelCap)
        return;
    m_pixelCap = px;
    place();
}

void AutoLabel::place() {
    QFont f = font();
    // Design size times scale, at least 1 px, then capped by m_pixelCap when that is set.
    int px = std::max(1, scaled(m_designPx, m_scale));
    if (m_pixelCap > 0)
        px = std::min(px, m_pixelCap);
    f.setPixelSize(px);
    setFont(f);
    const int anchor = scaled(m_anchorX, m_scale);
    int parentWidth = parentWidget() ? parentWidget()->width() : 0;
    // A design limit, when set, wins over m_rightLimit. The limit only narrows the parent when it
    // lies right of the anchor.
    const int limit = m_designRightLimit > 0 ? scaled(m_designRightLimit, m_scale) : m_rightLimit;
    if (parentWidth > 0 && limit > anchor)
        parentWidth = std::min(parentWidth, limit);
    // The room from the label's place to the parent's edges.
    int room = parentWidth;
    // Room by alignment, e.g. parent width 400 and anchor 100: right-aligned gets 100, centred
    // gets 2 × min(100, 300) = 200, left-aligned gets 300. Without a parent width (0) nothing is
    // shrunk.
    if (parentWidth > 0) {
        if (m_alignment & Qt::AlignRight)
            room = anchor;
        else if (m_alignment & Qt::AlignHCenter)
            room = 2 * std::min(anchor, parentWidth - anchor);
        else
            room = parentWidth - anchor;
    }
    // The full text is restored first, so that a previously elided text does not make sizeHint too
    // small.
    if (QLabel::text() != m_fullText)
        QLabel::setText(m_fullText);
    QSize size = sizeHint();
    if (parentWidth > 0 && size.width() > room && room > 0) {
        // The first guess is proportional, e.g. 40 px, room 150, width 300 → 20 px; then the size
        // drops one pixel at a time until it fits or reaches max(6, 30%).
        const int smallest = std::max(6, int(f.pixelSize() * smallestPart));
        int px = std::max(smallest, int(f.pixelSize() * double(room) / size.width()));
        for (;;) {
            f.setPixelSize(px);
            setFont(f);
            size = sizeHint();
            if (size.width() <= room || px <= smallest)
                break;
            --px;
        }
        // Beyond the smallest type the text ends in "…" at its place, rather than lying over
        // its neighbour.
        if (size.width() > room) {
            // frame is what sizeHint adds around the text (margins, frame); it is subtracted so
            // that the elided text plus the frame fits the room.
            const int frame = size.width() - fontMetrics().horizontalAdvance(m_fullText);
            QLabel::setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(1, room - frame)));
            size = sizeHint();
        }
    }
    // The left edge comes from the anchor, then is clamped into the parent: e.g. right-aligned,
    // anchor 100, width 150 → −50 → 0.
    int left = anchor;
    if (m_alignment & Qt::AlignRight)
        left = anchor - size.width();
    else if (m_alignment & Qt::AlignHCenter)
        left = anchor - size.width() / 2;
    if (parentWidth > 0) {
        left = std::min(left, parentWidth - size.width());
        left = std::max(left, 0);
    }
    setGeometry(left, scaled(m_designY, m_scale), size.width(), size.height());
}

// The reverse of place(): the new top-left corner becomes an anchor using the current width, and
// is divided by the scale back into design units.
void AutoLabel::moveTopLeft(const QPoint &point) {
    int anchor = point.x();
    if (m_alignment & Qt::AlignRight)
        anchor = point.x() + width();
    else if (m_alignment & Qt::AlignHCenter)
        anchor = point.x() + width() / 2;
    m_anchorX = int(std::lround(anchor / m_scale));
    m_designY = int(std::lround(point.y() / m_scale));
    place();
}

// At scale 1 the label sits exactly on its design rectangle with the design font size.
FitLabel::FitLabel(const QString &name, QWidget *parent, const QRect &design, int designPx, bool bold)
    : QLabel(parent), m_design(design), m_designPx(designPx) {
    setObjectName(name);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(designPx);
    f.setBold(bold);
    setFont(f);
    setGeometry(design);
}

void FitLabel::setText(const QString &text) {
    // The live values come ten times a second, mostly unchanged: only a new text is fitted.
    if (m_fitted && text == m_text)
        return;
    m_text = text;
    fit();
}

void FitLabel::setScale(double scale) {
    m_scale = scale;
    setGeometry(QRect(scaled(m_design.x(), scale), scaled(m_design.y(), scale),
                      scaled(m_design.width(), scale), scaled(m_design.height(), scale)));
    fit();
}

void FitLabel::fit() {
    QFont f = font();
    // Room keeps 1 px free on each side. The font never goes below 60% of the full size or 6 px.
    const int full = std::max(1, scaled(m_designPx, m_scale));
    // The speaker reads these from his desk: shrunk a little rather than cut, never tiny.
    const int smallest = std::max(6, int(full * 0.6));
    const int room = std::max(1, width() - 2);
    int px = full;
    f.setPixelSize(px);
    int textWidth = QFontMetrics(f).horizontalAdvance(m_text);
    if (textWidth > room) {
        px = std::max(smallest, int(px * double(room) / textWidth));
        f.setPixelSize(px);
        textWidth = QFontMetrics(f).horizontalAdvance(m_text);
        while (textWidth > room && px > smallest) {
            f.setPixelSize(--px);
            textWidth = QFontMetrics(f).horizontalAdvance(m_text);
        }
    }
    setFont(f);
    m_fitted = true;
    // A text still too wide at the smallest size is elided to the room, and the tooltip then
    // carries the whole text; otherwise the tooltip is cleared.
    QLabel::setText(textWidth > room ? QFontMetrics(f).elidedText(m_text, Qt::ElideRight, room) : m_text);
    setToolTip(textWidth > room ? m_text : QString());
}
