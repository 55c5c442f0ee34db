/*
 * The main timing window: a view over the console's round, its impulse input and log, the two
 * serial lines, the result store and the database worker. Buttons, keys and list double-clicks
 * become calls on Round, ImpulseInput or the console's requests. Round's signals come back as
 * texts, colours, visible buttons and timer starts. Colours are kept in the controls' palettes,
 * and the set m_blaue records which controls are blue, so the button to press next can take the
 * focus again. Keys reach FormKeyDown through the key preview before the focused control sees
 * them.
 */
#include "TfrmZeitmessung.h"

#include "TfrmSerielleSchnitt.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/KeyPreview.h"
#include "common/NumberText.h"
#include "common/Win1252.h"
#include "console/core/ConsoleContext.h"
#include "console/core/DatabaseWorker.h"
#include "console/core/Round.h"
#include "console/core/TimingMath.h"
#include "console/input/ImpulseInput.h"
#include "console/input/ImpulseLog.h"
#include "console/jingles/Musik.h"
#include "console/jingles/MusikLeiste.h"
#include "console/line/Line.h"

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

// The construction order matters. The controls must exist before any connection, and musik must
// exist before rundeVerbinden, whose finish handler plays its jingle.
TfrmZeitmessung::TfrmZeitmessung(ConsoleContext *console, ImpulseInput *eingang, ImpulseLog *log,
                                 Line *zeitLeitung, Line *tafelLeitung)
    : VaComm1(zeitLeitung), VaComm2(tafelLeitung), m_console(console), m_eingang(eingang), m_log(log) {
    setObjectName(QStringLiteral("frmZeitmessung"));
    setWindowTitle(QStringLiteral("Zeitmessung"));
    // The timing window stays above the console's other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // formAufbauen creates every control used below; each connect that follows relies on it having
    // run.
    formAufbauen(this);
    connect(Punkterechner1, &QAction::triggered, this, &TfrmZeitmessung::Punkterechner1Click);
    connect(EZ1, &QAction::triggered, this, &TfrmZeitmessung::EZ1Click);
    connect(insNetzsenden1, &QAction::triggered, this, &TfrmZeitmessung::insNetzsenden1Click);
    connect(Tastaturbelegung1, &QAction::triggered, this,
            [this] { m_console->requests().tastaturbelegungZeigen(); });
    // The jingles take their setup from the program's INI file. Their bar spans all five columns
    // of row 11 of the grid.
    musik = new Musik(m_console->ini(), this);
    PanelMusik = new MusikLeiste(*musik, this);
    raster->addWidget(PanelMusik, 11, 0, 1, 5);
    connect(musik, &Musik::meldung, this, &TfrmZeitmessung::meldung);
    // eingangVerbinden also takes over the channel selectors' current values once, so the input
    // listens on the right channels from the start.
    eingangVerbinden();

    connect(btnStartAktiv, &QPushButton::clicked, this, &TfrmZeitmessung::btnStartAktivClick);
    connect(btnZielAktiv, &QPushButton::clicked, this, &TfrmZeitmessung::btnZielAktivClick);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnZiel, &QPushButton::clicked, this, [this] { btnZielClick(); });
    connect(btnSpeichern, &QPushButton::clicked, this, &TfrmZeitmessung::btnSpeichernClick);
    connect(btnReset, &QPushButton::clicked, this, &TfrmZeitmessung::btnResetClick);
    connect(btnRueckgangig, &QPushButton::clicked, this, &TfrmZeitmessung::btnRueckgangigClick);
    // All three countdown buttons share one handler; countdownAnzeige keeps at most one of them
    // visible, and Round decides what the press means.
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
    // Round's display signals must be connected before the reset below, so the reset can fill the
    // fields.
    rundeVerbinden();

    // Key preview: every key reaches FormKeyDown before the control that has the focus.
    installTastenvorschau();

    // Creation: as a reset, with the differences of a fresh window.
    round().zuruecksetzen();
    // The reset has already run through the connections above; these lines set what a fresh window
    // shows differently.
    btnStartAktiv->setText(QStringLiteral("Active"));
    btnZielAktiv->setText(QStringLiteral("Active"));
    edtZeit->clear();
    edtFehler->clear();
    // clear() emits no textEdited, so the round is handed the empty texts itself; otherwise it
    // would keep the texts it had.
    round().zeitFeld(QString());
    round().fehlerFeld(QString());
    btn2tePhase->hide();
    cb2Phase->hide();
    // The lists show what the log holds (the creation's "Initialisieren" entries).
    for (const bool ziel : {false, true})
        for (int i = 0; i < m_log->liste(ziel).size(); ++i)
            listeEintragen(ziel, i);
    // Column 1 is narrow; listeZeigen fills it with a computed value next to each raw reading.
    stgStart->setColumnWidth(1, 40);
    stgStop->setColumnWidth(1, 40);
}

