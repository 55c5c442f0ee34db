#include "TfrmUebernahme.h"

#include "common/IniFile.h"
#include "console/Console.h"
#include "console/competition/TfrmStart.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmUebernahme::TfrmUebernahme(Console *console) : QDialog(console->frmStart), m_console(console) {
    setObjectName(QStringLiteral("frmUebernahme"));
    setWindowTitle(QStringLiteral("Import aus Toris u. Auswahl d. Prüfung"));
    resize(577, 513);
    labPrfNr = new QLabel(QStringLiteral("0"), this);
    labAbtNr = new QLabel(QStringLiteral("0"), this);
    for (QLabel *l : {labPrfNr, labAbtNr})
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    edtServer = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    edtDatenbank = new QLineEdit(this);
    edtPrfwahl = new QLineEdit(this);
    edtVerzeichnis = new QLineEdit(this);
    chkMannschaft = new QCheckBox(QStringLiteral("Mannschaftspringen"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Prüfung"), labPrfNr);
    form->addRow(QStringLiteral("Abt."), labAbtNr);
    form->addRow(QStringLiteral("Datenbank wählen"), edtServer);
    form->addRow(QString(), edtDatenbank);
    form->addRow(QString(), chkMannschaft);
    form->addRow(QStringLiteral("Toris Prüfung"), edtPrfwahl);
    form->addRow(QStringLiteral("Verzeichnis"), edtVerzeichnis);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Achtung"), this));
    layout->addWidget(new QLabel(QStringLiteral("Sie bearbeiten jetzt "), this));
    layout->addLayout(form);

    loadConfiguration();
}

void TfrmUebernahme::setCompetition(int prfNr, int abtNr) {
    m_prfNr = prfNr;
    m_abtNr = abtNr;
    labPrfNr->setText(QString::number(prfNr));
    labAbtNr->setText(QString::number(abtNr));
}

bool TfrmUebernahme::mannschaftspringen() const {
    return chkMannschaft->isChecked();
}

void TfrmUebernahme::loadConfiguration() {
    const IniFile &ini = m_console->ini();
    setCompetition(ini.readInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), 0),
                   ini.readInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), 0));
    edtVerzeichnis->setText(ini.readString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis")));
    m_console->frmStart->databaseName =
        ini.readString(QStringLiteral("Datenbank"), QStringLiteral("FileName"));
    edtDatenbank->setText(m_console->frmStart->databaseName);
}

bool TfrmUebernahme::saveConfiguration(QString *error) {
    IniFile &ini = m_console->ini();
    return ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), m_prfNr, error) &&
           ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), m_abtNr, error) &&
           ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"),
                           m_console->frmStart->databaseName, error) &&
           ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("Verzeichnis"), edtVerzeichnis->text(),
                           error) &&
           ini.writeString(QStringLiteral("Torisprf"), QStringLiteral("pruefung"), edtPrfwahl->text(), error);
}
