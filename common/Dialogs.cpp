#include "Dialogs.h"

#include <QDialog>
#include <QList>
#include <deque>

namespace {

struct State {
    bool scripted = false;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::function<int(QDialog *)>> dialogHandlers;
    QList<dialogs::Shown> shown;
};

State &state() {
    static State s;
    return s;
}

void message(QMessageBox::Icon icon, const char *kind, QWidget *parent, const QString &title,
             const QString &text) {
    auto &s = state();
    s.shown.append({QString::fromLatin1(kind), title, text});
    if (s.scripted)
        return;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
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
    if (s.scripted) {
        if (s.answers.empty())
            return defaultButton;
        const auto answer = s.answers.front();
        s.answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

int exec(QDialog *dialog) {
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
QList<Shown> shown() {
    return state().shown;
}

QStringList shownTexts() {
    QStringList out;
    for (const auto &s : state().shown)
        out << s.text;
    return out;
}

void clear() {
    auto &s = state();
    s.answers.clear();
    s.dialogHandlers.clear();
    s.shown.clear();
}

} // namespace dialogs