// ---- the timing input ---------------------------------------------------------------------------

void TfrmZeitmessung::eingangVerbinden() {
    // The panel state travels as an int to panelZeigen, which casts it back to
    // ImpulseInput::Panel.
    connect(m_eingang, &ImpulseInput::panel, this,
            [this](bool ziel, ImpulseInput::Panel anzeige) { panelZeigen(ziel, int(anzeige)); });
    connect(m_eingang, &ImpulseInput::meldung, this, &TfrmZeitmessung::meldung);
    // The label for stray impulses shows only while their text is not empty.
    connect(m_eingang, &ImpulseInput::fehlimpulse, this, [this](const QString &text) {
        labFehlimpulse->setText(text);
        labFehlimpulse->setVisible(!text.isEmpty());
    });
    // A lost timing line goes into the timing line's status label; tafel is false here.
    connect(m_eingang, &ImpulseInput::leitungVerloren, this,
            [this](const QString &t) { leitungsStatus(false, t); });
    connect(m_log, &ImpulseLog::eingetragen, this, &TfrmZeitmessung::listeEintragen);
    connect(m_log, &ImpulseLog::nichtGeschrieben, this, &TfrmZeitmessung::meldung);
    // The scoreboard line only speaks of itself: a board that takes nothing, or a port gone.
    connect(VaComm2, &Line::lineEvent, this, [this](const SerialEvent &event) {
        if (event.kind == SerialEvent::Kind::PortLost)
            leitungsStatus(true, event.text);
        else if (event.kind == SerialEvent::Kind::OutputDropped)
            meldung(event.text);
    });
    connect(btnPulsStart, &QPushButton::clicked, this, &TfrmZeitmessung::btnPulsStartClick);
    connect(btnPulsStop, &QPushButton::clicked, this, &TfrmZeitmessung::btnPulsStopClick);
    connect(stgStart, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { stgStartDblClick(row); });
    connect(stgStop, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { stgStopDblClick(row); });
    // All three channel selectors share one handler, which re-reads all of them.
    for (QComboBox *selector : {cbStart, cbZiel, cb2Phase})
        connect(selector, &QComboBox::currentTextChanged, this, &TfrmZeitmessung::cbKanalChange);
    kanaeleUebernehmen();
}

void TfrmZeitmessung::kanaeleUebernehmen() {
    auto kanal = [](const QComboBox *selector) {
        const QString text = selector->currentText();
        // "all" selects every channel; any other text is read as a number, and QString::toInt
        // gives 0 for a text that is none. For example "3" listens on channel 3.
        return text == QLatin1String("all") ? ImpulseInput::alle : text.toInt();
    };
    m_eingang->setStartKanal(kanal(cbStart));
    m_eingang->setZielKanal(kanal(cbZiel));
    m_eingang->setPhasenKanal(kanal(cb2Phase));
}

// Connects a serial-settings dialog made elsewhere. The Tag Heuer choice both switches the input's
// device mode and shows or hides PanelHeuer.
void TfrmZeitmessung::schnittstelleVerbinden(TfrmSerielleSchnitt *einstellungen) {
    connect(einstellungen, &TfrmSerielleSchnitt::zeitmessmethodeGewaehlt, this, [this](bool heuer) {
        m_eingang->setGeraet(heuer);
        PanelHeuer->setVisible(heuer);
    });
    // Reopening the lines drops whatever message the status bar held about them.
    connect(einstellungen, &TfrmSerielleSchnitt::leitungenNeu, StatusBar1, &QStatusBar::clearMessage);
    connect(einstellungen, &TfrmSerielleSchnitt::leitungsStatus, this, &TfrmZeitmessung::leitungsStatus);
    connect(einstellungen, &TfrmSerielleSchnitt::meldung, this, &TfrmZeitmessung::meldung);
    connect(einstellungen, &TfrmSerielleSchnitt::zeitmessungBeschriftung, this, &QWidget::setWindowTitle);
}

