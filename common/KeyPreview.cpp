/*
 * Installs one event filter per window on the whole application, so it sees key events before they
 * reach any control of the window. Each key press is offered to the handler, and a true result
 * swallows it. The filter is parented to the window and taken off the application when the
 * window's destroyed signal fires.
 */
#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyPreview::KeyPreview(QWidget *window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler)) {}

KeyPreview *KeyPreview::install(QWidget *window, Handler handler) {
    auto *preview = new KeyPreview(window, std::move(handler));
    qApp->installEventFilter(preview);
    // A window being destroyed must not see keys, nor call its handler from its destructor.
    QObject::connect(window, &QObject::destroyed, preview, [preview] { qApp->removeEventFilter(preview); });
    return preview;
}

bool KeyPreview::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || !m_window || target->window() != m_window)
        return false;
    // A release ends the press, so the next press starts afresh.
    if (type == QEvent::KeyRelease) {
        m_firstTarget = nullptr;
        return false;
    }
    // A press the focused control left alone is delivered again to its parents; an ancestor of the
    // first target is the same press and passes untouched.
    if (m_firstTarget && target != m_firstTarget && target->isAncestorOf(m_firstTarget))
        return false;
    m_firstTarget = target;
    auto *key = static_cast<QKeyEvent *>(event);
    return m_handler && m_handler(key->key(), key->modifiers());
}
