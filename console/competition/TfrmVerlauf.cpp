/*
 * Shows the change history of one entry, identified by m_prfId, as a read-only table and can
 * restore a version. laden reads the versions through the console's connection, fills one row per
 * version and selects row 0. Each change of selection enables the restore buttons only where the
 * chosen version has a state to go back to. wiederherstellen hands the version's ID, the "before"
 * flag and the optional reason to the result store and then reads the history again.
 */
#include "TfrmVerlauf.h"

#include "common/PrfRepository.h"
#include "console/core/ConsoleContext.h"
#include "console/core/ResultStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmVerlauf::TfrmVerlauf(ConsoleContext *console, qint64 prfId, const QString &starter, QWidget *parent)
    : QDialog(parent), m_console(console), m_prfId(prfId) {
    setObjectName(QStringLiteral("frmVerlauf"));
    setWindowTitle(QStringLiteral("Verlauf – ") + starter);
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    tabelle = new QTableWidget(0, 6, this);
    tabelle->setHorizontalHeaderLabels({QStringLiteral("Zeit"), QStringLiteral("Wer"),
                                        QStringLiteral("Quelle"), QStringLiteral("Vorher"),
                                        QStringLiteral("Nachher"), QStringLiteral("Grund")});
    tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabelle->setSelectionMode(QAbstractItemView::SingleSelection);
    tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabelle->horizontalHeader()->setStretchLastSection(true);
    tabelle->verticalHeader()->setVisible(false);
    layout->addWidget(tabelle);
    auto *grund = new QHBoxLayout;
    grund->addWidget(new QLabel(QStringLiteral("Grund der Wiederherstellung (freiwillig):"), this));
    edtGrund = new QLineEdit(this);
    edtGrund->setMaxLength(200);
    grund->addWidget(edtGrund);
    layout->addLayout(grund);
    lblMeldung = new QLabel(this);
    lblMeldung->setWordWrap(true);
    layout->addWidget(lblMeldung);
    auto *knoepfe = new QHBoxLayout;
    btnWiederherstellen = new QPushButton(QStringLiteral("Diese Fassung &wiederherstellen"), this);
    btnDavor = new QPushButton(QStringLiteral("Stand &davor wiederherstellen"), this);
    btnSchliessen = new QPushButton(QStringLiteral("&Schließen"), this);
    knoepfe->addWidget(btnWiederherstellen);
    knoepfe->addWidget(btnDavor);
    knoepfe->addStretch();
    knoepfe->addWidget(btnSchliessen);
    layout->addLayout(knoepfe);
    connect(btnWiederherstellen, &QPushButton::clicked, this, [this] { wiederherstellen(false); });
    connect(btnDavor, &QPushButton::clicked, this, [this] { wiederherstellen(true); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(tabelle, &QTableWidget::itemSelectionChanged, this, &TfrmVerlauf::auswahlGeaendert);
    laden();
}

bool TfrmVerlauf::laden() {
    QString error;
    QList<verlauf::Version> versionen;
    // The && stops at the first failure, so the history is not read while the database does not
    // answer. Both failures leave their text in error.
    const bool ok =
        m_console->datenbankAntwortet(&error) &&
        m_console->connection().run([&](PrfRepository &repository,
                                        QString *e) { return repository.versionen(m_prfId, &versionen, e); },
                                    &error);
    // After a failed read the table gets zero rows, so no older data stays visible next to the
    // error text.
    m_versionen = ok ? versionen : QList<verlauf::Version>();
    tabelle->setRowCount(int(m_versionen.size()));
    for (int r = 0; r < m_versionen.size(); ++r) {
        const verlauf::Version &v = m_versionen.at(r);
        const QStringList texte = {v.zeitLokal.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                   v.wer,
                                   v.quelle,
                                   verlauf::kurzText(v.vorher, v.vorherDa),
                                   verlauf::kurzText(v.nachher, v.nachherDa),
                                   v.grund};
        for (int c = 0; c < texte.size(); ++c)
            tabelle->setItem(r, c, new QTableWidgetItem(texte.at(c)));
    }
    tabelle->resizeColumnsToContents();
    // The colour is cleared on success, so the red left by an earlier failed restore does not
    // carry over to later messages.
    lblMeldung->setStyleSheet(ok ? QString() : QStringLiteral("color: #b00000"));
    if (!ok)
        lblMeldung->setText(QStringLiteral("Der Verlauf kann nicht gelesen werden: ") + error);
    else if (m_versionen.isEmpty())
        lblMeldung->setText(QStringLiteral("Für diesen Teilnehmer ist keine Änderung verzeichnet."));
    else
        lblMeldung->clear();
    // selectRow(0) fires auswahlGeaendert through the signal only when rows exist.
    if (!m_versionen.isEmpty())
        tabelle->selectRow(0);
    // This direct call still runs with an empty list, so both restore buttons end up disabled.
    auswahlGeaendert();
    return ok;
}

void TfrmVerlauf::auswahlGeaendert() {
    const int r = tabelle->currentRow();
    const bool gewaehlt = r >= 0 && r < m_versionen.size();
    // Restoring a version needs its "after" state and going back before it needs its "before"
    // state; a version lacking one keeps that button disabled.
    btnWiederherstellen->setEnabled(gewaehlt && m_versionen.at(r).nachherDa);
    btnDavor->setEnabled(gewaehlt && m_versionen.at(r).vorherDa);
}

bool TfrmVerlauf::wiederherstellen(bool davor) {
    const int r = tabelle->currentRow();
    // Kept as a guard of its own, so a call without a valid current row only shows a hint.
    if (r < 0 || r >= m_versionen.size()) {
        lblMeldung->setText(QStringLiteral("Bitte zuerst eine Fassung wählen."));
        return false;
    }
    const ResultStore::Ausgang ausgang =
        m_console->store().wiederherstellen(m_versionen.at(r).id, davor, edtGrund->text());
    if (!ausgang.ok()) {
        lblMeldung->setStyleSheet(QStringLiteral("color: #b00000"));
        lblMeldung->setText(ausgang.text);
        return false;
    }
    // laden clears the message on success, so the confirmation is written after the reload; the
    // reload brings the restore in as a new version.
    edtGrund->clear();
    laden();
    lblMeldung->setText(
        QStringLiteral("Wiederhergestellt; die Wiederherstellung steht als neue Fassung oben."));
    return true;
}