void TfrmZeitmessung::panelZeigen(bool ziel, int anzeige) {
    const auto a = ImpulseInput::Panel(anzeige);
    // Aktiv shows red, Bewaffnet green, and every other state the palette's default ("face").
    setFarbe(ziel ? PanelStop : PanelStart, a == ImpulseInput::Panel::Aktiv       ? QStringLiteral("red")
                                            : a == ImpulseInput::Panel::Bewaffnet ? QStringLiteral("green")
                                                                                  : QStringLiteral("face"));
}

void TfrmZeitmessung::btnPulsStartClick() {
    m_eingang->pulsStart();
}

void TfrmZeitmessung::btnPulsStopClick() {
    m_eingang->pulsStop();
}

void TfrmZeitmessung::stgStartDblClick(int zeile) {
    // A row whose logged reading is 0 is not taken as a start.
    if (m_log->ticks(false, zeile) == 0)
        return;
    m_eingang->listenStart(zeile);
    // Clicking sbtnStart toggles the list, and the list is visible at a double-click, so the click
    // hides it once the start is taken.
    sbtnStart->click();
}

void TfrmZeitmessung::stgStopDblClick(int zeile) {
    if (m_log->ticks(true, zeile) == 0)
        return;
    m_eingang->listenStop(zeile);
    // Same as the start list: the stop is taken, then the click hides the list.
    sbtnStop->click();
}

void TfrmZeitmessung::cbKanalChange() {
    kanaeleUebernehmen();
    // Changing a selector takes the focus from the button to press next; the blue one gets it
    // back. If several are blue, the last in this order wins: with btnStart and btnZiel both blue,
    // btnZiel gets the focus.
    QWidget *blau = nullptr;
    for (QWidget *button : {btnStartAktiv, btnStart, btnZielAktiv, btnZiel})
        if (m_blaue.contains(button))
            blau = button;
    if (blau)
        blau->setFocus();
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
    // Unknown names such as "face" or "window" give an invalid QColor, which the callers read as
    // "use the application's palette".
    return QColor();
}

} // namespace

bool TfrmZeitmessung::istWertung(ranking::JudgingMode mode) const {
    return m_console->competition().ist(mode);
}

QString TfrmZeitmessung::farbe(const QWidget *control) {
    // edtZeit's colour is the round's time colour, not its palette. Buttons are read from the
    // Button role, other controls from Window. Any colour other than blue, green or red reports as
    // "face".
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
    // "window" is a name colourOf does not know, so setZeitFarbe gives the text the palette's
    // default colour.
    case ZeitFarbe::Fenster:
        return QStringLiteral("window");
    case ZeitFarbe::Schwarz:
        return QStringLiteral("black");
    case ZeitFarbe::Rot:
        return QStringLiteral("red");
    case ZeitFarbe::Grau:
        return QStringLiteral("grey");
    }
    // Reached only for a value outside the four enumerators; the empty name again means the
    // default colour.
    return {};
}

void TfrmZeitmessung::setFarbe(QWidget *control, const QString &colour) {
    // m_blaue must follow every colour change, so cbKanalChange can find the button to press next.
    if (colour == QLatin1String("blue"))
        m_blaue.insert(control);
    else
        m_blaue.remove(control);
    QPalette pal = control->palette();
    const QColor c = colourOf(colour);
    const QPalette face = QApplication::palette(control);
    // Button and Window are both set, so one call colours buttons as well as panels and labels. An
    // invalid colour restores the application palette's value for that control's class.
    pal.setColor(QPalette::Button, c.isValid() ? c : face.color(QPalette::Button));
    pal.setColor(QPalette::Window, c.isValid() ? c : face.color(QPalette::Window));
    control->setPalette(pal);
}

