/*
 * A small non-modal window that deletes, by head number, the starters of the console's current
 * competition and section. The field is cleared on every show, and "Entfernen" is the default
 * button, so Return in the field deletes. The number is range-checked first; then the database
 * must answer and the list must be loaded. Only after a successful delete does the window close,
 * and the console is then asked to reload its list.
 */
#include "TfrmTeilnehmer_entfernen.h"

#include "EntryFields.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PrfRepository.h"
#include "console/core/ConsoleContext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTeilnehmer_entfernen::TfrmTeilnehmer_entfernen(ConsoleContext *console)
    : QDialog(console->mainWindow()), m_console(console) {
    setObjectName(QStringLiteral("frmTeilnehmer_entfernen"));
    setWindowTitle(QStringLiteral("Teilnehmer entfernen"));
    setModal(false);
    edtKopfNr = new QLineEdit(this);
    edtKopfNr->setObjectName(QStringLiteral("edtKopfNr"));
    btnEntfernen = new QPushButton(QStringLiteral("Entfernen"), this);
    btnEntfernen->setObjectName(QStringLiteral("btnEntfernen"));
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setAutoDefault(false);
    // As the default button, "Entfernen" takes Return in the field; "Abbrechen" never does.
    btnEntfernen->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Bitte die Kopfnummer angeben!"), this));
    layout->addWidget(edtKopfNr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEntfernen);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);
    connect(btnEntfernen, &QPushButton::clicked, this, [this] { btnEntfernenClick(); });
    connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmTeilnehmer_entfernen::btnAbbrechenClick);
}

void TfrmTeilnehmer_entfernen::FormActivate() {
    // Clearing on every show keeps an earlier number from standing ready for a second delete.
    edtKopfNr->clear();
}

void TfrmTeilnehmer_entfernen::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormActivate();
}

bool TfrmTeilnehmer_entfernen::btnEntfernenClick() {
    QString message;
    // A number outside SMALLINT, such as "70000", is refused here instead of reaching the driver.
    const auto kopfNr = entryfields::smallint(edtKopfNr->text(), QStringLiteral("Kopf-Nr"), &message);
    if (!kopfNr) {
        dialogs::error(this, QStringLiteral("Fehler"), message);
        return false;
    }
    // message now carries the database's own text.
    if (!m_console->datenbankAntwortet(&message)) {
        dialogs::error(this, QStringLiteral("Fehler"), message);
        return false;
    }
    PrfRepository &repository = m_console->repository();
    if (!repository.isOpen()) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("Die Teilnehmerliste ist nicht geladen (Aktualisierung)."));
        return false;
    }
    QString error;
    // Competition and section come from the console, not from this window; only the head number is
    // typed.
    if (!repository.deleteStarter(m_console->competition().prfNr(), m_console->competition().abtNr(), *kopfNr,
                                  &error)) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("Der Teilnehmer wurde nicht entfernt. ") + error);
        return false;
    }
    // On failure the window stays open with the number still typed.
    close();
    m_console->requests().listeAktualisieren();
    return true;
}

void TfrmTeilnehmer_entfernen::btnAbbrechenClick() {
    close();
}
