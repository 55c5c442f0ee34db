#include "TfrmZeitmessung.h"

#include "common/Clock.h"
#include "console/Console.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfrmZeitmessung::TfrmZeitmessung(Console *console) : m_console(console) {
    setObjectName(QStringLiteral("frmZeitmessung"));
    setWindowTitle(QStringLiteral("Zeitmessung"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    frequenz = Clock::frequency;

    auto edit = [this](const char *name, bool readOnly = true) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    dbedtKopf_nr = edit("dbedtKopf_nr");
    dbedtPferd = edit("dbedtPferd");
    dbedtReiter = edit("dbedtReiter");
    dbedtVerein = edit("dbedtVerein");
    dbedtNation = edit("dbedtNation");

    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(73);
    big.setBold(true);
    edtZeit = edit("edtZeit", false);
    edtZeit->setFocusPolicy(Qt::ClickFocus);
    edtZeit->setFont(big);
    edtFehler = edit("edtFehler", false);
    edtFehler->setFocusPolicy(Qt::ClickFocus);
    edtFehler->setFont(big);
    labZeitfehler = edit("labZeitfehler");
    labZeitfehler->setFrame(false);
    labZeitfehler->setText(QStringLiteral("0"));
    labStrafsec = edit("labStrafsec");
    labStrafsec->setFrame(false);
    labStrafsec->setText(QStringLiteral("0"));
    edtRang = edit("edtRang");
    labelVerweigerung = new QLabel(QStringLiteral(" "), this);
    labEinstellungen = new QLabel(this);
    labEinstellungen->setObjectName(QStringLiteral("labEinstellungen"));

    PanelStart = new QWidget(this);
    PanelStart->setAutoFillBackground(true);
    btnStartAktiv = button("btnStartAktiv", QStringLiteral("Active"));
    btnStart = button("btnStart", QStringLiteral("Start"));
    btnPulsStart = button("btnPulsStart", QStringLiteral("Puls"));
    sbtnStart = new QToolButton(this);
    cbStart = new QComboBox(this);
    cbStart->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    cbStart->setCurrentIndex(1);
    auto *start = new QHBoxLayout(PanelStart);
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnStartAktiv, btnStart, btnPulsStart, sbtnStart, cbStart})
        start->addWidget(w);

    PanelStop = new QWidget(this);
    PanelStop->setAutoFillBackground(true);
    btnZielAktiv = button("btnZielAktiv", QStringLiteral("Active"));
    btnZiel = button("btnZiel", QStringLiteral("Ziel"));
    btnPulsStop = button("btnPulsStop", QStringLiteral("Puls"));
    sbtnStop = new QToolButton(this);
    cbZiel = new QComboBox(this);
    cbZiel->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("all")});
    cbZiel->setCurrentIndex(2);
    cb2Phase = new QComboBox(this);
    cb2Phase->setObjectName(QStringLiteral("cb2Phase"));
    cb2Phase->addItems({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")});
    cb2Phase->hide();
    auto *stop = new QHBoxLayout(PanelStop);
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnZielAktiv, btnZiel, btnPulsStop, sbtnStop, cbZiel, cb2Phase})
        stop->addWidget(w);

    btnRueckgangig = button("btnRueckgangig", QStringLiteral("Rückgänig"));
    btnRueckgangig->hide();
    btnSpeichern = button("btnSpeichern", QStringLiteral("Speichern"));
    btnReset = button("btnReset", QStringLiteral("Reset"));

    Panel2Phase = new QWidget(this);
    btnCountdown = button("btnCountdown", QStringLiteral("Countdown"));
    btnCountdownHalt = button("btnCountdownHalt", QStringLiteral("Halt"));
    btnCountdownHalt->hide();
    btnCountdownWeiter = button("btnCountdownWeiter", QStringLiteral("Weiter"));
    btnCountdownWeiter->hide();
    labCountdown = new QLabel(QStringLiteral("Countdown"), this);
    btn2tePhase = button("btn2tePhase", QStringLiteral("2.Phase"));
    btn2tePhase->hide();
    cb2PhasePause = new QCheckBox(QStringLiteral("Amerikanisch"), this);
    cb2PhasePause->setObjectName(QStringLiteral("cb2PhasePause"));
    cb2PhasePause->hide();
    auto *second = new QHBoxLayout(Panel2Phase);
    for (QWidget *w : std::initializer_list<QWidget *>{btnCountdown, btnCountdownHalt, btnCountdownWeiter,
                                                       labCountdown, btn2tePhase, cb2PhasePause})
        second->addWidget(w);

    stgStart = new QTableWidget(1, 3, this);
    stgStop = new QTableWidget(1, 3, this);
    for (QTableWidget *list : {stgStart, stgStop}) {
        list->hide();
        list->setColumnWidth(0, 70);
        list->setColumnWidth(1, 40);
        list->setColumnWidth(2, 70);
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
    }
    PanelHeuer = new QWidget(this);
    PanelHeuer->hide();
    Label36 = new QLabel(QStringLiteral("0,00"), PanelHeuer);
    auto *heuer = new QHBoxLayout(PanelHeuer);
    heuer->addWidget(new QLabel(QStringLiteral("Nettozeit Tag Heuer"), PanelHeuer));
    heuer->addWidget(Label36);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    TimerCountdown = new QTimer(this);
    TimerCountdown->setInterval(1000);

    QMenu *settings = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    insNetzsenden1 = settings->addAction(QStringLiteral("Netz senden(UDP)"));
    insNetzsenden1->setCheckable(true);

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->addWidget(dbedtKopf_nr, 0, 0);
    grid->addWidget(dbedtPferd, 0, 1);
    grid->addWidget(dbedtReiter, 0, 2);
    grid->addWidget(dbedtVerein, 0, 3);
    grid->addWidget(dbedtNation, 0, 4);
    grid->addWidget(edtZeit, 1, 0, 1, 3);
    grid->addWidget(edtFehler, 1, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Zeitfehler"), this), 2, 0);
    grid->addWidget(labZeitfehler, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Strafsek."), this), 2, 2);
    grid->addWidget(labStrafsec, 2, 3);
    grid->addWidget(edtRang, 2, 4);
    grid->addWidget(labelVerweigerung, 3, 0, 1, 2);
    grid->addWidget(labEinstellungen, 3, 2, 1, 3);
    grid->addWidget(PanelStart, 4, 0, 1, 5);
    grid->addWidget(PanelStop, 5, 0, 1, 5);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRueckgangig);
    buttons->addWidget(btnSpeichern);
    buttons->addWidget(btnReset);
    grid->addLayout(buttons, 6, 0, 1, 5);
    grid->addWidget(Panel2Phase, 7, 0, 1, 5);
    grid->addWidget(PanelHeuer, 8, 0, 1, 5);
    grid->addWidget(stgStart, 9, 0, 1, 2);
    grid->addWidget(stgStop, 9, 3, 1, 2);
    setCentralWidget(central);
    StatusBar1 = statusBar();
}
