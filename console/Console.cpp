#include "Console.h"
#include "console/core/DatabaseWorker.h"

#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/aids/Aenderungsprotokoll.h"
#include "console/aids/Druck.h"
#include "console/aids/TfrmPunkterechner.h"
#include "console/backup/Sicherung.h"
#include "console/backup/SicherungAnzeige.h"
#include "console/broadcast/DisplaySender.h"
#include "console/broadcast/OutputRouter.h"
#include "console/broadcast/TfrmLedTafelSteuerung.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmGridausehen.h"
#include "console/competition/TfrmMannschaft.h"
#include "console/competition/TfrmStart.h"
#include "console/competition/TfrmStecheneinstellen.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/dialogs/TfrmInfo.h"
#include "console/dialogs/TfrmRtfAnzeige.h"
#include "console/dressage/TfrmDressur.h"
#include "console/exchange/TdmImport.h"
#include "console/exchange/TfrmTeilnehmer_einfugen.h"
#include "console/exchange/TfrmTeilnehmer_entfernen.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/input/ImpulseInput.h"
#include "console/input/ImpulseLog.h"
#include "console/line/SerialLine.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"
#include "console/scoreboards/AlgeBoards.h"
#include "console/scoreboards/BoardWiring.h"
#include "console/scoreboards/TfrmScoreboardKestrada.h"
#include "console/scoreboards/TfrmTafelPraeniteo.h"
#include "console/status/StatusLeiste.h"
#include "console/statusview/StatusLeisteWidget.h"
#include "console/timing/TfrmSerielleSchnitt.h"
#include "console/timing/TfrmUhrEinstellungen.h"
#include "console/timing/TfrmZeitmessung.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

