/*
 * Main console window: a start-list grid over a StartListModel, an entry panel that mirrors the
 * console's ResultEntry both ways, and a menu bar whose items mostly forward to the console's
 * window requests. reloadList checks that the database thread answers, opens or keeps the
 * connection, loads the list with one reconnect, then restores time markers and selects row 0;
 * refreshList and the store's queued re-read take lighter paths into the same model. Moving the
 * current row reverts a provisional result and publishes the row as the console's current starter.
 * Storing and the status keys first ask before a result already ridden is changed.
 */
#include "TfrmStart.h"

#include <QPointer>

#include "TfrmVerlauf.h"

#include "GridLayout.h"
#include "GridSetupDialog.h"
#include "StartList.h"
#include "StartListModel.h"
#include "TfrmGridausehen.h"
#include "TfrmStecheneinstellen.h"
#include "ZeitMarke.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/KeyPreview.h"
#include "common/Logging.h"
#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/core/ConsoleContext.h"
#include "console/core/ModeTable.h"
#include "console/core/Schluessel.h"
#include "console/ranking/ResultKey.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

TfrmStart::TfrmStart(ConsoleContext *console) : m_console(console) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Parcoura"));
    resize(1024, 700);

    // Every number the console writes as text uses a point.
    QLocale::setDefault(QLocale::c());

    // m_layout is put back after every model reset, so it must hold an arrangement before the
    // first load. layoutLaden and the grid setup dialog replace it later.
    m_layout = gridlayout::defaults();
    IBQueryStart = new StartListModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(IBQueryStart);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row's context menu: its result history.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row under the mouse is made current first, so the history and the starter it names
    // belong to that row. A click below the last row gives an invalid index and no menu.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = DBGrid1->indexAt(pos);
        if (!index.isValid())
            return;
        setCurrentRow(index.row());
        QMenu menu(this);
        QAction *verlauf = menu.addAction(QStringLiteral("Verlauf…"));
        // exec blocks until the menu closes and returns the chosen action, or null when the menu
        // is dismissed.
        if (menu.exec(DBGrid1->viewport()->mapToGlobal(pos)) == verlauf)
            verlaufZeigen();
    });
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(12);
    DBGrid1->setFont(gridFont);
    DBGrid1->verticalHeader()->setDefaultSectionSize(19);
    DBGrid1->verticalHeader()->setMinimumSectionSize(19);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setFixedHeight(24);
    // The filter sits on the viewport rather than the view because the cells' mouse releases
    // arrive there; eventFilter uses them to hand the focus on.
    DBGrid1->viewport()->installEventFilter(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Calls whose current and previous rows are equal, for example both invalid, are
                // dropped, so DataSource1DataChange runs only when the row really moves.
                if (current.row() != previous.row())
                    DataSource1DataChange();
            });
    // A reload resets the grid's columns; the arrangement in force is put back each time.
    connect(IBQueryStart, &QAbstractItemModel::modelReset, this,
            [this] { gridlayout::apply(DBGrid1, IBQueryStart, m_layout); });

    // The panel must exist before the entry connections below, which use its line edits.
    buildEntryPanel();
    // The entry panel is a view of the result being entered: it shows the entry, and what the
    // timekeeper types goes into it.
    ResultEntry &eintrag = m_console->entry();
    // A changed result and a new starter both redraw the whole panel from the entry.
    connect(&eintrag, &ResultEntry::changed, this, &TfrmStart::eintragZeigen);
    connect(&eintrag, &ResultEntry::starterChanged, this, &TfrmStart::eintragZeigen);
    // Each editable field is tied to the entry setter for the same text; eintragZeigen uses the
    // same pairs in the other direction.
    const QList<std::pair<QLineEdit *, void (ResultEntry::*)(const QString &)>> felder = {
        {edtFehler, &ResultEntry::setFehler},        {edtZeit, &ResultEntry::setZeit},
        {edtAusgrund, &ResultEntry::setAusgrund},    {edtErgsumme, &ResultEntry::setErgebnis},
        {edtFehler2Phase, &ResultEntry::setFehler2}, {edtZeit2Pase, &ResultEntry::setZeit2},
        {edtAusStechen, &ResultEntry::setAusgrund2}};
    // The panel only ever shows the entry's own texts, so what it writes back changes nothing.
    for (const auto &[edit, setter] : felder)
        connect(edit, &QLineEdit::textChanged, &eintrag, setter);
    // A list without rows has no current row: the console has no current starter then.
    connect(IBQueryStart, &QAbstractItemModel::modelReset, this, [this] {
        // This slot is connected after the layout slot, so it runs after the columns are restored.
        // When rows remain, the starter is set later, when a row becomes current.
        if (IBQueryStart->rowCount() == 0)
            m_console->starter().clear();
    });
    // A confirmed store changed the list; its line goes to the status bar.
    ResultStore &store = m_console->store();
    connect(&store, &ResultStore::listeGeaendert, this, &TfrmStart::refreshList);
    // The store asks for this job to re-read the list after a store; nachlesen builds it.
    store.setNachlesen([this] { return nachlesen(); });
    connect(&store, &ResultStore::statuszeile, this,
            [this](const QString &text) { statusBar()->showMessage(text); });
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(PanelEingabe);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    // buildMenu also connects btnSpeichern, which buildEntryPanel created, so the panel has to be
    // built first.
    buildMenu();

    // Only the interval is set here; the timer is neither connected nor started in this code.
    TimerRobotoris = new QTimer(this);
    TimerRobotoris->setInterval(1100);

    // Key presses are routed to FormKeyDown; its return value says whether the key was handled.
    KeyPreview::install(
        this, [this](int key, Qt::KeyboardModifiers modifiers) { return FormKeyDown(key, modifiers); });
}

