#include "TfrmZeitmessung.h"

#include "TfrmUhrEinstellungen.h"
#include "TimingMath.h"
#include "common/Clock.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/Console.h"
#include "console/aids/TfrmPunkterechner.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmStart.h"
#include "console/competition/TfrmWertnote_eingeben.h"
#include "console/exchange/TfrmUebernahme.h"
#include "console/ranking/ResultKey.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTime>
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

    Einstellungen1 = menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    EZ1 = Einstellungen1->addAction(QStringLiteral("EZ"));
    insNetzsenden1 = Einstellungen1->addAction(QStringLiteral("Netz senden(UDP)"));
    insNetzsenden1->setCheckable(true);
    Tafel1 = menuBar()->addMenu(QStringLiteral("Tafel"));
    Alge1Fehler1 = Tafel1->addAction(QStringLiteral("Alge (1) Fehler senden"));
    Alge1KopfNrFehler1 = Tafel1->addAction(QStringLiteral("Alge (1) KopfNr+Fehler senden"));
    Alge2Zeit1 = Tafel1->addAction(QStringLiteral("Alge (2) Zeit senden"));
    Alge3KopfNrRang1 = Tafel1->addAction(QStringLiteral("Alge (3) KopfNr+Rang senden"));
    for (QAction *alge : {Alge1Fehler1, Alge1KopfNrFehler1, Alge2Zeit1, Alge3KopfNrRang1}) {
        alge->setCheckable(true);
        alge->setVisible(false);
        alge->setEnabled(false);
    }
    // The board windows come with the scoreboard stage; until then the items show nothing.
    ScoreboardPraeniteo1 = Tafel1->addAction(QStringLiteral("Scoreboard Praeniteo"));
    ScoreboardKestrada1 = Tafel1->addAction(QStringLiteral("Scoreboard Kestrada"));
    Punkterechner1Menu = menuBar()->addMenu(QStringLiteral("Punkterechner"));
    Punkterechner1 = Punkterechner1Menu->addAction(QStringLiteral("Punkterechner"));
    Hilfe1 = menuBar()->addMenu(QStringLiteral("Hilfe"));
    // The keyboard help viewer comes with the small dialogs.
    Tastaturbelegung1 = Hilfe1->addAction(QStringLiteral("Tastaturbelegung"));
    LSSystem1 = menuBar()->addMenu(QStringLiteral("LS-System"));
    LSSystem1->menuAction()->setVisible(false);
    GAZ4loeschen1 = LSSystem1->addAction(QStringLiteral("GAZ4 löschen"));
    GAZ4loeschen1->setVisible(false);
    connect(Punkterechner1, &QAction::triggered, this, &TfrmZeitmessung::Punkterechner1Click);
    connect(EZ1, &QAction::triggered, this, &TfrmZeitmessung::EZ1Click);
    connect(insNetzsenden1, &QAction::triggered, this, &TfrmZeitmessung::insNetzsenden1Click);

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
    EingangEinrichten();

    connect(btnStartAktiv, &QPushButton::clicked, this, &TfrmZeitmessung::btnStartAktivClick);
    connect(btnZielAktiv, &QPushButton::clicked, this, &TfrmZeitmessung::btnZielAktivClick);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnZiel, &QPushButton::clicked, this, [this] { btnZielClick(); });
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmZeitmessung::btnSpeichernClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmZeitmessung::btnResetClick);
    connect(btnRueckgangig, &QPushButton::clicked, this, &TfrmZeitmessung::btnRueckgangigClick);
    for (QPushButton *b : {btnCountdown, btnCountdownHalt, btnCountdownWeiter})
        connect(b, &QPushButton::clicked, this, &TfrmZeitmessung::btnCountdownHaltClick);
    connect(btn2tePhase, &QPushButton::clicked, this, &TfrmZeitmessung::btn2tePhaseClick);
    connect(sbtnStart, &QToolButton::clicked, this, &TfrmZeitmessung::sbtnStartClick);
    connect(sbtnStop, &QToolButton::clicked, this, &TfrmZeitmessung::sbtnStopClick);
    connect(Timer1, &QTimer::timeout, this, &TfrmZeitmessung::Timer1Timer);
    connect(TimerCountdown, &QTimer::timeout, this, &TfrmZeitmessung::TimerCountdownTimer);
    connect(dbedtKopf_nr, &QLineEdit::textChanged, this, &TfrmZeitmessung::dbedtKopf_nrChange);
    connect(edtFehler, &QLineEdit::textChanged, this, &TfrmZeitmessung::edtFehlerChange);
    connect(edtZeit, &QLineEdit::textChanged, this, &TfrmZeitmessung::edtZeitChange);
    connect(edtRang, &QLineEdit::textChanged, this, &TfrmZeitmessung::edtRangChange);
    connect(labZeitfehler, &QLineEdit::textChanged, this, &TfrmZeitmessung::labZeitfehlerChange);
    connect(labStrafsec, &QLineEdit::textChanged, this, &TfrmZeitmessung::labStrafsecChange);

    // Key preview: every key reaches FormKeyDown before the control that has the focus.
    installTastenvorschau();

    // Creation: as a reset, with the differences of a fresh window.
    Zuruecksetzen();
    btnStartAktiv->setText(QStringLiteral("Active"));
    btnZielAktiv->setText(QStringLiteral("Active"));
    edtZeit->clear();
    edtFehler->clear();
    btn2tePhase->hide();
    cb2Phase->hide();
    frequenz = Clock::frequency;
    const qint64 jetzt = m_console->clock().nowNs();
    tagesbasis = double(QTime(0, 0).msecsTo(QTime::currentTime())) / 86400000.0;
    zaehlerbasis = double(jetzt) / double(frequenz);
    langesZeitformat = QStringLiteral("HH:NN:SS:ZZZ");
    StartProtokollieren(QStringLiteral("Initialisieren"), QString(), jetzt);
    StopProtokollieren(QStringLiteral("Initialisieren"), QString(), jetzt);
    stgStart->setColumnWidth(1, 40);
    stgStop->setColumnWidth(1, 40);
}