void TfrmZeitmessung::setZeitFarbe() {
    QPalette pal = edtZeit->palette();
    const QColor c = colourOf(zeitFarbe());
    // Only the text colour of the time field changes; its background stays as it is.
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
    // The running-time refresh timer follows the round: it runs only while Round reports a running
    // time.
    connect(r, &Round::laufzeitAn, this, [this](bool an) {
        if (an)
            Timer1->start();
        else
            Timer1->stop();
    });
    // Every wake-up restarts TimerCountdown with the interval Round asks for; each timeout goes
    // back to Round as countdownSekunde.
    connect(r, &Round::countdownWecken, this, [this](int ms) { TimerCountdown->start(ms); });
    connect(r, &Round::countdownAus, TimerCountdown, &QTimer::stop);
    // Exactly one button is visible for each of the three values; a value matching none hides all
    // three.
    connect(r, &Round::countdownAnzeige, this, [this](Round::CountdownKnopf knopf) {
        btnCountdown->setVisible(knopf == Round::CountdownKnopf::Countdown);
        btnCountdownHalt->setVisible(knopf == Round::CountdownKnopf::Halt);
        btnCountdownWeiter->setVisible(knopf == Round::CountdownKnopf::Weiter);
    });

    connect(r, &Round::fuehrungAnzeige, this, &TfrmZeitmessung::fuehrungZeigen);
    connect(r, &Round::zielVerarbeitet, this, [this](const QString &fehler) {
        // "0 Runde play": the clear-round jingle.
        musik->nachZiel(fehler);
    });
    // A failure of the round (a store that did not go through, a key that cannot be built) stays
    // in the status bar, in red with its time, until a store goes through: nothing waits for an
    // OK inside a ride.
    connect(r, &Round::fehlerMeldung, this, [this](const QString &text) {
        // The failure keeps the time it came in: for example "14:03:27 " followed by the text.
        labFehler->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + text);
        labFehler->show();
    });
    connect(r, &Round::fehlerBehoben, labFehler, &QLabel::hide);
    // A result waiting for the database stays on screen with "Speichern läuft" until it is
    // written.
    connect(&m_console->store(), &ResultStore::speichernLaeuft, labSpeichern, &QLabel::setVisible);
    DatabaseWorker &datenbank = m_console->datenbank();
    // The label is the connection's context, so the handler stops once the label is destroyed.
    connect(&datenbank, &DatabaseWorker::haengt, labDatenbank, [this](const QDateTime &seit) {
        labDatenbank->setText(datenbankHaengtText(seit));
        labDatenbank->show();
    });
    connect(&datenbank, &DatabaseWorker::antwortet, labDatenbank, &QLabel::hide);
    connect(r, &Round::hinweis, this, &TfrmZeitmessung::meldung);
    connect(r, &Round::plausibelFrage, this, [this](const QString &text) {
        labPlausibel->setText(text);
        labPlausibel->setVisible(!text.isEmpty());
    });
    connect(r, &Round::zeitlimitAnzeige, this, [this](const QString &text) {
        // The time-limit text and the reconstruction flag are kept in fields, so each signal can
        // rebuild the mark with the other part unchanged.
        m_zeitlimitText = text;
        rittMarkeZeigen();
    });
    connect(r, &Round::rekonstruiertAnzeige, this, [this](bool rekonstruiert) {
        m_rekonstruiert = rekonstruiert;
        rittMarkeZeigen();
    });
    // What the timekeeper types stays the round's text.
    connect(edtZeit, &QLineEdit::textEdited, r, &Round::zeitFeld);
    // textEdited fires only for the timekeeper's own typing, not for setText. The round's own
    // display updates therefore never come back to it as typed text.
    connect(edtFehler, &QLineEdit::textEdited, r, &Round::fehlerFeld);
}

void TfrmZeitmessung::fuehrungZeigen(const Fuehrung &f) {
    // The order of this array is the index order of Fuehrung's colours and of its focus index.
    // Fuehrung::Anzahl and fokus must stay within these eight entries.
    QWidget *const felder[] = {btnStartAktiv, btnStart,    btnZielAktiv, btnZiel,
                               btnSpeichern,  btn2tePhase, PanelStart,   PanelStop};
    for (int i = 0; i < Fuehrung::Anzahl; ++i)
        if (const auto farbe = f.farben[size_t(i)])
            setFarbe(felder[i], *farbe == Fuehrung::Farbe::Blau    ? QStringLiteral("blue")
                                : *farbe == Fuehrung::Farbe::Gruen ? QStringLiteral("green")
                                                                   : QStringLiteral("face"));
    if (f.startAktivText)
        btnStartAktiv->setText(*f.startAktivText);
    if (f.zielAktivText)
        btnZielAktiv->setText(*f.zielAktivText);
    if (f.rueckgaengig)
        btnRueckgangig->setVisible(*f.rueckgaengig);
    // Only shows the button; wertungAnzeigen is where it is hidden again.
    if (f.zweitePhaseZeigen)
        btn2tePhase->show();
    if (f.fokus)
        felder[*f.fokus]->setFocus();
}

