/*
 * Chooses which competition the console works on, and imports, exports and deletes competitions in
 * the competition database. The grid shows TdmImport's model, and a click sets the competition
 * through setCompetition, which updates the console's Competition and the red labels together.
 * Each database action first connects through m_dm to the configured database name, and on failure
 * closes the list before reporting. Settings are read from the ini file at construction and
 * written back when the dialog finishes through done. done also stores the displayed competition
 * and asks the console to choose a ranking and reload its list.
 */
#include "TfrmUebernahme.h"

#include "TdmImport.h"
#include "Toris.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "console/core/ConsoleContext.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// For example, (3, 1) gives "Prüfung 3 Abt. 1".
QString competitionWords(int n, int a) {
    return QStringLiteral("Prüfung ") + QString::number(n) + QStringLiteral(" Abt. ") + QString::number(a);
}

// The engine refuses a character its WIN1252 columns cannot hold in English. From a TORIS file
// that mostly means the file was read in the wrong code page: its header names another one
// than it was written in.
QString withCodePageHint(const QString &error, dbfcodepage::CodePage codePage) {
    // Any other error is returned unchanged.
    if (!error.contains(QLatin1String("Cannot transliterate character")))
        return error;
    // The part up to and including the first ": " stays in front, and the rest is quoted as the
    // engine's message. For example, "Starter mit Kopf-Nr. 12: Cannot transliterate character…"
    // keeps "Starter mit Kopf-Nr. 12: " in front. Without a colon, the whole error is quoted.
    const auto colon = error.indexOf(QLatin1String(": "));
    const QString starter = colon < 0 ? QString() : error.left(colon + 2);
    const QString engine = colon < 0 ? error : error.mid(colon + 2);
    return starter +
           QStringLiteral(
               "Ein Text enthält ein Zeichen, das die Datenbank nicht speichern kann. Vermutlich ist die "
               "Datei nicht in der Codepage %1 geschrieben, die ihr Dateikopf nennt. (Meldung der "
               "Datenbank: %2)")
               .arg(dbfcodepage::name(codePage), engine);
}

} // namespace