// ---- helpers -----------------------------------------------------------------------------------

namespace {

QColor colourOf(const QString &name) {
    if (name == QLatin1String("blue"))
        return QColor(Qt::blue);
    if (name == QLatin1String("green"))
        return QColor(Qt::green);
    if (name == QLatin1String("red"))
        return QColor(Qt::red);
    if (name == QLatin1String("grey"))
        return QColor(Qt::gray);
    if (name == QLatin1String("black"))
        return QColor(Qt::black);
    return QColor();
}

bool isMode(Console *console, ranking::JudgingMode mode) {
    return console->frmStart && console->frmStart->wertung == mode;
}

} // namespace

QString TfrmZeitmessung::farbe(const QWidget *control) {
    if (auto *w = qobject_cast<const TfrmZeitmessung *>(control->window()); w && control == w->edtZeit)
        return w->m_zeitFarbe;
    const QColor c = control->palette().color(qobject_cast<const QPushButton *>(control) ? QPalette::Button
                                                                                         : QPalette::Window);
    for (const char *name : {"blue", "green", "red"})
        if (c == colourOf(QLatin1String(name)))
            return QLatin1String(name);
    return QStringLiteral("face");
}

void TfrmZeitmessung::setFarbe(QWidget *control, const QString &colour) {
    QPalette pal = control->palette();
    const QColor c = colourOf(colour);
    const QPalette face = QApplication::palette(control);
    pal.setColor(QPalette::Button, c.isValid() ? c : face.color(QPalette::Button));
    pal.setColor(QPalette::Window, c.isValid() ? c : face.color(QPalette::Window));
    control->setPalette(pal);
}

void TfrmZeitmessung::setZeitFarbe(const QString &colour) {
    m_zeitFarbe = colour;
    QPalette pal = edtZeit->palette();
    const QColor c = colourOf(colour);
    pal.setColor(QPalette::Text, c.isValid() ? c : QApplication::palette(edtZeit).color(QPalette::Text));
    edtZeit->setPalette(pal);
}

int TfrmZeitmessung::erlaubteZeitText() const {
    TfrmUhrEinstellungen *uhr = m_console->frmUhrEinstellungen;
    if (!uhr)
        return 0;
    return numtext::toInt((phase == 2 ? uhr->edt2PhaseEZ : uhr->edtErlaubteZeit)->text(), 0);
}

float TfrmZeitmessung::ZeitfehlerBerechnen(float c) {
    TfrmUhrEinstellungen *uhr = m_console->frmUhrEinstellungen;
    if (!uhr)
        return 0;
    if (phase == 2) {
        const int a2 = numtext::toInt(uhr->edt2PhaseEZ->text(), 0);
        const double p2 = numtext::toDouble(uhr->edt2tePhaseStrafPunkte->text(), 0.25);
        if (double(c) > a2)
            return timing::timeFaults(double(c) - uhr->erlaubteZeit2, uhr->proZeit2, p2);
        return 0;
    }
    const int a = numtext::toInt(uhr->edtErlaubteZeit->text(), 0);
    const double p = numtext::toDouble(uhr->edtStrafPunkte->text(), 1);
    if (double(c) > a)
        return timing::timeFaults(double(c) - uhr->erlaubteZeit, uhr->proZeit, p);
    if (double(c) < a && isMode(m_console, ranking::JudgingMode::IdealTime))
        return timing::timeFaults(double(uhr->erlaubteZeit) - double(c), uhr->proZeit, p);
    return 0;
}

// ---- arming ------------------------------------------------------------------------------------

void TfrmZeitmessung::btnStartAktivClick() {
    if (!startAktiv) {
        setFarbe(btnStartAktiv, QStringLiteral("face"));
        btnStartAktiv->setText(QStringLiteral("Passiv"));
        setFarbe(btnStart, QStringLiteral("blue"));
        for (QWidget *w : {btnZiel, btnZielAktiv, btnSpeichern})
            setFarbe(w, QStringLiteral("face"));
        btnStart->setFocus();
        setFarbe(PanelStart, QStringLiteral("green"));
        startAktiv = true;
    } else {
        startAktiv = false;
        setFarbe(btnStartAktiv, QStringLiteral("blue"));
        btnStartAktiv->setText(QStringLiteral("Active"));
        btnStartAktiv->setFocus();
        for (QWidget *w : {btnStart, btnZiel, btnZielAktiv, btnSpeichern})
            setFarbe(w, QStringLiteral("face"));
        setFarbe(PanelStart, QStringLiteral("face"));
    }
}

void TfrmZeitmessung::btnZielAktivClick() {
    if (!zielAktiv) {
        btnZielAktiv->setText(QStringLiteral("Passiv"));
        setFarbe(btnZiel, QStringLiteral("blue"));
        for (QWidget *w : {btnStartAktiv, btnStart, btnZielAktiv, btnSpeichern})
            setFarbe(w, QStringLiteral("face"));
        btnZiel->setFocus();
        setFarbe(PanelStop, QStringLiteral("green"));
        zielAktiv = true;
    } else {
        zielAktiv = false;
        btnZielAktiv->setText(QStringLiteral("Active"));
        setFarbe(btnZielAktiv, QStringLiteral("blue"));
        btnZielAktiv->setFocus();
        for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnSpeichern})
            setFarbe(w, QStringLiteral("face"));
        setFarbe(PanelStop, QStringLiteral("face"));
    }
}

// ---- start, running time, finish ---------------------------------------------------------------

