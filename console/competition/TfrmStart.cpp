#include "TfrmStart.h"

#include "GridLayout.h"
#include "StartList.h"
#include "StartListModel.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/Console.h"
#include "console/exchange/TfrmUebernahme.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmStart::TfrmStart(Console *console) : m_console(console) {
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Parcoura"));
    resize(1024, 700);

    // Every number the console writes as text uses a point; the log folder must exist before
    // the first reload names a file in it.
    QLocale::setDefault(QLocale::c());
    QDir().mkpath(m_console->homeFile(QStringLiteral("log")));

    IBQueryStart = new StartListModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(IBQueryStart);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(12);
    DBGrid1->setFont(gridFont);
    DBGrid1->verticalHeader()->setDefaultSectionSize(19);
    DBGrid1->verticalHeader()->setMinimumSectionSize(19);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setFixedHeight(24);
    DBGrid1->viewport()->installEventFilter(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                if (current.row() != previous.row())
                    DataSource1DataChange();
            });
    connect(IBQueryStart, &QAbstractItemModel::modelReset, this,
            [this] { gridlayout::apply(DBGrid1, IBQueryStart, gridlayout::defaults()); });

    buildEntryPanel();
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(PanelEingabe);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    buildMenu();

    TimerRobotoris = new QTimer(this);
    TimerRobotoris->setInterval(1100);

    qApp->installEventFilter(this);
}

TfrmStart::~TfrmStart() {
    qApp->removeEventFilter(this);
    closeList();
}

