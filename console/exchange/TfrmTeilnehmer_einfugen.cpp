/*
 * A non-modal window for entering a new starter of a competition or correcting a fetched one,
 * writing through the console's repository. "Einfügen" checks the typed numbers against the
 * SMALLINT range in a fixed order and then inserts. "Daten holen" copies the console's current
 * starter into the fields, remembers its row in altID and hides the insert button. "Daten
 * speichern" then updates that row, resets altID and shows the button again. Each write needs the
 * loaded list (an open repository) and a database that answers; F11 and F12 start and stop timing
 * like Button2 and Button3.
 */
#include "TfrmTeilnehmer_einfugen.h"

#include "EntryFields.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/KeyPreview.h"
#include "common/NumberText.h"
#include "common/PrfRepository.h"
#include "console/core/ConsoleContext.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A field of the list as the entry fields show it: numbers in the console's number format.
QString valueText(const QVariant &v) {
    // An invalid or SQL NULL field gives an empty text rather than "0" or the variant's own text.
    if (!v.isValid() || v.isNull())
        return QString();
    // Only doubles, such as a fractional start number, go through the console's number format;
    // integers and strings use QVariant's own text.
    if (v.typeId() == QMetaType::Double)
        return numtext::general(v.toDouble());
    return v.toString();
}

} // namespace

TfrmTeilnehmer_einfugen::TfrmTeilnehmer_einfugen(ConsoleContext *console)
    : QDialog(console->mainWindow()), m_console(console) {
    setObjectName(QStringLiteral("frmTeilnehmer_einfugen"));
    setWindowTitle(QStringLiteral("Teilnehmer einfugen oder bearbeiten"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Non-modal and kept on top, so the main window stays usable while this one remains visible.
    setModal(false);
    resize(384, 315);
    auto edit = [this](const char *name, const QString &text = QString()) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtPrf = edit("edtPrf");
    // FormShow overwrites PRF-Nr and Abt. every time the window is shown, so this "0" only stands
    // until the first show.
    edtAbt = edit("edtAbt", QStringLiteral("0"));
    edtStartNr = edit("edtStartNr");
    edtKopfNr = edit("edtKopfNr");
    edtPferd = edit("edtPferd");
    edtReiter = edit("edtReiter");
    edtVerein = edit("edtVerein");
    edtTeam = edit("edtTeam");
    edtMannschaftsname = edit("edtMannschaftsname");
    edtMannschaftNr = edit("edtMannschaftNr");
    edtPlatzInMannschaft = edit("edtPlatzInMannschaft");
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off on every button and no default set, Return in a field presses no
        // button.
        b->setAutoDefault(false);
        return b;
    };
    btnEinfuegen = button("btnEinfuegen", QStringLiteral("&Einfügen"));
    btnUpdate = button("btnUpdate", QStringLiteral("&Update Database"));
    Button1 = button("Button1", QStringLiteral("&Abbrechen"));
    btnDatenholen = button("btnDatenholen", QStringLiteral("Daten holen"));
    btnDatenspeichern = button("btnDatenspeichern", QStringLiteral("Daten speichern"));
    Button2 = button("Button2", QStringLiteral("Start (F11)"));
    Button3 = button("Button3", QStringLiteral("Stop (F12)"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("PRF-Nr"), edtPrf);
    form->addRow(QStringLiteral("Abt."), edtAbt);
    form->addRow(QStringLiteral("Startnummer"), edtStartNr);
    form->addRow(QStringLiteral("Kopf-Nr"), edtKopfNr);
    form->addRow(QStringLiteral("Pferd"), edtPferd);
    form->addRow(QStringLiteral("Reiter"), edtReiter);
    form->addRow(QStringLiteral("Verein"), edtVerein);
    form->addRow(QStringLiteral("Nation"), edtTeam);
    form->addRow(QStringLiteral("Mannschaftsname"), edtMannschaftsname);
    form->addRow(QStringLiteral("Mannschaft-Nr"), edtMannschaftNr);
    form->addRow(QStringLiteral("Startplatz innerhalb d. Manns."), edtPlatzInMannschaft);

    auto *neu = new QGroupBox(QStringLiteral("neuer Teilnehmer"), this);
    auto *neuLayout = new QVBoxLayout(neu);
    for (QPushButton *b : {btnEinfuegen, btnUpdate, Button1})
        neuLayout->addWidget(b);
    auto *aktiv = new QGroupBox(QStringLiteral("aktiven Teilnehmer"), this);
    auto *aktivLayout = new QVBoxLayout(aktiv);
    aktivLayout->addWidget(new QLabel(QStringLiteral("bearbeiten"), aktiv));
    aktivLayout->addWidget(btnDatenholen);
    aktivLayout->addWidget(btnDatenspeichern);
    auto *start = new QGroupBox(QStringLiteral("Activation"), this);
    (new QVBoxLayout(start))->addWidget(Button2);
    // Both activation boxes carry the same title, one around each button.
    auto *stop = new QGroupBox(QStringLiteral("Activation"), this);
    (new QVBoxLayout(stop))->addWidget(Button3);

    auto *buttons = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(neu), static_cast<QWidget *>(aktiv),
                       static_cast<QWidget *>(start), static_cast<QWidget *>(stop)})
        buttons->addWidget(w);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);

    // Handlers that return bool are connected through lambdas that drop the result.
    connect(btnEinfuegen, &QPushButton::clicked, this, [this] { btnEinfuegenClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmTeilnehmer_einfugen::btnUpdateClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmTeilnehmer_einfugen::Button1Click);
    connect(btnDatenholen, &QPushButton::clicked, this, &TfrmTeilnehmer_einfugen::btnDatenholenClick);
    connect(btnDatenspeichern, &QPushButton::clicked, this, [this] { btnDatenspeichernClick(); });
    connect(Button2, &QPushButton::clicked, this, &TfrmTeilnehmer_einfugen::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmTeilnehmer_einfugen::Button3Click);
    // The key preview sees keys before the focused field; FormKeyDown decides whether a key is
    // taken.
    KeyPreview::install(
        this, [this](int key, Qt::KeyboardModifiers modifiers) { return FormKeyDown(key, modifiers); });
}

