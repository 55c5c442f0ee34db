#include "TfrmZeitmessung.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/KeyPreview.h"
#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/core/ConsoleContext.h"
#include "console/core/Round.h"
#include "console/core/TimingMath.h"
#include "console/jingles/Musik.h"
#include "console/jingles/MusikLeiste.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfrmZeitmessung::TfrmZeitmessung(ConsoleContext *console) : m_console(console) {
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
    labelVerweigerung->setObjectName(QStringLiteral("labelVerweigerung"));
    // The label paints its background, or its colour would never show.
    labelVerweigerung->setAutoFillBackground(true);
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
    // The countdown counts on the clock: a precise single shot aimed at the next whole second
    // of the counted time, so that neither the timer's slack nor a busy moment adds up.
    TimerCountdown = new QTimer(this);
    TimerCountdown->setSingleShot(true);
    TimerCountdown->setTimerType(Qt::PreciseTimer);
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
    connect(Tastaturbelegung1, &QAction::triggered, this,
            [this] { m_console->requests().tastaturbelegungZeigen(); });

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
    labLeitungZeit = new QLabel(this);
    labLeitungZeit->setObjectName(QStringLiteral("labLeitungZeit"));
    labLeitungTafel = new QLabel(this);
    labLeitungTafel->setObjectName(QStringLiteral("labLeitungTafel"));
    for (QLabel *l : {labLeitungZeit, labLeitungTafel}) {
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->hide();
        StatusBar1->addPermanentWidget(l);
    }

    PanelTasten = new QWidget(this);
    PanelTasten->setObjectName(QStringLiteral("PanelTasten"));
    auto *tasten = new QGridLayout(PanelTasten);
    tasten->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<const char *, const char *>> legende = {
        {"ESC", "Reset"},
        {"F1", "Suche"},
        {"F2", "+ 2 Strafsec."},
        {"F3", "Verweigerung"},
        {"F4", "Abwurf"},
        {"F5", "Update"},
        {"F7", "lösche akt. Ergebnis"},
        {"F8", " ausgeschieden"},
        {"F9", "Teilnehmer aufgegeben"},
        {"F10", "Teilnehmer n. angetreten"},
        {"F11", "Start aktiv/passiv"},
        {"F12", "Ziel aktiv/passiv"},
    };
    for (int i = 0; i < legende.size(); ++i) {
        auto *taste = new QLabel(QString::fromUtf8(legende[i].first), PanelTasten);
        taste->setStyleSheet(QStringLiteral("font-weight: bold"));
        tasten->addWidget(taste, i / 3, (i % 3) * 2);
        tasten->addWidget(new QLabel(QString::fromUtf8(legende[i].second), PanelTasten), i / 3,
                          (i % 3) * 2 + 1);
    }
    grid->addWidget(PanelTasten, 10, 0, 1, 5);
    musik = new Musik(m_console->ini(), this);
    PanelMusik = new MusikLeiste(*musik, this);
    grid->addWidget(PanelMusik, 11, 0, 1, 5);
    connect(musik, &Musik::meldung, this, &TfrmZeitmessung::meldung);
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

    // The window follows the console's domain.
    connect(&m_console->starter(), &CurrentStarter::changed, this, &TfrmZeitmessung::starterAnzeigen);
    connect(&m_console->competition(), &Competition::wertungChanged, this, &TfrmZeitmessung::wertungAnzeigen);
    connect(m_console, &ConsoleContext::timingSettingsChanged, this, &TfrmZeitmessung::einstellungenAnzeigen);
    rundeVerbinden();

    // Key preview: every key reaches FormKeyDown before the control that has the focus.
    installTastenvorschau();

    // Creation: as a reset, with the differences of a fresh window.
    round().zuruecksetzen();
    btnStartAktiv->setText(QStringLiteral("Active"));
    btnZielAktiv->setText(QStringLiteral("Active"));
    edtZeit->clear();
    edtFehler->clear();
    round().zeitFeld(QString());
    round().fehlerFeld(QString());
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

} // namespace

bool TfrmZeitmessung::istWertung(ranking::JudgingMode mode) const {
    return m_console->competition().ist(mode);
}

QString TfrmZeitmessung::farbe(const QWidget *control) {
    if (auto *w = qobject_cast<const TfrmZeitmessung *>(control->window()); w && control == w->edtZeit)
        return w->zeitFarbe();
    const QColor c = control->palette().color(qobject_cast<const QPushButton *>(control) ? QPalette::Button
                                                                                         : QPalette::Window);
    for (const char *name : {"blue", "green", "red"})
        if (c == colourOf(QLatin1String(name)))
            return QLatin1String(name);
    return QStringLiteral("face");
}

