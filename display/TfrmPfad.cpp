/*
 * Builds the path dialog from widgets at fixed pixel positions, fills its fields from the settings
 * file on construction, and writes them back on OK and on close. OK also emits uebernommen with
 * settings(). settings() starts from what was read (m_gelesen) and overlays only the four edited
 * fields, so values the dialog does not show pass through unchanged. The three layout buttons only
 * set the layout of the LiveReceiver that the owner passes in. Two message labels below the
 * buttons, for the connection state and for the settings file's warnings, appear only when they
 * hold text, and the dialog grows to fit them.
 */
#include "TfrmPfad.h"

#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "display/core/LiveReceiver.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

// Placed with move only, so adjustSize gives the label the size of its text.
QLabel *label(QWidget *parent, const QString &text, int x, int y) {
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A raised panel at an absolute geometry; the widgets created inside it are positioned relative to
// the panel.
QFrame *panel(QWidget *parent, int x, int y, int w, int h) {
    auto *p = new QFrame(parent);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setGeometry(x, y, w, h);
    return p;
}

} // namespace

TfrmPfad::TfrmPfad(const QString &homeDir, LiveReceiver *live, QWidget *parent)
    : QDialog(parent), m_homeDir(homeDir), m_live(live) {
    setObjectName(QStringLiteral("frmPfad"));
    setWindowTitle(QStringLiteral("Datenbankpfad einstellen"));
    // The width stays at 465; unteresFeld later changes only the height.
    setFixedSize(465, 394);

    Label1 = label(this, QStringLiteral("Datenbankpfad eingeben: "), 8, 9);
    Label2 = label(this, QStringLiteral("Datenbankdatei, oder Server:Pfad auf dem Server"), 8, 32);
    Label5 = label(this, QStringLiteral("z.B"), 32, 56);
    Label3 = label(this, QStringLiteral("/home/zeitnahme/turnier.fdb"), 64, 56);
    Label6 = label(this, QStringLiteral("oder"), 24, 72);
    Label4 = label(this, QStringLiteral("turnierserver:/srv/firebird/turnier.fdb"), 64, 72);
    Label9 = label(this, QStringLiteral("oder"), 24, 88);
    Label8 = label(this, QStringLiteral("192.168.1.10/3051:/srv/firebird/turnier.fdb"), 64, 88);

    edtPfad = new QLineEdit(this);
    edtPfad->setGeometry(16, 108, 330, 21);
    edtPfad->setPlaceholderText(QStringLiteral("Pfad der Datenbank"));
    Label1->setBuddy(edtPfad);

    QFrame *internet = panel(this, 8, 136, 449, 112);
    CheckBox1 = new QCheckBox(QStringLiteral("Internet live"), internet);
    CheckBox1->move(24, 8);
    labKeinVerzeichnis =
        label(internet, QStringLiteral("Ohne Verzeichnis wird keine Live-Seite geschrieben."), 24, 28);
    labVerzeichnis = label(internet, QStringLiteral("Verzeichnis:"), 16, 51);
    edtLive = new QLineEdit(internet);
    edtLive->setGeometry(120, 48, 320, 21);
    labVerzeichnis->setBuddy(edtLive);
    labDateiname = label(internet, QStringLiteral("Dateiname:"), 16, 83);
    edtDateiname = new QLineEdit(internet);
    edtDateiname->setGeometry(120, 80, 121, 21);
    labDateiname->setBuddy(edtDateiname);

    QFrame *team = panel(this, 8, 256, 329, 41);
    chkMannschaftspringen = new QCheckBox(QStringLiteral("Mannschaftspringen"), team);
    chkMannschaftspringen->move(16, 16);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(14, 307, 75, 25);
    // As the default button, OK takes Enter pressed in a line edit. The other buttons have
    // autoDefault off, so a focused one does not take Enter instead.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setGeometry(94, 307, 75, 25);
    Button1 = new QPushButton(QStringLiteral("Springen"), this);
    Button1->setGeometry(360, 40, 75, 25);
    Button2 = new QPushButton(QStringLiteral("WNS"), this);
    Button2->setGeometry(360, 64, 75, 25);
    Button3 = new QPushButton(QStringLiteral("Kür"), this);
    Button3->setGeometry(360, 88, 75, 25);
    for (QPushButton *b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);

    labVerbindung = new QLabel(this);
    labVerbindung->setObjectName(QStringLiteral("labVerbindung"));
    labVerbindung->setWordWrap(true);
    // Zero height until unteresFeld sizes it to its text.
    labVerbindung->setGeometry(8, 340, 449, 0);
    labVerbindung->hide();

    labWarnung = new QLabel(this);
    labWarnung->setObjectName(QStringLiteral("labWarnung"));
    labWarnung->setWordWrap(true);
    QPalette warnPalette = labWarnung->palette();
    warnPalette.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    labWarnung->setPalette(warnPalette);
    labWarnung->setGeometry(8, 340, 449, 0);
    labWarnung->hide();

    connect(OKBtn, &QPushButton::clicked, this, &TfrmPfad::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmPfad::CancelBtnClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmPfad::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmPfad::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmPfad::Button3Click);
    // The hint is recomputed on each toggle and on each edit of the folder.
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmPfad::hinweisAktualisieren);
    connect(edtLive, &QLineEdit::textChanged, this, &TfrmPfad::hinweisAktualisieren);

    // Centres the fixed-size dialog in the primary screen's available area; without a screen it
    // stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Called last, because it fills fields and labels that must already exist.
    FormCreate();
}