TfrmStart::~TfrmStart() {
    // Empties the model and closes the console's shared connection with the window.
    closeList();
}

void TfrmStart::buildEntryPanel() {
    PanelEingabe = new QWidget(this);
    auto *grid = new QGridLayout(PanelEingabe);
    // Read-only fields show the starter's data; editable ones hold what the timekeeper types.
    auto field = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    edtK_Nr = field("edtK_Nr", true);
    edtPferd = field("edtPferd", true);
    edtReiter = field("edtReiter", true);
    edtVerein = field("edtVerein", true);
    edtNation = field("edtNation", true);
    edtFehler = field("edtFehler", false);
    edtZeit = field("edtZeit", false);
    edtAusgrund = field("edtAusgrund", false);
    edtErgsumme = field("edtErgsumme", false);
    // The result sum keeps its place in the entry mapping but is not shown.
    edtErgsumme->hide();
    btnSpeichern = new QPushButton(QStringLiteral("&Speichern"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));

    grid->addWidget(edtK_Nr, 0, 0);
    grid->addWidget(edtPferd, 0, 1);
    grid->addWidget(edtReiter, 0, 2);
    grid->addWidget(edtVerein, 0, 3);
    grid->addWidget(edtNation, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Fehler:"), this), 1, 0);
    grid->addWidget(edtFehler, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Zeit:"), this), 1, 2);
    grid->addWidget(edtZeit, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Ausgrund:"), this), 1, 4);
    grid->addWidget(edtAusgrund, 1, 5);
    grid->addWidget(btnSpeichern, 1, 6);

    // The second-phase fields sit in their own panel, so one setVisible shows or hides them
    // together, and only TwoPhases shows it.
    Panel_2Phase = new QWidget(this);
    Panel_2Phase->setObjectName(QStringLiteral("Panel_2Phase"));
    auto *phase = new QHBoxLayout(Panel_2Phase);
    auto *label = new QLabel(QStringLiteral("2. Phase"), Panel_2Phase);
    label->setStyleSheet(QStringLiteral("color: red"));
    edtFehler2Phase = field("edtFehler2Phase", false);
    edtZeit2Pase = field("edtZeit2Pase", false);
    edtAusStechen = field("edtAusStechen", false);
    phase->addWidget(label);
    phase->addWidget(edtFehler2Phase);
    phase->addWidget(edtZeit2Pase);
    phase->addWidget(edtAusStechen);
    Panel_2Phase->hide();
    grid->addWidget(Panel_2Phase, 2, 0, 1, 7);

    auto *legend =
        new QLabel(QStringLiteral("F7  lösche aktuelles Ergebnis    F8  Teilnehmer ausgeschieden    "
                                  "F9  Teilnehmer aufgegeben    F10  Teilnehmer n. angetreten"),
                   this);
    grid->addWidget(legend, 3, 0, 1, 7);

    // editingFinished comes on Return or when the field loses focus. The exit handlers then pass
    // the text through numtext::firstCommaToPoint, on top of the plain textChanged updates.
    connect(edtFehler, &QLineEdit::editingFinished, this, &TfrmStart::edtFehlerExit);
    connect(edtZeit, &QLineEdit::editingFinished, this, &TfrmStart::edtZeitExit);
    connect(edtFehler2Phase, &QLineEdit::editingFinished, this, &TfrmStart::edtFehler2PhaseExit);
    connect(edtZeit2Pase, &QLineEdit::editingFinished, this, &TfrmStart::edtZeit2PaseExit);
}

void TfrmStart::buildMenu() {
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, const QString &text, const char *name) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu *datei = bar->addMenu(QStringLiteral("Datei"));
    Beenden1 = item(datei, QStringLiteral("Beenden"), "Beenden1");
    QMenu *pruefungen = bar->addMenu(QStringLiteral("Prüfungen"));
    Import1 = item(pruefungen, QStringLiteral("Import"), "Import1");
    Export1 = item(pruefungen, QStringLiteral("Export"), "Export1");
    QMenu *wertungMenu = bar->addMenu(QStringLiteral("Springen-Wertung"));
    // One exclusive action group makes the judging items behave as radio items.
    auto *group = new QActionGroup(this);
    using M = ranking::JudgingMode;
    // This order must match ranking::allJudgingModes, because wertungWaehlen and
    // wertungWiederherstellen check the items by index into that array.
    const QList<std::pair<M, void (TfrmStart::*)()>> handlers = {
        {M::NoStore, &TfrmStart::OhneSpeichern1Click},
        {M::IdealTime, &TfrmStart::Idealzeit1Click},
        {M::StyleMark, &TfrmStart::Wertnote1Click},
        {M::FaultsOnly, &TfrmStart::NullFehlerOhneZeit1Click},
        {M::Round, &TfrmStart::Umlauf1Click},
        {M::SecondRound, &TfrmStart::Umlauf2Click},
        {M::JumpOff, &TfrmStart::Stechen1Click},
        {M::SecondJumpOff, &TfrmStart::Stechen2Click},
        {M::ThirdJumpOff, &TfrmStart::Stechen3Click},
        {M::WinningRound, &TfrmStart::Siegerrunde1Click},
        {M::TwoPhases, &TfrmStart::ZweiPhasen1Click},
        {M::TimeJumping, &TfrmStart::Zeitspringen1Click},
        {M::PointsJumping, &TfrmStart::Punktespringen1Click},
    };
    for (const auto &[mode, handler] : handlers) {
        QAction *a = wertungMenu->addAction(ranking::menuText(mode));
        a->setCheckable(true);
        // NoStore is checked at start. The competition's own mode is marked later by
        // wertungWaehlen or wertungWiederherstellen.
        a->setChecked(mode == M::NoStore);
        group->addAction(a);
        wertungItems << a;
        connect(a, &QAction::triggered, this, handler);
    }
    QMenu *reiter = bar->addMenu(QStringLiteral("Reiter"));
    Einfuegen1 = item(reiter, QStringLiteral("Einfügen/Bearbeiten"), "Einfuegen1");
    Entfernen1 = item(reiter, QStringLiteral("Entfernen"), "Entfernen1");
    QMenu *team = bar->addMenu(QStringLiteral("Mannschaft"));
    Mannschaftsrangierung1 =
        item(team, QStringLiteral("Mannschaftsrangierung anzeigen"), "Mannschaftsrangierung1");
    Nationenpreis1 = item(team, QStringLiteral("Mannschaftsstartliste nach Nationenpreis"), "Nationenpreis1");
    Zeitnahme1 = bar->addAction(QStringLiteral("Zeitnahme"));
    QMenu *dressur = bar->addMenu(QStringLiteral("Dressur"));
    Dressur1 = item(dressur, QStringLiteral("Dressur Eingabemaske"), "Dressur1");
    Start1 = bar->addAction(QStringLiteral("Aktualisierung"));
    Start1->setObjectName(QStringLiteral("Start1"));
    Suche1 = bar->addAction(QStringLiteral("Suche"));
    QMenu *setup = bar->addMenu(QStringLiteral("Setup"));
    Schnittstelle1 = item(setup, QStringLiteral("Einstellung Schnittstelle"), "Schnittstelle1");
    EinstellungGrid1 = item(setup, QStringLiteral("Einstellung Grid"), "EinstellungGrid1");
    QMenu *drucken = bar->addMenu(QStringLiteral("Drucken"));
    DruckStartliste1 = item(drucken, QStringLiteral("Startliste"), "DruckStartliste1");
    DruckErgebnis1 = item(drucken, QStringLiteral("Ergebnis"), "DruckErgebnis1");
    DruckStechliste1 = item(drucken, QStringLiteral("Stechliste"), "DruckStechliste1");
    DruckStartertafel1 = item(drucken, QStringLiteral("Startertafel"), "DruckStartertafel1");
    DruckAenderungsprotokoll1 =
        item(drucken, QStringLiteral("Änderungsprotokoll"), "DruckAenderungsprotokoll1");
    LEDSteuerung1 = bar->addAction(QStringLiteral("LED-Steuerung"));
    QMenu *hilfe = bar->addMenu(QStringLiteral("Hilfe"));
    Hilfe1 = item(hilfe, QStringLiteral("Hilfe"), "Hilfe1");
    Info1 = item(hilfe, QStringLiteral("Info"), "Info1");

    connect(Beenden1, &QAction::triggered, this, &TfrmStart::Beenden1Click);
    connect(Import1, &QAction::triggered, this, &TfrmStart::Import1Click);
    // Start1Click returns a bool, so it is wrapped in a lambda; btnSpeichernClick and
    // Nationenpreis1Click are wrapped the same way.
    connect(Start1, &QAction::triggered, this, [this] { Start1Click(); });
    connect(Dressur1, &QAction::triggered, this, &TfrmStart::Dressur1Click);
    connect(EinstellungGrid1, &QAction::triggered, this, &TfrmStart::EinstellungGrid1Click);
    connect(Schnittstelle1, &QAction::triggered, this,
            [this] { m_console->requests().schnittstelleEinstellen(); });
    connect(Zeitnahme1, &QAction::triggered, this, [this] { m_console->requests().zeitnahmeZeigen(); });
    using L = WindowRequests::Liste;
    connect(DruckStartliste1, &QAction::triggered, this,
            [this] { m_console->requests().drucken(L::Startliste); });
    connect(DruckErgebnis1, &QAction::triggered, this,
            [this] { m_console->requests().drucken(L::Ergebnis); });
    connect(DruckStechliste1, &QAction::triggered, this,
            [this] { m_console->requests().drucken(L::Stechliste); });
    connect(DruckStartertafel1, &QAction::triggered, this,
            [this] { m_console->requests().drucken(L::Startertafel); });
    connect(DruckAenderungsprotokoll1, &QAction::triggered, this,
            [this] { m_console->requests().drucken(L::Aenderungsprotokoll); });
    connect(LEDSteuerung1, &QAction::triggered, this, [this] { m_console->requests().ledSteuerungZeigen(); });
    connect(Hilfe1, &QAction::triggered, this, [this] { m_console->requests().hilfeZeigen(); });
    connect(Info1, &QAction::triggered, this, [this] { m_console->requests().infoZeigen(); });
    connect(btnSpeichern, &QPushButton::clicked, this, [this] { btnSpeichernClick(); });
    connect(Export1, &QAction::triggered, this, &TfrmStart::Export1Click);
    connect(Einfuegen1, &QAction::triggered, this, &TfrmStart::Einfuegen1Click);
    connect(Entfernen1, &QAction::triggered, this, &TfrmStart::Entfernen1Click);
    connect(Mannschaftsrangierung1, &QAction::triggered, this, &TfrmStart::Mannschaftsrangierung1Click);
    connect(Nationenpreis1, &QAction::triggered, this, [this] { Nationenpreis1Click(); });
    connect(Suche1, &QAction::triggered, this, &TfrmStart::Suche1Click);
    dragAndDropEinrichten();
}

int TfrmStart::prfNr() const {
    return m_console->competition().prfNr();
}
int TfrmStart::abtNr() const {
    return m_console->competition().abtNr();
}
ranking::JudgingMode TfrmStart::wertung() const {
    return m_console->competition().wertung();
}

// A field is set only when its text differs. setText fires textChanged, which writes the same text
// back into the entry, and skipping equal texts also leaves the cursor alone in a field being
// typed in.
void TfrmStart::eintragZeigen() {
    const ResultEntry &eintrag = m_console->entry();
    const ResultTexts &t = eintrag.texts();
    const StarterTexte &s = eintrag.starter();
    const QList<std::pair<QLineEdit *, QString>> fields = {
        {edtK_Nr, s.kopfNr},       {edtPferd, s.pferd},
        {edtReiter, s.reiter},     {edtVerein, s.verein},
        {edtNation, s.nation},     {edtFehler, t.fehler},
        {edtZeit, t.zeit},         {edtAusgrund, t.ausgrund},
        {edtErgsumme, t.ergebnis}, {edtFehler2Phase, t.fehler2},
        {edtZeit2Pase, t.zeit2},   {edtAusStechen, t.ausgrund2}};
    for (const auto &[edit, text] : fields)
        if (edit->text() != text)
            edit->setText(text);
}

// With no current row the console's starter is cleared. Otherwise every field of the row is passed
// on together with the row's ID.
void TfrmStart::starterVeroeffentlichen() {
    const int row = currentRow();
    if (row < 0) {
        m_console->starter().clear();
        return;
    }
    QVariantMap fields;
    const QStringList names = IBQueryStart->fields();
    // The first occurrence of a name counts, as for the grid (the rank's ID after the row's).
    for (const QString &name : names)
        if (!fields.contains(name))
            fields.insert(name, IBQueryStart->value(row, name));
    // Per DataSource1DataChange, this is how the entry learns of the new row's result.
    m_console->starter().set(currentId(), fields);
}

// Opens the competition's database, or keeps the connection already open on it, then registers it
// with the database thread. Returns false with error filled when opening fails.
bool TfrmStart::connectDatabase(QString *error) {
    // The history names the timekeeper of the settings, else the account.
    m_console->repository().setWer(
        m_console->ini().readString(QStringLiteral("Verlauf"), QStringLiteral("Zeitnehmer")));
    DatabaseConnection &connection = m_console->connection();
    const QString databaseName = m_console->competition().databaseName();
    // kept is taken before open, since open makes isOpen true. It limits the schema warning to a
    // fresh open, so repeated reloads of the same database do not repeat it.
    const bool kept = connection.isOpen() && connection.databaseName() == databaseName;
    if (!connection.open(databaseName, db::loginFrom(m_console->ini()), error))
        return false;
    // The database thread watches it from now on, also before the first result.
    m_console->datenbank().beobachten(connection.databaseName(), connection.login());
    // A database made by an older version gets what this one adds when it is opened.
    if (!kept && !connection.schemaProblem().isEmpty())
        dialogs::warning(this, QStringLiteral("Achtung"), connection.schemaProblem());
    return true;
}

// Full reload in the default order, with a log header. Returns false when the list could not be
// loaded, which wertungWiederherstellen passes on.
bool TfrmStart::Start1Click() {
    return reloadList(prf::defaultOrder, true);
}

// Lighter path after a confirmed store: with the connection open the list is simply loaded again.
// A closed connection or a failed load falls back to reloadList, which connects, retries once and
// shows the error, but writes no log header.
bool TfrmStart::refreshList() {
    QString error;
    if (!m_console->connection().isOpen() ||
        !IBQueryStart->load(m_console->repository(), prfNr(), abtNr(), prf::defaultOrder, &error))
        return reloadList(prf::defaultOrder, false);
    zeitmarkenLaden();
    if (IBQueryStart->rowCount() > 0)
        setCurrentRow(0);
    return true;
}

bool TfrmStart::reloadList(const QString &orderLine, bool withLogFile) {
    QString error;
    // A database that hangs would hold every window here: the list stays as it stands.
    if (!m_console->datenbankAntwortet(&error)) {
        showError(error);
        return false;
    }
    // A failed connect empties the grid. A database thread that does not answer, checked above,
    // leaves the grid as it stands.
    if (!connectDatabase(&error)) {
        IBQueryStart->clear();
        showError(error);
        return false;
    }
    PrfRepository &repository = m_console->repository();
    if (!IBQueryStart->load(repository, prfNr(), abtNr(), orderLine, &error)) {
        // A connection the server dropped is opened anew once before the error is shown.
        m_console->connection().close();
        QString again;
        if (!connectDatabase(&again) ||
            !IBQueryStart->load(repository, prfNr(), abtNr(), orderLine, &again)) {
            showError(QStringLiteral("Die Teilnehmerliste kann nicht geladen werden: ") + error);
            return false;
        }
    }
    DBGrid1->setVisible(true);
    PanelEingabe->setVisible(true);
    zeitmarkenLaden();
    // Making row 0 current runs DataSource1DataChange through currentRowChanged when the row
    // actually moves.
    if (IBQueryStart->rowCount() > 0)
        setCurrentRow(0);
    if (withLogFile)
        writeLogHeader();
    return true;
}

// Markers need all three: the setting (on by default), a competition that stores results, and a
// named time column.
bool TfrmStart::zeitmarkenNoetig() const {
    // [Plausibilitaet] KorrekturMarkieren=0 switches the marker off.
    return m_console->ini().readBool(QStringLiteral("Plausibilitaet"), QStringLiteral("KorrekturMarkieren"),
                                     true) &&
           m_console->competition().speichert() && !m_console->competition().spalten().zeit.isEmpty();
}

// An empty history clears the markers. zeitmarkenLaden relies on this when markers are off or the
// history read failed.
void TfrmStart::zeitmarkenSetzen(const QList<verlauf::Version> &verlauf) {
    const QString &zeit = m_console->competition().spalten().zeit;
    IBQueryStart->setZeitmarken(zeitmarke::gemesseneZeiten(verlauf, zeit), zeit);
}

void TfrmStart::zeitmarkenLaden() {
    QList<verlauf::Version> verlauf;
    QString error;
    // When markers are not needed nothing is read, and the empty list clears them.
    if (zeitmarkenNoetig() &&
        !m_console->repository().verlaufFuerZeitmarken(
            prfNr(), abtNr(), m_console->competition().spalten().zeit, &verlauf, &error))
        // The list stands without its markers; the history is the history window's to report.
        qCWarning(lcDb) << "history for the time markers not read:" << error;
    zeitmarkenSetzen(verlauf);
}

// Builds a two-part job for the store. The first part reads the list and history into shared
// storage through a PrfRepository, and the second applies them to this window. Competition, part
// and time column are copied now, so the answer can tell whether the timekeeper has since moved to
// another competition.
ResultStore::Nachlesen TfrmStart::nachlesen() {
    struct Gelesen {
        prf::ListRows liste;
        QList<verlauf::Version> verlauf;
    };
    auto gelesen = std::make_shared<Gelesen>();
    const int prf = prfNr(), abt = abtNr();
    const bool marken = zeitmarkenNoetig();
    const QString zeitSpalte = m_console->competition().spalten().zeit;
    QPointer<TfrmStart> fenster(this);
    return {[gelesen, prf, abt, marken, zeitSpalte](PrfRepository &repository, QString *error) {
                if (!repository.readList(prf, abt, prf::defaultOrder, &gelesen->liste, error))
                    return false;
                QString verlaufFehler;
                // A failed history read does not fail the job; the list is shown without markers.
                if (marken && !repository.verlaufFuerZeitmarken(prf, abt, zeitSpalte, &gelesen->verlauf,
                                                                &verlaufFehler)) {
                    qCWarning(lcDb) << "history for the time markers not read:" << verlaufFehler;
                    gelesen->verlauf.clear();
                }
                return true;
            },
            [fenster, gelesen, prf, abt](bool ok) {
                // The timekeeper has gone on to another competition meanwhile: it has its list.
                if (!fenster || fenster->prfNr() != prf || fenster->abtNr() != abt)
                    return;
                if (!ok) {
                    // Read again here, with the reconnect and the error said.
                    fenster->refreshList();
                    return;
                }
                // The rows are moved out of the shared storage, and the markers are set on the new
                // rows afterwards.
                fenster->IBQueryStart->setList(std::move(gelesen->liste));
                fenster->zeitmarkenSetzen(gelesen->verlauf);
                if (fenster->IBQueryStart->rowCount() > 0)
                    fenster->setCurrentRow(0);
            }};
}

// Sets the console's log path to today's file in the home "log" folder. The file is created with
// its header only when it does not exist yet, so later reloads on the same day reuse it.
void TfrmStart::writeLogHeader() {
    const QString logFilePath = QDir(m_console->homeFile(QStringLiteral("log")))
                                    .filePath(startlist::logFileName(prfNr(), abtNr(), QDate::currentDate()));
    m_console->setLogFilePath(logFilePath);
    if (QFile::exists(logFilePath))
        return;
    // A log that cannot be created is not written; the list and the timing work without it,
    // and the timekeeper is told once for each file, not at every reload.
    QFile file(logFilePath);
    const QByteArray header = win1252::encode(startlist::logHeader(prfNr(), abtNr()));
    const bool folder = QDir().mkpath(QFileInfo(logFilePath).absolutePath());
    // NewOnly fails if the file appeared after the exists check, instead of overwriting it.
    if (folder && file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.write(header) == header.size() && file.flush())
            return;
        // A log without its header is tried again at the next reload.
        file.remove();
    }
    // m_logFehlerGemeldet holds the last path reported. The same failure is shown once, and a new
    // day or competition gives a new path and a new message.
    if (m_logFehlerGemeldet == logFilePath)
        return;
    m_logFehlerGemeldet = logFilePath;
    // file.errorString applies only when the folder existed and open or write was tried.
    const QString grund = folder ? file.errorString() : QStringLiteral("der Ordner lässt sich nicht anlegen");
    statusBar()->showMessage(
        QStringLiteral(
            "Das Impulsprotokoll %1 kann nicht angelegt werden (%2); es wird ohne Protokoll gemessen.")
            .arg(QDir::toNativeSeparators(logFilePath), grund));
}

void TfrmStart::closeList() {
    IBQueryStart->clear();
    m_console->connection().close();
}

int TfrmStart::currentRow() const {
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TfrmStart::setCurrentRow(int row) {
    if (row < 0 || row >= IBQueryStart->rowCount())
        return;
    // logicalIndexAt(0) gives the column at the grid's left edge, or -1 when there is none. qMax
    // raises both -1 and 0 to 1, so the current cell never lands in column 0.
    const int column = qMax(1, DBGrid1->horizontalHeader()->logicalIndexAt(0));
    DBGrid1->setCurrentIndex(IBQueryStart->index(row, column));
    DBGrid1->selectRow(row);
}

int TfrmStart::rowCount() const {
    return IBQueryStart->rowCount();
}

QVariant TfrmStart::currentValue(const QString &field) const {
    return IBQueryStart->value(currentRow(), field);
}

// A missing or non-numeric ID reads as 0, which callers treat as no row (id <= 0).
qint64 TfrmStart::currentId() const {
    return currentValue(QStringLiteral("ID")).toLongLong();
}

// Runs on every real move of the current row.
void TfrmStart::DataSource1DataChange() {
    // Moving on from an unconfirmed timing result gives its row the earlier values back.
    // The revert is queued; a failure is said in the status bar when it comes.
    if (m_console->store().vorlaeufigID() > 0)
        m_console->store().zuruecknehmen();
    // Clearing the confirmed ID makes a change on the new row ask again.
    m_aenderungBestaetigt = 0;
    // The entry takes the new row's result over as the console learns of the row.
    starterVeroeffentlichen();
}

// Modifiers are ignored, so Shift+F7 acts like F7. A false return leaves the key to normal
// handling.
bool TfrmStart::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(modifiers);
    switch (key) {
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
    case Qt::Key_F10:
        statusTaste(key);
        return true;
    case Qt::Key_Insert:
        Einfuegen1Click();
        return true;
    case Qt::Key_Delete:
        Entfernen1Click();
        return true;
    case Qt::Key_F11:
    case Qt::Key_F12:
        // Arm the start or finish from here too; the timing window comes to the front.
        m_console->requests().zeitnahmeAktivieren(key == Qt::Key_F12);
        return true;
    default:
        return false;
    }
}

void TfrmStart::edtFehlerExit() {
    m_console->entry().setFehler(numtext::firstCommaToPoint(edtFehler->text()));
}
void TfrmStart::edtZeitExit() {
    m_console->entry().setZeit(numtext::firstCommaToPoint(edtZeit->text()));
}
void TfrmStart::edtFehler2PhaseExit() {
    m_console->entry().setFehler2(numtext::firstCommaToPoint(edtFehler2Phase->text()));
}
void TfrmStart::edtZeit2PaseExit() {
    m_console->entry().setZeit2(numtext::firstCommaToPoint(edtZeit2Pase->text()));
}

// The entry's texts are emptied before the competition is chosen, so no result of the old
// competition stays in the panel.
void TfrmStart::Import1Click() {
    m_console->entry().setTexts({});
    m_console->requests().pruefungWaehlen();
}

void TfrmStart::Beenden1Click() {
    // The menu item has no action of its own; the window's close box ends the program.
}

bool TfrmStart::eventFilter(QObject *watched, QEvent *event) {
    // The event is always passed on, so the grid still handles the click itself.
    if (event->type() == QEvent::MouseButtonRelease && watched == DBGrid1->viewport()) {
        // After picking a starter the timekeeper's next key is a judges' call: the timing
        // window takes the focus so that its keys work at once.
        m_console->requests().zeitnahmeFokussieren();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmStart::closeEvent(QCloseEvent *event) {
    // The connection closes with the window's end: a database that hangs must not hold the close
    // (the console then ends without waiting for it).
    IBQueryStart->clear();
    RoboTorisListe.clear();
    QMainWindow::closeEvent(event);
    // Closing the main window ends the console, whatever other window is still open.
    emit geschlossen();
}

void TfrmStart::showError(const QString &text) {
    dialogs::error(this, QStringLiteral("Fehler"), text);
}

// ---- judging modes -----------------------------------------------------------------------------

void TfrmStart::OhneSpeichern1Click() {
    // Each judging item only forwards its mode; the order of steps lives in wertungWaehlen.
    wertungWaehlen(ranking::JudgingMode::NoStore);
}
void TfrmStart::Idealzeit1Click() {
    wertungWaehlen(ranking::JudgingMode::IdealTime);
}
void TfrmStart::Wertnote1Click() {
    wertungWaehlen(ranking::JudgingMode::StyleMark);
}
void TfrmStart::NullFehlerOhneZeit1Click() {
    wertungWaehlen(ranking::JudgingMode::FaultsOnly);
}
void TfrmStart::Umlauf1Click() {
    wertungWaehlen(ranking::JudgingMode::Round);
}
void TfrmStart::Umlauf2Click() {
    wertungWaehlen(ranking::JudgingMode::SecondRound);
}
void TfrmStart::Stechen1Click() {
    wertungWaehlen(ranking::JudgingMode::JumpOff);
}
void TfrmStart::Stechen2Click() {
    wertungWaehlen(ranking::JudgingMode::SecondJumpOff);
}
void TfrmStart::Stechen3Click() {
    wertungWaehlen(ranking::JudgingMode::ThirdJumpOff);
}
void TfrmStart::Siegerrunde1Click() {
    wertungWaehlen(ranking::JudgingMode::WinningRound);
}
void TfrmStart::ZweiPhasen1Click() {
    wertungWaehlen(ranking::JudgingMode::TwoPhases);
}
void TfrmStart::Zeitspringen1Click() {
    wertungWaehlen(ranking::JudgingMode::TimeJumping);
}
void TfrmStart::Punktespringen1Click() {
    wertungWaehlen(ranking::JudgingMode::PointsJumping);
}

// Marks the item by index, shows the second-phase panel only for TwoPhases and sets the
// competition's mode. NoStore then returns after the caption: no reload, no layout and no time
// settings.
bool TfrmStart::wertungWaehlen(ranking::JudgingMode mode) {
    using M = ranking::JudgingMode;
    // 1. Mark the item. 2. The timing window and the points calculator follow the mode; 3. the
    // columns come with it.
    for (int i = 0; i < wertungItems.size(); ++i)
        wertungItems[i]->setChecked(ranking::allJudgingModes[size_t(i)] == mode);
    Panel_2Phase->setVisible(mode == M::TwoPhases);
    m_console->competition().setWertung(mode);
    if (mode == M::NoStore) {
        setWindowTitle(modetable::caption(mode, prfNr(), abtNr()));
        return true;
    }
    const ModeSettings settings = modetable::settings(mode);

    // 4. Caption.
    setWindowTitle(modetable::caption(mode, prfNr(), abtNr()));

    // 5. Jump-off setup.
    if (settings.stechenDialog) {
        // The jump-off setup is requested before the reload, so the list loads under the new mode.
        m_console->requests().stechenEinstellen();
        if (mode == M::WinningRound)
            dialogs::information(this, QStringLiteral("Achtung!"),
                                 QStringLiteral("In Toris bitte Stechen anstatt Siegerrunde einstellen"));
    }

    // 6. Reload, 7. layout.
    Start1Click();
    // A missing or unreadable layout file shows its error and stops before the time settings.
    if (!layoutLaden(settings.layoutDatei))
        return false;

    // 8. Penalty defaults, then the settings for the timekeeper to check.
    m_console->requests().zeitEinstellungenZeigen(&settings);
    return true;
}

// Restores a mode without the jump-off setup or the time settings: the checked item, the panel,
// the mode and the caption, then a reload whose failure returns false, then the layout unless the
// mode is NoStore.
bool TfrmStart::wertungWiederherstellen(ranking::JudgingMode mode) {
    for (int i = 0; i < wertungItems.size(); ++i)
        wertungItems[i]->setChecked(ranking::allJudgingModes[size_t(i)] == mode);
    Panel_2Phase->setVisible(mode == ranking::JudgingMode::TwoPhases);
    m_console->competition().setWertung(mode);
    setWindowTitle(modetable::caption(mode, prfNr(), abtNr()));
    if (!Start1Click())
        return false;
    // NoStore keeps the layout already in force.
    return mode == ranking::JudgingMode::NoStore || layoutLaden(modetable::settings(mode).layoutDatei);
}

// On failure the error is shown and both the grid and m_layout stay unchanged. On success m_layout
// is updated, so the next model reset puts this layout back.
bool TfrmStart::layoutLaden(const QString &fileName) {
    QString error;
    const auto columns = gridlayout::load(m_console->homeFile(fileName), &error);
    if (!columns) {
        showError(error);
        return false;
    }
    gridlayout::apply(DBGrid1, IBQueryStart, *columns);
    m_layout = *columns;
    return true;
}

void TfrmStart::Dressur1Click() {
    // The mode and its columns stay; the dressage window stores its own columns.
    setWindowTitle(modetable::dressageCaption(prfNr(), abtNr()));
    // The layout's result is not checked; the dressage window is requested either way.
    layoutLaden(QStringLiteral("wns.txt"));
    m_console->requests().dressurZeigen();
}

// The dialog starts from the grid's current columns, and accepting makes its columns the
// arrangement kept in m_layout. The save-as dialog is requested afterwards whether or not it was
// accepted.
void TfrmStart::EinstellungGrid1Click() {
    GridSetupDialog setup(this);
    setup.setColumns(gridlayout::capture(DBGrid1, IBQueryStart));
    if (dialogs::exec(&setup) == QDialog::Accepted) {
        m_layout = setup.columns();
        gridlayout::apply(DBGrid1, IBQueryStart, m_layout);
    }
    m_console->requests().gridausehenZeigen();
}

// ---- result storage ----------------------------------------------------------------------------

bool TfrmStart::fremdesErgebnisBestaetigen() {
    // No question is needed for no row, a row already confirmed, or a competition that does not
    // store results.
    const qint64 id = currentId();
    if (id <= 0 || id == m_aenderungBestaetigt || !m_console->competition().speichert())
        return true;
    // The ride's own row: still to start, or the provisional result of the finish.
    const QVariant boolStart = currentValue(QStringLiteral("BOOL_START"));
    // Only a row with BOOL_START at 0 or below that is not the provisional result leads to the
    // question.
    if (boolStart.isNull() || boolStart.toInt() > 0 || id == m_console->store().vorlaeufigID())
        return true;
    const CurrentStarter &s = m_console->starter();
    const QString frage =
        QStringLiteral("Ergebnis von %1 %2 ändern?").arg(s.kopfNr(), s.pferd()).simplified();
    // Any answer but Yes cancels the store or status key.
    if (dialogs::question(this, QStringLiteral("Achtung"), frage) != QMessageBox::Yes)
        return false;
    // The list may have moved on while the question was open.
    if (currentId() != id)
        return false;
    // The row stays confirmed, so further keys on it do not ask again until the row changes.
    m_aenderungBestaetigt = id;
    return true;
}

// Returns false when the change is refused or the store rejects it at once; the rejection text is
// shown.
bool TfrmStart::btnSpeichernClick() {
    if (!fremdesErgebnisBestaetigen())
        return false;
    // Queued: a write that fails later is said in the status bar (ResultStore::fehler).
    const ResultStore::Ausgang ausgang = m_console->store().speichern();
    if (!ausgang.ok())
        showError(ausgang.text);
    return ausgang.ok();
}

void TfrmStart::statusTaste(int key) {
    using T = ergebnis::StatusTaste;
    const QList<std::pair<int, T>> tasten = {{Qt::Key_F7, T::Loeschen},
                                             {Qt::Key_F8, T::Ausgeschieden},
                                             {Qt::Key_F9, T::Aufgegeben},
                                             {Qt::Key_F10, T::NichtAngetreten}};
    // A key missing from the table does nothing, and the question is asked only for the matching
    // key.
    for (const auto &[taste, art] : tasten)
        if (taste == key && fremdesErgebnisBestaetigen())
            m_console->store().statusTaste(art);
}

void TfrmStart::verlaufZeigen() {
    const qint64 id = currentId();
    // No row, or a row without an ID, opens no history.
    if (id <= 0)
        return;
    const CurrentStarter &s = m_console->starter();
    // simplified folds the spaces left by empty starter parts into single ones. exec blocks until
    // the history dialog closes.
    TfrmVerlauf dialog(m_console, id,
                       QStringLiteral("%1 %2, %3").arg(s.kopfNr(), s.pferd(), s.reiter()).simplified(), this);
    dialog.exec();
}