TfrmTeilnehmer_einfugen::~TfrmTeilnehmer_einfugen() {}

void TfrmTeilnehmer_einfugen::fehler(const QString &text) {
    dialogs::error(this, QStringLiteral("Fehler"), text);
}

bool TfrmTeilnehmer_einfugen::verbindung() {
    // An open repository means the participant list was loaded; otherwise the message points to
    // the list update.
    if (m_console->repository().isOpen())
        return true;
    fehler(QStringLiteral("Die Teilnehmerliste ist nicht geladen (Aktualisierung)."));
    return false;
}

void TfrmTeilnehmer_einfugen::felderLeeren() {
    // Six fields are cleared; PRF-Nr, Abt. and the three team fields keep their text for the next
    // entry.
    for (QLineEdit *e : {edtKopfNr, edtPferd, edtReiter, edtStartNr, edtTeam, edtVerein})
        e->clear();
}

void TfrmTeilnehmer_einfugen::FormShow() {
    // The console's current competition is taken anew on every show.
    edtPrf->setText(QString::number(m_console->competition().prfNr()));
    edtAbt->setText(QString::number(m_console->competition().abtNr()));
}

void TfrmTeilnehmer_einfugen::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

bool TfrmTeilnehmer_einfugen::btnEinfuegenClick() {
    // Only a head number that parses and is not zero passes this first check; empty text, "0" or
    // letters bring the hint before any range check.
    const auto kopfNr = numtext::toInt(edtKopfNr->text());
    if (!kopfNr || *kopfNr == 0) {
        dialogs::information(this, QStringLiteral("Hinweis."),
                             QStringLiteral("Bitte mindestens gültige Kopf-Nr. eingeben!"));
        return false;
    }
    // A failed insert keeps what was typed, so the timekeeper corrects it instead of typing it
    // again.
    QString message;
    // An empty or unreadable team number or place counts as 0. The number is then turned back into
    // text, so smallint only checks its range: "40000" is refused as too large for Mannschaft-Nr.
    const int mannschaft = numtext::toInt(edtMannschaftNr->text(), 0);
    const int platz = numtext::toInt(edtPlatzInMannschaft->text(), 0);
    // Each check runs only when the one before passed, so message holds the first failure in the
    // order PRF-Nr, Abt., Kopf-Nr, Mannschaft-Nr, place. For example, Abt. "x" reports "'x' ist
    // kein gültiger Integerwert" and Kopf-Nr is not checked.
    const auto prnum = entryfields::smallint(edtPrf->text(), QStringLiteral("PRF-Nr"), &message);
    const auto abteilung =
        prnum ? entryfields::smallint(edtAbt->text(), QStringLiteral("Abt."), &message) : std::nullopt;
    const auto kopf = abteilung
                          ? entryfields::smallint(edtKopfNr->text(), QStringLiteral("Kopf-Nr"), &message)
                          : std::nullopt;
    const auto team =
        kopf ? entryfields::smallint(QString::number(mannschaft), QStringLiteral("Mannschaft-Nr"), &message)
             : std::nullopt;
    const auto teamPlatz =
        team ? entryfields::smallint(QString::number(platz), QStringLiteral("Startplatz innerhalb d. Manns."),
                                     &message)
             : std::nullopt;
    // teamPlatz is set only when all five checks passed, so it alone decides.
    if (!teamPlatz) {
        fehler(message);
        return false;
    }
    // An empty or unreadable start number gives 1, and anything below 1 is raised to 1: "0" or
    // "-3" stores 1, while "2.5" stays 2.5.
    double startnum = numtext::toDouble(edtStartNr->text(), 1);
    if (startnum < 1)
        startnum = 1;
    // The list is checked only after the fields, so a bad field is reported even while the list is
    // not loaded.
    if (!verbindung())
        return false;
    prf::Starter starter;
    starter.prnum = *prnum;
    starter.abteilung = *abteilung;
    starter.kopfnr = *kopf;
    starter.pferd = edtPferd->text();
    starter.reiter = edtReiter->text();
    starter.verein = edtVerein->text();
    starter.team = edtTeam->text();
    starter.startnum = startnum;
    // Team data go into the Starter only for a positive team number; otherwise those members keep
    // their default values.
    if (*team > 0) {
        starter.stext = edtMannschaftsname->text();
        starter.mannschaftnummer = *team;
        starter.mannschaftsplatz = *teamPlatz;
    }
    QString error;
    // The database must answer before the insert; both failures share the same leading text.
    if (!m_console->datenbankAntwortet(&error)) {
        fehler(QStringLiteral("Der Teilnehmer wurde nicht eingefügt. ") + error);
        return false;
    }
    if (!m_console->repository().insertStarter(starter, &error)) {
        fehler(QStringLiteral("Der Teilnehmer wurde nicht eingefügt. ") + error);
        return false;
    }
    // Fields are cleared only after a successful insert.
    felderLeeren();
    return true;
}