TfrmUebernahme::TfrmUebernahme(ConsoleContext *console, TdmImport *dm)
    : QDialog(console->mainWindow()), m_console(console), m_dm(dm) {
    setObjectName(QStringLiteral("frmUebernahme"));
    setWindowTitle(QStringLiteral("Import aus Toris u. Auswahl d. Prüfung"));
    resize(577, 513);
    // The generic lambda returns the widget with its own type, so it can be assigned to the typed
    // member.
    auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    labPrfNr = named(new QLabel(QStringLiteral("0"), this), "labPrfNr");
    labAbtNr = named(new QLabel(QStringLiteral("0"), this), "labAbtNr");
    for (QLabel *l : {labPrfNr, labAbtNr})
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    edtServer = named(new QLineEdit(this), "edtServer");
    edtDatenbank = named(new QLineEdit(this), "edtDatenbank");
    btnDatenbank = named(new QPushButton(QStringLiteral("..."), this), "btnDatenbank");
    DBGrid1 = named(new QTableView(this), "DBGrid1");
    btnAuswahl = named(new QPushButton(QStringLiteral("Auswahl"), this), "btnAuswahl");
    chkMannschaft = named(new QCheckBox(QStringLiteral("Mannschaftspringen"), this), "chkMannschaft");
    btnExport = named(new QPushButton(QStringLiteral("Export"), this), "btnExport");
    btnLoeschePrf = named(new QPushButton(QStringLiteral("Prf. löschen"), this), "btnLoeschePrf");
    btnLoeschen = named(new QPushButton(QStringLiteral("Veranstaltung löschen"), this), "btnLoeschen");
    edtPrfwahl = named(new QLineEdit(this), "edtPrfwahl");
    edtVerzeichnis = named(new QLineEdit(this), "edtVerzeichnis");
    btnPrfwaehlen = named(new QPushButton(QStringLiteral("..."), this), "btnPrfwaehlen");
    btnImport = named(new QPushButton(QStringLiteral("Import"), this), "btnImport");
    // A button of a dialog must not close it on Return; only "Auswahl" closes.
    for (QPushButton *b :
         {btnDatenbank, btnAuswahl, btnExport, btnLoeschePrf, btnLoeschen, btnPrfwaehlen, btnImport})
        b->setAutoDefault(false);

    // The grid and m_dm share one model, so openList and closeList change the grid directly.
    DBGrid1->setModel(m_dm->IBQuery1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();

    auto *links = new QGroupBox(QStringLiteral("Datenbankeinstellungen"), this);
    auto *l = new QGridLayout(links);
    l->addWidget(new QLabel(QStringLiteral("Datenbank wählen"), links), 0, 0, 1, 2);
    l->addWidget(edtServer, 1, 0, 1, 2);
    l->addWidget(edtDatenbank, 2, 0);
    l->addWidget(btnDatenbank, 2, 1);
    l->addWidget(new QLabel(QStringLiteral("zB. (c:\\parcoura\\exe\\test.fdb)"), links), 3, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("zB. (192.168.0.10:c:\\parcoura\\exe\\test.fdb)"), links), 4, 0, 1,
                 2);
    l->addWidget(new QLabel(QStringLiteral("Prf zur Bearbeitung in Parcoura wählen"), links), 5, 0, 1, 2);
    l->addWidget(DBGrid1, 6, 0, 1, 2);
    l->addWidget(btnAuswahl, 7, 0, 1, 2);
    l->addWidget(chkMannschaft, 8, 0, 1, 2);
    l->addWidget(btnExport, 9, 0, 1, 2);
    l->addWidget(btnLoeschePrf, 10, 0, 1, 2);
    l->addWidget(btnLoeschen, 11, 0, 1, 2);

    auto *rechts = new QGroupBox(QStringLiteral("Toris Prüfung  importieren"), this);
    auto *r = new QGridLayout(rechts);
    r->addWidget(new QLabel(QStringLiteral("Achtung"), rechts), 0, 0, 1, 2);
    r->addWidget(new QLabel(QStringLiteral("Sie bearbeiten jetzt "), rechts), 1, 0, 1, 2);
    r->addWidget(new QLabel(QStringLiteral("Prüfung"), rechts), 2, 0);
    r->addWidget(labPrfNr, 2, 1);
    r->addWidget(new QLabel(QStringLiteral("Abt."), rechts), 3, 0);
    r->addWidget(labAbtNr, 3, 1);
    r->addWidget(new QLabel(QStringLiteral("(vorher Prüfungsdaten aus Toris exportieren)"), rechts), 4, 0, 1,
                 2);
    r->addWidget(edtPrfwahl, 5, 0);
    r->addWidget(btnPrfwaehlen, 5, 1);
    r->addWidget(edtVerzeichnis, 6, 0, 1, 2);
    r->addWidget(btnImport, 7, 0, 1, 2);
    r->setRowStretch(8, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(links);
    layout->addWidget(rechts);

    connect(btnDatenbank, &QPushButton::clicked, this, [this] { btnDatenbankClick(); });
    connect(btnAuswahl, &QPushButton::clicked, this, &TfrmUebernahme::btnAuswahlClick);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnLoeschePrf, &QPushButton::clicked, this, [this] { btnLoeschePrfClick(); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] { btnLoeschenClick(); });
    connect(btnPrfwaehlen, &QPushButton::clicked, this, [this] { btnPrfwaehlenClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    // Each toggle goes straight to the console's Competition.
    connect(chkMannschaft, &QCheckBox::toggled, &m_console->competition(), &Competition::setMannschaft);
    connect(DBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex &index) { DBGrid1CellClick(index.row()); });

    // The configuration is loaded last, because it writes into the labels and fields built above.
    loadConfiguration();
}

int TfrmUebernahme::prfNr() const {
    return m_console->competition().prfNr();
}

int TfrmUebernahme::abtNr() const {
    return m_console->competition().abtNr();
}

void TfrmUebernahme::setCompetition(int prfNr, int abtNr) {
    // The dialog's changes of the competition go through here, so the labels always show the
    // console's numbers.
    m_console->competition().setNumber(prfNr, abtNr);
    labPrfNr->setText(QString::number(prfNr));
    labAbtNr->setText(QString::number(abtNr));
}

bool TfrmUebernahme::mannschaftspringen() const {
    return chkMannschaft->isChecked();
}

void TfrmUebernahme::loadConfiguration() {
    const IniFile &ini = m_console->ini();
    // Missing keys give 0 for both numbers.
    setCompetition(ini.readInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), 0),
                   ini.readInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), 0));
    edtVerzeichnis->setText(ini.readString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis")));
    m_console->competition().setDatabaseName(
        ini.readString(QStringLiteral("Datenbank"), QStringLiteral("FileName")));
    edtDatenbank->setText(m_console->competition().databaseName());
    // A database chosen with "..." goes through this server; on a single machine there is
    // none, and the embedded engine opens the file.
    edtServer->setText(db::serverOf(m_console->competition().databaseName()));
}

