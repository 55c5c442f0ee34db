/*
 * Builds a small always-on-top window of five stacked buttons, each of which sends a fixed command
 * text, "1" to "5", as display message 100 through the timing window's display output. Every click
 * handler hands its text to befehlSenden. That method needs a network object and sends only if the
 * timing window's switch is on, or if the dressage callback has been set and returns true. All
 * widgets are made once in the constructor and live as children of the window.
 */
#include "TfrmLedTafelSteuerung.h"

#include "console/broadcast/OutputTargets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLedTafelSteuerung::TfrmLedTafelSteuerung(DisplayOutput *network, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_network(network) {
    setObjectName(QStringLiteral("frmLedTafelSteuerung"));
    setWindowTitle(QStringLiteral("LedTafelSteuerung"));
    // The width is the 104-pixel buttons plus the 4-pixel margins on either side, so changing the
    // button size or the margins means changing this too.
    setFixedSize(112, 248);
    move(191, 103);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette palette = Panel1->palette();
    // The gradient colour of an active title bar on the desktop this window was drawn for.
    palette.setColor(QPalette::Window, QColor(0xB9, 0xD1, 0xEA));
    Panel1->setPalette(palette);

    auto *layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    Label1 = new QLabel(QStringLiteral("LED-Tafelsteuerung"), Panel1);
    QFont font = Label1->font();
    font.setBold(true);
    font.setUnderline(true);
    Label1->setFont(font);
    Label1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Label1);

    // Makes one button in the panel, names it, fixes its size and adds it to the layout, so the
    // buttons stack in the order of the calls below; each click goes straight to its handler.
    auto button = [&](const char *name, const QString &caption, void (TfrmLedTafelSteuerung::*handler)()) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(104, 41);
        layout->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    btnVorstellen = button("btnVorstellen", QStringLiteral("Reiter vorstellen"),
                           &TfrmLedTafelSteuerung::btnVorstellenClick);
    btnEinzelR =
        button("btnEinzelR", QStringLiteral("EinzelResult"), &TfrmLedTafelSteuerung::btnEinzelRClick);
    btnResultList =
        button("btnResultList", QStringLiteral("ResultList"), &TfrmLedTafelSteuerung::btnResultListClick);
    btnBlack = button("btnBlack", QStringLiteral("Black"), &TfrmLedTafelSteuerung::btnBlackClick);
    btnLogo = button("btnLogo", QStringLiteral("Logo"), &TfrmLedTafelSteuerung::btnLogoClick);
    // The stretch keeps the buttons at the top if the panel has room left below them.
    layout->addStretch();

    // With no margins the coloured panel covers the whole window.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
}

void TfrmLedTafelSteuerung::btnVorstellenClick() {
    befehlSenden(QStringLiteral("1"));
}

void TfrmLedTafelSteuerung::btnEinzelRClick() {
    befehlSenden(QStringLiteral("2"));
}

void TfrmLedTafelSteuerung::btnResultListClick() {
    befehlSenden(QStringLiteral("3"));
}

void TfrmLedTafelSteuerung::btnBlackClick() {
    befehlSenden(QStringLiteral("4"));
}

void TfrmLedTafelSteuerung::btnLogoClick() {
    befehlSenden(QStringLiteral("5"));
}

// Without a network object nothing is sent, even when the dressage switch is on.
void TfrmLedTafelSteuerung::befehlSenden(const QString &befehl) {
    if (!m_network)
        return;
    // An empty std::function counts as off; it is tested before the call, because calling an empty
    // one throws.
    const bool dressurOn = m_dressurNetzSenden && m_dressurNetzSenden();
    // Either switch is enough; the message code is always 100 and only the text tells the commands
    // apart.
    if (m_network->netzSenden() || dressurOn)
        m_network->UdpSenden(100, befehl);
}
