/*
 * Keeps the competition list for the selection grid in a two-column item model, and reaches the
 * database only through the console's connection and repository. connectTo first checks that the
 * database answers, then sets the name the history records, then opens the connection. openList
 * runs the competitions query through that connection and fills one row per (PRNUM, ABTEILUNG)
 * pair, and competitionAt reads a row's numbers back. closeList empties the model but keeps its
 * headers, and disconnectAll only closes the list, leaving the connection open.
 */
#include "TdmImport.h"

#include "common/Database.h"
#include "common/IniFile.h"
#include "common/PrfRepository.h"
#include "console/core/ConsoleContext.h"

#include <QStandardItemModel>

// The constructor closes the list so the grid shows its two headers before any list is read.
TdmImport::TdmImport(ConsoleContext *console) : m_console(console) {
    setObjectName(QStringLiteral("dmImport"));
    IBQuery1 = new QStandardItemModel(this);
    closeList();
}

TdmImport::~TdmImport() = default;

bool TdmImport::connectTo(const QString &databaseName, QString *error) {
    // The check runs first, so a database that does not answer fails with the console's text
    // before the history name is set or a connection is opened.
    if (!m_console->datenbankAntwortet(error))
        return false;
    // The history names the timekeeper of the settings, else the account.
    m_console->repository().setWer(
        m_console->ini().readString(QStringLiteral("Verlauf"), QStringLiteral("Zeitnehmer")));
    return m_console->connection().open(databaseName, db::loginFrom(m_console->ini()), error);
}

bool TdmImport::connected() const {
    return m_console->connection().isOpen();
}

PrfRepository &TdmImport::repository() {
    return m_console->repository();
}

void TdmImport::disconnectAll() {
    closeList();
}

void TdmImport::closeList() {
    // clear() removes the header labels too, so they are set again after every clear.
    IBQuery1->clear();
    IBQuery1->setHorizontalHeaderLabels({QStringLiteral("Prüfung"), QStringLiteral("Abteilung")});
}

bool TdmImport::openList(QString *error) {
    // Emptying the list first means a failed query leaves an empty list rather than the previous
    // one.
    closeList();
    QList<std::pair<QVariant, QVariant>> competitions;
    if (!m_console->connection().run(
            [&competitions](PrfRepository &r, QString *e) { return r.competitions(&competitions, e); },
            error))
        return false;
    for (const auto &[prnum, abteilung] : std::as_const(competitions)) {
        QList<QStandardItem *> items;
        for (const QVariant &v : {prnum, abteilung}) {
            // A NULL value shows as an empty cell, but its null QVariant stays under Qt::UserRole,
            // where competitionAt reads it back as 0.
            auto *item = new QStandardItem(v.isNull() ? QString() : QString::number(v.toInt()));
            item->setData(v, Qt::UserRole);
            item->setEditable(false);
            items << item;
        }
        IBQuery1->appendRow(items);
    }
    return true;
}

bool TdmImport::competitionAt(int row, int *prnum, int *abteilung) const {
    // A row of -1, as from an invalid index, or one past the end gives false and leaves both
    // outputs untouched.
    if (row < 0 || row >= IBQuery1->rowCount())
        return false;
    *prnum = IBQuery1->item(row, 0)->data(Qt::UserRole).toInt();
    *abteilung = IBQuery1->item(row, 1)->data(Qt::UserRole).toInt();
    return true;
}
