/*
 * Main window for scoring the current starter's dressage test. It builds fixed-position widgets
 * and reloads its fields from the console's CurrentStarter whenever that changes. "Rechne"
 * (Button1Click, also run when a mark field is left) fills the totals through dressage::compute
 * and records the inputs in m_berechnet. "Speichern" writes only while the inputs still equal that
 * record. The status buttons write start codes without marks, and "Einlesen" takes marks from the
 * marks file. When "Netz senden" is checked, every shown value goes to the display output under a
 * numbered code.
 */
#include "TfrmDressur.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "console/broadcast/OutputTargets.h"
#include "console/core/ConsoleContext.h"
#include "console/robot/RoboToris.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString hinweisTitel = QStringLiteral("Hinweis.");

// Display message codes of the dressage window.
constexpr int codeRang = 8;
// This code carries "D" or "K", the layout for "-WMS-" or "-Kür-".
constexpr int codeLayout = 50;
constexpr int codeNote = 51; // 51 to 55: E, H, C, M, B
constexpr int codeSumme = 56;
constexpr int codeProzent = 57;
constexpr int codeNoteB = 58; // 58 to 62
constexpr int codeSummeB = 63;

const std::array<QString, dressage::judgeCount> judgeNames = {
    QStringLiteral("E"), QStringLiteral("H"), QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("B")};

QString headingOf(int judge) {
    // Gives "-E-" for judge 0. It is used when building the window and to restore headings that
    // "Einlesen" replaced with file texts.
    return u'-' + judgeNames[judge] + u'-';
}

// A mark column as the fields show it: NULL is 0, like any value that is not a number.
QString numberText(const QVariant &value) {
    // A NULL column and any value that does not convert both show as the text of 0.
    return numtext::general(value.isNull() ? 0.0 : value.toDouble());
}

QLineEdit *edit(QWidget *parent, const char *name, const QRect &geometry) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(geometry);
    return e;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

} // namespace

