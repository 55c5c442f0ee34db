#include "Console.h"

#include "common/IniFile.h"
#include "console/aids/TfrmPunkterechner.h"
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

#include <QDir>

Console::Console(const QString &homeDir, Clock &clock)
    : m_home(QDir(homeDir).absolutePath()), m_clock(clock),
      m_ini(new IniFile(QDir(m_home).filePath(QStringLiteral("parcoura.ini")))) {}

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
    delete m_ini;
}

QString Console::homeFile(const QString &relative) const {
    return QDir(m_home).filePath(relative);
}

void Console::createWindows() {
    frmStart = new TfrmStart(this);
    dmImport = new TdmImport(this);
    frmMannschaft = new TfrmMannschaft(this);
    frmStecheneinstellen = new TfrmStecheneinstellen(this);
    frmTeilnehmer_einfugen = new TfrmTeilnehmer_einfugen(this);
    frmTeilnehmer_entfernen = new TfrmTeilnehmer_entfernen(this);
    // Creating the competition selection loads the configuration into it and copies the
    // database name into the main window, which therefore has to exist first.
    frmUebernahme = new TfrmUebernahme(this);
    frmZeitmessung = new TfrmZeitmessung(this);
    frmWertnote_eingeben = new TfrmWertnote_eingeben(this);
    // The timing settings write into the timing window, so they come after it.
    frmUhrEinstellungen = new TfrmUhrEinstellungen(this);
    frmUhrEinstellungen->FormCreate();
    // Opens the timing and scoreboard lines of the timing window.
    frmSerielleSchnitt = new TfrmSerielleSchnitt(this);
    frmSerielleSchnitt->FormCreate();
    frmPunkterechner = new TfrmPunkterechner(this);
    frmGridausehen = new TfrmGridausehen(this);
}

void Console::kestradaTextSenden(const QString &text) {
    Q_UNUSED(text);
}

void Console::mannschaftAktualisieren() {
    if (frmMannschaft)
        frmMannschaft->FormActivate();
}

void Console::roboTorisSchreiben() {}