namespace {

void zeigen(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The points calculator counts the round's faults.
class PunkteRunde : public PointsRound {
public:
    explicit PunkteRunde(ConsoleContext *console) : m_console(console) {}
    int refusals() const override { return m_console->round().verweigerungen(); }
    float timeFaults() const override { return m_console->round().zeitfehler(); }
    QString pointsPerRefusal() const override { return m_console->timingSettings().verweigernText; }
    void setFaults(float faults, const QString &text) override {
        m_console->round().punkteSetzen(faults, text);
    }

private:
    ConsoleContext *m_console;
};

Console::Console(const QString &homeDir, Clock &clock) : ConsoleContext(homeDir, clock) {
    setRequests(this);
    round().setHost(this);
    round().setPlausibel(plausibel::ausIni(ini()));
    fahrtjournal = new RideJournal(*this, RideJournal::system(), this);
    // The orderly end keeps the ride in progress for the next start: nothing the closing windows
    // do to the round reaches the journal, and what was written is on the disk first.
    connect(this, &Console::endeVorbereiten, fahrtjournal, &RideJournal::anhalten);
}

Console::~Console() {
    // Windows go in the reverse order of their creation; the main window, which parents the
    // dialogs, last. The outputs go first: nothing is sent while the windows go. A backup under
    // way is finished before anything it reads goes.
    delete datensicherung;
    delete ausgaben;
    delete frmDressur;
    delete frmLedTafelSteuerung;
    delete frmScoreboardKestrada;
    delete frmTafelPraeniteo;
    delete algeTafeln;
    delete udpSender;
    delete m_punkteRunde;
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
    // The timing line and the scoreboard line, the impulse lists and the input that takes the
    // timing line's impulses; the timing window shows them.
    zeitLeitung = new SerialLine(clock(), this);
    zeitLeitung->setObjectName(QStringLiteral("VaComm1"));
    tafelLeitung = new SerialLine(clock(), this);
    tafelLeitung->setObjectName(QStringLiteral("VaComm2"));
    impulsLog = new ImpulseLog(*this);
    eingang = new ImpulseInput(*this, *impulsLog);
    eingang->setLine(zeitLeitung);
    frmZeitmessung = new TfrmZeitmessung(this, eingang, impulsLog, zeitLeitung, tafelLeitung);
    frmWertnote_eingeben = new TfrmWertnote_eingeben(this);
    frmUhrEinstellungen = new TfrmUhrEinstellungen(this);
    frmUhrEinstellungen->FormCreate();
    // Opens the timing and scoreboard lines of the timing window.
    frmSerielleSchnitt = new TfrmSerielleSchnitt(this, zeitLeitung, tafelLeitung);
    frmZeitmessung->schnittstelleVerbinden(frmSerielleSchnitt);
    // The outputs hang on the lines before the settings open them.
    ausgabenEinrichten();
    statusleisteEinrichten();
    frmSerielleSchnitt->FormCreate();
    frmPunkterechner = new TfrmPunkterechner(this);
    // "Ohne Speichern" offers the calculator's own result panel.
    connect(&competition(), &Competition::wertungChanged, frmPunkterechner,
            [this](ranking::JudgingMode mode) {
                if (mode == ranking::JudgingMode::NoStore)
                    frmPunkterechner->Panel2->show();
            });
    frmGridausehen = new TfrmGridausehen(this, frmStart);
    // An INI file that cannot be read runs the console on its defaults and is left untouched;
    // the timekeeper is told, as the settings of the show are not in force.
    QString iniFehler;
    if (!ini().readable(&iniFehler))
        frmStart->statusBar()->showMessage(iniFehler);

    // The dressage window follows the current starter and sends through the display sender.
    frmDressur = new TfrmDressur(this, udpSender, frmStart);
    connect(frmDressur, &TfrmDressur::layoutGewaehlt, frmStart, &TfrmStart::layoutLaden);
    connect(frmDressur, &TfrmDressur::zeileWaehlen, frmStart, &TfrmStart::zeileMitId);
    connect(frmDressur, &TfrmDressur::kopfNrWaehlen, frmStart, &TfrmStart::zeileMitKopfNr);
    frmLedTafelSteuerung->setDressurNetzSenden([this] { return frmDressur->netzSenden(); });

    // A save in a team competition refreshes the team ranking.
    connect(&store(), &ResultStore::speichernBeendet, this, [this] {
        if (competition().mannschaft())
            mannschaftAktualisieren();
    });
    roboTorisStatusEinrichten();
    datenbankStatusEinrichten();

    // A settings file that cannot be written is said where the timekeeper looks: the timing
    // window shows it while it is open, the main window while it is not.
    connect(frmSerielleSchnitt, &TfrmSerielleSchnitt::meldung, frmStart, [this](const QString &text) {
        if (!frmZeitmessung->isVisible())
            frmStart->statusBar()->showMessage(text);
    });
    connect(frmStart, &TfrmStart::geschlossen, this, &Console::beenden);

    m_punkteRunde = new PunkteRunde(this);
    frmPunkterechner->setRound(m_punkteRunde);
    connect(frmPunkterechner, &TfrmPunkterechner::startAktivieren, frmZeitmessung,
            &TfrmZeitmessung::btnStartAktivClick);
    connect(frmPunkterechner, &TfrmPunkterechner::stopAktivieren, frmZeitmessung,
            &TfrmZeitmessung::btnZielAktivClick);
    connect(frmPunkterechner, &TfrmPunkterechner::speichern, frmZeitmessung,
            &TfrmZeitmessung::btnSpeichernClick);
    connect(
        frmPunkterechner, &TfrmPunkterechner::tasteWeitergeben, frmZeitmessung,
        [this](int key, Qt::KeyboardModifiers modifiers) { frmZeitmessung->FormKeyDown(key, modifiers); });
    fahrtjournalPruefen();
    sicherungEinrichten();
}

void Console::sicherungEinrichten() {
    datensicherung = new Sicherung(
        sicherung::einstellungenAus(ini(), homeDir()), [this] { return competition().databaseName(); },
        db::loginFrom(ini()), this);
    sicherung::anFensterAnschliessen(frmStart, datensicherung);
    // The interval's backup waits while a rider is on course.
    datensicherung->setHalten([this] { return round().rittUnterwegs(); });
    // A backup that stood in one folder while another failed leaves the failure standing.
    connect(datensicherung, &Sicherung::gesichert, statusleiste,
            [this](const QDateTime &wann, const QString &datei) {
                statusleiste->backupGesichert(wann, datei);
                const QStringList stehend = datensicherung->stehendeFehler();
                if (!stehend.isEmpty())
                    statusleiste->backupFehlgeschlagen(stehend.join(u' '));
            });
    connect(datensicherung, &Sicherung::fehlgeschlagen, statusleiste, &StatusLeiste::backupFehlgeschlagen);
    // An import or a deletion that removes rows waits for a backup first.
    frmUebernahme->vorDemLoeschen = [this](const QString &vorgang) {
        return sicherung::vorAenderungSichern(datensicherung, frmUebernahme, vorgang);
    };
    datensicherung->starten();
}

void Console::fahrtjournalPruefen() {
    // A journal that cannot be written is a crash that would lose the ride: said where the
    // timekeeper looks, until it can be written again.
    connect(fahrtjournal, &RideJournal::meldung, this, [this](const QString &text) {
        if (!text.isEmpty()) {
            frmStart->statusBar()->showMessage(text);
            frmZeitmessung->meldung(text);
        }
    });
    const RideJournal::Fund fund = fahrtjournal->lesen();
    switch (fund.art) {
    case RideJournal::Fund::Fahrt:
        // Written again only once the timekeeper has decided: until then the ride stays as found.
        m_offeneFahrt = fund.eintrag;
        return;
    case RideJournal::Fund::Unlesbar:
    case RideJournal::Fund::Bestaetigt:
        frmStart->statusBar()->showMessage(fund.text);
        break;
    case RideJournal::Fund::Nichts:
        break;
    }
    fahrtjournal->beginnen();
}

void Console::fahrtAnbieten() {
    if (!m_offeneFahrt)
        return;
    const fahrtjournal::Eintrag e = *m_offeneFahrt;
    m_offeneFahrt.reset();
    dialogs::ask(
        frmStart, QStringLiteral("Ritt fortsetzen"), fahrtjournal::frage(e),
        [this, e](QMessageBox::StandardButton antwort) {
            if (antwort == QMessageBox::Yes) {
                fahrtFortsetzen(e);
            } else {
                const QString neben = fahrtjournal->verwerfen();
                if (!neben.isEmpty())
                    frmStart->statusBar()->showMessage(
                        QStringLiteral("Der Ritt wird nicht fortgesetzt; sein Journal liegt unter „%1“.")
                            .arg(QDir::toNativeSeparators(neben)));
            }
            fahrtjournal->beginnen();
        },
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

void Console::fahrtFortsetzen(const fahrtjournal::Eintrag &e) {
    // The timekeeper may have begun a ride of this run meanwhile: that one counts.
    if (!round().inRuhe()) {
        fahrtjournal->verwerfen();
        frmStart->statusBar()->showMessage(
            QStringLiteral(
                "Der Ritt von %1 wurde nicht fortgesetzt: die Zeitmessung hat schon wieder begonnen.")
                .arg(e.kopfNr));
        return;
    }
    if (competition().prfNr() != e.prfNr || competition().abtNr() != e.abtNr)
        competition().setNumber(e.prfNr, e.abtNr);
    frmStart->wertungWiederherstellen(e.wertung);
    // The ride goes on for its own starter only: a starter the list no longer holds (or a
    // database that cannot be reached) gets no result stored for someone else.
    int zeile = -1;
    for (int r = 0; r < frmStart->rowCount(); ++r)
        if (frmStart->IBQueryStart->value(r, QStringLiteral("ID")).toLongLong() == e.starterId)
            zeile = r;
    QString hinweis;
    if (zeile >= 0) {
        frmStart->setCurrentRow(zeile);
    } else {
        starter().clear();
        hinweis =
            QStringLiteral("%1 %2 steht nicht in der Liste: das Ergebnis wird nicht gespeichert, bitte von "
                           "Hand eintragen. ")
                .arg(e.kopfNr, e.pferd);
    }
    frmUhrEinstellungen->einstellungenZeigen(e.einstellungen);
    hinweis += fahrtjournal->fortsetzen(e);
    zeitnahmeZeigen();
    frmZeitmessung->meldung(hinweis.isEmpty()
                                ? QStringLiteral("Ritt von %1 %2 fortgesetzt.").arg(e.kopfNr, e.pferd)
                                : hinweis.trimmed());
}

void Console::roboTorisStatusEinrichten() {
    // A robot or queue failure stays in the main window's status bar until it is resolved; the
    // next message of the moment does not wipe it. Its text is long: it may be cut, the tip
    // shows it whole.
    auto *label = new QLabel(frmStart->statusBar());
    label->setObjectName(QStringLiteral("labRoboToris"));
    label->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    label->setMinimumWidth(1);
    frmStart->statusBar()->addPermanentWidget(label);
    const auto zeigen = [label](const QString &text) {
        label->setText(text);
        label->setToolTip(text);
        label->setVisible(!text.isEmpty());
    };
    // A queue file found unreadable at start was reported before anybody listened.
    zeigen(robot().statusText());
    connect(&robot(), &RobotQueue::statusTextChanged, label, zeigen);
    connect(&robot(), &RobotQueue::notice, frmStart,
            [this](const QString &text) { frmStart->statusBar()->showMessage(text); });
}

void Console::statusleisteEinrichten() {
    statusleiste = new StatusLeiste(clock(), this);
    statusleiste->setSchwellen(StatusLeiste::schwellenLesen(ini()));
    statusleiste->zeitLeitungBeobachten(zeitLeitung);
    statusleiste->tafelLeitungBeobachten(tafelLeitung);
    connect(udpSender, &DisplaySender::gesendet, statusleiste, &StatusLeiste::netzGesendet);
    connect(udpSender, &DisplaySender::sendefehler, statusleiste, &StatusLeiste::netzFehler);
    statusleiste->roboterWartend(int(robot().pending().size()));
    statusleiste->roboterStoerung(robot().statusText());
    connect(&robot(), &RobotQueue::wartendGeaendert, statusleiste, &StatusLeiste::roboterWartend);
    connect(&robot(), &RobotQueue::statusTextChanged, statusleiste, &StatusLeiste::roboterStoerung);
    // The database thread says every commit, every failure and how long a call has not returned;
    // a restore from the history runs on this thread and says its own.
    connect(&datenbank(), &DatabaseWorker::geschrieben, statusleiste, &StatusLeiste::datenbankGeschrieben);
    connect(&datenbank(), &DatabaseWorker::fehler, statusleiste, &StatusLeiste::datenbankFehler);
    connect(&datenbank(), &DatabaseWorker::haengt, statusleiste, &StatusLeiste::datenbankHaengt);
    connect(&datenbank(), &DatabaseWorker::antwortet, statusleiste, &StatusLeiste::datenbankAntwortet);
    connect(&store(), &ResultStore::datenbankGeschrieben, statusleiste, &StatusLeiste::datenbankGeschrieben);
    connect(&store(), &ResultStore::datenbankFehler, statusleiste, &StatusLeiste::datenbankFehler);

    if (!ini().readBool(StatusLeiste::iniAbschnitt, QStringLiteral("Anzeigen"), true))
        return;
    // One row under each window, above its status bar, which keeps its passing messages.
    const auto zeile = [this](QMainWindow *fenster) {
        auto *bar = new QToolBar(QStringLiteral("Statusleiste"), fenster);
        bar->setObjectName(QStringLiteral("StatusleisteZeile"));
        bar->setMovable(false);
        bar->setFloatable(false);
        auto *widget = new StatusLeisteWidget(statusleiste, bar);
        bar->addWidget(widget);
        fenster->addToolBar(Qt::BottomToolBarArea, bar);
        return widget;
    };
    statusStart = zeile(frmStart);
    statusZeitmessung = zeile(frmZeitmessung);
}

void Console::datenbankStatusEinrichten() {
    // A database that does not answer stays in the main window's status bar until it answers.
    auto *label = new QLabel(frmStart->statusBar());
    label->setObjectName(QStringLiteral("labDatenbank"));
    label->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    label->hide();
    frmStart->statusBar()->addPermanentWidget(label);
    connect(&datenbank(), &DatabaseWorker::haengt, label, [label](const QDateTime &seit) {
        label->setText(datenbankHaengtText(seit));
        label->show();
    });
    connect(&datenbank(), &DatabaseWorker::antwortet, label, &QLabel::hide);
    // The writes the last run left waiting, replayed at the start.
    const auto melden = [this](const QString &text) { frmStart->statusBar()->showMessage(text); };
    if (!letzteDatenbankMeldung().isEmpty())
        melden(letzteDatenbankMeldung());
    connect(this, &ConsoleContext::datenbankMeldung, frmStart, melden);
    // A save of the main window whose write failed later is said there.
    connect(&store(), &ResultStore::fehler, frmStart,
            [this](const QString &text) { frmStart->statusBar()->showMessage(text); });
}

void Console::beenden() {
    if (m_beendet)
        return;
    m_beendet = true;
    emit endeVorbereiten();
    // What waits for the database is kept for the next start; a database that hangs does not
    // hold the end.
    const bool frei = datenbankBeenden(datenbankFristMs);
    if (frmStart)
        frmStart->close();
    // The connection closes with the list, unless the database hangs: its close would wait for
    // the server.
    if (frei)
        connection().close();
    // Every event loop ends, also that of a dialog still open.
    QCoreApplication::exit(0);
}

void Console::ausgabenEinrichten() {
    udpSender = new DisplaySender(ini());
    ausgaben = new OutputRouter(&hub());
    ausgaben->setNetwork(udpSender);
    // Code 22: the team of the current starter, while team jumping is on and the team ranking
    // is open.
    ausgaben->setTeamNumberSource([this]() -> std::optional<QString> {
        if (!competition().mannschaft() || !frmMannschaft || !frmMannschaft->isVisible())
            return std::nullopt;
        const std::optional<int> team = starter().mannschaftsnummer();
        if (!team)
            return std::nullopt;
        return QString::number(*team);
    });
    algeTafeln = new AlgeBoards;
    frmTafelPraeniteo = new TfrmTafelPraeniteo(frmStart);
    frmScoreboardKestrada = new TfrmScoreboardKestrada(frmStart);
    attachBoards(*ausgaben, tafelLeitung, algeTafeln, frmTafelPraeniteo, frmScoreboardKestrada);
    frmLedTafelSteuerung = new TfrmLedTafelSteuerung(udpSender, frmStart);

    TfrmZeitmessung *w = frmZeitmessung;
    connect(udpSender, &DisplaySender::statusText, w, &TfrmZeitmessung::meldung);
    connect(frmScoreboardKestrada, &TfrmScoreboardKestrada::statusText, w, &TfrmZeitmessung::meldung);
    connect(frmSerielleSchnitt, &TfrmSerielleSchnitt::tafelSchnittstelle, frmTafelPraeniteo,
            &TfrmTafelPraeniteo::setSchnittstelle);
    connect(frmSerielleSchnitt, &TfrmSerielleSchnitt::tafelSchnittstelle, frmScoreboardKestrada,
            &TfrmScoreboardKestrada::setSchnittstelle);

    // The switch gates the sender first; the window's own handler then announces it.
    connect(w->insNetzsenden1, &QAction::toggled, udpSender, &DisplaySender::setNetzSenden);
    const bool alge = AlgeBoards::menuEnabled(ini());
    for (QAction *item : {w->Alge1Fehler1, w->Alge1KopfNrFehler1, w->Alge2Zeit1, w->Alge3KopfNrRang1}) {
        item->setVisible(alge);
        item->setEnabled(alge);
    }
    connect(w->Alge1Fehler1, &QAction::toggled, w, [this](bool on) { algeTafeln->setFehlerSenden(on); });
    connect(w->Alge1KopfNrFehler1, &QAction::toggled, w,
            [this](bool on) { algeTafeln->setKopfNrFehlerSenden(on); });
    connect(w->Alge2Zeit1, &QAction::toggled, w, [this](bool on) { algeTafeln->setZeitSenden(on); });
    connect(w->Alge3KopfNrRang1, &QAction::toggled, w,
            [this](bool on) { algeTafeln->setKopfNrRangSenden(on); });
    w->LSSystem1->menuAction()->setVisible(alge);
    w->GAZ4loeschen1->setVisible(alge);
    connect(w->GAZ4loeschen1, &QAction::triggered, w, [this] { algeTafeln->GAZ41Click(); });
    connect(w->ScoreboardPraeniteo1, &QAction::triggered, w, [this] { zeigen(frmTafelPraeniteo); });
    connect(w->ScoreboardKestrada1, &QAction::triggered, w, [this] { zeigen(frmScoreboardKestrada); });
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

bool Console::wertnoteEingeben(const QString *vorgabe) {
    if (!frmWertnote_eingeben)
        return false;
    if (vorgabe)
        frmWertnote_eingeben->edtWN->setText(*vorgabe);
    // Not waited for: a finish that asks for the mark goes on when the dialog is closed.
    if (!frmWertnote_eingeben->isVisible())
        dialogs::open(frmWertnote_eingeben);
    return true;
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

void Console::drucken(Liste liste) {
    if (QString error; !datenbankAntwortet(&error)) {
        dialogs::error(frmStart, QStringLiteral("Fehler"), error);
        return;
    }
    PrfRepository &db = repository();
    const int n = competition().prfNr();
    const int a = competition().abtNr();
    switch (liste) {
    case Liste::Startliste:
        druck::Startliste(db, n, a, frmStart);
        break;
    case Liste::Ergebnis:
        druck::Ergebnis(db, n, a, frmStart);
        break;
    case Liste::Stechliste:
        druck::Stechliste(db, n, a, frmStart);
        break;
    case Liste::Startertafel:
        druck::Startertafel(db, n, a, frmStart);
        break;
    case Liste::Aenderungsprotokoll:
        aenderungsprotokoll::zeigen(db, n, a, frmStart);
        break;
    }
}

void Console::ledSteuerungZeigen() {
    if (frmLedTafelSteuerung)
        zeigen(frmLedTafelSteuerung);
}

void Console::dressurZeigen() {
    if (frmDressur)
        zeigen(frmDressur);
}

void Console::hilfeZeigen() {
    auto *history = new TfrmHistory(homeDir(), frmStart);
    history->setAttribute(Qt::WA_DeleteOnClose);
    zeigen(history);
}

void Console::infoZeigen() {
    TfrmInfo info(frmStart);
    dialogs::exec(&info);
}

void Console::tastaturbelegungZeigen() {
    auto *help = new TfrmTastaturbelegung(homeDir(), frmZeitmessung);
    help->setAttribute(Qt::WA_DeleteOnClose);
    zeigen(help);
}

void Console::mannschaftAktualisieren() {
    if (frmMannschaft)
        frmMannschaft->FormActivate();
}

void Console::fragen(const QString &titel, const QString &text, std::function<void(bool ja)> antwort) {
    dialogs::ask(frmZeitmessung, titel, text,
                 [antwort](QMessageBox::StandardButton b) { antwort(b == QMessageBox::Yes); });
}

void Console::kestradaTextSenden(const QString &text) {
    // On the line the board's window has chosen for the time.
    if (frmScoreboardKestrada)
        frmScoreboardKestrada->KestradaTextSenden(frmScoreboardKestrada->cboxTime, text);
}