void TfrmZeitmessung::btnStartClick(ImpulsQuelle quelle, qint64 ticks) {
    // The button's own reading comes first, before any of the handler's work.
    const qint64 jetzt = m_console->clock().nowNs();
    countdownZustand = 0;
    QString name = QStringLiteral("Startline");
    QString marker = QStringLiteral("*");
    startTicks = quelle == quelleKnopf ? jetzt : ticks;
    if (quelle == quelleKnopf)
        marker = QStringLiteral("*.");
    else if (quelle == quelleGeraet)
        name = QStringLiteral("StartlineH");
    else if (quelle == quelleListe)
        marker = QStringLiteral("Pulse*");
    StartProtokollieren(name, marker, startTicks);

    zustand = Laeuft;
    for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnSpeichern})
        setFarbe(w, QStringLiteral("face"));
    setFarbe(btnZielAktiv, QStringLiteral("blue"));
    btnZielAktiv->setFocus();
    setFarbe(PanelStart, QStringLiteral("face"));
    startAktiv = false;
    btnStartAktiv->setText(QStringLiteral("Active"));

    Timer1->start();
    TimerCountdown->stop();
    btnCountdown->hide();
    btnCountdownWeiter->hide();
    btnCountdownHalt->show();
    labCountdown->setText(QStringLiteral("Time"));
    setZeitFarbe(QStringLiteral("window"));

    TfrmStart *s = m_console->frmStart;
    if (isMode(m_console, ranking::JudgingMode::TwoPhases) && phase != 2) {
        s->fehlerSpalte = QStringLiteral("FEHLER1UMLAUF");
        s->zeitSpalte = QStringLiteral("ZEIT1UMLAUF");
        s->ausgrundSpalte = QStringLiteral("AUSGRUND");
        s->ergebnisSpalte = QStringLiteral("ERGVISUMME");
        phase = 1;
    }
}

void TfrmZeitmessung::Timer1Timer() {
    zielTicks = m_console->clock().nowNs();
    const double t = timing::elapsedTruncated(startTicks, zielTicks, frequenz, 1);
    const double gesamt = timing::onHundredths(strafsekunden + t - juryPause);
    edtZeit->setText(numtext::fixed(gesamt, 1));
    if (gesamt > erlaubteZeitText()) {
        const bool idealzeit = isMode(m_console, ranking::JudgingMode::IdealTime) && phase != 2;
        zeitfehler = idealzeit ? 0.0f : ZeitfehlerBerechnen(float(gesamt));
        setZeitFarbe(QStringLiteral("red"));
    } else {
        zeitfehler = 0;
        setZeitFarbe(QStringLiteral("black"));
    }
    edtFehler->setText(numtext::fixed(double(fehlerpunkte) + double(zeitfehler), 2));
    labZeitfehler->setText(numtext::fixed(double(zeitfehler), 2));
}

void TfrmZeitmessung::Zielauswertung() {
    zustand = ImZiel;
    TfrmUhrEinstellungen *uhr = m_console->frmUhrEinstellungen;
    if (!(uhr && uhr->uebernahmeLaeuft)) {
        setFarbe(btnZiel, QStringLiteral("face"));
        setFarbe(btnSpeichern, QStringLiteral("blue"));
        btnSpeichern->setFocus();
        setFarbe(PanelStop, QStringLiteral("face"));
        zielAktiv = false;
        btnZielAktiv->setText(QStringLiteral("Aktivieren"));
    }
    double t = timing::elapsedTruncated(startTicks, zielTicks, frequenz, 2);
    if (zeitmessungHeuer && geraetStartMs > 0 && geraetZielMs > 0) {
        geraetNettoMs = geraetZielMs - geraetStartMs;
        t = double(geraetNettoMs / 10) / 100.0;
        Label36->setText(numtext::general(t));
    } else {
        Label36->setText(QStringLiteral("0"));
    }
    const double gesamt = timing::onHundredths(t + strafsekunden - juryPause);
    edtZeit->setText(numtext::fixed(gesamt, 2));

    const int a = erlaubteZeitText();
    if (phase != 2 && isMode(m_console, ranking::JudgingMode::IdealTime)) {
        // Two seconds either side of the ideal time are free; beyond, the faults count from
        // the window's edge. The shown time (jury stops taken off) decides, as elsewhere.
        if (gesamt > a) {
            zeitfehler = gesamt < a + 2 ? 0.0f : ZeitfehlerBerechnen(float(timing::onHundredths(gesamt - 2)));
            setZeitFarbe(QStringLiteral("red"));
        } else {
            zeitfehler = gesamt > a - 2 ? 0.0f : ZeitfehlerBerechnen(float(timing::onHundredths(gesamt + 2)));
            setZeitFarbe(QStringLiteral("black"));
        }
    } else if (gesamt > a) {
        zeitfehler = ZeitfehlerBerechnen(float(gesamt));
        setZeitFarbe(QStringLiteral("red"));
    } else {
        zeitfehler = 0;
        setZeitFarbe(QStringLiteral("black"));
    }
    edtFehler->setText(numtext::fixed(double(fehlerpunkte) + double(zeitfehler), 2));
    labZeitfehler->setText(numtext::fixed(double(zeitfehler), 2));
}

void TfrmZeitmessung::btnZielClick(ImpulsQuelle quelle, qint64 ticks) {
    const qint64 jetzt = m_console->clock().nowNs();
    const bool knopf = quelle == quelleKnopf;
    zielTicks = knopf ? jetzt : ticks;

    Timer1->stop();
    Zielauswertung();
    StopProtokollieren(QStringLiteral("Stopline"), knopf ? QStringLiteral("*.") : QStringLiteral("*"),
                       zielTicks);
    btnRueckgangig->show();
    for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnZielAktiv})
        setFarbe(w, QStringLiteral("face"));

    TfrmStart *s = m_console->frmStart;
    if (!s)
        return;
    const bool speichern = s->wertung != ranking::JudgingMode::NoStore;
    if (speichern) {
        const qint64 id = s->currentRow() >= 0 ? s->currentId() : 0;
        // After an undo the fields hold the finish that was taken back; the row's values from
        // before the round are already kept.
        if (id == 0 || id != vorlaeufigID) {
            altFehler = s->edtFehler->text();
            altZeit = s->edtZeit->text();
            altAusgrund = s->edtAusgrund->text();
            altErgebnis = s->edtErgsumme->text();
        }
        vorlaeufigID = id;
        const QString fehler = numtext::general(numtext::toDouble(edtFehler->text(), 0));
        const QString zeit = numtext::general(numtext::toDouble(edtZeit->text(), 0));
        if (phase == 2) {
            s->edtFehler2Phase->setText(fehler);
            s->edtZeit2Pase->setText(zeit);
        } else {
            s->edtFehler->setText(fehler);
            s->edtZeit->setText(zeit);
            s->edtAusgrund->setText(QStringLiteral("0"));
        }
    }
    if (speichern && s->IBQueryStart->isOpen() && s->currentRow() >= 0)
        ergebnisSchreiben();

    if (s->wertung == ranking::JudgingMode::TwoPhases && phase == 1 &&
        numtext::toDouble(edtFehler->text(), 0) == 0) {
        setFarbe(btnSpeichern, QStringLiteral("face"));
        btn2tePhase->show();
        setFarbe(btn2tePhase, QStringLiteral("blue"));
        btn2tePhase->setFocus();
        for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnZielAktiv})
            setFarbe(w, QStringLiteral("face"));
        s->ergebnisSpalte = QStringLiteral("ERGVISUMME");
    }
    if (m_console->frmUebernahme && m_console->frmUebernahme->mannschaftspringen())
        m_console->mannschaftAktualisieren();
    // "0 Runde play", the clear-round jingle, comes with the music jingles.
}

