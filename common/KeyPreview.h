#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Key preview for a window: every key pressed in the window or any of its controls reaches the
// window's FormKeyDown first, before the control that has the focus; a key FormKeyDown takes
// (returns true) goes no further. A key a control leaves alone travels on to the control's
// parents; it counts once, where it arrived first. The helper is a child of the window and
// stops looking at keys as soon as the window starts to go away.
class KeyPreview : public QObject {
public:
    using Handler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    static KeyPreview *install(QWidget *window, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyPreview(QWidget *window, Handler handler);
    QPointer<QWidget> m_window;
    Handler m_handler;
    // The control a key press arrived at first, until its key is released.
    QPointer<QWidget> m_firstTarget;
};
