#include "TdmImport.h"

#include "common/Database.h"
#include "common/PrfRepository.h"
#include "console/core/ConsoleBase.h"

#include <QStandardItemModel>

TdmImport::TdmImport(ConsoleBase *console) : m_console(console) {
    setObjectName(QStringLiteral("dmImport"));
    IBQuery1 = new QStandardItemModel(this);
    closeList();
}

TdmImport::~TdmImport() {
    disconnectAll();
}

bool TdmImport::connectTo(const QString &databaseName, QString *error) {
    if (IBDatabase1.isOpen() && IBDatabase1.databaseName() == databaseName)
        return true;
    if (IBDatabase1.isValid())
        db::close(IBDatabase1);
    if (databaseName.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("Es ist keine Datenbank gewählt.");
        return false;
    }
    db::Login login = db::loginFrom(m_console->ini());
    login.role.clear();
    IBDatabase1 = db::open(databaseName, login, error, QStringLiteral("parcoura-import"));
    if (!IBDatabase1.isOpen()) {
        db::close(IBDatabase1);
        return false;
    }
    return true;
}

void TdmImport::disconnectAll() {
    closeList();
    if (IBDatabase1.isValid())
        db::close(IBDatabase1);
}

void TdmImport::closeList() {
    IBQuery1->clear();
    IBQuery1->setHorizontalHeaderLabels({QStringLiteral("Prüfung"), QStringLiteral("Abteilung")});
}

bool TdmImport::openList(QString *error) {
    closeList();
    if (!IBDatabase1.isOpen()) {
        if (error)
            *error = QStringLiteral("Die Datenbank ist nicht verbunden.");
        return false;
    }
    QList<std::pair<QVariant, QVariant>> competitions;
    if (!PrfRepository(IBDatabase1).competitions(&competitions, error))
        return false;
    for (const auto &[prnum, abteilung] : std::as_const(competitions)) {
        QList<QStandardItem *> items;
        for (const QVariant &v : {prnum, abteilung}) {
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
    if (row < 0 || row >= IBQuery1->rowCount())
        return false;
    *prnum = IBQuery1->item(row, 0)->data(Qt::UserRole).toInt();
    *abteilung = IBQuery1->item(row, 1)->data(Qt::UserRole).toInt();
    return true;
}