bool TfrmZeitmessung::schluesselBilden() {
    // The key is the main window's: it reads and writes the entry panel the store uses.
    return m_console->frmStart->schluesselBilden();
}

void TfrmZeitmessung::ergebnisSchreiben() {
    using M = ranking::JudgingMode;
    TfrmStart *s = m_console->frmStart;
    TfrmWertnote_eingeben *wn = m_console->frmWertnote_eingeben;
    const qint64 id = s->currentId();
    bool schluessel = true;
    switch (s->wertung) {
    case M::StyleMark:
        if (zielUeberTaste) {
            zielTicks = stempelTaste;
            Zielauswertung();
            zielUeberTaste = false;
        }
        QApplication::processEvents();
        if (wn)
            dialogs::exec(wn);
        if (rangAnzeigen)
            schluessel = schluesselBilden();
        else
            edtRang->clear();
        break;
    case M::TimeJumping:
        if (wn) {
            wn->edtWN->setText(edtFehler->text());
            dialogs::exec(wn);
        }
        schluessel = schluesselBilden();
        break;
    case M::PointsJumping:
        if (wn && !(m_console->frmPunkterechner && m_console->frmPunkterechner->isVisible()))
            dialogs::exec(wn);
        schluessel = schluesselBilden();
        break;
    case M::FaultsOnly:
        // No key builder runs for this mode at the finish; the confirmation builds its key.
        break;
    default:
        schluessel = schluesselBilden();
        break;
    }
    if (!schluessel)
        return;

    const double f = numtext::toDouble(s->edtFehler->text(), 0);
    const double t = numtext::toDouble(s->edtZeit->text(), 0);
    const int status = numtext::toInt(s->edtAusgrund->text(), 0);
    const QString key = s->edtErgsumme->text();
    db::Statement st(s->IBDatabase);
    st.add(QStringLiteral("update PRF set "))
        .add(s->fehlerSpalte + QStringLiteral(" = :Fehler,"))
        .add(s->zeitSpalte + QStringLiteral(" = :Zeit,"))
        .add(s->ausgrundSpalte + QStringLiteral(" = :AUSGRUND,"))
        .add(s->ergebnisSpalte + QStringLiteral(" = :ERGVISUMME"))
        .add(QStringLiteral(" where   ID = :ID"));
    // A parameter left unset writes NULL: a clear round stores no faults, not 0.
    if (f != 0)
        st.set(QStringLiteral("Fehler"), f);
    if (t != 0)
        st.set(QStringLiteral("Zeit"), t);
    if (status != 0)
        st.set(QStringLiteral("AUSGRUND"), status);
    if (!key.isEmpty())
        st.set(QStringLiteral("ERGVISUMME"), key);
    st.set(QStringLiteral("ID"), id);
    QString error;
    if (!st.exec(&error)) {
        // The round stays finished with its values shown; the timekeeper can still confirm.
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return;
    }
    if (rangAnzeigen && !(wn && wn->isVisible())) {
        const std::optional<int> rang = RangErmitteln(id);
        edtRang->setText(rang ? QString::number(*rang) : QString());
    }
}

std::optional<int> TfrmZeitmessung::RangErmitteln(qint64 id) {
    TfrmStart *s = m_console->frmStart;
    db::Statement st(s->IBDatabase);
    st.add(QStringLiteral("select * from rang "))
        .add(u'(' + QString::number(s->prfNr()))
        .add(QStringLiteral(" ,") + QString::number(s->abtNr()))
        .add(QStringLiteral(")"))
        // Only the starter's row crosses to the client; the procedure ranks the whole field.
        .add(QStringLiteral("where ID = :ID"));
    st.set(QStringLiteral("ID"), id);
    QList<QVariantMap> rows;
    QString error;
    if (!st.select(&rows, &error)) {
        dialogs::error(this, QStringLiteral("Fehler"), error);
        return std::nullopt;
    }
    for (const QVariantMap &row : rows)
        if (row.value(QStringLiteral("ID")).toLongLong() == id)
            return row.value(QStringLiteral("RANG")).toInt();
    return std::nullopt;
}

// ---- confirm, undo, reset ----------------------------------------------------------------------

void TfrmZeitmessung::btnSpeichernClick() {
    vorlaeufigID = 0;
    TfrmStart *s = m_console->frmStart;
    if (s && s->wertung != ranking::JudgingMode::NoStore) {
        (phase == 2 ? s->edtFehler2Phase : s->edtFehler)->setText(edtFehler->text());
        (phase == 2 ? s->edtZeit2Pase : s->edtZeit)->setText(edtZeit->text());
        s->btnSpeichernClick();
    }
    Zuruecksetzen();
}

