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

namespace {

QLabel *label(QWidget *parent, const QString &text, int x, int y) {
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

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
    setFixedSize(465, 394);

    Label1 = label(this, QStringLiteral("Datenbankpfad eingeben: "), 8, 9);
    Label2 = label(this, QStringLiteral("Servername:Laufwerk:\\Pfad\\Datenbank"), 8, 32);
    Label5 = label(this, QStringLiteral("z.B"), 32, 56);
    Label3 = label(this, QStringLiteral("Turnierserver:C:\\exe\\test.fdb"), 64, 56);
    Label6 = label(this, QStringLiteral("oder"), 24, 72);
    Label4 = label(this, QStringLiteral("192.168.0.10:C:\\exe\\test.fdb"), 64, 72);

    edtPfad = new QLineEdit(this);
    edtPfad->setGeometry(16, 104, 225, 21);

    QFrame *internet = panel(this, 8, 136, 329, 112);
    CheckBox1 = new QCheckBox(QStringLiteral("Internet live"), internet);
    CheckBox1->move(24, 8);
    labKeinVerzeichnis =
        label(internet, QStringLiteral("Ohne Verzeichnis wird keine Live-Seite geschrieben."), 24, 28);
    edtLive = new QLineEdit(internet);
    edtLive->setGeometry(120, 48, 121, 21);
    edtDateiname = new QLineEdit(internet);
    edtDateiname->setGeometry(120, 80, 121, 21);

    QFrame *team = panel(this, 8, 256, 329, 41);
    chkMannschaftspringen = new QCheckBox(QStringLiteral("Mannschaftspringen"), team);
    chkMannschaftspringen->move(16, 16);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setGeometry(14, 307, 75, 25);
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
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmPfad::hinweisAktualisieren);
    connect(edtLive, &QLineEdit::textChanged, this, &TfrmPfad::hinweisAktualisieren);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TfrmPfad::FormCreate() {
    m_gelesen = VistrelSettings::read(IniFile(VistrelSettings::fileIn(m_homeDir)), m_homeDir);
    edtPfad->setText(m_gelesen.pfad);
    edtLive->setText(m_gelesen.verzeichnis);
    edtDateiname->setText(m_gelesen.dateiname);
    CheckBox1->setChecked(m_gelesen.erstellen);
    hinweisAktualisieren();
    warnungZeigen(m_gelesen.warnings);
}

void TfrmPfad::warnungZeigen(const QStringList &warnings) {
    labWarnung->setVisible(!warnings.isEmpty());
    if (warnings.isEmpty()) {
        setFixedSize(465, 394);
        return;
    }
    // Said in words, not by colour alone; the dialog grows to show all of it.
    labWarnung->setText(QStringLiteral("Achtung: ") + warnings.join(QStringLiteral("\n")));
    labWarnung->setFixedHeight(labWarnung->heightForWidth(labWarnung->width()));
    setFixedSize(465, qMax(394, labWarnung->geometry().bottom() + 12));
}

VistrelSettings TfrmPfad::settings() const {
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

void TfrmPfad::zeigen() {
    show();
    raise();
    activateWindow();
}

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
    reject();
}

void TfrmPfad::reject() {
    // As the program's main window the dialog is never modal: Esc and "Abbrechen" must not
    // hide it and leave the program running without a window to end it.
    if (isModal())
        QDialog::reject();
}

void TfrmPfad::Button1Click() {
    m_live->setLayout(speaker::Layout::Springen);
}

void TfrmPfad::Button2Click() {
    m_live->setLayout(speaker::Layout::Dressur);
}

void TfrmPfad::Button3Click() {
    m_live->setLayout(speaker::Layout::Kuer);
}

void TfrmPfad::FormClose() {
    speichern();
    emit geschlossen();
}

void TfrmPfad::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

void TfrmPfad::hinweisAktualisieren() {
    labKeinVerzeichnis->setVisible(CheckBox1->isChecked() && edtLive->text().trimmed().isEmpty());
}