void TfrmTeilnehmer_einfugen::btnDatenholenClick() {
    const CurrentStarter &starter = m_console->starter();
    // Without a current starter nothing changes: altID and the insert button stay as they were.
    if (!starter.isSet())
        return;
    // The field names are PRF's column names, as the current starter holds them.
    auto value = [&starter](const char *field) { return starter.value(QLatin1String(field)); };
    edtPrf->setText(valueText(value("PRNUM")));
    edtAbt->setText(valueText(value("ABTEILUNG")));
    edtStartNr->setText(valueText(value("STARTNUM")));
    edtKopfNr->setText(valueText(value("KOPFNR")));
    // Text fields are trimmed of surrounding blanks; numeric fields are only formatted.
    edtPferd->setText(valueText(value("PFNAM")).trimmed());
    edtReiter->setText(valueText(value("NAME")).trimmed());
    edtVerein->setText(valueText(value("VNAME")).trimmed());
    edtTeam->setText(valueText(value("TEAM")).trimmed());
    edtMannschaftsname->setText(valueText(value("STEXT")).trimmed());
    edtMannschaftNr->setText(valueText(value("MANNSCHAFTNUMMER")).trimmed());
    edtPlatzInMannschaft->setText(valueText(value("MANNSCHAFTSPLATZ")).trimmed());
    // altID names the row that "Daten speichern" will update. The insert button is hidden
    // meanwhile, so a fetched starter is not inserted a second time.
    altID = starter.id();
    btnEinfuegen->hide();
}