void TfrmZeitmessung::btnRueckgangigClick() {
    setFarbe(btnSpeichern, QStringLiteral("face"));
    setFarbe(btnZielAktiv, QStringLiteral("blue"));
    btnZielAktiv->setFocus();
    zustand = Laeuft;
    btnRueckgangig->hide();
    Timer1->start();
}

void TfrmZeitmessung::btnResetClick() {
    Zuruecksetzen();
}

void TfrmZeitmessung::Zuruecksetzen() {
    startAktiv = false;
    zielAktiv = false;
    zustand = Bereit;
    countdownZustand = 0;
    phase = 0;
    Timer1->stop();
    TimerCountdown->stop();
    startTicks = zielTicks = 0;
    letzterStartimpuls = letzterZielimpuls = 0;
    juryStoppTicks = juryStartTicks = 0;
    geraetStartMs = geraetZielMs = geraetNettoMs = 0;
    for (QWidget *w : {static_cast<QWidget *>(btnSpeichern), static_cast<QWidget *>(btnStart),
                       static_cast<QWidget *>(btnZiel), static_cast<QWidget *>(btnZielAktiv),
                       static_cast<QWidget *>(btn2tePhase), PanelStart, PanelStop})
        setFarbe(w, QStringLiteral("face"));
    setFarbe(btnStartAktiv, QStringLiteral("blue"));
    btnStartAktiv->setText(QStringLiteral("Aktivieren"));
    btnZielAktiv->setText(QStringLiteral("Aktivieren"));
    labCountdown->setText(QStringLiteral("Countdown"));
    edtFehler->setText(QStringLiteral("0.00"));
    edtZeit->setText(QStringLiteral("0.00"));
    labStrafsec->setText(QStringLiteral("0"));
    labZeitfehler->setText(QStringLiteral("0"));
    fehlerpunkte = 0;
    zeitfehler = 0;
    juryPause = 0;
    strafsekunden = 0;
    countdownSekunden = 0;
    verweigerungen = 0;
    rangAnzeigen = true;
    Label36->setText(QStringLiteral("0.00"));
    vorlaeufigID = 0;
    altFehler = altZeit = altAusgrund = QStringLiteral("0");
    altErgebnis.clear();
    setFarbe(labelVerweigerung, QStringLiteral("face"));
    labelVerweigerung->setText(QStringLiteral(" "));
    btnCountdown->show();
    btnCountdownHalt->hide();
    btnCountdownWeiter->hide();
    btnRueckgangig->hide();
    setZeitFarbe(QStringLiteral("window"));
    edtRang->clear();
    ersterUmlaufFehler = 0;
    if (isMode(m_console, ranking::JudgingMode::WinningRound)) {
        btn2tePhase->setFocus();
        setFarbe(btn2tePhase, QStringLiteral("blue"));
        setFarbe(btnStartAktiv, QStringLiteral("face"));
    } else {
        btnStartAktiv->setFocus();
    }
}

// ---- impulse lists and log ---------------------------------------------------------------------

void TfrmZeitmessung::StartProtokollieren(const QString &name, const QString &marker, qint64 ticks) {
    protokollieren(stgStart, name, marker, ticks);
}

void TfrmZeitmessung::StopProtokollieren(const QString &name, const QString &marker, qint64 ticks) {
    protokollieren(stgStop, name, marker, ticks);
}

void TfrmZeitmessung::protokollieren(QTableWidget *list, const QString &name, const QString &marker,
                                     qint64 ticks) {
    // The time of day is made with the format in force before this entry is written.
    const timing::TimeOfDay zeit =
        timing::timeOfDay(tagesbasis, zaehlerbasis, ticks, frequenz, langesZeitformat);
    // The list keeps one empty row at its end; the entry goes into it.
    const int row = qMax(0, list->rowCount() - 1);
    if (list->rowCount() == 0)
        list->setRowCount(1);
    list->setItem(row, 0, new QTableWidgetItem(QString::number(ticks)));
    list->setItem(row, 2, new QTableWidgetItem(zeit.text));
    list->setRowCount(row + 2);

    const QString netto = edtZeit->text();
    const bool mitNetto = list == stgStop && zustand == ImZiel;
    const QString line =
        timing::logEntry(name, dbedtKopf_nr->text(), zeit, marker, mitNetto ? &netto : nullptr);
    const QString path = m_console->frmStart ? m_console->frmStart->logFilePath : QString();
    // The log is the competition window's; an entry is never the one to create it.
    if (!path.isEmpty() && QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(win1252::encode(line));
    }
    langesZeitformat = QStringLiteral("HH:NN:SS,ZZZ");
}

void TfrmZeitmessung::listeZeigen(QTableWidget *list, bool starts) {
    list->setHidden(!list->isHidden());
    if (list->isHidden())
        return;
    const qint64 jetzt = m_console->clock().nowNs();
    const int entries = list->rowCount() - 1;
    for (int row = 0; row < entries; ++row) {
        const QTableWidgetItem *item = list->item(row, 0);
        const qint64 reading = item ? item->text().toLongLong() : 0;
        QString text;
        if (starts) {
            text = QString::number(frequenz == 0 ? 0 : (reading - jetzt) / frequenz);
        } else {
            const double t = timing::elapsedTruncated(startTicks, reading, frequenz, 1);
            text = numtext::fixed(timing::onHundredths(strafsekunden + t - juryPause), 2);
        }
        list->setItem(row, 1, new QTableWidgetItem(text));
    }
    if (entries > 0)
        list->selectRow(entries - 1);
}

void TfrmZeitmessung::sbtnStartClick() {
    listeZeigen(stgStart, true);
}

void TfrmZeitmessung::sbtnStopClick() {
    listeZeigen(stgStop, false);
}

// ---- starter, settings, menu, change handlers --------------------------------------------------

void TfrmZeitmessung::starterAnzeigen() {
    TfrmStart *s = m_console->frmStart;
    if (!s || s->currentRow() < 0)
        return;
    auto text = [s](const char *field) {
        return StartListModel::displayText(s->currentValue(QLatin1String(field)), QString());
    };
    // The head number last, so that its change handler sees the whole starter.
    dbedtPferd->setText(text("PFNAM"));
    dbedtReiter->setText(text("NAME"));
    dbedtVerein->setText(text("VNAME"));
    dbedtNation->setText(text("TEAM"));
    dbedtKopf_nr->setText(text("KOPFNR"));
}

