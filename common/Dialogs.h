#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Every question, message box and modal dialog of the programs goes through here, so that a
// test answers them in advance and nothing blocks a headless run.
namespace dialogs {

// Message box with one OK button.
void information(QWidget *parent, const QString &title, const QString &text);
void warning(QWidget *parent, const QString &title, const QString &text);
void error(QWidget *parent, const QString &title, const QString &text);
// A question; returns the button pressed.
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes |
                                                                            QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::No);
// Shows a dialog modally and returns its result code.
int exec(QDialog *dialog);

// The forms that do not wait, for paths that a serial event, a datagram or a timer can enter:
// the box or dialog comes up and takes the user's input alone (application modal), the caller's
// path ends at once, and the answer continues it when it comes.
// An error box with one OK button.
void errorOpen(QWidget *parent, const QString &title, const QString &text);
// A question; then runs with the button pressed (the default button when the box is closed).
void ask(QWidget *parent, const QString &title, const QString &text,
         std::function<void(QMessageBox::StandardButton)> then,
         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
         QMessageBox::StandardButton defaultButton = QMessageBox::No);
// Shows a dialog; its finished() signal carries the answer.
void open(QDialog *dialog);
// File choosers; the empty text when cancelled. With existingOnly false the open dialog also
// takes the name of a file that does not exist yet.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                        bool existingOnly = true);
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

// Makes a dialog or message box come up above a window that stays on top (the timing window)
// and fully on the screen of its parent: a dialog under the timing window could neither be seen
// nor be moved away while it waits for its answer. Every function above calls it.
void prepare(QWidget *dialog);

// ---- for tests -------------------------------------------------------------------------
// Scripted mode: nothing is shown. Questions take the queued answers (in order; with none
// queued the default button), modal dialogs run the queued handlers (with none queued they
// return QDialog::Rejected at once). Every message and question is recorded. The forms that do
// not wait take their answer the same way, but hand it on from the event loop, after the
// caller's path has ended, as a real answer would come; pendingAnswers() counts those not yet
// handed on, for a test to wait on.
struct Shown {
    QString kind; // "information", "warning", "error", "question", "dialog", "file"
    QString title;
    QString text; // for "dialog": the dialog's object name
};
void setScripted(bool on);
bool scripted();
void queueAnswer(QMessageBox::StandardButton answer);
void queueDialog(std::function<int(QDialog *)> handler);
// The answer of the next file chooser (recorded as kind "file" with its folder as text); with
// none queued a chooser is cancelled.
void queueFileName(const QString &path);
QList<Shown> shown();
int pendingAnswers();
QStringList shownTexts();
void clear();

} // namespace dialogs