bool TfrmTeilnehmer_einfugen::btnDatenspeichernClick() {
    QString message;
    // Only Kopf-Nr, PRF-Nr and Abt. are range-checked here, in that order, each only after the one
    // before passed; the team fields are not part of this update's Starter.
    const auto kopf = entryfields::smallint(edtKopfNr->text(), QStringLiteral("Kopf-Nr"), &message);
    const auto prnum =
        kopf ? entryfields::smallint(edtPrf->text(), QStringLiteral("PRF-Nr"), &message) : std::nullopt;
    const auto abteilung =
        prnum ? entryfields::smallint(edtAbt->text(), QStringLiteral("Abt."), &message) : std::nullopt;
    if (!abteilung) {
        fehler(message);
        return false;
    }
    if (!verbindung())
        return false;
    prf::Starter starter;
    // Both forms of the start number come from the same text with 1 as the default: "7" gives 7
    // and 7.0, and an empty field gives 1 for both.
    starter.startnum2 = numtext::toInt(edtStartNr->text(), 1);
    starter.startnum = numtext::toDouble(edtStartNr->text(), 1);
    starter.kopfnr = *kopf;
    starter.pferd = edtPferd->text().trimmed();
    starter.reiter = edtReiter->text().trimmed();
    starter.verein = edtVerein->text().trimmed();
    starter.team = edtTeam->text().trimmed();
    starter.prnum = *prnum;
    starter.abteilung = *abteilung;
    QString error;
    if (!m_console->datenbankAntwortet(&error)) {
        fehler(QStringLiteral("Der Teilnehmer wurde nicht gespeichert. ") + error);
        return false;
    }
    // The row is addressed by altID from the last "Daten holen".
    if (!m_console->repository().updateStarter(altID, starter, &error)) {
        fehler(QStringLiteral("Der Teilnehmer wurde nicht gespeichert. ") + error);
        return false;
    }
    // After a successful save the window returns to entry mode: fields cleared, insert button
    // shown, altID back to 0.
    felderLeeren();
    btnEinfuegen->show();
    altID = 0;
    return true;
}

void TfrmTeilnehmer_einfugen::btnUpdateClick() {
    // The console is asked to reload the participant list; a write from this window needs that
    // list.
    m_console->requests().listeAktualisieren();
}

void TfrmTeilnehmer_einfugen::Button1Click() {
    close();
}

void TfrmTeilnehmer_einfugen::Button2Click() {
    // Start and stop differ only in the first argument: false here, true for Button3.
    m_console->requests().zeitnahmeAktivieren(false, false);
}

void TfrmTeilnehmer_einfugen::Button3Click() {
    m_console->requests().zeitnahmeAktivieren(true, false);
}

bool TfrmTeilnehmer_einfugen::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Any Ctrl combination is left to the focused widget.
    if (modifiers & Qt::ControlModifier)
        return false;
    if (key == Qt::Key_F11) {
        Button2Click();
        return true;
    }
    if (key == Qt::Key_F12) {
        Button3Click();
        return true;
    }
    // Other keys return false, so they reach the focused field.
    return false;
}
