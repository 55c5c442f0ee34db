#include "TfrmWertnote_eingeben.h"

#include "common/NumberText.h"
#include "console/core/ConsoleContext.h"
#include "console/ranking/JudgingMode.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmWertnote_eingeben::TfrmWertnote_eingeben(ConsoleContext *console)
    : QDialog(console->mainWindow()), m_console(console) {
    setObjectName(QStringLiteral("frmWertnote_eingeben"));
    setWindowTitle(QStringLiteral("Wertnote/Punkte eingeben"));
    // Wide enough for its caption in the title bar.
    setMinimumWidth(360);
    edtWN = new QLineEdit(this);
    edtWN->setObjectName(QStringLiteral("edtWN"));
    cbZeittafel = new QCheckBox(QStringLiteral("an Zeittafel senden"), this);
    cbZusatz = new QCheckBox(this);
    cbZusatz->setChecked(true);
    edtZusatz = new QLineEdit(QStringLiteral("Wn:"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(edtWN, 0, 0, 1, 2);
    layout->addWidget(cbZeittafel, 1, 0, 1, 2);
    layout->addWidget(cbZusatz, 2, 0);
    layout->addWidget(edtZusatz, 2, 1);
    layout->addWidget(btnOK, 3, 0);
    layout->addWidget(btnAbbrechen, 3, 1);
    connect(btnOK, &QPushButton::clicked, this, &TfrmWertnote_eingeben::btnOKClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmWertnote_eingeben::btnAbbrechenClick);
    connect(this, &QDialog::finished, console, &ConsoleContext::wertnoteGeschlossen);
}

void TfrmWertnote_eingeben::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    edtWN->setFocus();
}

void TfrmWertnote_eingeben::btnOKClick() {
    edtWN->setText(numtext::firstCommaToPoint(edtWN->text()));
    const QString mark = edtWN->text();
    const bool siegerrunde = m_console->competition().ist(ranking::JudgingMode::WinningRound);
    // The round takes the mark over: as the entry's faults, or in the winning round as the
    // faults carried into it.
    emit m_console->wertnoteUebernommen(mark, siegerrunde);
    edtWN->clear();
    if (cbZeittafel->isChecked()) {
        const QString text = cbZusatz->isChecked() ? edtZusatz->text() + mark : mark;
        // The Kestrada scoreboard shows the mark on its time line.
        m_console->requests().kestradaTextSenden(text);
    }
    // Closing last: a finish waiting for the mark goes on when the dialog closes.
    accept();
}

void TfrmWertnote_eingeben::btnAbbrechenClick() {
    emit m_console->wertnoteAbgebrochen();
    reject();
}
