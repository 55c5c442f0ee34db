/*
 * Builds the "Info" dialog once in its constructor: name, description, version, commit and the Qt
 * version are stacked as labels in a vertical layout, and OK closes it through accept. The version
 * and commit texts come from two static helpers that read build-time macros, so other code can use
 * them without making the dialog.
 */
#include "TfrmInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInfo::TfrmInfo(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    ProductName = new QLabel(QStringLiteral("Parcoura"), this);
    QFont gross = ProductName->font();
    gross.setPointSize(16);
    gross.setBold(true);
    ProductName->setFont(gross);
    Comments = new QLabel(QStringLiteral("Zeitmessung und Auswertung für Reitturniere"), this);
    Version = new QLabel(QStringLiteral("Version %1").arg(programmVersion()), this);
    Stand = new QLabel(QStringLiteral("Stand: %1").arg(programmStand()), this);
    // The commit is what a report of a fault at a show needs; it can be copied from here.
    Stand->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProductName);
    layout->addWidget(Comments);
    layout->addWidget(Version);
    layout->addWidget(Stand);
    // qVersion() reports the Qt library loaded at run time, which can differ from the one the
    // program was built against; it is a plain char string, read here as Latin-1.
    layout->addWidget(new QLabel(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())), this));
    layout->addWidget(OKButton, 0, Qt::AlignRight);
}

QString TfrmInfo::programmVersion() {
    // QStringLiteral takes only a string literal, so the build must define this macro, and
    // PARCOURA_COMMIT below, as quoted strings or this does not compile.
    return QStringLiteral(PARCOURA_VERSION);
}

QString TfrmInfo::programmStand() {
    return QStringLiteral(PARCOURA_COMMIT);
}
