#include "TfrmStecheneinstellen.h"

#include "TfrmStart.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "console/Console.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const char *const choices[] = {"Startfolge nach Startliste (Reihenfolge wie Umlauf)",
                               "Startfolge nach Startliste, umgekehrt", "Startfolge nach Ergebnis ",
                               "Startfolge nach Ergebnis, umgekehrt (bester zu letzt)"};
const char *const orders[] = {" order by STARTNUM", " order by STARTNUM desc", " order by rang,STARTNUM",
                              " order by rang desc,STARTNUM"};
} // namespace

QString TfrmStecheneinstellen::orderLine(int choice) {
    return QString::fromLatin1(orders[qBound(0, choice, 3)]);
}

TfrmStecheneinstellen::TfrmStecheneinstellen(Console *console)
    : QDialog(console->frmStart), m_console(console) {
    setObjectName(QStringLiteral("frmStecheneinstellen"));
    setWindowTitle(QStringLiteral("bis... Platz angeben"));
    edtPlatz = new QLineEdit(QStringLiteral("0"), this);
    edtPlatz->setObjectName(QStringLiteral("edtPlatz"));
    RadioGroup1 = new QButtonGroup(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Für 2.Umlauf, Stechen bis... Platz angeben"), this));
    layout->addWidget(edtPlatz);
    layout->addWidget(new QLabel(QStringLiteral("\"0\" für unbestimmte Anzahl"), this));
    layout->addWidget(new QLabel(QStringLiteral("Startfolge im Stechen"), this));
    for (int i = 0; i < 4; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(choices[i]), this);
        RadioGroup1->addButton(rb, i);
        rbFolge << rb;
        layout->addWidget(rb);
    }
    rbFolge.first()->setChecked(true);
    btnAusfuehren = new QPushButton(QStringLiteral("Ausführen"), this);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    layout->addWidget(btnAusfuehren);
    layout->addWidget(btnAbbrechen);
    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmStecheneinstellen::btnAusfuehrenClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, &TfrmStecheneinstellen::btnAbbrechenClick);
}

void TfrmStecheneinstellen::btnAbbrechenClick() {
    reject();
}

void TfrmStecheneinstellen::btnAusfuehrenClick() {
    // The rank goes into the statements as a parameter, never as typed text.
    const auto bisPlatz = numtext::toInt(edtPlatz->text());
    if (!bisPlatz) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist keine ganze Zahl. Bitte den letzten Platz als ganze Zahl "
                                      "eingeben.")
                           .arg(edtPlatz->text()));
        return;
    }
    TfrmStart *start = m_console->frmStart;
    if (!start->IBDatabase.isOpen()) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("Die Teilnehmerliste ist nicht geladen."));
        return;
    }
    const QString n = QString::number(start->prfNr());
    const QString a = QString::number(start->abtNr());
    QString error;
    db::Statement select(start->IBDatabase);
    select
        .add(QStringLiteral(
            "select prf.id,prf.bool_start,prf.prnum,prf.abteilung,rang.rang,rang.id from PRF LEFT "
            "JOIN rang"))
        .add(QStringLiteral("(") + n)
        .add(QStringLiteral(" ,") + a)
        .add(QStringLiteral(") ON prf.ID=rang.ID "))
        .add(QStringLiteral(" where prf.PRNUM = ") + n)
        .add(QStringLiteral(" and ABTEILUNG = ") + a)
        .add(QStringLiteral(" and rang.rang between 1 and :bisPlatz"))
        .add(orderLine(RadioGroup1->checkedId()));
    select.set(QStringLiteral("bisPlatz"), *bisPlatz);
    QList<QVariantMap> rows;
    if (!select.select(&rows, &error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    // All new start values are written together: a failure leaves the old order whole.
    {
        db::Transaction tx(start->IBDatabase);
        int boolStart = int(rows.size());
        for (const QVariantMap &row : rows) {
            db::Statement update(start->IBDatabase);
            update.add(QStringLiteral("update PRF set bool_start = :boolStart"))
                .add(QStringLiteral(" where   ID = :ID"));
            update.set(QStringLiteral("boolStart"), boolStart--)
                .set(QStringLiteral("ID"), row.value(QStringLiteral("ID")));
            if (!update.execInTransaction(&error)) {
                dialogs::error(this, QStringLiteral("Fehler"), error);
                return;
            }
        }
        if (!tx.commit(&error)) {
            dialogs::error(this, QStringLiteral("Fehler"), error);
            return;
        }
    }
    accept();
    start->Start1Click();
}
