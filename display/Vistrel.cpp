#include "Vistrel.h"

#include "TForm1.h"
#include "TfrmAnzeige.h"
#include "TfrmMannschaft.h"
#include "TfrmPfad.h"

Vistrel::Vistrel(const QString &homeDir, QObject *parent) : QObject(parent), m_homeDir(homeDir) {}

Vistrel::~Vistrel() {
    // The team window and the outside display look at the display; they go first.
    delete frmMannschaft;
    delete Form1;
    delete frmAnzeige;
    delete frmPfad;
}

void Vistrel::createWindows() {
    frmPfad = new TfrmPfad(m_homeDir, &live);
    frmAnzeige = new TfrmAnzeige(this);
    Form1 = new TForm1(&live);
    frmMannschaft = new TfrmMannschaft(this);
    connect(frmPfad, &TfrmPfad::uebernommen, frmAnzeige, &TfrmAnzeige::uebernehmen);
    connect(frmPfad, &TfrmPfad::geschlossen, this, &Vistrel::beendet);
    connect(&live, &LiveReceiver::mannschaftSuchen, frmMannschaft, &TfrmMannschaft::MannschaftSuchen);
    connect(&daten, &ListService::teamsRead, frmMannschaft, &TfrmMannschaft::uebernehmen);
}
