#include "Vistrel.h"

#include "TForm1.h"
#include "TfrmAnzeige.h"
#include "TfrmMannschaft.h"
#include "TfrmPfad.h"

Vistrel::Vistrel(const QString &homeDir, QObject *parent) : QObject(parent), m_homeDir(homeDir) {}

Vistrel::~Vistrel() {
    // The outside display looks at the display; it goes first. The team ranking is a pane of
    // the display and goes with it.
    delete Form1;
    delete frmAnzeige;
    delete frmPfad;
}

void Vistrel::createWindows() {
    frmPfad = new TfrmPfad(m_homeDir, &live);
    frmAnzeige = new TfrmAnzeige(this);
    Form1 = new TForm1(&live);
    frmMannschaft = new TfrmMannschaft(this);
    frmAnzeige->mannschaftAufnehmen(frmMannschaft);
    connect(frmPfad, &TfrmPfad::uebernommen, frmAnzeige, &TfrmAnzeige::uebernehmen);
    connect(frmPfad, &TfrmPfad::geschlossen, this, &Vistrel::beendet);
    connect(&live, &LiveReceiver::mannschaftSuchen, frmMannschaft, &TfrmMannschaft::MannschaftSuchen);
    connect(&daten, &ListService::teamsRead, frmMannschaft, &TfrmMannschaft::uebernehmen);
}