void TfrmStart::buildEntryPanel() {
    PanelEingabe = new QWidget(this);
    auto *grid = new QGridLayout(PanelEingabe);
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
    auto *group = new QActionGroup(this);
    for (ranking::JudgingMode mode : ranking::allJudgingModes) {
        QAction *a = wertungMenu->addAction(ranking::menuText(mode));
        a->setCheckable(true);
        a->setChecked(mode == ranking::JudgingMode::NoStore);
        group->addAction(a);
        wertungItems << a;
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
    LEDSteuerung1 = bar->addAction(QStringLiteral("LED-Steuerung"));
    QMenu *hilfe = bar->addMenu(QStringLiteral("Hilfe"));
    Hilfe1 = item(hilfe, QStringLiteral("Hilfe"), "Hilfe1");
    Info1 = item(hilfe, QStringLiteral("Info"), "Info1");

    connect(Beenden1, &QAction::triggered, this, &TfrmStart::Beenden1Click);
    connect(Import1, &QAction::triggered, this, &TfrmStart::Import1Click);
    connect(Start1, &QAction::triggered, this, [this] { Start1Click(); });
}

int TfrmStart::prfNr() const {
    return m_console->frmUebernahme ? m_console->frmUebernahme->prfNr() : 0;
}
int TfrmStart::abtNr() const {
    return m_console->frmUebernahme ? m_console->frmUebernahme->abtNr() : 0;
}

bool TfrmStart::connectDatabase(QString *error) {
    // Reconnecting costs an attach of the whole database in Classic mode; the connection is
    // kept while it is open and the name has not changed.
    if (IBDatabase.isOpen() && IBDatabase.databaseName() == databaseName)
        return true;
    if (IBDatabase.isValid())
        db::close(IBDatabase);
    if (databaseName.trimmed().isEmpty()) {
        *error = QStringLiteral("Es ist keine Datenbank gewählt (Prüfungen › Import).");
        return false;
    }
    IBDatabase =
        db::open(databaseName, db::loginFrom(m_console->ini()), error, QStringLiteral("parcoura-main"));
    if (!IBDatabase.isOpen()) {
        db::close(IBDatabase);
        return false;
    }
    return true;
}

bool TfrmStart::Start1Click() {
    return reloadList(startlist::defaultOrder, true);
}

bool TfrmStart::reloadList(const QString &orderLine, bool withLogFile) {
    QString error;
    IBQueryStart->clear();
    if (!connectDatabase(&error)) {
        showError(error);
        return false;
    }
    const QString sql = startlist::statementLines(prfNr(), abtNr(), orderLine).join(QString());
    if (!IBQueryStart->load(IBDatabase, sql, &error)) {
        // A connection the server dropped is opened anew once before the error is shown.
        db::close(IBDatabase);
        QString again;
        if (!connectDatabase(&again) || !IBQueryStart->load(IBDatabase, sql, &again)) {
            showError(QStringLiteral("Die Teilnehmerliste kann nicht geladen werden: ") + error);
            return false;
        }
    }
    DBGrid1->setVisible(true);
    PanelEingabe->setVisible(true);
    if (IBQueryStart->rowCount() > 0)
        setCurrentRow(0);
    if (withLogFile)
        writeLogHeader();
    return true;
}

void TfrmStart::writeLogHeader() {
    logFilePath = QDir(m_console->homeFile(QStringLiteral("log")))
                      .filePath(startlist::logFileName(prfNr(), abtNr(), QDate::currentDate()));
    if (QFile::exists(logFilePath))
        return;
    // A log that cannot be created is not written; the list works without it.
    QFile file(logFilePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        file.write(win1252::encode(startlist::logHeader(prfNr(), abtNr())));
}

void TfrmStart::closeList() {
    IBQueryStart->clear();
    if (IBDatabase.isValid())
        db::close(IBDatabase);
}

int TfrmStart::currentRow() const {
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TfrmStart::setCurrentRow(int row) {
    if (row < 0 || row >= IBQueryStart->rowCount())
        return;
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

qint64 TfrmStart::currentId() const {
    return currentValue(QStringLiteral("ID")).toLongLong();
}

void TfrmStart::DataSource1DataChange() {
    if (wertung == ranking::JudgingMode::NoStore || currentRow() < 0)
        return;
    auto text = [this](const QString &field) {
        if (field.isEmpty())
            return QString();
        return StartListModel::displayText(currentValue(field), QString());
    };
    auto statusText = [this](const QString &field) {
        const QVariant v = field.isEmpty() ? QVariant() : currentValue(field);
        return v.isNull() ? QStringLiteral("0") : QString::number(v.toInt());
    };
    edtK_Nr->setText(QString::number(currentValue(QStringLiteral("KOPFNR")).toInt()));
    edtPferd->setText(text(QStringLiteral("PFNAM")));
    edtReiter->setText(text(QStringLiteral("NAME")));
    edtVerein->setText(text(QStringLiteral("VNAME")));
    edtNation->setText(text(QStringLiteral("TEAM")));
    edtFehler->setText(text(fehlerSpalte));
    edtZeit->setText(text(zeitSpalte));
    edtAusgrund->setText(statusText(ausgrundSpalte));
    edtErgsumme->setText(text(ergebnisSpalte));
    if (wertung == ranking::JudgingMode::TwoPhases) {
        edtFehler2Phase->setText(text(fehler2PhaseSpalte));
        edtZeit2Pase->setText(text(zeit2PhaseSpalte));
        edtAusStechen->setText(statusText(ausgrund2PhaseSpalte));
    }
}

bool TfrmStart::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(modifiers);
    switch (key) {
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
    case Qt::Key_F10:
    case Qt::Key_F11:
    case Qt::Key_F12:
        // The windows these keys open come with their own stage of the console.
        return false;
    default:
        return false;
    }
}

void TfrmStart::edtFehlerExit() {
    edtFehler->setText(numtext::firstCommaToPoint(edtFehler->text()));
}
void TfrmStart::edtZeitExit() {
    edtZeit->setText(numtext::firstCommaToPoint(edtZeit->text()));
}
void TfrmStart::edtFehler2PhaseExit() {
    edtFehler2Phase->setText(numtext::firstCommaToPoint(edtFehler2Phase->text()));
}
void TfrmStart::edtZeit2PaseExit() {
    edtZeit2Pase->setText(numtext::firstCommaToPoint(edtZeit2Pase->text()));
}

void TfrmStart::Import1Click() {
    for (QLineEdit *e :
         {edtFehler, edtZeit, edtAusgrund, edtFehler2Phase, edtZeit2Pase, edtAusStechen, edtErgsumme})
        e->clear();
    if (m_console->frmUebernahme)
        dialogs::exec(m_console->frmUebernahme);
}

void TfrmStart::Beenden1Click() {
    // The menu item has no action of its own; the window's close box ends the program.
}

bool TfrmStart::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmStart::closeEvent(QCloseEvent *event) {
    closeList();
    RoboTorisListe.clear();
    QMainWindow::closeEvent(event);
}

void TfrmStart::showError(const QString &text) {
    dialogs::error(this, QStringLiteral("Fehler"), text);
}