QString TfrmZeitmessung::zeitFarbe() const {
    switch (m_console->round().zeitFarbe()) {
    case ZeitFarbe::Fenster:
        return QStringLiteral("window");
    case ZeitFarbe::Schwarz:
        return QStringLiteral("black");
    case ZeitFarbe::Rot:
        return QStringLiteral("red");
    case ZeitFarbe::Grau:
        return QStringLiteral("grey");
    }
    return {};
}

void TfrmZeitmessung::setFarbe(QWidget *control, const QString &colour) {
    QPalette pal = control->palette();
    const QColor c = colourOf(colour);
    const QPalette face = QApplication::palette(control);
    pal.setColor(QPalette::Button, c.isValid() ? c : face.color(QPalette::Button));
    pal.setColor(QPalette::Window, c.isValid() ? c : face.color(QPalette::Window));
    control->setPalette(pal);
}

void TfrmZeitmessung::setZeitFarbe() {
    QPalette pal = edtZeit->palette();
    const QColor c = colourOf(zeitFarbe());
    pal.setColor(QPalette::Text, c.isValid() ? c : QApplication::palette(edtZeit).color(QPalette::Text));
    edtZeit->setPalette(pal);
}

// ---- the view of the round ---------------------------------------------------------------------

Round &TfrmZeitmessung::round() const {
    return m_console->round();
}

