/*
 * Saves the start window's current grid column arrangement as a layout file in the console's home
 * folder, under a name the timekeeper picks or types. The combo box offers preset layout names,
 * and only the save button is wired. btnSpeichernClick checks the name, captures the columns from
 * the start window's grid and model, writes them, and closes the dialog on success. The start
 * window passed in must outlive the dialog, because its grid is read at save time.
 */
#include "TfrmGridausehen.h"

#include "GridLayout.h"
#include "TfrmStart.h"
#include "common/Dialogs.h"
#include "console/core/ConsoleContext.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TfrmGridausehen::TfrmGridausehen(ConsoleContext *console, TfrmStart *start)
    : QDialog(console->mainWindow()), m_console(console), m_start(start) {
    setObjectName(QStringLiteral("frmGridausehen"));
    cbName = new QComboBox(this);
    cbName->setEditable(true);
    cbName->addItems({"wn.txt", "umlauf.txt", "umlauf2.txt", "1st.txt", "2st.txt", "3st.txt", "4st.txt",
                      "wns.txt", "kuer.txt"});
    // The first preset is selected, so a dialog left untouched saves under that name.
    cbName->setCurrentIndex(0);
    btnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    // The second button has no action of its own; the dialog is left through its close box.
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrecchen"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Name auswählen unter dem die Gridansicht gespeichert wird"), this), 0, 0,
        1, 2);
    layout->addWidget(cbName, 1, 0, 1, 2);
    layout->addWidget(btnSpeichern, 2, 0);
    layout->addWidget(btnAbbrechen, 2, 1);
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmGridausehen::btnSpeichernClick);
}

void TfrmGridausehen::btnSpeichernClick() {
    // The name is typed by hand: only a plain file name in the home folder is accepted.
    const QString name = cbName->currentText().trimmed();
    // QFileInfo::fileName drops a slash-separated folder part, so "log/wn.txt" gives "wn.txt" and
    // is refused. Backslashes are refused on their own, and a leading dot refuses hidden names and
    // "..".
    if (name.isEmpty() || QFileInfo(name).fileName() != name || name.contains(u'\\') ||
        name.startsWith(u'.')) {
        dialogs::warning(this, QStringLiteral("Hinweis."),
                         QStringLiteral("Bitte einen Dateinamen ohne Ordner angeben, z.B. umlauf.txt"));
        return;
    }
    TfrmStart *start = m_start;
    QString error;
    // The columns are captured as they stand at the click. On failure the error is shown and the
    // dialog stays open for another name.
    if (!gridlayout::save(m_console->homeFile(name), gridlayout::capture(start->DBGrid1, start->IBQueryStart),
                          &error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    accept();
}
