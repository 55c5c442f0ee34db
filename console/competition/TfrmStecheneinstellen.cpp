/*
 * Asks for the last rank that qualifies for the second round or jump-off and for one of four start
 * orders, then gives the qualified starters new start states. "Ausführen" reads the rank, checks
 * that the database answers and the list is open, and asks the repository for the IDs ranked up to
 * that place, sorted by the chosen order line. It numbers those IDs downwards, stores the states
 * and has the console reload the list.
 */
#include "TfrmStecheneinstellen.h"

#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "console/core/ConsoleContext.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Kept parallel to orders: button i gets group id i, and that id picks orders[i].
const char *const choices[] = {"Startfolge nach Startliste (Reihenfolge wie Umlauf)",
                               "Startfolge nach Startliste, umgekehrt", "Startfolge nach Ergebnis ",
                               "Startfolge nach Ergebnis, umgekehrt (bester zu letzt)"};
const char *const orders[] = {" order by STARTNUM", " order by STARTNUM desc", " order by rang,STARTNUM",
                              " order by rang desc,STARTNUM"};
} // namespace

QString TfrmStecheneinstellen::orderLine(int choice) {
    // Any choice outside 0 to 3 uses the first order, including -1, which QButtonGroup::checkedId
    // returns when no button is checked.
    return QString::fromLatin1(orders[qBound(0, choice, 3)]);
}

TfrmStecheneinstellen::TfrmStecheneinstellen(ConsoleContext *console)
    : QDialog(console->mainWindow()), m_console(console) {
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
    // Starting with the first choice checked means checkedId normally yields a valid index.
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
    // This tests only whether a whole number was read, not its value, so a typed "0" passes and
    // reaches rankedUpTo as an open number.
    if (!bisPlatz) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist keine ganze Zahl. Bitte den letzten Platz als ganze Zahl "
                                      "eingeben.")
                           .arg(edtPlatz->text()));
        return;
    }
    if (QString error; !m_console->datenbankAntwortet(&error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    PrfRepository &repository = m_console->repository();
    if (!repository.isOpen()) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("Die Teilnehmerliste ist nicht geladen."));
        return;
    }
    const Competition &pruefung = m_console->competition();
    QString error;
    QList<qint64> ids;
    if (!repository.rankedUpTo(pruefung.prfNr(), pruefung.abtNr(), *bisPlatz,
                               orderLine(RadioGroup1->checkedId()), &ids, &error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    // The best placed starts last: the highest list state goes to the first of the order.
    QList<std::pair<qint64, int>> states;
    // The states count down from the number of IDs; with three IDs A, B, C in order, A gets 3, B
    // gets 2 and C gets 1.
    int boolStart = int(ids.size());
    for (qint64 id : std::as_const(ids))
        states.append({id, boolStart--});
    if (!repository.setStartStates(states, &error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    // The dialog closes as accepted only after both repository calls succeeded; any earlier error
    // leaves it open with a message.
    accept();
    m_console->requests().listeAktualisieren();
}