bool TfrmUebernahme::saveConfiguration(QString *error) {
    IniFile &ini = m_console->ini();
    // The && chain stops at the first failed write: the later keys are not written, and error
    // holds that failure.
    return ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), prfNr(), error) &&
           ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), abtNr(), error) &&
           ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"),
                           m_console->competition().databaseName(), error) &&
           ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis"), edtVerzeichnis->text(),
                           error) &&
           ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("pruefung"), edtPrfwahl->text(), error);
}

void TfrmUebernahme::fehler(const QString &text) {
    dialogs::error(this, QStringLiteral("Fehler"), text);
}

QString TfrmUebernahme::torisPath(const QString &fileName) const {
    // An empty or relative directory resolves against the current directory.
    return QDir(edtVerzeichnis->text()).filePath(fileName);
}

bool TfrmUebernahme::competitionFromField() {
    QString error;
    // Number and section come from the file's name, not from its contents.
    const auto competition = toris::competitionFromFileName(edtPrfwahl->text(), &error);
    if (!competition) {
        fehler(error);
        return false;
    }
    setCompetition(competition->number, competition->section);
    return true;
}

void TfrmUebernahme::listeOeffnen() {
    // A list that cannot be read stays empty; the operation that asked for it has already
    // told its outcome.
    if (!m_dm->connected() && !m_dm->connectTo(m_console->competition().databaseName(), nullptr)) {
        m_dm->closeList();
        return;
    }
    m_dm->openList();
}

bool TfrmUebernahme::btnPrfwaehlenClick() {
    // The file dialog starts in the TORIS directory and offers only files matching P*V8.DBF.
    const QString chosen = dialogs::getOpenFileName(
        this, QStringLiteral("Toris Prüfung wählen"),
        QDir(edtVerzeichnis->text()).filePath(QStringLiteral("P06V8.DBF")), QStringLiteral("prf (P*V8.DBF)"));
    if (chosen.isEmpty())
        return false;
    const QFileInfo info(chosen);
    edtPrfwahl->setText(info.fileName());
    // The directory is kept in native form with a trailing separator.
    edtVerzeichnis->setText(QDir::toNativeSeparators(info.absolutePath() + u'/'));
    return competitionFromField();
}