void TfrmZeitmessung::EZ1Click() {
    TfrmUhrEinstellungen *uhr = m_console->frmUhrEinstellungen;
    if (!uhr)
        return;
    uhr->show();
    uhr->edtErlaubteZeit->setFocus();
}

void TfrmZeitmessung::Punkterechner1Click() {
    if (m_console->frmPunkterechner)
        m_console->frmPunkterechner->show();
}

void TfrmZeitmessung::btnSucheClick() {
    TfrmStart *s = m_console->frmStart;
    if (s && s->IBQueryStart->isOpen())
        s->Suche1Click();
}

void TfrmZeitmessung::edtFehlerExit() {
    edtFehler->setText(numtext::firstCommaToPoint(edtFehler->text()));
}

void TfrmZeitmessung::edtZeitExit() {
    edtZeit->setText(numtext::firstCommaToPoint(edtZeit->text()));
}

void TfrmZeitmessung::dbedtKopf_nrChange() {
    emit feldGeaendert(QStringLiteral("dbedtKopf_nr"), dbedtKopf_nr->text());
}
void TfrmZeitmessung::edtFehlerChange() {
    emit feldGeaendert(QStringLiteral("edtFehler"), edtFehler->text());
}
void TfrmZeitmessung::edtZeitChange() {
    emit feldGeaendert(QStringLiteral("edtZeit"), edtZeit->text());
}
void TfrmZeitmessung::edtRangChange() {
    emit feldGeaendert(QStringLiteral("edtRang"), edtRang->text());
}
void TfrmZeitmessung::labZeitfehlerChange() {
    emit feldGeaendert(QStringLiteral("labZeitfehler"), labZeitfehler->text());
}
void TfrmZeitmessung::labStrafsecChange() {
    emit feldGeaendert(QStringLiteral("labStrafsec"), labStrafsec->text());
}
void TfrmZeitmessung::insNetzsenden1Click() {
    if (insNetzsenden1->isChecked())
        emit feldGeaendert(QStringLiteral("insNetzsenden1"), QStringLiteral("S"));
}

namespace {

// The window's key preview, the leaving of the two typed fields and the double-click on the
// settings summary. A filter object of its own keeps the window's class free of virtuals
// defined here, so that libraries using only its fields do not pull this file in.
class Tastenvorschau : public QObject {
public:
    explicit Tastenvorschau(TfrmZeitmessung *w) : QObject(w), m_w(w) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            // A key the focused control leaves alone travels on to its parents, and every one of
            // them carries this filter: the key counts once, where it arrived first.
            auto *target = qobject_cast<QWidget *>(watched);
            if (m_erstesZiel && target && target != m_erstesZiel && target->isAncestorOf(m_erstesZiel))
                return false;
            m_erstesZiel = target;
            auto *key = static_cast<QKeyEvent *>(event);
            if (m_w->FormKeyDown(key->key(), key->modifiers()))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            m_erstesZiel = nullptr;
        } else if (event->type() == QEvent::FocusOut) {
            if (watched == m_w->edtFehler)
                m_w->edtFehlerExit();
            else if (watched == m_w->edtZeit)
                m_w->edtZeitExit();
        } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_w->labEinstellungen) {
            m_w->EZ1Click();
            return true;
        }
        return false;
    }

private:
    TfrmZeitmessung *m_w;
    // The control a key press arrived at first, until its key is released.
    QPointer<QWidget> m_erstesZiel;
};

} // namespace

void TfrmZeitmessung::installTastenvorschau() {
    auto *vorschau = new Tastenvorschau(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(vorschau);
}

// ---- keys --------------------------------------------------------------------------------------

bool TfrmZeitmessung::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (modifiers & Qt::ControlModifier) {
        if ((keypad && key == Qt::Key_Plus) || key == Qt::Key_F4)
            abwurf(true);
        else if ((keypad && key == Qt::Key_Minus) || key == Qt::Key_F3)
            verweigerungEntfernen();
        else if (key == Qt::Key_F2)
            strafsekundenAendern(-2);
        else if (key == Qt::Key_F1)
            startZurueck();
        return false;
    }
    if (keypad && key == Qt::Key_0) {
        ImpulsTaste();
        return true;
    }
    if (keypad && key == Qt::Key_Plus) {
        abwurf(false);
        return false;
    }
    if (keypad && key == Qt::Key_Minus) {
        verweigerung();
        return false;
    }
    switch (key) {
    case Qt::Key_Pause:
        btnCountdownHaltClick();
        return false;
    case Qt::Key_Escape:
        btnResetClick();
        return false;
    case Qt::Key_Space:
        if (zustand == Bereit)
            btnPulsStartClick();
        else
            btnPulsStopClick();
        return true;
    case Qt::Key_Insert:
        if (m_console->frmStart)
            m_console->frmStart->Einfuegen1Click();
        return false;
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
        // The music jingles come with their own stage; the keys are taken already.
        return true;
    case Qt::Key_S:
        btnSucheClick();
        return true;
    case Qt::Key_F1:
        btnSucheClick();
        return false;
    case Qt::Key_T: {
        const qint64 reading = m_console->clock().nowNs();
        QApplication::processEvents();
        btnZielClick(quelleTaste, reading);
        return true;
    }
    case Qt::Key_F4:
        abwurf(false);
        return false;
    case Qt::Key_F3:
        verweigerung();
        return false;
    case Qt::Key_F2:
        strafsekundenAendern(2);
        return false;
    case Qt::Key_F5:
        if (m_console->frmStart)
            m_console->frmStart->Start1Click();
        return false;
    case Qt::Key_F7:
        ergebnisLoeschen();
        return false;
    case Qt::Key_F8:
        ausscheiden(1);
        return false;
    case Qt::Key_F9:
        ausscheiden(2);
        return false;
    case Qt::Key_F10:
        nichtAngetreten();
        return true;
    case Qt::Key_F11:
        btnStartAktivClick();
        return false;
    case Qt::Key_F12:
        btnZielAktivClick();
        return false;
    default:
        return false;
    }
}

