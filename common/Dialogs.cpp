/*
 * Routes every message box, question, dialog and file chooser of the programs through one
 * process-wide State. In scripted mode each call is recorded in shown and answered from the queues
 * instead of being displayed. Otherwise a real QMessageBox, QFileDialog or the caller's dialog
 * comes up after prepare() has placed it. The waiting forms (question, exec, the choosers) return
 * the answer directly. The forms that do not wait (errorOpen, ask, open) return at once, and in
 * scripted mode later() hands the queued answer on from the event loop while pending counts it.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace {

// Returns the first visible top-level window that stays on top, skipping except. Dialogs and
// message boxes are skipped, so a box that prepare() has already flagged never becomes the window
// another dialog is attached to.
QWidget *stayOnTopShown(const QWidget *except) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) &&
            !qobject_cast<QDialog *>(w) && !qobject_cast<QMessageBox *>(w))
            return w;
    return nullptr;
}

// Shared by every function here; each queue is consumed from the front, one entry per call of the
// matching kind.
struct State {
    bool scripted = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::function<int(QDialog *)>> dialogHandlers;
    std::deque<QString> fileNames;
    QList<dialogs::Shown> shown;
    // Raised by later() when an answer is scheduled and lowered just before it is delivered.
    int pending = 0; // scripted answers of the forms that do not wait, not yet handed on
};

// A function-local static, built on first use and kept for the life of the process.
State &state() {
    static State s;
    return s;
}

// The box is recorded before the scripted check, so a test sees it even though nothing is shown;
// otherwise the modal box blocks until OK.
void message(QMessageBox::Icon icon, const char *kind, QWidget *parent, const QString &title,
             const QString &text) {
    auto &s = state();
    s.shown.append({QString::fromLatin1(kind), title, text});
    if (s.scripted)
        return;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    dialogs::prepare(&box);
    box.exec();
}

} // namespace

namespace dialogs {

void information(QWidget *parent, const QString &title, const QString &text) {
    message(QMessageBox::Information, "information", parent, title, text);
}

void warning(QWidget *parent, const QString &title, const QString &text) {
    message(QMessageBox::Warning, "warning", parent, title, text);
}

void error(QWidget *parent, const QString &title, const QString &text) {
    message(QMessageBox::Critical, "error", parent, title, text);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) {
    auto &s = state();
    s.shown.append({QStringLiteral("question"), title, text});
    // With nothing queued the default button is the answer: a plain question (default No) then
    // returns No.
    if (s.scripted) {
        if (s.answers.empty())
            return defaultButton;
        const auto answer = s.answers.front();
        s.answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    prepare(&box);
    // For standard buttons QMessageBox::exec returns the pressed button's value, so the cast
    // yields the button itself.
    return QMessageBox::StandardButton(box.exec());
}

// Works in two steps: first the dialog is attached to a window that stays on top (or given back to
// its own parent's window), then its frame is clamped onto the parent's screen.
void prepare(QWidget *dialog) {
    if (QWidget *oben = stayOnTopShown(dialog)) {
        if (!(dialog->windowFlags() & Qt::WindowStaysOnTopHint))
            dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Window managers keep a dialog with its parent's group: a dialog of the main window
        // would stay under the window that stays on top, however it is flagged. It belongs to
        // that window while it is shown.
        dialog->winId();
        // winId() above creates the native window, so windowHandle() is not null on a dialog that
        // has not been shown yet.
        if (QWindow *fenster = dialog->windowHandle())
            fenster->setTransientParent(oben->windowHandle());
    } else if (QWindow *fenster = dialog->windowHandle(); fenster && dialog->parentWidget()) {
        // Back to its own parent once that window is gone.
        fenster->setTransientParent(dialog->parentWidget()->window()->windowHandle());
    }
    QWidget *parent = dialog->parentWidget();
    // With no parent the primary screen is used; with no screen at all the position stays as it
    // is.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame = dialog->frameGeometry();
    // A dialog that is already visible keeps its place and is only clamped; a new one starts
    // centred on its parent's window.
    if (!dialog->isVisible() && parent) {
        // Centred on its parent, as a dialog comes up, and then moved fully onto the screen.
        frame.moveCenter(parent->window()->frameGeometry().center());
    }
    // The size is bounded first so that the upper limits below never fall under the lower ones.
    // For example, with a screen 1920 wide and a frame 800 wide at left 1500, the left edge is
    // bounded to 1920 − 800 = 1120.
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(qBound(available.left(), frame.left(), available.right() - frame.width() + 1));
    frame.moveTop(qBound(available.top(), frame.top(), available.bottom() - frame.height() + 1));
    dialog->move(frame.topLeft());
}

// prepare() runs even in scripted mode; the record uses the object name as its text. With no
// handler queued, the result is Rejected and the dialog is never shown.
int exec(QDialog *dialog) {
    prepare(dialog);
    auto &s = state();
    s.shown.append({QStringLiteral("dialog"), dialog->windowTitle(), dialog->objectName()});
    if (s.scripted) {
        if (s.dialogHandlers.empty())
            return QDialog::Rejected;
        auto handler = std::move(s.dialogHandlers.front());
        s.dialogHandlers.pop_front();
        return handler(dialog);
    }
    return dialog->exec();
}

namespace {

// Hands a scripted answer on from the event loop.
void later(QObject *context, std::function<void()> f) {
    // The zero-delay timer runs f from the event loop once the caller's path has returned, as a
    // real answer would arrive.
    ++state().pending;
    QTimer::singleShot(0, context, [f = std::move(f)] {
        --state().pending;
        f();
    });
}

} // namespace

void errorOpen(QWidget *parent, const QString &title, const QString &text) {
    auto &s = state();
    s.shown.append({QStringLiteral("error"), title, text});
    if (s.scripted)
        return;
    // Heap-allocated and deleted on close; show() returns at once, and the application modality
    // keeps other input away meanwhile.
    auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    prepare(box);
    box->show();
}

void ask(QWidget *parent, const QString &title, const QString &text,
         std::function<void(QMessageBox::StandardButton)> then, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton) {
    auto &s = state();
    s.shown.append({QStringLiteral("question"), title, text});
    if (s.scripted) {
        // The queued answer is taken at call time, so answers are matched to the order of the
        // calls, not the order of delivery.
        QMessageBox::StandardButton answer = defaultButton;
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
        // The timer is bound to the parent, or to the application object when there is none.
        later(parent ? static_cast<QObject *>(parent) : QCoreApplication::instance(),
              [then = std::move(then), answer] { then(answer); });
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, title, text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(defaultButton);
    // Closing the box by its frame or Escape answers with the default button.
    box->setEscapeButton(box->button(defaultButton));
    // A close without a standard button (the frame, Escape, or a non-standard button) is reported
    // as the default button.
    QObject::connect(box, &QMessageBox::finished, box, [box, then = std::move(then), defaultButton] {
        QAbstractButton *clicked = box->clickedButton();
        const auto answer = clicked ? box->standardButton(clicked) : defaultButton;
        then(answer == QMessageBox::NoButton ? defaultButton : answer);
    });
    prepare(box);
    box->show();
}

void open(QDialog *dialog) {
    prepare(dialog);
    auto &s = state();
    s.shown.append({QStringLiteral("dialog"), dialog->windowTitle(), dialog->objectName()});
    if (s.scripted) {
        std::function<int(QDialog *)> handler;
        if (!s.dialogHandlers.empty()) {
            handler = std::move(s.dialogHandlers.front());
            s.dialogHandlers.pop_front();
        }
        // The guard lets the delayed step notice a dialog that was deleted before the timer fired.
        QPointer<QDialog> guard(dialog);
        later(dialog, [guard, handler = std::move(handler)] {
            if (!guard)
                return;
            // A handler that presses a button finishes the dialog itself; else its code does.
            bool finished = false;
            const auto c =
                QObject::connect(guard, &QDialog::finished, guard, [&finished] { finished = true; });
            // The handler may click a button itself; the finished connection above detects that
            // case, so done() is called only when the dialog is still open, with the handler's
            // code (Rejected when there is no handler).
            const int code = handler ? handler(guard) : int(QDialog::Rejected);
            if (guard) {
                QObject::disconnect(c);
                if (!finished)
                    guard->done(code);
            }
        });
        return;
    }
    // Unlike exec(), this returns at once; the caller learns the answer from finished().
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

int pendingAnswers() {
    return state().pending;
}

namespace {

// Records the caption with the folder as its text. Scripted mode pops the queued path, or returns
// empty when none is queued. A real chooser yields its first selected file, or empty when
// cancelled or nothing is selected.
QString chooseFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                   QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode) {
    auto &s = state();
    s.shown.append({QStringLiteral("file"), caption, dir});
    if (s.scripted) {
        if (s.fileNames.empty())
            return QString();
        const QString path = s.fileNames.front();
        s.fileNames.pop_front();
        return path;
    }
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(fileMode);
    dialogs::prepare(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        bool existingOnly) {
    return chooseFile(parent, caption, dir, filter, QFileDialog::AcceptOpen,
                      existingOnly ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
    return chooseFile(parent, caption, dir, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

void setScripted(bool on) {
    state().scripted = on;
}
bool scripted() {
    return state().scripted;
}
void queueAnswer(QMessageBox::StandardButton answer) {
    state().answers.push_back(answer);
}
void queueDialog(std::function<int(QDialog *)> handler) {
    state().dialogHandlers.push_back(std::move(handler));
}
void queueFileName(const QString &path) {
    state().fileNames.push_back(path);
}
QList<Shown> shown() {
    return state().shown;
}

QStringList shownTexts() {
    QStringList out;
    for (const auto &s : state().shown)
        out << s.text;
    return out;
}

// Empties the queues and the record, but leaves the scripted flag and the pending count as they
// are.
void clear() {
    auto &s = state();
    s.answers.clear();
    s.dialogHandlers.clear();
    s.fileNames.clear();
    s.shown.clear();
}

} // namespace dialogs