void TfrmZeitmessung::rundeVerbinden() {
    Round *r = &round();
    connect(r, &Round::zeitAnzeige, edtZeit, &QLineEdit::setText);
    connect(r, &Round::fehlerAnzeige, edtFehler, &QLineEdit::setText);
    connect(r, &Round::zeitfehlerAnzeige, labZeitfehler, &QLineEdit::setText);
    connect(r, &Round::strafsekundenAnzeige, labStrafsec, &QLineEdit::setText);
    connect(r, &Round::rangAnzeige, edtRang, &QLineEdit::setText);
    connect(r, &Round::geraetNettoAnzeige, Label36, &QLabel::setText);
    connect(r, &Round::uhrBeschriftung, labCountdown, &QLabel::setText);
    connect(r, &Round::zeitFarbeAnzeige, this, &TfrmZeitmessung::setZeitFarbe);
    connect(r, &Round::verweigerungAnzeige, this, &TfrmZeitmessung::verweigerungZeigen);
    connect(r, &Round::laufzeitAn, this, [this](bool an) {
        if (an)
            Timer1->start();
        else
            Timer1->stop();
    });
    connect(r, &Round::countdownWecken, this, [this](int ms) { TimerCountdown->start(ms); });
    connect(r, &Round::countdownAus, TimerCountdown, &QTimer::stop);
    connect(r, &Round::countdownAnzeige, this, [this](Round::CountdownKnopf knopf) {
        btnCountdown->setVisible(knopf == Round::CountdownKnopf::Countdown);
        btnCountdownHalt->setVisible(knopf == Round::CountdownKnopf::Halt);
        btnCountdownWeiter->setVisible(knopf == Round::CountdownKnopf::Weiter);
    });
    connect(r, &Round::impuls, this,
            [this](bool ziel, const QString &name, const QString &marker, qint64 ticks) {
                if (ziel)
                    StopProtokollieren(name, marker, ticks);
                else
                    StartProtokollieren(name, marker, ticks);
            });

    // Blue marks the button to press next, green an armed side.
    const QString face = QStringLiteral("face"), blue = QStringLiteral("blue"),
                  green = QStringLiteral("green");
    connect(r, &Round::startBewaffnet, this, [=, this](bool an) {
        if (an) {
            setFarbe(btnStartAktiv, face);
            btnStartAktiv->setText(QStringLiteral("Passiv"));
            setFarbe(btnStart, blue);
            for (QWidget *w : {btnZiel, btnZielAktiv, btnSpeichern})
                setFarbe(w, face);
            btnStart->setFocus();
            setFarbe(PanelStart, green);
        } else {
            setFarbe(btnStartAktiv, blue);
            btnStartAktiv->setText(QStringLiteral("Active"));
            btnStartAktiv->setFocus();
            for (QWidget *w : {btnStart, btnZiel, btnZielAktiv, btnSpeichern})
                setFarbe(w, face);
            setFarbe(PanelStart, face);
        }
    });
    connect(r, &Round::zielBewaffnet, this, [=, this](bool an) {
        if (an) {
            btnZielAktiv->setText(QStringLiteral("Passiv"));
            setFarbe(btnZiel, blue);
            for (QWidget *w : {btnStartAktiv, btnStart, btnZielAktiv, btnSpeichern})
                setFarbe(w, face);
            btnZiel->setFocus();
            setFarbe(PanelStop, green);
        } else {
            btnZielAktiv->setText(QStringLiteral("Active"));
            setFarbe(btnZielAktiv, blue);
            btnZielAktiv->setFocus();
            for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnSpeichern})
                setFarbe(w, face);
            setFarbe(PanelStop, face);
        }
    });
    connect(r, &Round::gestartet, this, &TfrmZeitmessung::gestartetZeigen);
    connect(r, &Round::ausgewertet, this, [=, this](bool neuBewaffnen) {
        if (!neuBewaffnen)
            return;
        setFarbe(btnZiel, face);
        setFarbe(btnSpeichern, blue);
        btnSpeichern->setFocus();
        setFarbe(PanelStop, face);
        btnZielAktiv->setText(QStringLiteral("Aktivieren"));
    });
    connect(r, &Round::imZiel, this, [=, this] {
        btnRueckgangig->show();
        for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnZielAktiv})
            setFarbe(w, face);
    });
    connect(r, &Round::zweitePhaseBereit, this, [=, this] {
        setFarbe(btnSpeichern, face);
        btn2tePhase->show();
        setFarbe(btn2tePhase, blue);
        btn2tePhase->setFocus();
        for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnZielAktiv})
            setFarbe(w, face);
    });
    connect(r, &Round::zweitePhaseGestartet, this, [=, this] {
        for (QWidget *w : {btn2tePhase, btnStart, btnZiel})
            setFarbe(w, face);
        setFarbe(PanelStart, face);
        setFarbe(btnZielAktiv, blue);
        btnZielAktiv->setFocus();
        btnStartAktiv->setText(QStringLiteral("Aktivieren"));
    });
    connect(r, &Round::zweitePhaseWartet, this, [=, this] {
        setFarbe(btnZielAktiv, face);
        setFarbe(btnStartAktiv, blue);
        btnStartAktiv->setFocus();
    });
    connect(r, &Round::rueckgaengigGemacht, this, [=, this] {
        setFarbe(btnSpeichern, face);
        setFarbe(btnZielAktiv, blue);
        btnZielAktiv->setFocus();
        btnRueckgangig->hide();
    });
    connect(r, &Round::zurueckgesetzt, this, &TfrmZeitmessung::zurueckgesetztZeigen);
    connect(r, &Round::wertnoteGesetzt, this, [this](bool siegerrunde) {
        if (siegerrunde)
            btnStartAktiv->setFocus();
        else
            btnSpeichern->setFocus();
    });
    connect(r, &Round::vorgabeBeendet, this, [=, this] {
        setFarbe(btn2tePhase, face);
        setFarbe(btnStartAktiv, blue);
    });
    connect(r, &Round::zielVerarbeitet, this, [this](const QString &fehler) {
        // "0 Runde play": the clear-round jingle.
        musik->nachZiel(fehler);
    });
    // A failure inside a finish is shown without waiting for its OK: the finish has ended.
    connect(r, &Round::fehlerMeldung, this,
            [this](const QString &text) { dialogs::errorOpen(this, QStringLiteral("Fehler"), text); });
    // What the timekeeper types stays the round's text.
    connect(edtZeit, &QLineEdit::textEdited, r, &Round::zeitFeld);
    connect(edtFehler, &QLineEdit::textEdited, r, &Round::fehlerFeld);
}

void TfrmZeitmessung::gestartetZeigen() {
    for (QWidget *w : {btnStartAktiv, btnStart, btnZiel, btnSpeichern})
        setFarbe(w, QStringLiteral("face"));
    setFarbe(btnZielAktiv, QStringLiteral("blue"));
    btnZielAktiv->setFocus();
    setFarbe(PanelStart, QStringLiteral("face"));
    btnStartAktiv->setText(QStringLiteral("Active"));
}