bool TfrmUebernahme::btnImportClick() {
    // The number is read again from the file-name field, so a name typed by hand counts too, and
    // an unreadable name stops before the question.
    if (!competitionFromField())
        return false;
    const int n = prfNr();
    const int a = abtNr();
    if (dialogs::question(
            this, QStringLiteral("Achtung"),
            competitionWords(n, a) +
                QStringLiteral(" wird eingelesen dabei gehen evtl. schon vorhandene Datensätz und "
                               "Ergebnisse der Prüfung verloren!"),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return false;

    // The file is read whole before anything in the database changes, and the old rows go in
    // the same transaction as the new ones: a bad file or a refused row leaves the
    // competition as it was.
    QString error;
    QList<toris::StarterRecord> starters;
    // readStarters may replace this default with the code page the file's header names; the value
    // is used only for the error hint.
    dbfcodepage::CodePage codePage = dbfcodepage::CodePage::Windows1252;
    if (!toris::readStarters(torisPath(edtPrfwahl->text()), &starters, &error, &codePage)) {
        fehler(QStringLiteral("Die Prüfung wurde nicht eingelesen. ") + error);
        return false;
    }
    // An import without starters only deletes: a file exported too early, or one that the
    // tournament software left empty, must not wipe the competition's results unasked.
    if (starters.isEmpty() &&
        dialogs::question(this, QStringLiteral("Achtung"),
                          QStringLiteral("Die Datei enthält keine Starter. Alle Starter der ") +
                              competitionWords(n, a) + QStringLiteral(" löschen?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    // vorDemLoeschen is an optional hook: unset, the import goes on, and false from it cancels.
    // Its text names the action that follows.
    if (vorDemLoeschen && !vorDemLoeschen(QStringLiteral("dem Einlesen der ") + competitionWords(n, a)))
        return false;
    if (!importieren(starters, n, a, &error)) {
        // The list is emptied and not reopened, so after a failed import the grid stays empty.
        m_dm->disconnectAll();
        fehler(QStringLiteral("Die Prüfung wurde nicht eingelesen; die Datenbank ist unverändert. ") +
               withCodePageHint(error, codePage));
        return false;
    }
    // The list below is read on the same connection when the database field names the same
    // database; attaching anew costs more than the whole import.
    dialogs::information(this, QStringLiteral("Information!!"),
                         competitionWords(n, a) + QStringLiteral(" übernommen!"));

    // The list is read again; a failure here is not reported.
    if (m_dm->connectTo(m_console->competition().databaseName(), nullptr))
        m_dm->openList();
    // The numbers go back to 0, so a competition must be chosen from the list before results are
    // edited.
    setCompetition(0, 0);
    dialogs::information(this, QStringLiteral("Information!!"),
                         QStringLiteral("Bitte wählen Sie eine Prüfung die zur Ergebnisbearbeitung geöffnet "
                                        "werden soll!"));
    return true;
}

bool TfrmUebernahme::importieren(const QList<toris::StarterRecord> &starters, int n, int a, QString *error) {
    if (!m_dm->connectTo(m_console->competition().databaseName(), error))
        return false;
    QList<QVariantMap> rows;
    // Each record becomes one parameter map. replaceCompetition names a refused row through the
    // labeller, for example "Starter mit Kopf-Nr. 12".
    for (const toris::StarterRecord &starter : starters)
        rows.append(toris::insertParameters(starter));
    return m_dm->repository().replaceCompetition(
        n, a, rows,
        [](const QVariantMap &row) {
            return QStringLiteral("Starter mit Kopf-Nr. %1")
                .arg(row.value(QStringLiteral("KOPFNR")).toString());
        },
        error);
}

bool TfrmUebernahme::btnExportClick() {
    const int n = prfNr();
    const int a = abtNr();
    QString error;
    // On failure the list is closed and read again before the message, so the grid reflects the
    // database as it now stands.
    if (!exportieren(n, a, &error)) {
        m_dm->disconnectAll();
        listeOeffnen();
        fehler(QStringLiteral("Der Export von %1 ist fehlgeschlagen. ").arg(competitionWords(n, a)) + error);
        return false;
    }
    listeOeffnen();
    dialogs::information(this, QStringLiteral("Hinweis."),
                         competitionWords(n, a) + QStringLiteral(" exportiert!!"));
    return true;
}

bool TfrmUebernahme::exportieren(int n, int a, QString *error) {
    if (!m_dm->connectTo(m_console->competition().databaseName(), error))
        return false;
    db::Rows rows;
    if (!m_dm->repository().exportRows(n, a, &rows, error))
        return false;
    // The file name is built from number and section and lies in the TORIS directory.
    return toris::writeResults(torisPath(toris::fileName({n, a})), toris::resultRowsFrom(rows), nullptr,
                               error);
}

bool TfrmUebernahme::btnLoeschePrfClick() {
    const int n = prfNr();
    const int a = abtNr();
    if (dialogs::question(this, QStringLiteral("Achtung!!"),
                          competitionWords(n, a) + QStringLiteral(" wirklich löschen?"),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return false;
    // The same optional hook as for the import; false cancels before anything is deleted.
    if (vorDemLoeschen && !vorDemLoeschen(QStringLiteral("dem Löschen der ") + competitionWords(n, a)))
        return false;
    QString error;
    // Connection and delete share one error, so the message carries whichever step failed.
    bool ok = m_dm->connectTo(m_console->competition().databaseName(), &error);
    if (ok)
        ok = m_dm->repository().deleteCompetition(n, a, &error);
    if (!ok) {
        m_dm->disconnectAll();
        fehler(competitionWords(n, a) + QStringLiteral(" wurde nicht gelöscht. ") + error);
        return false;
    }
    // After a deletion of one competition, the chosen numbers stay as they were.
    m_dm->openList();
    dialogs::information(this, QStringLiteral("Hinweis."),
                         competitionWords(n, a) + QStringLiteral(" gelöscht!!"));
    return true;
}

bool TfrmUebernahme::btnLoeschenClick() {
    // Two separate confirmations are needed before everything is deleted.
    if (dialogs::question(this, QStringLiteral("Achtung!!"),
                          QStringLiteral("Wollen Sie wirklich alle Daten löschen? Sie können dieses nicht "
                                         "rückgänig machen."),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return false;
    if (dialogs::question(
            this, QStringLiteral("Achtung"),
            QStringLiteral("Wollen Sie wirklich alle Prüfungen löschen? Sie können dieses nicht "
                           "rückgänig machen."),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return false;
    if (vorDemLoeschen && !vorDemLoeschen(QStringLiteral("dem Löschen aller Prüfungen")))
        return false;
    QString error;
    bool ok = m_dm->connectTo(m_console->competition().databaseName(), &error);
    if (ok)
        ok = m_dm->repository().deleteAll(&error);
    if (!ok) {
        m_dm->disconnectAll();
        fehler(QStringLiteral("Die Prüfungen wurden nicht gelöscht. ") + error);
        return false;
    }
    m_dm->openList();
    dialogs::information(this, QStringLiteral("Hinweis."), QStringLiteral("Alle Prüfungen gelöscht!!"));
    // The numbers are reset only after every competition was deleted.
    setCompetition(0, 0);
    return true;
}

bool TfrmUebernahme::btnDatenbankClick() {
    const QString folder = m_console->homeFile(QStringLiteral("db"));
    // The db folder is created if missing, so the file dialog can open there.
    QDir().mkpath(folder);
    const QString file = dialogs::getOpenFileName(this, QStringLiteral("Datenbank wählen"),
                                                  QDir(folder).filePath(QStringLiteral("test.fdb")),
                                                  QStringLiteral("Datenbank (*.fdb)"), false);
    if (file.isEmpty())
        return false;
    QString error;
    // A name that does not exist is offered for creation, with No as the default; it is created
    // from the schema file with the ini's login.
    if (!QFileInfo::exists(file)) {
        if (dialogs::question(
                this, QStringLiteral("Hinweis."),
                QStringLiteral("Die Datenbank \u201E%1\u201C gibt es nicht. Soll sie angelegt werden?")
                    .arg(QDir::toNativeSeparators(file)),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        if (!db::createDatabase(file, db::schemaFile(), db::loginFrom(m_console->ini()), &error)) {
            fehler(error);
            return false;
        }
    }
    edtDatenbank->setText(QDir::toNativeSeparators(file));
    const QString server = edtServer->text().trimmed();
    m_console->competition().setDatabaseName(server.isEmpty() ? edtDatenbank->text()
                                                              : server + u':' + edtDatenbank->text());
    // A failed save is reported, but the database is still opened.
    if (!saveConfiguration(&error))
        fehler(error);

    // The old list is emptied first, so no rows of the previous database remain when the new one
    // fails.
    m_dm->disconnectAll();
    if (!m_dm->connectTo(m_console->competition().databaseName(), &error) || !m_dm->openList(&error)) {
        m_dm->disconnectAll();
        fehler(error);
        return false;
    }
    return true;
}

void TfrmUebernahme::btnAuswahlClick() {
    // accept() ends in done(), which saves and stores the selection.
    accept();
}

void TfrmUebernahme::DBGrid1CellClick(int row) {
    int n = 0;
    int a = 0;
    // A click outside the rows changes nothing.
    if (m_dm->competitionAt(row, &n, &a))
        setCompetition(n, a);
}

void TfrmUebernahme::FormActivate() {
    // The list is read afresh on every show; a failure leaves it empty.
    m_dm->disconnectAll();
    if (m_dm->connectTo(m_console->competition().databaseName(), nullptr))
        m_dm->openList();
}

void TfrmUebernahme::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TfrmUebernahme::done(int result) {
    // accept and reject both end in done, so FormClose runs however the dialog finishes.
    FormClose();
    QDialog::done(result);
}

void TfrmUebernahme::FormClose() {
    QString error;
    // A failed save is reported, and the displayed competition is stored anyway.
    if (!saveConfiguration(&error))
        fehler(error);

    // Delete and insert commit together, so the display never finds the table empty or with
    // two rows.
    bool ok = m_dm->connectTo(m_console->competition().databaseName(), &error);
    if (ok)
        ok = m_dm->repository().setDisplayedCompetition(prfNr(), abtNr(), chkMannschaft->isChecked(), &error);
    if (!ok)
        fehler(QStringLiteral("Die gewählte Prüfung konnte nicht für die Anzeige gespeichert werden. ") +
               error);
    // Only the list is closed; the connection stays the console's.
    m_dm->disconnectAll();

    // Finally the console is asked to choose a ranking in NoStore mode and to reload its list.
    m_console->requests().wertungWaehlen(ranking::JudgingMode::NoStore);
    m_console->requests().listeAktualisieren();
}