// ---- faults and penalties ----------------------------------------------------------------------

void TfrmZeitmessung::abwurf(bool entfernen) {
    const double punkte = m_console->frmUhrEinstellungen
                              ? numtext::toDouble(m_console->frmUhrEinstellungen->edtFehler->text(), 0)
                              : 0;
    fehlerpunkte = float(double(fehlerpunkte) + (entfernen ? -punkte : punkte));
    edtFehler->setText(numtext::general(double(fehlerpunkte) + double(zeitfehler)));
    edtRang->clear();
}

namespace {

// Points of a refusal: the setting times the refusal's number, 4 when the setting is no number.
double verweigerungPunkte(Console *console, int nummer) {
    const QString text =
        console->frmUhrEinstellungen ? console->frmUhrEinstellungen->edtVerweigern->text() : QString();
    const std::optional<double> wert = numtext::toDouble(text);
    return wert ? *wert * nummer : 4.0;
}

} // namespace

void TfrmZeitmessung::verweigerung() {
    ++verweigerungen;
    if (verweigerungen == 1 || verweigerungen == 2) {
        labelVerweigerung->setText(verweigerungen == 1 ? QStringLiteral("1. Verweigerung")
                                                       : QStringLiteral("2. Verweigerung"));
        setFarbe(labelVerweigerung, QStringLiteral("red"));
        fehlerpunkte = float(double(fehlerpunkte) + verweigerungPunkte(m_console, verweigerungen));
        edtFehler->setText(numtext::general(double(fehlerpunkte) + double(zeitfehler)));
        edtRang->clear();
        return;
    }
    if (verweigerungen < 3)
        return;
    // No resumes what was there: a finished or not yet started round keeps its time.
    const bool lief = Timer1->isActive();
    const QString zeitVorher = edtZeit->text();
    Timer1->stop();
    edtZeit->setText(QStringLiteral("ele."));
    if (dialogs::question(this, QStringLiteral("Ausscheiden"), QStringLiteral("Wirklich Ausgeschieden?")) ==
        QMessageBox::Yes) {
        if (TfrmStart *s = m_console->frmStart) {
            s->edtFehler->clear();
            s->edtZeit->clear();
            s->edtAusgrund->setText(QStringLiteral("1"));
            s->btnSpeichernClick();
        }
        Zuruecksetzen();
    } else {
        verweigerungen = 2;
        if (lief)
            Timer1->start();
        else
            edtZeit->setText(zeitVorher);
    }
}

void TfrmZeitmessung::verweigerungEntfernen() {
    fehlerpunkte = float(double(fehlerpunkte) - verweigerungPunkte(m_console, verweigerungen));
    edtFehler->setText(numtext::general(double(fehlerpunkte) + double(zeitfehler)));
    edtRang->clear();
    verweigerungen = qMax(0, verweigerungen - 1);
    if (verweigerungen == 0) {
        labelVerweigerung->setText(QStringLiteral(" "));
        setFarbe(labelVerweigerung, QStringLiteral("face"));
    } else {
        labelVerweigerung->setText(verweigerungen == 1 ? QStringLiteral("1. Verweigerung")
                                                       : QStringLiteral("2. Verweigerung"));
        setFarbe(labelVerweigerung, QStringLiteral("red"));
    }
}

void TfrmZeitmessung::strafsekundenAendern(int delta) {
    strafsekunden += delta;
    labStrafsec->setText(QString::number(strafsekunden));
    if (zustand == ImZiel)
        Zielauswertung();
    edtRang->clear();
}

void TfrmZeitmessung::ausscheiden(int status) {
    // No resumes what was there: a finished or not yet started round keeps its time.
    const bool lief = Timer1->isActive();
    const QString zeitVorher = edtZeit->text();
    Timer1->stop();
    const bool eliminiert = status == 1;
    edtZeit->setText(eliminiert ? QStringLiteral("ele.") : QStringLiteral("ret."));
    const auto antwort = eliminiert ? dialogs::question(this, QStringLiteral("Ausscheiden"),
                                                        QStringLiteral("Wirklich Ausgeschieden?"))
                                    : dialogs::question(this, QStringLiteral("Aufgeben"),
                                                        QStringLiteral("Wirklich Aufgegeben?"));
    if (antwort != QMessageBox::Yes) {
        if (lief)
            Timer1->start();
        else
            edtZeit->setText(zeitVorher);
        return;
    }
    TfrmStart *s = m_console->frmStart;
    if (s) {
        const QString code = QString::number(status);
        if (phase == 2) {
            s->edtFehler2Phase->clear();
            s->edtZeit2Pase->clear();
            s->edtAusStechen->setText(code);
        } else {
            s->edtFehler->clear();
            s->edtZeit->clear();
            s->edtAusgrund->setText(code);
        }
        if (ranking::isJumpOff(s->wertung))
            s->edtZeit->setText(QStringLiteral("0"));
        else
            s->edtErgsumme->clear();
    }
    vorlaeufigID = 0;
    if (s)
        s->btnSpeichernClick();
    Zuruecksetzen();
}

void TfrmZeitmessung::nichtAngetreten() {
    TfrmStart *s = m_console->frmStart;
    if (!s)
        return;
    if (phase == 2) {
        s->edtFehler2Phase->clear();
        s->edtZeit2Pase->clear();
        s->edtAusStechen->setText(QStringLiteral("10"));
    } else {
        s->edtFehler->clear();
        s->edtZeit->clear();
        s->edtAusgrund->setText(QStringLiteral("10"));
    }
    if (ranking::isJumpOff(s->wertung)) {
        s->edtZeit->setText(QStringLiteral("0"));
        s->edtAusgrund->setText(QStringLiteral("10"));
    } else {
        s->edtErgsumme->clear();
    }
    s->btnSpeichernClick();
}