void TfrmZeitmessung::zurueckgesetztZeigen() {
    // The last raw impulses go with the round; the lists, the dead-time bookkeeping and the
    // input stamps stay.
    letzterStartimpuls = letzterZielimpuls = 0;
    for (QWidget *w : {static_cast<QWidget *>(btnSpeichern), static_cast<QWidget *>(btnStart),
                       static_cast<QWidget *>(btnZiel), static_cast<QWidget *>(btnZielAktiv),
                       static_cast<QWidget *>(btn2tePhase), PanelStart, PanelStop})
        setFarbe(w, QStringLiteral("face"));
    setFarbe(btnStartAktiv, QStringLiteral("blue"));
    btnStartAktiv->setText(QStringLiteral("Aktivieren"));
    btnZielAktiv->setText(QStringLiteral("Aktivieren"));
    btnRueckgangig->hide();
    if (istWertung(ranking::JudgingMode::WinningRound)) {
        btn2tePhase->setFocus();
        setFarbe(btn2tePhase, QStringLiteral("blue"));
        setFarbe(btnStartAktiv, QStringLiteral("face"));
    } else {
        btnStartAktiv->setFocus();
    }
}

void TfrmZeitmessung::verweigerungZeigen(int verweigerungen) {
    if (verweigerungen == 0) {
        labelVerweigerung->setText(QStringLiteral(" "));
        setFarbe(labelVerweigerung, QStringLiteral("face"));
    } else {
        labelVerweigerung->setText(verweigerungen == 1 ? QStringLiteral("1. Verweigerung")
                                                       : QStringLiteral("2. Verweigerung"));
        setFarbe(labelVerweigerung, QStringLiteral("red"));
    }
}

// ---- arming, start, finish: the handlers hand the round its readings -----------------------------

void TfrmZeitmessung::btnStartAktivClick() {
    round().startBewaffnen();
}

void TfrmZeitmessung::btnZielAktivClick() {
    round().zielBewaffnen();
}

void TfrmZeitmessung::btnStartClick(ImpulsQuelle quelle, qint64 ticks) {
    // The button's own reading comes first, before any of the handler's work.
    const qint64 jetzt = m_console->clock().nowNs();
    switch (quelle) {
    case quelleKnopf:
        round().starten(jetzt, Round::Quelle::Knopf);
        break;
    case quelleGeraet:
        round().starten(ticks, Round::Quelle::Geraet);
        break;
    case quelleListe:
        round().starten(ticks, Round::Quelle::Liste);
        break;
    case quelleLeitung:
    case quelleTaste:
        round().starten(ticks, Round::Quelle::Leitung);
        break;
    }
}

void TfrmZeitmessung::Timer1Timer() {
    round().laufzeitAktualisieren();
}

void TfrmZeitmessung::btnZielClick(ImpulsQuelle quelle, qint64 ticks) {
    const qint64 jetzt = m_console->clock().nowNs();
    const bool knopf = quelle == quelleKnopf;
    round().zielnehmen(knopf ? jetzt : ticks, knopf);
}

void TfrmZeitmessung::btnSpeichernClick() {
    round().bestaetigen();
}

void TfrmZeitmessung::btnRueckgangigClick() {
    round().rueckgaengig();
}

void TfrmZeitmessung::btnResetClick() {
    Zuruecksetzen();
}

void TfrmZeitmessung::Zuruecksetzen() {
    round().zuruecksetzen();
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
    const bool mitNetto = list == stgStop && round().zustand() == ImZiel;
    const QString line =
        timing::logEntry(name, dbedtKopf_nr->text(), zeit, marker, mitNetto ? &netto : nullptr);
    const QString path = m_console->logFilePath();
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
            const double t = timing::elapsedTruncated(round().startTicks(), reading, frequenz, 1);
            text = numtext::fixed(timing::onHundredths(round().strafsekunden() + t - round().juryPause()), 2);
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
    // The round has already let go of a finish that belonged to the starter before.
    const CurrentStarter &starter = m_console->starter();
    if (!starter.isSet())
        return;
    auto text = [&starter](const char *field) {
        return numtext::fieldText(starter.value(QLatin1String(field)));
    };
    // The head number last, so that its change handler sees the whole starter.
    dbedtPferd->setText(text("PFNAM"));
    dbedtReiter->setText(text("NAME"));
    dbedtVerein->setText(text("VNAME"));
    dbedtNation->setText(text("TEAM"));
    dbedtKopf_nr->setText(text("KOPFNR"));
}

void TfrmZeitmessung::EZ1Click() {
    m_console->requests().zeitEinstellungenBearbeiten();
}

void TfrmZeitmessung::Punkterechner1Click() {
    m_console->requests().punkterechnerZeigen();
}

