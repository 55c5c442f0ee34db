/*
 * Builds the number-placed dialog in code: the place limit, prefilled with 99, then five text
 * lines stacked in one column, then the default OK button. OK copies the five lines into
 * m_textLines before accepting. Closing the dialog any other way leaves the earlier lines as they
 * were.
 */
#include "DruckPlatzierte.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPlatzierte::TfrmPlatzierte(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPlatzierte"));
    setWindowTitle(QStringLiteral("Anzahl Platzierte eingeben"));
    resize(499, 258);

    Label1 = new QLabel(QStringLiteral("Platziert bis Platz:"), this);
    edtPlatz = new QLineEdit(QStringLiteral("99"), this);
    edtPlatz->setObjectName(QStringLiteral("edtPlatz"));
    edtPlatz->setMaximumWidth(80);
    Label1->setBuddy(edtPlatz);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(edtPlatz);
    // Each line gets an object name and a fixed width. The lines are stacked in creation order,
    // which is also the order btnOKClick copies them.
    const auto addLine = [&](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setFixedWidth(465);
        layout->addWidget(edit);
        return edit;
    };
    edtPrfText = addLine(QStringLiteral("edtPrfText"));
    text1 = addLine(QStringLiteral("text1"));
    text2 = addLine(QStringLiteral("text2"));
    text3 = addLine(QStringLiteral("text3"));
    text4 = addLine(QStringLiteral("text4"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPlatzierte::btnOKClick);
}

void TfrmPlatzierte::btnOKClick() {
    m_textLines = {edtPrfText->text(), text1->text(), text2->text(), text3->text(), text4->text()};
    accept();
}
