#include "TfrmPunkterechner.h"

#include "console/Console.h"
#include "console/competition/TfrmStart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPunkterechner::TfrmPunkterechner(Console *console) : QDialog(console->frmStart), m_console(console) {
    setObjectName(QStringLiteral("frmPunkterechner"));
    setWindowTitle(QStringLiteral("Punkterechner"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(287, 427);
    Panel2 = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("Anzahl Hindernisse"), Panel2);
    Edit1 = new QLineEdit(QStringLiteral("8"), Panel2);
    set = new QPushButton(QStringLiteral("set"), Panel2);
    auto *panel = new QHBoxLayout(Panel2);
    panel->addWidget(Label1);
    panel->addWidget(Edit1);
    panel->addWidget(set);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel2);
    layout->addStretch();
}