void TfrmZeitmessung::btnSucheClick() {
    m_console->requests().sucheZeigen();
}

void TfrmZeitmessung::edtFehlerExit() {
    edtFehler->setText(numtext::firstCommaToPoint(edtFehler->text()));
    round().fehlerFeld(edtFehler->text());
}

void TfrmZeitmessung::edtZeitExit() {
    edtZeit->setText(numtext::firstCommaToPoint(edtZeit->text()));
    round().zeitFeld(edtZeit->text());
}

// The outputs (network, scoreboards) follow the round and the current starter through the
// console's hub; the switch of the network is the window's.
void TfrmZeitmessung::insNetzsenden1Click() {
    if (insNetzsenden1->isChecked())
        m_console->hub().announceNetworkSwitchedOn();
}

namespace {

// The leaving of the two typed fields and the double-click on the settings summary.
class Feldbeobachter : public QObject {
public:
    explicit Feldbeobachter(TfrmZeitmessung *w) : QObject(w), m_w(w) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::FocusOut) {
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
};

} // namespace

void TfrmZeitmessung::installTastenvorschau() {
    KeyPreview::install(
        this, [this](int key, Qt::KeyboardModifiers modifiers) { return FormKeyDown(key, modifiers); });
    m_feldbeobachter = new Feldbeobachter(this);
    for (QWidget *w : {static_cast<QWidget *>(edtFehler), static_cast<QWidget *>(edtZeit),
                       static_cast<QWidget *>(labEinstellungen)})
        w->installEventFilter(m_feldbeobachter);
}

