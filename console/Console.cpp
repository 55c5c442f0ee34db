#include "Console.h"

#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/aids/TfrmPunkterechner.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmGridausehen.h"
#include "console/competition/TfrmMannschaft.h"
#include "console/competition/TfrmStart.h"
#include "console/competition/TfrmStecheneinstellen.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/exchange/TdmImport.h"
#include "console/exchange/TfrmTeilnehmer_einfugen.h"
#include "console/exchange/TfrmTeilnehmer_entfernen.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/timing/TfrmSerielleSchnitt.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"

#include <QLineEdit>

Console::Console(const QString &homeDir, Clock &clock) : ConsoleBase(homeDir, clock) {}

Console::~Console() {
    // Windows go in the reverse order of their creation; the main window, which parents the
    // dialogs, last.
    delete frmGridausehen;
    delete frmPunkterechner;
    delete frmSerielleSchnitt;
    delete frmUhrEinstellungen;
    delete frmWertnote_eingeben;
    delete frmZeitmessung;
    delete frmUebernahme;
    delete frmTeilnehmer_entfernen;
    delete frmTeilnehmer_einfugen;
    delete frmStecheneinstellen;
    delete frmMannschaft;
    delete dmImport;
    delete frmStart;
}

void Console::createWindows() {
    frmStart = new TfrmStart(this);
    setMainWindow(frmStart);
    dmImport = new TdmImport(this);
    frmMannschaft = new TfrmMannschaft(this);
    frmStecheneinstellen = new TfrmStecheneinstellen(this);
    frmTeilnehmer_einfugen = new TfrmTeilnehmer_einfugen(this);
    frmTeilnehmer_entfernen = new TfrmTeilnehmer_entfernen(this);
    // Creating the competition selection loads the configuration into the competition.
    frmUebernahme = new TfrmUebernahme(this, dmImport);
    frmZeitmessung = new TfrmZeitmessung(this);
    frmWertnote_eingeben = new TfrmWertnote_eingeben(this);
    frmUhrEinstellungen = new TfrmUhrEinstellungen(this, frmZeitmessung);
    frmUhrEinstellungen->FormCreate();
    // Opens the timing and scoreboard lines of the timing window.
    frmSerielleSchnitt = new TfrmSerielleSchnitt(this, frmZeitmessung);
    frmSerielleSchnitt->FormCreate();
    frmPunkterechner = new TfrmPunkterechner(this);
    // "Ohne Speichern" offers the calculator's own result panel.
    connect(&competition(), &Competition::wertungChanged, frmPunkterechner,
            [this](ranking::JudgingMode mode) {
                if (mode == ranking::JudgingMode::NoStore)
                    frmPunkterechner->Panel2->show();
            });
    frmGridausehen = new TfrmGridausehen(this, frmStart);
}

bool Console::speichern() {
    return frmStart && frmStart->btnSpeichernClick();
}

bool Console::wertungWaehlen(ranking::JudgingMode mode) {
    return frmStart && frmStart->wertungWaehlen(mode);
}

bool Console::listeAktualisieren() {
    return frmStart && frmStart->Start1Click();
}

void Console::sucheZeigen() {
    if (frmStart && frmStart->IBQueryStart->isOpen())
        frmStart->Suche1Click();
}

namespace {

void zeigen(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void Console::teilnehmerEinfuegen() {
    if (frmTeilnehmer_einfugen)
        zeigen(frmTeilnehmer_einfugen);
}

void Console::teilnehmerEntfernen() {
    if (frmTeilnehmer_entfernen)
        zeigen(frmTeilnehmer_entfernen);
}

void Console::pruefungWaehlen() {
    if (frmUebernahme)
        dialogs::exec(frmUebernahme);
}

void Console::exportieren() {
    if (frmUebernahme)
        frmUebernahme->btnExportClick();
}

void Console::zeitnahmeZeigen() {
    if (!frmZeitmessung)
        return;
    frmZeitmessung->show();
    frmZeitmessung->raise();
    frmZeitmessung->activateWindow();
}

void Console::zeitnahmeAktivieren(bool ziel, bool fokus) {
    if (!frmZeitmessung)
        return;
    // The judges' calls that follow are typed there.
    if (fokus)
        zeitnahmeZeigen();
    else
        frmZeitmessung->show();
    if (ziel)
        frmZeitmessung->btnZielAktivClick();
    else
        frmZeitmessung->btnStartAktivClick();
}

void Console::zeitnahmeFokussieren() {
    if (frmZeitmessung && frmZeitmessung->isVisible())
        frmZeitmessung->activateWindow();
}

void Console::zeitEinstellungenZeigen(const ModeSettings *vorgaben) {
    if (!frmUhrEinstellungen)
        return;
    if (vorgaben)
        frmUhrEinstellungen->strafVorgabenSetzen(*vorgaben);
    dialogs::exec(frmUhrEinstellungen);
}

void Console::zeitEinstellungenBearbeiten() {
    if (!frmUhrEinstellungen)
        return;
    frmUhrEinstellungen->show();
    frmUhrEinstellungen->edtErlaubteZeit->setFocus();
}

void Console::schnittstelleEinstellen() {
    if (frmSerielleSchnitt)
        dialogs::exec(frmSerielleSchnitt);
}

void Console::stechenEinstellen() {
    if (frmStecheneinstellen)
        dialogs::exec(frmStecheneinstellen);
}

void Console::gridausehenZeigen() {
    if (frmGridausehen)
        dialogs::exec(frmGridausehen);
}

void Console::mannschaftZeigen() {
    if (frmMannschaft)
        zeigen(frmMannschaft);
}

void Console::wertnoteEingeben(const QString *vorgabe) {
    if (!frmWertnote_eingeben)
        return;
    if (vorgabe)
        frmWertnote_eingeben->edtWN->setText(*vorgabe);
    dialogs::exec(frmWertnote_eingeben);
}

bool Console::wertnoteSichtbar() const {
    return frmWertnote_eingeben && frmWertnote_eingeben->isVisible();
}

bool Console::punkterechnerSichtbar() const {
    return frmPunkterechner && frmPunkterechner->isVisible();
}

void Console::punkterechnerZeigen() {
    if (frmPunkterechner)
        frmPunkterechner->show();
}

void Console::mannschaftAktualisieren() {
    if (frmMannschaft)
        frmMannschaft->FormActivate();
}

void Console::roboTorisSchreiben() {}

void Console::kestradaTextSenden(const QString &text) {
    Q_UNUSED(text);
}
