/*
 * Edits the competition's timing settings in text fields and hands them to the console by two
 * routes. Six fields and the RoboToris box go into the settings at every change, through
 * eingabeUebernehmen. The penalty points, the divisors and the dead times are parsed only when
 * FormCreate runs, which OK calls after the dialog closes. einstellungenZeigen and
 * strafVorgabenSetzen fill the fields from outside, so their texts take the same two routes.
 */
#include "TfrmUhrEinstellungen.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "console/core/ConsoleContext.h"
#include "console/core/ModeTable.h"
#include "console/input/ImpulseRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUhrEinstellungen::TfrmUhrEinstellungen(ConsoleContext *console)
    : QDialog(console->mainWindow()), m_console(console) {
    setObjectName(QStringLiteral("frmUhrEinstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // Builds a named line edit owned by the dialog, with its start text. The defaults below stand
    // until einstellungenZeigen or the timekeeper changes them.
    auto field = [this](const char *name, const char *text) {
        auto *e = new QLineEdit(QString::fromUtf8(text), this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtErlaubteZeit = field("edtErlaubteZeit", "0");
    edtStrafPunkte = field("edtStrafPunkte", "0.25");
    edtProZeit = field("edtProZeit", "1");
    edtFehler = field("edtFehler", "4");
    edtVerweigern = field("edtVerweigern", "4");
    edtCountdown = field("edtCountdown", "45");
    edt2PhaseEZ = field("edt2PhaseEZ", "0");
    edt2tePhaseStrafPunkte = field("edt2tePhaseStrafPunkte", "0.25");
    edt2tePhaseproZeit = field("edt2tePhaseproZeit", "1");
    edtTotZeit = field("edtTotZeit", "0.5");
    edtTotJury = field("edtTotJury", "0.5");
    edtSicherheit = field("edtSicherheit", "0.2");
    chboxRoboToris = new QCheckBox(QStringLiteral("RoboToris"), this);
    chboxRoboToris->setObjectName(QStringLiteral("chboxRoboToris"));
    chboxRoboToris->setChecked(true);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto group = [this, layout](const QString &title) {
        auto *box = new QGroupBox(title, this);
        auto *form = new QFormLayout(box);
        layout->addWidget(box);
        return form;
    };
    QFormLayout *rounds = group(
        QStringLiteral("EZ für Umlauf, 2. Umlauf, 1.Stechen / 2.Stechen, 3. Stechen , Stilspringen usw"));
    rounds->addRow(QStringLiteral("Erlaubte Zeit"), edtErlaubteZeit);
    rounds->addRow(QStringLiteral("Strafp. pro Zeit"), edtStrafPunkte);
    rounds->addRow(QStringLiteral("/"), edtProZeit);
    QFormLayout *penalties = group(QStringLiteral("Strafpunkte u. Coundownzeit einstellen"));
    penalties->addRow(QStringLiteral("(F4)  Fehler:"), edtFehler);
    penalties->addRow(QStringLiteral("(F3)  Verweigern"), edtVerweigern);
    penalties->addRow(QStringLiteral("Coundown"), edtCountdown);
    QFormLayout *twoPhases = group(QStringLiteral("Zweiphasen Springen (nur für 2. Phase)"));
    twoPhases->addRow(QStringLiteral("Erlaubte Zeit"), edt2PhaseEZ);
    twoPhases->addRow(QStringLiteral("Strafp. pro Zeit"), edt2tePhaseStrafPunkte);
    twoPhases->addRow(QStringLiteral("/"), edt2tePhaseproZeit);
    QFormLayout *dead = group(QStringLiteral("Totzeiten"));
    dead->addRow(
        new QLabel(QStringLiteral("Zeit die zwischen zwei Impulsen vergehen muß damit der nächste Impuls "
                                  "gewertet wird, muß normal nicht verändert werden"),
                   this));
    dead->addRow(QStringLiteral("TotZeit-Start/Stop"), edtTotZeit);
    dead->addRow(QStringLiteral("TotZeit Jury"), edtTotJury);
    dead->addRow(QStringLiteral("Sicherheitsstart Totzeit"), edtSicherheit);
    layout->addWidget(new QLabel(QStringLiteral("Achtung: Alle Kommawert mit Punkt ( .) eingeben\n"
                                                "z.B: nicht 0,25  sondern 0.25"),
                                 this));
    layout->addWidget(
        new QLabel(QStringLiteral("Tip: Bei Stilspring im Feld Strafp pro Zeit z.B. -0.1 / 1 eintragen\n"
                                  "Tip: Für Stilspringen  -0.5 eintragen"),
                   this));
    layout->addWidget(chboxRoboToris);
    layout->addWidget(new QLabel(QStringLiteral("(c:\\fn20)"), this));
    layout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &TfrmUhrEinstellungen::Button1Click);
    // Only these six fields and the check box reach the settings while being typed. The penalty
    // points, the divisors and the two other dead-time fields wait for FormCreate.
    for (QLineEdit *e : {edtFehler, edtVerweigern, edtCountdown, edtErlaubteZeit, edt2PhaseEZ, edtSicherheit})
        connect(e, &QLineEdit::textChanged, this, &TfrmUhrEinstellungen::eingabeUebernehmen);
    connect(chboxRoboToris, &QCheckBox::toggled, this, &TfrmUhrEinstellungen::eingabeUebernehmen);
}

namespace {

// A divisor of 0 would divide the time faults by zero: the field goes back to the value in
// force and the timekeeper is told why.
int teilerUebernehmen(QWidget *parent, QLineEdit *field, int bisher) {
    // A text that is no whole number also yields 0 and is turned back like a typed 0. With "0" or
    // "abc" in the field and 1 in force, the warning names 1, the field shows "1" and 1 is
    // returned.
    const int teiler = numtext::toInt(field->text(), 0);
    if (teiler != 0)
        return teiler;
    dialogs::warning(
        parent, QStringLiteral("Achtung"),
        QStringLiteral("Der Wert \"pro Zeit\" darf nicht 0 sein. Es bleibt bei %1.").arg(bisher));
    field->setText(QString::number(bisher));
    return bisher;
}

} // namespace

void TfrmUhrEinstellungen::eingabeUebernehmen() {
    // Starts from the settings in force, so every value not read here keeps what it had; only the
    // texts and the check box are replaced.
    TimingSettings s = m_console->timingSettings();
    s.fehlerText = edtFehler->text();
    s.verweigernText = edtVerweigern->text();
    s.countdownText = edtCountdown->text();
    s.erlaubteZeitText = edtErlaubteZeit->text();
    s.erlaubteZeit2Text = edt2PhaseEZ->text();
    s.sicherheitText = edtSicherheit->text();
    s.roboToris = chboxRoboToris->isChecked();
    m_console->setTimingSettingsAsTyped(s);
}

void TfrmUhrEinstellungen::strafVorgabenSetzen(const ModeSettings &vorgaben) {
    // edtFehler and edtVerweigern reach the settings at once through their change handlers. The
    // penalty points and the divisor wait for the next FormCreate.
    edtStrafPunkte->setText(vorgaben.strafPunkte);
    edtProZeit->setText(vorgaben.proZeit);
    edtFehler->setText(vorgaben.fehler);
    edtVerweigern->setText(vorgaben.verweigern);
}

void TfrmUhrEinstellungen::FormCreate() {
    TimingSettings s = m_console->timingSettings();
    // The dead times are typed in seconds and kept as clock ticks; a text that is no number counts
    // as 0.5 s.
    s.totzeitTicks = impulse::deadTimeTicks(numtext::toDouble(edtTotZeit->text(), 0.5), Clock::frequency);
    s.juryTotzeitTicks = impulse::deadTimeTicks(numtext::toDouble(edtTotJury->text(), 0.5), Clock::frequency);
    s.erlaubteZeit = numtext::toInt(edtErlaubteZeit->text(), 0);
    s.erlaubteZeit2 = numtext::toInt(edt2PhaseEZ->text(), 0);
    // Each divisor falls back to the one in force, not to the field's start text, when its field
    // holds 0 or no whole number.
    s.proZeit = teilerUebernehmen(this, edtProZeit, s.proZeit);
    s.proZeit2 = teilerUebernehmen(this, edt2tePhaseproZeit, s.proZeit2);
    s.strafPunkte = numtext::toDouble(edtStrafPunkte->text(), 0.25);
    s.strafPunkte2 = numtext::toDouble(edt2tePhaseStrafPunkte->text(), 0.25);
    m_console->setTimingSettings(s);
    // eingabeUebernehmen reads the settings anew from the console. It therefore adds the typed
    // texts on top of the values just stored, not on top of the copy s.
    eingabeUebernehmen();
    // A text that is no whole number cannot be an allowed time: the timekeeper is told, the
    // summary keeps its colour.
    if (!numtext::toInt(edtErlaubteZeit->text()))
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(edtErlaubteZeit->text()));
}

void TfrmUhrEinstellungen::Button1Click() {
    // The dialog closes before FormCreate takes the fields over, so the round and the timing
    // window called below already see the new settings.
    accept();
    FormCreate();
    // A shown time is evaluated under the new settings; the timing window comes to the front.
    m_console->round().einstellungenUebernommen();
    m_console->requests().zeitnahmeZeigen();
}

void TfrmUhrEinstellungen::einstellungenZeigen(const TimingSettings &s) {
    // Turns ticks back into seconds for the dead-time fields: a dead time of half of
    // Clock::frequency ticks shows as 0.5.
    auto sekunden = [](qint64 ticks) { return numtext::general(double(ticks) / double(Clock::frequency)); };
    // The allowed times come back from their typed texts, not from the parsed numbers, so a text
    // that was no whole number shows again as it was typed.
    edtErlaubteZeit->setText(s.erlaubteZeitText);
    edt2PhaseEZ->setText(s.erlaubteZeit2Text);
    edtStrafPunkte->setText(numtext::general(s.strafPunkte));
    edt2tePhaseStrafPunkte->setText(numtext::general(s.strafPunkte2));
    edtProZeit->setText(QString::number(s.proZeit));
    edt2tePhaseproZeit->setText(QString::number(s.proZeit2));
    edtFehler->setText(s.fehlerText);
    edtVerweigern->setText(s.verweigernText);
    edtCountdown->setText(s.countdownText);
    edtSicherheit->setText(s.sicherheitText);
    edtTotZeit->setText(sekunden(s.totzeitTicks));
    edtTotJury->setText(sekunden(s.juryTotzeitTicks));
    chboxRoboToris->setChecked(s.roboToris);
    // The fields set above handed their texts over one by one; the settings stand as given.
    m_console->setTimingSettings(s);
}