void TfrmZeitmessung::ergebnisLoeschen() {
    TfrmStart *s = m_console->frmStart;
    if (!s)
        return;
    for (QLineEdit *e : {s->edtFehler, s->edtZeit, s->edtAusgrund, s->edtErgsumme})
        e->clear();
    s->btnSpeichernClick();
}

void TfrmZeitmessung::startZurueck() {
    const std::optional<double> sekunden = numtext::toDouble(edtZeit->text());
    if (!sekunden) {
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(edtZeit->text()));
        return;
    }
    const qint64 jetzt = m_console->clock().nowNs();
    btnStartClick(quelleLeitung, jetzt);
    startTicks = jetzt - qint64(std::llround(*sekunden * double(frequenz)));
}

// ---- countdown, jury stop, second phase --------------------------------------------------------

namespace {

int countdownSetting(Console *console) {
    return console->frmUhrEinstellungen
               ? numtext::toInt(console->frmUhrEinstellungen->edtCountdown->text(), 45)
               : 45;
}

} // namespace

void TfrmZeitmessung::btnCountdownHaltClick() {
    const qint64 jetzt = m_console->clock().nowNs();
    if (letzterTastendruck + juryTotzeitTicks >= jetzt)
        return;
    letzterTastendruck = jetzt;
    switch (zustand) {
    case Bereit:
        if (countdownZustand == 0) {
            countdownZustand = 1;
            TimerCountdown->start();
            btnCountdown->hide();
            btnCountdownHalt->show();
            btnCountdownWeiter->hide();
            edtZeit->setText(QString::number(countdownSetting(m_console)));
            countdownSekunden = 1;
        } else if (countdownZustand == 1) {
            countdownZustand = 2;
            TimerCountdown->stop();
            btnCountdownHalt->hide();
            btnCountdownWeiter->show();
            setZeitFarbe(QStringLiteral("red"));
        } else {
            countdownZustand = 1;
            TimerCountdown->start();
            btnCountdownHalt->show();
            btnCountdownWeiter->hide();
            setZeitFarbe(QStringLiteral("window"));
        }
        break;
    case Laeuft:
        zustand = Jurystopp;
        juryStoppTicks = jetzt;
        Timer1->stop();
        btnCountdown->hide();
        btnCountdownHalt->hide();
        btnCountdownWeiter->show();
        setZeitFarbe(QStringLiteral("grey"));
        StopProtokollieren(QStringLiteral("JuryStop"), QStringLiteral("J*"), juryStoppTicks);
        break;
    case Jurystopp:
        juryStartTicks = jetzt;
        juryPause = timing::truncateDecimals(
            juryPause + (juryStoppTicks == 0 || frequenz == 0
                             ? 0.0
                             : double(juryStartTicks - juryStoppTicks) / double(frequenz)),
            1);
        Timer1->start();
        zustand = Laeuft;
        countdownZustand = 1;
        btnCountdownHalt->show();
        btnCountdownWeiter->hide();
        setZeitFarbe(QStringLiteral("window"));
        StartProtokollieren(QStringLiteral("JuryStart"), QStringLiteral("J*"), juryStartTicks);
        break;
    case ImZiel:
        break;
    }
}

void TfrmZeitmessung::TimerCountdownTimer() {
    const int c = countdownSetting(m_console);
    edtZeit->setText(QString::number(c - countdownSekunden));
    if (countdownSekunden >= c) {
        TimerCountdown->stop();
        // The time starts by itself, armed or not.
        btnStartClick(quelleKnopf);
    }
    ++countdownSekunden;
}

void TfrmZeitmessung::btn2tePhaseClick() {
    TfrmStart *s = m_console->frmStart;
    if (isMode(m_console, ranking::JudgingMode::WinningRound)) {
        ersterUmlaufFehler = numtext::toDouble(
            StartListModel::displayText(s->currentValue(QStringLiteral("FEHLER1UMLAUF")), QString()), 0);
        TfrmWertnote_eingeben *wn = m_console->frmWertnote_eingeben;
        if (wn) {
            wn->edtWN->setText(numtext::general(ersterUmlaufFehler));
            QApplication::processEvents();
            dialogs::exec(wn);
        }
        setFarbe(btn2tePhase, QStringLiteral("face"));
        setFarbe(btnStartAktiv, QStringLiteral("blue"));
        return;
    }
    // The button stays shown all competition long; only a finished first phase has a finish
    // reading for the second phase to count from.
    if (zustand != ImZiel || phase != 1)
        return;
    countdownZustand = 0;
    startTicks = zielTicks;
    zustand = Laeuft;
    for (QWidget *w : {btn2tePhase, btnStart, btnZiel})
        setFarbe(w, QStringLiteral("face"));
    setFarbe(PanelStart, QStringLiteral("face"));
    edtRang->clear();
    setFarbe(btnZielAktiv, QStringLiteral("blue"));
    btnZielAktiv->setFocus();
    startAktiv = false;
    btnStartAktiv->setText(QStringLiteral("Aktivieren"));
    Timer1->start();
    TimerCountdown->stop();
    btnCountdown->hide();
    btnCountdownHalt->show();
    btnCountdownWeiter->hide();
    labCountdown->setText(QStringLiteral("Zeit"));
    setZeitFarbe(QStringLiteral("window"));
    if (phase == 1 && s) {
        s->edtFehler->setText(edtFehler->text());
        s->edtZeit->setText(edtZeit->text());
    }
    if (isMode(m_console, ranking::JudgingMode::TwoPhases) && m_console->frmUhrEinstellungen &&
        m_console->frmUhrEinstellungen->chboxRoboToris->isChecked())
        m_console->roboTorisSchreiben();
    phase = 2;
    geraetStartMs = geraetZielMs;
    if (cb2PhasePause->isChecked()) {
        setFarbe(btnZielAktiv, QStringLiteral("face"));
        setFarbe(btnStartAktiv, QStringLiteral("blue"));
        btnStartAktiv->setFocus();
        zustand = Bereit;
        Timer1->stop();
    }
}
