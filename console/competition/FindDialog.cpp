/*
 * Shows a one-field dialog for a head number: OK accepts and Abbrechen rejects through the button
 * box, and the caller reads the entered text from edtSuche once the dialog returns.
 */
#include "FindDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FindDialog::FindDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Suche nach ..."));
    edtSuche = new QLineEdit(this);
    edtSuche->setObjectName(QStringLiteral("edtSuche"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the Cancel caption is replaced; the OK button keeps Qt's own label.
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kopf-Nr"), this));
    layout->addWidget(edtSuche);
    layout->addWidget(buttons);
}
