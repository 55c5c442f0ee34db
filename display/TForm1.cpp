/*
 * Shows a borderless full-screen window whose panel carries six AutoLabels, each placed at a
 * design point and scaled with the window's size. anzeigen copies the LiveReceiver's outside texts
 * into the labels by object name, and anordnen then limits each label's right edge to its nearest
 * visible neighbour. The event filter turns a press, a move and a release on a label into a drag:
 * MouseDown remembers the label, moves past the drag distance set the cursor from Panel1DragOver,
 * and a release drops it through Panel1DragDrop before labKopf_nrEndDrag clears the state.
 */
#include "TForm1.h"

#include "AutoLabel.h"
#include "display/core/LiveReceiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// The form was laid out for this client area; on another screen places and type grow or shrink
// with it.
constexpr int designWidth = 1366;
constexpr int designHeight = 721;

const QColor titleBar(0x00, 0x00, 0x80);

// Sizes are in pixels, so the type follows the window's scale rather than the screen's point size.
QFont designFont(const QStringList &families, int px) {
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

} // namespace

TForm1::TForm1(LiveReceiver *live, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_live(live) {
    setObjectName(QStringLiteral("Form1"));
    resize(designWidth, designHeight);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette palette = Panel1->palette();
    palette.setColor(QPalette::Window, titleBar);
    palette.setColor(QPalette::WindowText, Qt::yellow);
    Panel1->setPalette(palette);
    Panel1->setGeometry(rect());

    const QStringList arial = {QStringLiteral("Arial")};
    const QStringList lucida = {QStringLiteral("Lucida Console"), QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Liberation Mono")};
    const auto place = [this](const QString &name, const QString &caption, const QStringList &families,
                              int px, int x, int y, Qt::Alignment alignment) {
        auto *label = new AutoLabel(name, caption, Panel1, x, y, designFont(families, px), alignment);
        // The design place is the top-left corner of the design caption.
        label->moveTopLeft(QPoint(x, y));
        // Presses on each label come to eventFilter, which turns them into drags; the label keeps
        // the mouse until the release, so its moves and release come here too.
        label->installEventFilter(this);
        return label;
    };
    labKopf_nr = place(QStringLiteral("labKopf_nr"), QStringLiteral("1"), arial, 107, 56, 6, Qt::AlignLeft);
    labPfName = place(QStringLiteral("labPfName"), QStringLiteral("1"), arial, 107, 360, 14, Qt::AlignLeft);
    labReiter = place(QStringLiteral("labReiter"), QStringLiteral("1"), arial, 107, 896, 22, Qt::AlignLeft);
    // Faults and time one above the other, each growing to the right from its place, the time
    // as large as the faults: both are read from afar, and neither may leave the screen.
    labFehler = place(QStringLiteral("labFehler"), QStringLiteral("1"), lucida, 200, 131, 150, Qt::AlignLeft);
    Zeit = place(QStringLiteral("Zeit"), QStringLiteral("88,86"), lucida, 200, 131, 420, Qt::AlignLeft);
    labRang = place(QStringLiteral("labRang"), QStringLiteral("1"), lucida, 240, 888, 278, Qt::AlignRight);
    // The rank has its place but nothing shows it.
    labRang->hide();
    Panel1->installEventFilter(this);

    connect(m_live, &LiveReceiver::changed, this, &TForm1::anzeigen);
    // Shows whatever state the receiver already holds, before the first change arrives.
    anzeigen();
}

void TForm1::zeigen() {
    showFullScreen();
    raise();
}

void TForm1::anzeigen() {
    const QHash<QString, QString> &texts = m_live->state().outside;
    // Labels whose name is missing from the state keep their last text; when no text differs,
    // anordnen is skipped, so repeated datagrams cost no new layout.
    bool changed = false;
    for (AutoLabel *label : {labKopf_nr, labPfName, labReiter, labFehler, Zeit, labRang}) {
        const auto text = texts.constFind(label->objectName());
        if (text != texts.cend() && *text != label->text()) {
            label->setText(*text);
            changed = true;
        }
    }
    if (changed)
        anordnen();
}

void TForm1::anordnen() {
    const QList<AutoLabel *> labels{labKopf_nr, labPfName, labReiter, labFehler, Zeit};
    // A text ends where the next one to its right begins, so that none covers another.
    for (AutoLabel *label : labels) {
        // The limit is 16 pixels left of the nearest visible label that starts further right and
        // overlaps vertically. For example, labKopf_nr at x 56 and labPfName at x 360 in the same
        // band give a limit of 344. It stays 0 when nothing lies to the right.
        int limit = 0;
        for (const AutoLabel *other : labels) {
            if (other == label || !other->isVisible() || other->x() <= label->x())
                continue;
            const bool sameBand =
                other->y() < label->y() + label->height() && label->y() < other->y() + other->height();
            if (sameBand && (limit == 0 || other->x() - 16 < limit))
                limit = other->x() - 16;
        }
        label->setRightLimit(limit);
    }
    // The time is never smaller than the faults.
    labFehler->setPixelCap(0);
    // The cap is cleared first, then taken from the time's current pixel size.
    labFehler->setPixelCap(Zeit->font().pixelSize());
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    // The smaller of the two ratios keeps the layout inside both dimensions, and it is never below
    // 0.3. For example, 1920 by 1080 gives 1920/1366 = 1.41 against 1080/721 = 1.50, so 1.41 is
    // used.
    const double scale =
        std::max(0.3, std::min(width() / double(designWidth), height() / double(designHeight)));
    for (AutoLabel *label : {labKopf_nr, labPfName, labReiter, labFehler, Zeit, labRang})
        label->setScale(scale);
    anordnen();
}

void TForm1::keyPressEvent(QKeyEvent *event) {
    // The operator takes the display off the public screen with Esc.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::labKopf_nrMouseDown() {
    MouseDown(labKopf_nr);
}
void TForm1::labPfNameMouseDown() {
    MouseDown(labPfName);
}
void TForm1::labReiterMouseDown() {
    MouseDown(labReiter);
}
void TForm1::labRangMouseDown() {
    MouseDown(labRang);
}
void TForm1::labFehlerMouseDown() {
    MouseDown(labFehler);
}
void TForm1::ZeitMouseDown() {
    MouseDown(Zeit);
}

void TForm1::MouseDown(QWidget *control) {
    m_gezogen = control;
    // A new press must pass the drag distance again before it counts as a drag.
    m_zieht = false;
}

bool TForm1::Panel1DragOver(QWidget *source, int x, int y) const {
    // Only a control of the same class as the one pressed is accepted, and only at a point inside
    // the panel.
    if (!source || !m_gezogen || source->metaObject() != m_gezogen->metaObject())
        return false;
    if (!Panel1->rect().contains(x, y))
        return false;
    // Another control under the point takes no drop.
    for (const QWidget *other : {static_cast<QWidget *>(labKopf_nr), static_cast<QWidget *>(labPfName),
                                 static_cast<QWidget *>(labReiter), static_cast<QWidget *>(labFehler),
                                 static_cast<QWidget *>(Zeit), static_cast<QWidget *>(labRang)}) {
        // The dragged control itself is ignored, so it may land overlapping its own old place.
        if (other != source && other->isVisible() && other->geometry().contains(x, y))
            return false;
    }
    return true;
}

void TForm1::Panel1DragDrop(QWidget *source, int x, int y) {
    if (auto *label = qobject_cast<AutoLabel *>(source)) {
        label->moveTopLeft(QPoint(x, y));
        // Neighbours change with the new place, so the right limits are worked out again.
        anordnen();
    }
}

void TForm1::labKopf_nrEndDrag() {
    m_gezogen = nullptr;
    m_zieht = false;
    // Restores the panel's cursor after the move or forbidden cursor shown during the drag.
    Panel1->unsetCursor();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press on the bare panel passes on; a press on any watched label is consumed and starts
        // a possible drag.
        if (watched == Panel1)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        MouseDown(static_cast<QWidget *>(watched));
        m_druckpunkt = mouse->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_gezogen)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        // Moves within the drag distance are consumed without any cursor change, so a plain click
        // moves nothing.
        if (!m_zieht && (global - m_druckpunkt).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_zieht = true;
        // Points are taken globally and mapped into the panel, because the event's own position is
        // relative to the label.
        const QPoint at = Panel1->mapFromGlobal(global);
        Panel1->setCursor(Panel1DragOver(m_gezogen, at.x(), at.y()) ? Qt::DragMoveCursor
                                                                    : Qt::ForbiddenCursor);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_gezogen)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = Panel1->mapFromGlobal(mouse->globalPosition().toPoint());
        // A release drops only after a real drag onto an accepted place; in every case the drag
        // state is cleared.
        if (m_zieht && Panel1DragOver(m_gezogen, at.x(), at.y()))
            Panel1DragDrop(m_gezogen, at.x(), at.y());
        labKopf_nrEndDrag();
        return true;
    }
    default:
        return false;
    }
}
