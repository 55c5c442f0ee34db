#include "TfrmUhrEinstellungen.h"

#include "TfrmZeitmessung.h"
#include "common/NumberText.h"
#include "console/Console.h"
#include "console/competition/TfrmStart.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUhrEinstellungen::TfrmUhrEinstellungen(Console *console)
    : QDialog(console->frmStart), m_console(console) {
    setObjectName(QStringLiteral("frmUhrEinstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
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
        QStringLiteral("EZ für Umlauf, 2. Umlauf, 1.Stechen\n2.Stechen, 3. Stechen , Stilspringen usw"));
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
}

void TfrmUhrEinstellungen::FormCreate() {
    erlaubteZeit = numtext::toInt(edtErlaubteZeit->text(), 0);
    erlaubteZeit2 = numtext::toInt(edt2PhaseEZ->text(), 0);
    proZeit = numtext::toInt(edtProZeit->text(), 0);
    proZeit2 = numtext::toInt(edt2tePhaseproZeit->text(), 0);
    strafPunkte = numtext::toDouble(edtStrafPunkte->text(), 0.25);
    strafPunkte2 = numtext::toDouble(edt2tePhaseStrafPunkte->text(), 0.25);

    TfrmZeitmessung *timing = m_console->frmZeitmessung;
    if (!timing)
        return;
    QString summary = QStringLiteral("EZ: ") + QString::number(erlaubteZeit) + QStringLiteral("  (") +
                      numtext::general(strafPunkte) + u'/' + QString::number(proZeit) + u')';
    if (m_console->frmStart && m_console->frmStart->wertung == ranking::JudgingMode::TwoPhases)
        summary += QStringLiteral("    2.Ph.: ") + QString::number(erlaubteZeit2) + QStringLiteral("  (") +
                   numtext::general(strafPunkte2) + u'/' + QString::number(proZeit2) + u')';
    timing->labEinstellungen->setText(summary);
    // Red warns that no allowed time is set.
    const bool noAllowedTime = numtext::toInt(edtErlaubteZeit->text(), 0) == 0;
    timing->labEinstellungen->setStyleSheet(noAllowedTime ? QStringLiteral("background-color: red")
                                                          : QString());
}

void TfrmUhrEinstellungen::Button1Click() {
    uebernahmeLaeuft = true;
    accept();
    FormCreate();
    uebernahmeLaeuft = false;
}