TfrmZeitmessung::~TfrmZeitmessung() {
    // Closing the console with a typed field focused moves the focus away while the controls go:
    // the field must not be "left" into a window that is already half gone.
    for (QWidget *w : {static_cast<QWidget *>(edtFehler), static_cast<QWidget *>(edtZeit),
                       static_cast<QWidget *>(labEinstellungen)})
        w->removeEventFilter(m_feldbeobachter);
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
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The window moves the focus to the button to press next; Return presses it, as it
        // would in a dialog.
        if (auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
            button && button->window() == this && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
        return false;
    case Qt::Key_Pause:
        btnCountdownHaltClick();
        return false;
    case Qt::Key_Escape:
        btnResetClick();
        return false;
    case Qt::Key_Space:
        if (round().zustand() == Bereit)
            btnPulsStartClick();
        else
            btnPulsStopClick();
        return true;
    case Qt::Key_Insert:
        m_console->requests().teilnehmerEinfuegen();
        return false;
    case Qt::Key_B:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Y:
        musik->taste(key);
        return true;
    case Qt::Key_S:
        btnSucheClick();
        return true;
    case Qt::Key_F1:
        btnSucheClick();
        return false;
    case Qt::Key_T: {
        // The reading of the key press is the finish; events still pending (an impulse, the
        // running time's refresh) come after the finish, not inside it.
        const qint64 reading = m_console->clock().nowNs();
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
        m_console->requests().listeAktualisieren();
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
    round().abwurf(entfernen);
}

void TfrmZeitmessung::verweigerung() {
    if (!round().verweigerung())
        return;
    // The third refusal: the question is asked and answered later; until then the time shows
    // "ele." and the running time is not refreshed.
    const Round::Unterbrechung u = round().statuswortZeigen(QStringLiteral("ele."));
    dialogs::ask(this, QStringLiteral("Ausscheiden"), QStringLiteral("Wirklich Ausgeschieden?"),
                 [this, u](QMessageBox::StandardButton antwort) {
                     if (antwort != QMessageBox::Yes) {
                         round().dritteVerweigerungVerworfen(u);
                     } else if (!round().gleicherStarter(u)) {
                         meldung(QStringLiteral("Der Starter wurde gewechselt: nichts gespeichert."));
                     } else {
                         round().ausscheidenNachVerweigerung();
                     }
                 });
}

void TfrmZeitmessung::verweigerungEntfernen() {
    round().verweigerungEntfernen();
}

void TfrmZeitmessung::strafsekundenAendern(int delta) {
    round().strafsekundenAendern(delta);
}

void TfrmZeitmessung::ausscheiden(int status) {
    const bool eliminiert = status == 1;
    const Round::Unterbrechung u =
        round().statuswortZeigen(eliminiert ? QStringLiteral("ele.") : QStringLiteral("ret."));
    auto weiter = [this, u, status](QMessageBox::StandardButton antwort) {
        if (antwort != QMessageBox::Yes) {
            round().statuswortZuruecknehmen(u);
        } else if (!round().gleicherStarter(u)) {
            meldung(QStringLiteral("Der Starter wurde gewechselt: nichts gespeichert."));
        } else {
            round().ausscheiden(status);
        }
    };
    if (eliminiert)
        dialogs::ask(this, QStringLiteral("Ausscheiden"), QStringLiteral("Wirklich Ausgeschieden?"), weiter);
    else
        dialogs::ask(this, QStringLiteral("Aufgeben"), QStringLiteral("Wirklich Aufgegeben?"), weiter);
}

void TfrmZeitmessung::nichtAngetreten() {
    round().nichtAngetreten();
}

void TfrmZeitmessung::ergebnisLoeschen() {
    round().ergebnisLoeschen();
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
    round().startVerlegen(jetzt - qint64(std::llround(*sekunden * double(frequenz))));
}

// ---- countdown, jury stop, second phase --------------------------------------------------------

void TfrmZeitmessung::btnCountdownHaltClick() {
    round().countdownTaste();
}

void TfrmZeitmessung::TimerCountdownTimer() {
    round().countdownSekunde();
}

void TfrmZeitmessung::btn2tePhaseClick() {
    round().zweitePhase(cb2PhasePause->isChecked());
}

// ---- following the console's domain -------------------------------------------------------------

void TfrmZeitmessung::wertungAnzeigen(ranking::JudgingMode mode) {
    using M = ranking::JudgingMode;
    btn2tePhase->hide();
    cb2Phase->hide();
    cb2PhasePause->hide();
    cb2Phase->setCurrentIndex(0);
    if (mode == M::WinningRound) {
        btn2tePhase->setText(QStringLiteral("Vorgabe"));
        btn2tePhase->show();
    } else if (mode == M::TwoPhases) {
        btn2tePhase->setText(QStringLiteral("2.Phase"));
        btn2tePhase->show();
        cb2Phase->show();
        cb2PhasePause->show();
        cb2Phase->setCurrentIndex(1);
    }
}

void TfrmZeitmessung::einstellungenAnzeigen() {
    const TimingSettings &s = m_console->timingSettings();
    totzeitTicks = s.totzeitTicks;
    QString summary = QStringLiteral("EZ: ") + QString::number(s.erlaubteZeit) + QStringLiteral("  (") +
                      numtext::general(s.strafPunkte) + u'/' + QString::number(s.proZeit) + u')';
    if (istWertung(ranking::JudgingMode::TwoPhases))
        summary += QStringLiteral("    2.Ph.: ") + QString::number(s.erlaubteZeit2) + QStringLiteral("  (") +
                   numtext::general(s.strafPunkte2) + u'/' + QString::number(s.proZeit2) + u')';
    labEinstellungen->setText(summary);
    // Red warns that no allowed time is set; a text that is no whole number leaves the colour
    // as it was (the settings tell the timekeeper).
    const std::optional<int> ez = numtext::toInt(s.erlaubteZeitText);
    if (!ez)
        return;
    QPalette pal = labEinstellungen->palette();
    pal.setColor(QPalette::Window,
                 *ez == 0 ? QColor(Qt::red) : QApplication::palette().color(QPalette::Button));
    labEinstellungen->setAutoFillBackground(true);
    labEinstellungen->setPalette(pal);
}

void TfrmZeitmessung::leitungsStatus(bool tafel, const QString &text) {
    QLabel *label = tafel ? labLeitungTafel : labLeitungZeit;
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

void TfrmZeitmessung::meldung(const QString &text) {
    StatusBar1->showMessage(text);
}

void TfrmZeitmessung::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (m_platziert || event->spontaneous())
        return;
    m_platziert = true;
    // The frame the window manager puts around the window is known once the window is on the
    // screen.
    QTimer::singleShot(0, this, [this] {
        QScreen *bildschirm = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!bildschirm)
            return;
        const QRect frei = bildschirm->availableGeometry();
        const QRect rahmen = frameGeometry();
        // Before the window manager reports its frame, a title bar's height keeps the title
        // on the screen.
        int titel = geometry().top() - rahmen.top();
        if (titel <= 0)
            titel = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
        const int links = qMax(0, geometry().left() - rahmen.left());
        move(qMax(frei.left(), frei.right() - rahmen.width() + 1) + links, frei.top() + titel);
    });
}