void TfrmZeitmessung::verweigerungZeigen(int verweigerungen) {
    // A count of 0 blanks the label and restores its colour; any count other than 0 and 1 reads as
    // the second refusal.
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
    // The button's own clock reading is the start; the passed ticks are ignored.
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
    // The impulse key's start is counted as coming from the line.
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
    // Only a press of the button uses the reading taken here. The key T passes the reading it took
    // itself, and any other source passes the device's or the list's ticks.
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
    round().abbrechen();
}

// ---- impulse lists and log ---------------------------------------------------------------------

void TfrmZeitmessung::listeEintragen(bool ziel, int index) {
    QTableWidget *list = ziel ? stgStop : stgStart;
    const ImpulseLog::Eintrag &e = m_log->liste(ziel)[index];
    // The list keeps one empty row at its end; the entry goes into it.
    list->setRowCount(index + 2);
    list->setItem(index, 0, new QTableWidgetItem(QString::number(e.ticks)));
    list->setItem(index, 2, new QTableWidgetItem(e.zeit));
}

void TfrmZeitmessung::listeZeigen(QTableWidget *list, bool starts) {
    // Each call toggles the list; the values are computed only when it becomes visible, so they
    // are fresh each time it opens.
    list->setHidden(!list->isHidden());
    if (list->isHidden())
        return;
    const qint64 jetzt = m_console->clock().nowNs();
    // The last row is the empty one kept by listeEintragen.
    const int entries = list->rowCount() - 1;
    for (int row = 0; row < entries; ++row) {
        const QTableWidgetItem *item = list->item(row, 0);
        const qint64 reading = item ? item->text().toLongLong() : 0;
        QString text;
        if (starts) {
            // Whole seconds relative to now, truncated by integer division. A reading 3.7 seconds'
            // worth of ticks before now shows −3.
            text = QString::number((reading - jetzt) / Clock::frequency);
        } else {
            const double t = timing::elapsedTruncated(round().startTicks(), reading, Clock::frequency, 1);
            // A stop row shows the result that reading would give: the elapsed time from the
            // round's start plus penalty seconds minus the jury pause, on hundredths, with two
            // decimals.
            text = numtext::fixed(timing::onHundredths(round().strafsekunden() + t - round().juryPause()), 2);
        }
        list->setItem(row, 1, new QTableWidgetItem(text));
    }
    // The newest entry is selected, ready for a double-click.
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
    // With no starter set, the fields keep what they showed last.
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
    // The first comma becomes a point, so "4,5" becomes "4.5". setText emits no textEdited, so the
    // round is told the corrected text itself.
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
    // Only switching on is announced; switching off needs nothing here.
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
        // A focus loss is passed on to the field after the exit handler runs. A double-click on
        // the summary opens the settings and goes no further.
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
    // The filter is owned by the window; its installs are undone in the destructor.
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
    // The keypad modifier tells keypad +, − and 0 apart from the same keys on the main block.
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Ctrl takes precedence over every other handling: Ctrl with keypad + or F4 removes a
    // knock-down, with keypad − or F3 a refusal, Ctrl+F2 takes off 2 penalty seconds and Ctrl+F1
    // sets the start back. Every Ctrl key returns false, matched or not.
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
    // An implausible finish waits for J or N; every other key does what it does.
    if (round().plausibelFrageOffen() && !keypad && (key == Qt::Key_J || key == Qt::Key_N)) {
        round().plausibelAntwort(key == Qt::Key_J);
        return true;
    }
    // Keypad 0 is the hand impulse key and goes to the input like a line impulse.
    if (keypad && key == Qt::Key_0) {
        m_eingang->impulsTaste();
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
        // Space pulses a start while the round is ready and a stop in every other state.
        if (round().zustand() == Bereit)
            btnPulsStartClick();
        else
            btnPulsStopClick();
        return true;
    case Qt::Key_Insert:
        m_console->requests().teilnehmerEinfuegen();
        return false;
    // These five letters are the jingle keys.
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
    // F1 and S both open the search.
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
    // F8 and F9 give the two elimination statuses 1 and 2.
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
    round().verweigerungTaste();
}

void TfrmZeitmessung::verweigerungEntfernen() {
    round().verweigerungEntfernen();
}

void TfrmZeitmessung::strafsekundenAendern(int delta) {
    round().strafsekundenAendern(delta);
}

void TfrmZeitmessung::ausscheiden(int status) {
    round().ausscheidenTaste(status);
}

void TfrmZeitmessung::nichtAngetreten() {
    round().nichtAngetreten();
}

void TfrmZeitmessung::ergebnisLoeschen() {
    round().ergebnisLoeschen();
}

void TfrmZeitmessung::startZurueck() {
    // Round refuses a time text that is no floating-point number; the timekeeper sees the text it
    // refused.
    if (!round().startZurueck(edtZeit->text()))
        dialogs::error(this, QStringLiteral("Fehler"),
                       QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(edtZeit->text()));
}

// ---- countdown, jury stop, second phase --------------------------------------------------------

void TfrmZeitmessung::btnCountdownHaltClick() {
    round().countdownTaste();
}

void TfrmZeitmessung::TimerCountdownTimer() {
    round().countdownSekunde();
}

void TfrmZeitmessung::btn2tePhaseClick() {
    // The pause box decides how the second phase begins.
    round().zweitePhase(cb2PhasePause->isChecked());
}

// ---- following the console's domain -------------------------------------------------------------

void TfrmZeitmessung::wertungAnzeigen(ranking::JudgingMode mode) {
    using M = ranking::JudgingMode;
    // Everything for a second phase is hidden and the phase channel reset first, so each mode
    // starts from the same state. Changing cb2Phase's index fires cbKanalChange when its text
    // changes, so the input's channels follow.
    btn2tePhase->hide();
    cb2Phase->hide();
    cb2PhasePause->hide();
    cb2Phase->setCurrentIndex(0);
    // A winning round reuses the second-phase button as "Vorgabe", without the channel selector or
    // the pause box.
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
    // With allowed time 72, 0.25 penalty points and divisor 1, this reads "EZ: 72  (0.25/1)". The
    // second phase is added only under the two-phase mode.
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
    // Without autoFillBackground, a label does not paint its Window colour.
    labEinstellungen->setAutoFillBackground(true);
    labEinstellungen->setPalette(pal);
}

void TfrmZeitmessung::leitungsStatus(bool tafel, const QString &text) {
    QLabel *label = tafel ? labLeitungTafel : labLeitungZeit;
    label->setText(text);
    // An empty text hides the label, so a line that is well shows nothing.
    label->setVisible(!text.isEmpty());
}

void TfrmZeitmessung::rittMarkeZeigen() {
    QStringList teile;
    if (!m_zeitlimitText.isEmpty())
        teile << m_zeitlimitText;
    if (m_rekonstruiert)
        teile << QStringLiteral("Zeit rekonstruiert (Rechner neu gestartet)");
    // The two parts are joined with " · "; the mark hides when both are empty.
    labRittMarke->setText(teile.join(QStringLiteral(" · ")));
    labRittMarke->setVisible(!teile.isEmpty());
}

void TfrmZeitmessung::meldung(const QString &text) {
    // A message with no timeout stays until the next one replaces it or leitungenNeu clears it.
    StatusBar1->showMessage(text);
}

void TfrmZeitmessung::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The window is placed once, on its first non-spontaneous show; later shows keep wherever the
    // timekeeper moved it.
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
        // Puts the window's frame against the right edge of the free area, but never left of its
        // left edge, with the title just below the area's top. With a free right edge of 1919 and
        // a frame 800 wide, x is 1120 plus the left frame width.
        move(qMax(frei.left(), frei.right() - rahmen.width() + 1) + links, frei.top() + titel);
    });
}