TfrmDressur::TfrmDressur(ConsoleContext *console, DisplayOutput *network, QWidget *parent)
    : QMainWindow(parent), m_console(console), m_network(network) {
    setObjectName(QStringLiteral("frmDressur"));
    setWindowTitle(QStringLiteral("Dressur   -WNS-"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The widgets must exist before modusZeigen reads the radio buttons. The first load fills the
    // fields from whatever starter is current when the window is made.
    buildWindow();
    modusZeigen();
    connect(&m_console->starter(), &CurrentStarter::changed, this, &TfrmDressur::dbedtKopf_nrChange);
    dbedtKopf_nrChange();
}

void TfrmDressur::buildWindow() {
    resize(502, 382);
    Setup1 = menuBar()->addMenu(QStringLiteral("Setup"));
    Netzsenden = Setup1->addAction(QStringLiteral("Netz senden"));
    Netzsenden->setObjectName(QStringLiteral("Netzsenden"));
    Netzsenden->setCheckable(true);
    // Sending starts off, so the constructor's first load sends nothing to the displays.
    Netzsenden->setChecked(false);
    connect(Netzsenden, &QAction::triggered, this, &TfrmDressur::NetzsendenClick);

    auto *c = new QWidget(this);
    setCentralWidget(c);

    // The starter.
    dbedtKopf_nr = edit(c, "dbedtKopf_nr", {8, 6, 90, 34});
    QFont kopf(QStringLiteral("Arial"));
    kopf.setPointSize(19);
    kopf.setBold(true);
    dbedtKopf_nr->setFont(kopf);
    dbedtKopf_nr->setFrame(false);
    labRang = label(c, "labRang", QStringLiteral("Rang:"), {392, 14, 40, 21});
    DBedtRang = edit(c, "DBedtRang", {434, 12, 56, 24});
    DBPferd = edit(c, "DBPferd", {8, 44, 240, 22});
    DBReiter = edit(c, "DBReiter", {252, 44, 240, 22});
    DBVerein = edit(c, "DBVerein", {8, 68, 240, 22});
    DBNation = edit(c, "DBNation", {252, 68, 60, 22});
    // The starter's data come from the list; typing here would change nothing.
    for (QLineEdit *e : {dbedtKopf_nr, DBedtRang, DBPferd, DBReiter, DBVerein, DBNation}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }

    // The marks, judges E, H, C, M, B from left to right.
    Label3 = label(c, "Label3", headingOf(0), {112, 98, 60, 18});
    Label4 = label(c, "Label4", headingOf(1), {188, 98, 60, 18});
    Label5 = label(c, "Label5", headingOf(2), {264, 98, 60, 18});
    Label6 = label(c, "Label6", headingOf(3), {340, 98, 60, 18});
    Label7 = label(c, "Label7", headingOf(4), {416, 98, 60, 18});
    // These arrays hold the same widgets in judge order E, H, C, M, B, the order of
    // dressage::MarkTexts, so loops can index all of them by judge.
    m_headings = {Label3, Label4, Label5, Label6, Label7};
    for (QLabel *l : m_headings)
        l->setAlignment(Qt::AlignCenter);
    Label12 = label(c, "Label12", QStringLiteral("Punkte"), {8, 120, 100, 22});
    Label13 = label(c, "Label13", QStringLiteral("B-Note %"), {8, 146, 100, 22});
    edtE = edit(c, "edtE", {112, 120, 60, 22});
    edtH = edit(c, "edtH", {188, 120, 60, 22});
    edtC = edit(c, "edtC", {264, 120, 60, 22});
    edtM = edit(c, "edtM", {340, 120, 60, 22});
    edtB = edit(c, "edtB", {416, 120, 60, 22});
    edtE_b = edit(c, "edtE_b", {112, 146, 60, 22});
    edtH_b = edit(c, "edtH_b", {188, 146, 60, 22});
    edtC_b = edit(c, "edtC_b", {264, 146, 60, 22});
    edtM_b = edit(c, "edtM_b", {340, 146, 60, 22});
    edtB_b = edit(c, "edtB_b", {416, 146, 60, 22});
    m_marks = {edtE, edtH, edtC, edtM, edtB};
    m_marksB = {edtE_b, edtH_b, edtC_b, edtM_b, edtB_b};

    Label8 = label(c, "Label8", QStringLiteral("Summe Pkt"), {8, 178, 112, 22});
    edtSum = edit(c, "edtSum", {122, 178, 80, 22});
    Label14 = label(c, "Label14", QStringLiteral("Summe B-Note %"), {216, 178, 110, 22});
    edtSum_b = edit(c, "edtSum_b", {330, 178, 80, 22});
    labProzent = label(c, "labProzent", QStringLiteral("Prozente"), {8, 204, 112, 22});
    edtProzent = edit(c, "edtProzent", {122, 204, 80, 22});

    // The settings.
    labRichter = label(c, "labRichter", QStringLiteral("Anzahl Richter"), {8, 238, 118, 22});
    edtRichter = edit(c, "edtRichter", {130, 238, 40, 22});
    // Defaults are 3 judges and 300 points each, which makes 900 the full score in "-WMS-".
    edtRichter->setText(QStringLiteral("3"));
    labPunkte = label(c, "labPunkte", QStringLiteral("Punkte pro Richter"), {8, 264, 118, 22});
    edtPunkte = edit(c, "edtPunkte", {130, 264, 40, 22});
    edtPunkte->setText(QStringLiteral("300"));
    labRichterWahl =
        label(c, "labRichterWahl", QStringLiteral(" E -  H  -  C  -  M  -  B"), {184, 238, 140, 18});
    chkE = new QCheckBox(c);
    chkH = new QCheckBox(c);
    chkC = new QCheckBox(c);
    chkM = new QCheckBox(c);
    chkB = new QCheckBox(c);
    m_judges = {chkE, chkH, chkC, chkM, chkB};
    for (int j = 0; j < dressage::judgeCount; ++j) {
        m_judges[j]->setObjectName(QStringLiteral("chk") + judgeNames[j]);
        // The boxes sit 27 pixels apart under the "E - H - C - M - B" label. All start checked, so
        // every mark field is visible at first.
        m_judges[j]->setGeometry(186 + j * 27, 258, 22, 22);
        m_judges[j]->setChecked(true);
    }
    connect(chkE, &QCheckBox::clicked, this, &TfrmDressur::chkEClick);
    connect(chkH, &QCheckBox::clicked, this, &TfrmDressur::chkHClick);
    connect(chkC, &QCheckBox::clicked, this, &TfrmDressur::chkCClick);
    connect(chkM, &QCheckBox::clicked, this, &TfrmDressur::chkMClick);
    connect(chkB, &QCheckBox::clicked, this, &TfrmDressur::chkBClick);
    RadioButtonWNS = new QRadioButton(QStringLiteral("-WMS-"), c);
    RadioButtonWNS->setObjectName(QStringLiteral("RadioButtonWNS"));
    RadioButtonWNS->setGeometry(352, 238, 120, 22);
    // modus() reads only the "-Kür-" button, so the window is in "-WMS-" until that button is
    // chosen.
    RadioButtonWNS->setChecked(true);
    RadioButtonKuer = new QRadioButton(QStringLiteral("-Kür-"), c);
    RadioButtonKuer->setObjectName(QStringLiteral("RadioButtonKuer"));
    RadioButtonKuer->setGeometry(352, 262, 120, 22);
    connect(RadioButtonWNS, &QRadioButton::clicked, this, &TfrmDressur::RadioButtonWNSClick);
    connect(RadioButtonKuer, &QRadioButton::clicked, this, &TfrmDressur::RadioButtonKuerClick);

    // The buttons.
    auto button = [c](const char *name, const QString &caption, const QRect &geometry) {
        auto *b = new QPushButton(caption, c);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Rechne"), {8, 296, 90, 25});
    btnSpeichern = button("btnSpeichern", QStringLiteral("Speichern"), {104, 296, 90, 25});
    btnRoboLesen = button("btnRoboLesen", QStringLiteral("Einlesen"), {200, 296, 90, 25});
    btnAufgabe = button("btnAufgabe", QStringLiteral("aufgeben(F9)"), {8, 326, 116, 25});
    btnAusgesch = button("btnAusgesch", QStringLiteral("ausgesch.(F8)"), {130, 326, 116, 25});
    btnNicht = button("btnNicht", QStringLiteral("nicht anget.(F10)"), {252, 326, 116, 25});
    btnReset = button("btnReset", QStringLiteral("Reset"), {374, 326, 116, 25});
    connect(Button1, &QPushButton::clicked, this, &TfrmDressur::Button1Click);
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmDressur::btnSpeichernClick);
    connect(btnRoboLesen, &QPushButton::clicked, this, &TfrmDressur::btnRoboLesenClick);
    connect(btnAufgabe, &QPushButton::clicked, this, &TfrmDressur::btnAufgabeClick);
    connect(btnAusgesch, &QPushButton::clicked, this, &TfrmDressur::btnAusgeschClick);
    connect(btnNicht, &QPushButton::clicked, this, &TfrmDressur::btnNichtClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmDressur::btnResetClick);

    // Every shown value goes to the displays as it changes.
    const auto announce = [this](QLineEdit *field, int code) {
        // textChanged fires for setText as well as for typing. Loading a starter, computing or
        // reading marks therefore sends each changed value at once while sending is on.
        connect(field, &QLineEdit::textChanged, this, [this, code](const QString &text) {
            if (netzSenden())
                senden(code, text);
        });
    };
    for (int j = 0; j < dressage::judgeCount; ++j) {
        announce(m_marks[j], codeNote + j);
        announce(m_marksB[j], codeNoteB + j);
        // The filter handles Return and focus-out for both mark rows; see eventFilter.
        m_marks[j]->installEventFilter(this);
        m_marksB[j]->installEventFilter(this);
    }
    announce(edtSum, codeSumme);
    announce(edtProzent, codeProzent);
    announce(edtSum_b, codeSummeB);
    announce(DBedtRang, codeRang);
}

dressage::Mode TfrmDressur::modus() const {
    return RadioButtonKuer->isChecked() ? dressage::Mode::Freestyle : dressage::Mode::Separate;
}

bool TfrmDressur::netzSenden() const {
    return Netzsenden->isChecked();
}

dressage::MarkTexts TfrmDressur::marks() const {
    dressage::MarkTexts texts;
    for (int j = 0; j < dressage::judgeCount; ++j)
        texts[j] = m_marks[j]->text();
    return texts;
}

dressage::MarkTexts TfrmDressur::marksB() const {
    dressage::MarkTexts texts;
    for (int j = 0; j < dressage::judgeCount; ++j)
        texts[j] = m_marksB[j]->text();
    return texts;
}

dressage::Judges TfrmDressur::judges() const {
    dressage::Judges on{};
    for (int j = 0; j < dressage::judgeCount; ++j)
        on[j] = m_judges[j]->isChecked();
    return on;
}

TfrmDressur::Stand TfrmDressur::stand() const {
    // Snapshot of every input to compute: mode, judge and points texts, the checked judges and
    // both mark rows. btnSpeichernClick compares it with m_berechnet.
    return {modus(), edtRichter->text(), edtPunkte->text(), judges(), marks(), marksB()};
}

bool TfrmDressur::hinweis(const QString &text) {
    dialogs::warning(this, hinweisTitel, text);
    // Always false, so callers can return the warning as their failure result.
    return false;
}

void TfrmDressur::senden(int code, const QString &text) {
    // With no display output nothing is sent; no other check is made here.
    if (m_network)
        m_network->UdpSenden(code, text);
}

// ---- the current starter ----------------------------------------------------------------------

void TfrmDressur::dbedtKopf_nrChange() {
    // Runs on every starter change. Marks are loaded only for checked judges. The others keep
    // their fields, which richterClick emptied when the judge was unchecked.
    const CurrentStarter &s = m_console->starter();
    const auto field = [&s](const char *name) { return s.value(QLatin1String(name)); };
    dbedtKopf_nr->setText(numtext::fieldText(field("KOPFNR")));
    DBedtRang->setText(numtext::fieldText(field("RANG")));
    for (int j = 0; j < dressage::judgeCount; ++j) {
        if (!m_judges[j]->isChecked())
            continue;
        // Column names are built from the judge letter: judge H reads "DRE_H" and "DRE_H_B".
        m_marks[j]->setText(numberText(s.value(QStringLiteral("DRE_") + judgeNames[j])));
        m_marksB[j]->setText(numberText(s.value(QStringLiteral("DRE_%1_B").arg(judgeNames[j]))));
    }
    edtSum->setText(numberText(field("DRE_SUMME")));
    edtSum_b->setText(numberText(field("DRE_SUM_B")));
    edtProzent->setText(numberText(field("DRE_PROZENT")));
    DBPferd->setText(field("PFNAM").toString());
    DBReiter->setText(field("NAME").toString());
    DBVerein->setText(field("VNAME").toString());
    DBNation->setText(field("TEAM").toString());

    // Totals stored with the row belong to its marks; a row without them shows zeros that no
    // computation gave.
    const bool stored = !field("DRE_SUMME").isNull() && !field("DRE_PROZENT").isNull() &&
                        (modus() == dressage::Mode::Separate || !field("DRE_SUM_B").isNull());
    m_berechnet.reset();
    if (stored)
        m_berechnet = stand();

    // The block goes out once the events already waiting are done, so that a list walking
    // over several rows announces only the row it stops at.
    if (netzSenden() && !m_starterblockOffen) {
        // The flag queues the block only once. Several changes before the event loop runs send one
        // block, with the texts as they stand then.
        m_starterblockOffen = true;
        QMetaObject::invokeMethod(this, &TfrmDressur::starterblockSenden, Qt::QueuedConnection);
    }
}

void TfrmDressur::starterblockSenden() {
    // The flag is cleared first so a later change can queue again. Sending is tested again because
    // it may have been turned off meanwhile.
    m_starterblockOffen = false;
    if (!netzSenden())
        return;
    senden(1, dbedtKopf_nr->text());
    senden(2, DBPferd->text());
    senden(3, DBReiter->text());
    senden(4, DBVerein->text());
    senden(5, DBNation->text());
    senden(99, QStringLiteral("Überschrift"));
}

// ---- computing ---------------------------------------------------------------------------------

bool TfrmDressur::Button1Click() {
    // If compute fails, the warning is shown and the fields stay as they were.
    const dressage::Computation c =
        dressage::compute(modus(), edtRichter->text(), edtPunkte->text(), marks(), marksB());
    if (!c.ok())
        return hinweis(c.error);
    edtSum->setText(c.sum);
    // In "-WMS-" c.sumB is empty and edtSum_b keeps its text.
    if (modus() == dressage::Mode::Freestyle)
        edtSum_b->setText(c.sumB);
    edtProzent->setText(c.percent);
    // The snapshot is taken after the fields are filled, so "Speichern" accepts exactly these
    // inputs.
    m_berechnet = stand();
    return true;
}

void TfrmDressur::edtEExit() {
    // Every mark field, hidden or not, gets its first comma turned into a point, so "7,5" becomes
    // "7.5". setText runs only on a change, to avoid extra textChanged sends. A failed compute
    // afterwards warns each time a field is left.
    for (int j = 0; j < dressage::judgeCount; ++j) {
        for (QLineEdit *field : {m_marks[j], m_marksB[j]}) {
            const QString normalised = dressage::normaliseMark(field->text());
            if (normalised != field->text())
                field->setText(normalised);
        }
    }
    Button1Click();
}

void TfrmDressur::edtEKeyUp(int key) {
    // The focus move on key release makes the field lose focus, and that focus-out recomputes
    // through eventFilter.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        focusNextChild();
}

bool TfrmDressur::eventFilter(QObject *watched, QEvent *event) {
    // Both mark rows share one filter; the watched object is found by pointer in the two arrays.
    const bool markField = std::find(m_marks.begin(), m_marks.end(), watched) != m_marks.end() ||
                           std::find(m_marksB.begin(), m_marksB.end(), watched) != m_marksB.end();
    if (markField) {
        if (event->type() == QEvent::KeyRelease) {
            edtEKeyUp(static_cast<QKeyEvent *>(event)->key());
        } else if (event->type() == QEvent::FocusOut) {
            // Another window coming to the front, or a menu opening, does not leave the field.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Any other reason, such as Tab, a click or Return, counts as leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edtEExit();
        }
    }
    // The events are always passed on, never consumed.
    return QMainWindow::eventFilter(watched, event);
}

// ---- storing -----------------------------------------------------------------------------------

bool TfrmDressur::btnSpeichernClick() {
    const CurrentStarter &s = m_console->starter();
    // A starter with id 0 counts as no starter.
    if (!s.isSet() || s.id() == 0)
        return hinweis(QStringLiteral("Es ist kein Teilnehmer gewählt."));
    const dressage::Mode mode = modus();
    const bool freestyle = mode == dressage::Mode::Freestyle;
    const dressage::ScoredResult r = dressage::scoredResult(mode, judges(), marks(), marksB(), edtSum->text(),
                                                            edtSum_b->text(), edtProzent->text());
    if (!r.ok())
        return hinweis(r.error);
    // Totals that no computation of the marks now standing gave (a fresh starter's zeros, marks
    // read in or typed since) would be stored beside marks they do not belong to.
    if (!m_berechnet || *m_berechnet != stand()) {
        // The message names the labels' current texts, which modusZeigen sets per mode. The B
        // total is listed only in "-Kür-".
        const QString felder = freestyle
                                   ? QStringLiteral("„%1“, „%2“ und „%3“")
                                         .arg(Label8->text(), Label14->text(), labProzent->text())
                                   : QStringLiteral("„%1“ und „%2“").arg(Label8->text(), labProzent->text());
        return hinweis(QStringLiteral("Die Felder %1 sind für die eingetragenen Noten nicht berechnet. Bitte "
                                      "zuerst „Rechne“ drücken.")
                           .arg(felder));
    }

    // Unchecked judges stay empty (NULL). In "-WMS-" every B mark and the B total are empty too.
    prf::DressageValues v;
    v.withB = freestyle;
    for (int j = 0; j < dressage::judgeCount; ++j) {
        v.marks[j] = r.marks[j];
        v.marksB[j] = r.marksB[j];
    }
    v.sum = r.sum;
    v.sumB = r.sumB;
    v.percent = r.percent;
    v.boolStart = 0;
    v.ausgrund = 0;
    v.ergebnis = r.key;
    const qint64 id = s.id();
    QString error;
    // The database is checked before the write. Whichever step fails fills error, which is shown
    // under "Achtung".
    if (!m_console->datenbankAntwortet(&error) || !m_console->repository().writeDressage(id, v, &error)) {
        dialogs::error(this, QStringLiteral("Achtung"), error);
        return false;
    }
    // The list is refreshed, then the saved row's id is emitted for reselection.
    m_console->requests().listeAktualisieren();
    emit zeileWaehlen(id);
    for (int j = 0; j < dressage::judgeCount; ++j)
        m_headings[j]->setText(headingOf(j));
    return true;
}

bool TfrmDressur::statusSpeichern(int boolStart, std::optional<int> ausgrund, std::optional<QString> key) {
    const CurrentStarter &s = m_console->starter();
    if (!s.isSet() || s.id() == 0)
        return hinweis(QStringLiteral("Es ist kein Teilnehmer gewählt."));
    prf::DressageValues v;
    // A status write sets no marks or totals, only the start value, the reason and the key.
    v.withB = true;
    v.boolStart = boolStart;
    v.ausgrund = ausgrund;
    v.ergebnis = std::move(key);
    QString error;
    if (!m_console->datenbankAntwortet(&error) || !m_console->repository().writeDressage(s.id(), v, &error)) {
        dialogs::error(this, QStringLiteral("Achtung"), error);
        return false;
    }
    m_console->requests().listeAktualisieren();
    return true;
}

bool TfrmDressur::btnAufgabeClick() {
    // Aufgeben writes -2 and 2, "ausgesch." -1 and 1, and "nicht anget." -10 and 10, each with an
    // empty key.
    return statusSpeichern(-2, 2, QStringLiteral(""));
}

bool TfrmDressur::btnAusgeschClick() {
    return statusSpeichern(-1, 1, QStringLiteral(""));
}

bool TfrmDressur::btnNichtClick() {
    return statusSpeichern(-10, 10, QStringLiteral(""));
}

bool TfrmDressur::btnResetClick() {
    // Reset passes no reason and no key at all, which is not the same as the empty key of the
    // status buttons.
    return statusSpeichern(1, std::nullopt, std::nullopt);
}

// ---- judges and mode ---------------------------------------------------------------------------

void TfrmDressur::richterClick(int judge) {
    // Unchecking clears both fields before hiding them. Compute then counts them 0, and saving
    // leaves them NULL. Checking the judge again shows empty fields.
    const bool on = m_judges[judge]->isChecked();
    if (!on) {
        m_marks[judge]->clear();
        m_marksB[judge]->clear();
    }
    m_marks[judge]->setVisible(on);
    // The B field belongs to the freestyle; in "-WMS-" it stays hidden.
    m_marksB[judge]->setVisible(on && modus() == dressage::Mode::Freestyle);
}

void TfrmDressur::chkEClick() {
    richterClick(0);
}

void TfrmDressur::chkHClick() {
    richterClick(1);
}

void TfrmDressur::chkCClick() {
    richterClick(2);
}

void TfrmDressur::chkMClick() {
    richterClick(3);
}

void TfrmDressur::chkBClick() {
    richterClick(4);
}

void TfrmDressur::modusZeigen() {
    const bool freestyle = modus() == dressage::Mode::Freestyle;
    // The B row appears only in "-Kür-" and only for checked judges. Switching mode does not clear
    // m_berechnet, but the snapshot includes the mode, so "Rechne" is needed again before saving.
    Label12->setText(freestyle ? QStringLiteral("A-Note %") : QStringLiteral("Punkte"));
    Label8->setText(freestyle ? QStringLiteral("Summe A-Note %") : QStringLiteral("Summe Pkt"));
    Label13->setVisible(freestyle);
    Label14->setVisible(freestyle);
    edtSum_b->setVisible(freestyle);
    for (int j = 0; j < dressage::judgeCount; ++j)
        m_marksB[j]->setVisible(freestyle && m_judges[j]->isChecked());
}

void TfrmDressur::RadioButtonWNSClick() {
    RadioButtonWNS->setChecked(true);
    modusZeigen();
    // The layout code goes out whether or not "Netz senden" is checked, since senden tests only
    // the display output.
    senden(codeLayout, QStringLiteral("D"));
    emit layoutGewaehlt(QStringLiteral("wns.txt"));
}

void TfrmDressur::RadioButtonKuerClick() {
    RadioButtonKuer->setChecked(true);
    modusZeigen();
    senden(codeLayout, QStringLiteral("K"));
    emit layoutGewaehlt(QStringLiteral("kuer.txt"));
}

void TfrmDressur::NetzsendenClick() {
    // Turning sending on sends the layout code of the current mode; turning it off sends nothing.
    if (netzSenden())
        senden(codeLayout, modus() == dressage::Mode::Freestyle ? QStringLiteral("K") : QStringLiteral("D"));
}

// ---- reading marks -----------------------------------------------------------------------------

bool TfrmDressur::btnRoboLesenClick() {
    // The path is the marks folder from the ini settings joined with "<competition>.tor".
    const QString path = QDir(robot::marksFolder(m_console->ini()))
                             .filePath(dressage::marksFileName(m_console->competition().prfNr()));
    const dressage::MarksLine line = dressage::readMarksFile(path);
    if (!line.ok())
        return hinweis(line.error);
    // The check below reads the starter right after the emit, so the selection must be done by the
    // time the signal returns. The reload it triggers sets the row's marks first, and the file's
    // marks then replace them.
    emit kopfNrWaehlen(line.headNumber);
    // Marks shown beside another starter would be stored for him.
    const QVariant kopfNr = m_console->starter().value(QStringLiteral("KOPFNR"));
    if (kopfNr.isNull() || kopfNr.toInt() != line.headNumber)
        return hinweis(QStringLiteral("Die Kopfnummer %1 aus Feld 2 der Notendatei „%2“ steht nicht in der "
                                      "Teilnehmerliste.")
                           .arg(line.headNumber)
                           .arg(QDir::toNativeSeparators(path)));
    for (int j = 0; j < dressage::judgeCount; ++j) {
        // Headings show the file texts for all five judges; only the fields of checked judges are
        // filled. These new marks no longer match m_berechnet, so "Rechne" is needed before
        // saving.
        m_headings[j]->setText(line.marks[j]);
        if (m_judges[j]->isChecked())
            m_marks[j]->setText(line.marks[j]);
    }
    return true;
}
