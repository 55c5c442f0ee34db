/*
 * Builds every control of the timing window on a QMainWindow in one pass: entry fields, the start
 * and finish panels, the undo/save/reset row, the countdown panel, the impulse tables, the menus,
 * the status-bar labels and a key legend. All of these go into one grid that becomes the central
 * widget. Each widget is created with the window or one of its panels as parent, so Qt's parent
 * ownership deletes them; the form only keeps raw pointers in its fields. The fields are filled
 * only here, so formAufbauen must run before any of them is used, and the window can add rows to
 * raster after row 10.
 */
#include "ZeitmessungForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

void ZeitmessungForm::formAufbauen(QMainWindow *window) {
    // Makes a line edit owned by the window, with an objectName so it can be looked up by name. It
    // is read-only unless told otherwise; only edtZeit and edtFehler pass false and take input.
    auto edit = [window](const char *name, bool readOnly = true) {
        auto *e = new QLineEdit(window);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        return e;
    };
    // Makes a push button owned by the window, with a caption and an objectName.
    auto button = [window](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, window);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // These five read-only fields fill row 0 of the grid, one per column.
    dbedtKopf_nr = edit("dbedtKopf_nr");
    dbedtPferd = edit("dbedtPferd");
    dbedtReiter = edit("dbedtReiter");
    dbedtVerein = edit("dbedtVerein");
    dbedtNation = edit("dbedtNation");

    // The large bold Arial is shared by edtZeit and edtFehler. ClickFocus keeps them out of tab
    // order, so only a mouse click gives them focus.
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(73);
    big.setBold(true);
    edtZeit = edit("edtZeit", false);
    edtZeit->setFocusPolicy(Qt::ClickFocus);
    edtZeit->setFont(big);
    edtFehler = edit("edtFehler", false);
    edtFehler->setFocusPolicy(Qt::ClickFocus);
    edtFehler->setFont(big);
    // labZeitfehler and labStrafsec are frameless, read-only line edits that look like labels and
    // start at "0".
    labZeitfehler = edit("labZeitfehler");
    labZeitfehler->setFrame(false);
    labZeitfehler->setText(QStringLiteral("0"));
    labStrafsec = edit("labStrafsec");
    labStrafsec->setFrame(false);
    labStrafsec->setText(QStringLiteral("0"));
    edtRang = edit("edtRang");
    labelVerweigerung = new QLabel(QStringLiteral(" "), window);
    labelVerweigerung->setObjectName(QStringLiteral("labelVerweigerung"));
    // The label paints its background, or its colour would never show.
    labelVerweigerung->setAutoFillBackground(true);
    labEinstellungen = new QLabel(window);
    labEinstellungen->setObjectName(QStringLiteral("labEinstellungen"));

    // Both impulse panels fill their own background, so a palette colour set on the whole panel is
    // painted.
    PanelStart = new QWidget(window);
    PanelStart->setAutoFillBackground(true);
    btnStartAktiv = button("btnStartAktiv", QStringLiteral("Active"));
    btnStart = button("btnStart", QStringLiteral("Start"));
    btnPulsStart = button("btnPulsStart", QStringLiteral("Puls"));
    sbtnStart = new QToolButton(window);
    cbStart = new QComboBox(window);
    // Index 1 selects the item "1". In cbZiel below, index 2 selects "2" among "0".."3" and "all".
    cbStart->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    cbStart->setCurrentIndex(1);
    auto *start = new QHBoxLayout(PanelStart);
    // The order of this list sets the left-to-right order of the start row.
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnStartAktiv, btnStart, btnPulsStart, sbtnStart, cbStart})
        start->addWidget(w);

    PanelStop = new QWidget(window);
    PanelStop->setAutoFillBackground(true);
    btnZielAktiv = button("btnZielAktiv", QStringLiteral("Active"));
    btnZiel = button("btnZiel", QStringLiteral("Ziel"));
    btnPulsStop = button("btnPulsStop", QStringLiteral("Puls"));
    sbtnStop = new QToolButton(window);
    cbZiel = new QComboBox(window);
    cbZiel->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("all")});
    cbZiel->setCurrentIndex(2);
    cb2Phase = new QComboBox(window);
    cb2Phase->setObjectName(QStringLiteral("cb2Phase"));
    cb2Phase->addItems({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")});
    // cb2Phase starts hidden but keeps its slot as the last widget of the finish row.
    cb2Phase->hide();
    auto *stop = new QHBoxLayout(PanelStop);
    for (QWidget *w :
         std::initializer_list<QWidget *>{btnZielAktiv, btnZiel, btnPulsStop, sbtnStop, cbZiel, cb2Phase})
        stop->addWidget(w);

    btnRueckgangig = button("btnRueckgangig", QStringLiteral("Rückgänig"));
    // Hidden until a finish, it keeps its place: "Speichern" must not move under the
    // timekeeper's hand at the finish, where a click meant for it would undo the finish.
    QSizePolicy platzHalten = btnRueckgangig->sizePolicy();
    platzHalten.setRetainSizeWhenHidden(true);
    btnRueckgangig->setSizePolicy(platzHalten);
    btnRueckgangig->hide();
    btnSpeichern = button("btnSpeichern", QStringLiteral("Speichern"));
    btnReset = button("btnReset", QStringLiteral("Reset"));

    // At first only btnCountdown and labCountdown show in this panel; Halt, Weiter, 2.Phase and
    // the checkbox start hidden.
    Panel2Phase = new QWidget(window);
    btnCountdown = button("btnCountdown", QStringLiteral("Countdown"));
    btnCountdownHalt = button("btnCountdownHalt", QStringLiteral("Halt"));
    btnCountdownHalt->hide();
    btnCountdownWeiter = button("btnCountdownWeiter", QStringLiteral("Weiter"));
    btnCountdownWeiter->hide();
    labCountdown = new QLabel(QStringLiteral("Countdown"), window);
    btn2tePhase = button("btn2tePhase", QStringLiteral("2.Phase"));
    btn2tePhase->hide();
    cb2PhasePause = new QCheckBox(QStringLiteral("Amerikanisch"), window);
    cb2PhasePause->setObjectName(QStringLiteral("cb2PhasePause"));
    cb2PhasePause->hide();
    auto *second = new QHBoxLayout(Panel2Phase);
    for (QWidget *w : std::initializer_list<QWidget *>{btnCountdown, btnCountdownHalt, btnCountdownWeiter,
                                                       labCountdown, btn2tePhase, cb2PhasePause})
        second->addWidget(w);

    // Each impulse table starts with one row and three columns (70, 40 and 70 px), has no headers
    // and starts hidden.
    stgStart = new QTableWidget(1, 3, window);
    stgStop = new QTableWidget(1, 3, window);
    for (QTableWidget *list : {stgStart, stgStop}) {
        list->hide();
        list->setColumnWidth(0, 70);
        list->setColumnWidth(1, 40);
        list->setColumnWidth(2, 70);
        list->horizontalHeader()->hide();
        list->verticalHeader()->hide();
    }
    // The net-time panel starts hidden. Label36 is its value, starting as "0,00" with a decimal
    // comma.
    PanelHeuer = new QWidget(window);
    PanelHeuer->hide();
    Label36 = new QLabel(QStringLiteral("0,00"), PanelHeuer);
    auto *heuer = new QHBoxLayout(PanelHeuer);
    heuer->addWidget(new QLabel(QStringLiteral("Nettozeit Tag Heuer"), PanelHeuer));
    heuer->addWidget(Label36);

    // Set to 100 ms but not started or connected here.
    Timer1 = new QTimer(window);
    Timer1->setInterval(100);
    // The countdown counts on the clock: a precise single shot aimed at the next whole second
    // of the counted time, so that neither the timer's slack nor a busy moment adds up.
    TimerCountdown = new QTimer(window);
    // Single-shot means each start fires once, so every tick needs a new start. The 1000 ms
    // interval only applies to a start() called without an argument.
    TimerCountdown->setSingleShot(true);
    TimerCountdown->setTimerType(Qt::PreciseTimer);
    TimerCountdown->setInterval(1000);

    // The "&" gives the menu an Alt+E mnemonic. insNetzsenden1 is checkable, so it keeps an on/off
    // state.
    Einstellungen1 = window->menuBar()->addMenu(QStringLiteral("&Einstellungen"));
    EZ1 = Einstellungen1->addAction(QStringLiteral("EZ"));
    insNetzsenden1 = Einstellungen1->addAction(QStringLiteral("Netz senden(UDP)"));
    insNetzsenden1->setCheckable(true);
    Tafel1 = window->menuBar()->addMenu(QStringLiteral("Tafel"));
    Alge1Fehler1 = Tafel1->addAction(QStringLiteral("Alge (1) Fehler senden"));
    Alge1KopfNrFehler1 = Tafel1->addAction(QStringLiteral("Alge (1) KopfNr+Fehler senden"));
    Alge2Zeit1 = Tafel1->addAction(QStringLiteral("Alge (2) Zeit senden"));
    Alge3KopfNrRang1 = Tafel1->addAction(QStringLiteral("Alge (3) KopfNr+Rang senden"));
    // The four Alge actions are checkable but start invisible and disabled, so neither the menu
    // nor a shortcut can trigger them until the window turns them on.
    for (QAction *alge : {Alge1Fehler1, Alge1KopfNrFehler1, Alge2Zeit1, Alge3KopfNrRang1}) {
        alge->setCheckable(true);
        alge->setVisible(false);
        alge->setEnabled(false);
    }
    // The board windows come with the scoreboard stage; until then the items show nothing.
    ScoreboardPraeniteo1 = Tafel1->addAction(QStringLiteral("Scoreboard Praeniteo"));
    ScoreboardKestrada1 = Tafel1->addAction(QStringLiteral("Scoreboard Kestrada"));
    Punkterechner1Menu = window->menuBar()->addMenu(QStringLiteral("Punkterechner"));
    Punkterechner1 = Punkterechner1Menu->addAction(QStringLiteral("Punkterechner"));
    Hilfe1 = window->menuBar()->addMenu(QStringLiteral("Hilfe"));
    // The keyboard help viewer comes with the small dialogs.
    Tastaturbelegung1 = Hilfe1->addAction(QStringLiteral("Tastaturbelegung"));
    LSSystem1 = window->menuBar()->addMenu(QStringLiteral("LS-System"));
    // Hiding the menu's menuAction removes the whole LS-System menu from the bar; its one action
    // is hidden as well.
    LSSystem1->menuAction()->setVisible(false);
    GAZ4loeschen1 = LSSystem1->addAction(QStringLiteral("GAZ4 löschen"));
    GAZ4loeschen1->setVisible(false);

    // Grid layout: row 1 splits the five columns 3 + 2 between edtZeit and edtFehler. Rows 4 to 8
    // span all five columns. Row 9 puts the two tables in columns 0–1 and 3–4, leaving column 2
    // empty between them.
    auto *central = new QWidget(window);
    raster = new QGridLayout(central);
    // raster is stored so the window can reach the grid later; grid is only a shorter local name
    // for it.
    auto *grid = raster;
    grid->addWidget(dbedtKopf_nr, 0, 0);
    grid->addWidget(dbedtPferd, 0, 1);
    grid->addWidget(dbedtReiter, 0, 2);
    grid->addWidget(dbedtVerein, 0, 3);
    grid->addWidget(dbedtNation, 0, 4);
    grid->addWidget(edtZeit, 1, 0, 1, 3);
    grid->addWidget(edtFehler, 1, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Zeitfehler"), window), 2, 0);
    grid->addWidget(labZeitfehler, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Strafsek."), window), 2, 2);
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
    window->setCentralWidget(central);
    // QMainWindow::statusBar() creates the status bar if the window has none yet.
    StatusBar1 = window->statusBar();
    labLeitungZeit = new QLabel(window);
    labLeitungZeit->setObjectName(QStringLiteral("labLeitungZeit"));
    labLeitungTafel = new QLabel(window);
    labLeitungTafel->setObjectName(QStringLiteral("labLeitungTafel"));
    labFehler = new QLabel(window);
    labFehler->setObjectName(QStringLiteral("labFehler"));
    labFehler->setWordWrap(true);
    labPlausibel = new QLabel(window);
    labPlausibel->setObjectName(QStringLiteral("labPlausibel"));
    labRittMarke = new QLabel(window);
    labRittMarke->setObjectName(QStringLiteral("labRittMarke"));
    labFehlimpulse = new QLabel(window);
    labFehlimpulse->setObjectName(QStringLiteral("labFehlimpulse"));
    labSpeichern = new QLabel(QStringLiteral("Speichern läuft"), window);
    labSpeichern->setObjectName(QStringLiteral("labSpeichern"));
    labDatenbank = new QLabel(window);
    labDatenbank->setObjectName(QStringLiteral("labDatenbank"));
    // The eight status labels start hidden, in bold red, as permanent widgets on the right of the
    // status bar, left to right in this list's order.
    for (QLabel *l : {labDatenbank, labFehler, labLeitungZeit, labLeitungTafel, labPlausibel, labRittMarke,
                      labFehlimpulse, labSpeichern}) {
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
        l->hide();
        StatusBar1->addPermanentWidget(l);
    }
    // setStyleSheet replaces the whole sheet, so labPlausibel and labSpeichern lose the red set in
    // the loop and keep only their own style.
    labPlausibel->setStyleSheet(
        QStringLiteral("color: black; background: #ffd24d; font-weight: bold; padding: 0 4px"));
    labSpeichern->setStyleSheet(QStringLiteral("color: #004080; font-weight: bold"));

    PanelTasten = new QWidget(window);
    PanelTasten->setObjectName(QStringLiteral("PanelTasten"));
    auto *tasten = new QGridLayout(PanelTasten);
    tasten->setContentsMargins(0, 0, 0, 0);
    // Twelve key/text pairs. fromUtf8 below is needed for the non-ASCII text such as "lösche".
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
    // Three pairs per row: entry i goes to row i/3, with its key in column (i%3)*2 and its text
    // beside it. For example, i = 4 (F4) lands in row 1, columns 2 and 3; twelve entries fill rows
    // 0–3 and columns 0–5.
    for (int i = 0; i < legende.size(); ++i) {
        auto *taste = new QLabel(QString::fromUtf8(legende[i].first), PanelTasten);
        taste->setStyleSheet(QStringLiteral("font-weight: bold"));
        tasten->addWidget(taste, i / 3, (i % 3) * 2);
        tasten->addWidget(new QLabel(QString::fromUtf8(legende[i].second), PanelTasten), i / 3,
                          (i % 3) * 2 + 1);
    }
    // The legend takes row 10 across all five grid columns.
    grid->addWidget(PanelTasten, 10, 0, 1, 5);
}