void TfrmPfad::FormCreate() {
    // Kept whole so that settings() can carry back the values the dialog does not edit.
    m_gelesen = VistrelSettings::read(IniFile(VistrelSettings::fileIn(m_homeDir)), m_homeDir);
    edtPfad->setText(m_gelesen.pfad);
    edtLive->setText(m_gelesen.verzeichnis);
    edtDateiname->setText(m_gelesen.dateiname);
    CheckBox1->setChecked(m_gelesen.erstellen);
    hinweisAktualisieren();
    warnungZeigen(m_gelesen.warnings);
}

void TfrmPfad::warnungZeigen(const QStringList &warnings) {
    // Said in words, not by colour alone.
    labWarnung->setText(warnings.isEmpty() ? QString() : QStringLiteral("Achtung: ") + warnings.join(u'\n'));
    unteresFeld();
}

void TfrmPfad::setVerbindung(const QString &text, bool fehler) {
    labVerbindung->setText(text);
    QPalette palette = labVerbindung->palette();
    // Dark red marks a failure, black any other state; an empty text hides the label.
    palette.setColor(QPalette::WindowText, fehler ? QColor(0xA0, 0x00, 0x00) : QColor(Qt::black));
    labVerbindung->setPalette(palette);
    unteresFeld();
}

void TfrmPfad::unteresFeld() {
    // The messages below the buttons, one under the other; the dialog grows to show all.
    int bottom = 334;
    for (QLabel *message : {labVerbindung, labWarnung}) {
        message->setVisible(!message->text().isEmpty());
        if (message->text().isEmpty())
            continue;
        // heightForWidth gives the word-wrapped height for the fixed 449-pixel width.
        message->setGeometry(8, bottom + 6, 449, message->heightForWidth(449));
        bottom = message->geometry().bottom();
    }
    setFixedSize(465, std::max(394, bottom + 12));
}

VistrelSettings TfrmPfad::settings() const {
    // Starts from the values read, so the fields this dialog does not show keep what the file
    // held.
    VistrelSettings s = m_gelesen;
    s.pfad = edtPfad->text();
    s.verzeichnis = edtLive->text();
    s.dateiname = edtDateiname->text();
    s.erstellen = CheckBox1->isChecked();
    return s;
}

bool TfrmPfad::internetLive() const {
    return CheckBox1->isChecked();
}

QString TfrmPfad::liveVerzeichnis() const {
    return edtLive->text();
}

bool TfrmPfad::mannschaftspringen() const {
    return chkMannschaftspringen->isChecked();
}

// Raised and activated, because the dialog is already shown and may be behind other windows.
void TfrmPfad::zeigen() {
    show();
    raise();
    activateWindow();
}

// On failure write fills error, which is shown in an error dialog; the caller learns of it only
// from the false result.
bool TfrmPfad::speichern() {
    IniFile ini(VistrelSettings::fileIn(m_homeDir));
    QString error;
    if (settings().write(ini, &error))
        return true;
    dialogs::error(this, QStringLiteral("Achtung"), error);
    return false;
}

void TfrmPfad::OKBtnClick() {
    // The display connects with the path of the field whether or not the file could be written.
    speichern();
    emit uebernommen(settings());
}

void TfrmPfad::CancelBtnClick() {
    // Goes through the overridden reject, so while the dialog is not modal this does nothing.
    reject();
}

void TfrmPfad::reject() {
    // As the program's main window the dialog is never modal: Esc and "Abbrechen" must not
    // hide it and leave the program running without a window to end it.
    if (isModal())
        QDialog::reject();
}

void TfrmPfad::Button1Click() {
    // Only the layout of the shared live values changes; nothing is saved.
    m_live->setLayout(speaker::Layout::Springen);
}

void TfrmPfad::Button2Click() {
    m_live->setLayout(speaker::Layout::Dressur);
}

void TfrmPfad::Button3Click() {
    m_live->setLayout(speaker::Layout::Kuer);
}

// geschlossen is emitted whether or not saving succeeded.
void TfrmPfad::FormClose() {
    speichern();
    emit geschlossen();
}

void TfrmPfad::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

void TfrmPfad::hinweisAktualisieren() {
    // Shown only while live is on and the folder is blank; a folder of spaces counts as blank.
    labKeinVerzeichnis->setVisible(CheckBox1->isChecked() && edtLive->text().trimmed().isEmpty());
}
