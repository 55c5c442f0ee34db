#include "TfrmAnzeige.h"

#include "AutoLabel.h"
#include "ListModel.h"
#include "TForm1.h"
#include "TfrmMannschaft.h"
#include "TfrmPfad.h"
#include "Vistrel.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "display/core/DatabaseText.h"
#include "display/core/SpeakerState.h"
#include "display/lists/ListReader.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// The colour of an active title bar, behind the list titles.
const QColor titleBar(0x00, 0x00, 0x80);
// The light 3D colour of the alternate grid rows.
const QColor light3D(0xE3, 0xE3, 0xE3);
// A red time: dark enough to be read on the panel (contrast above 4.5 to 1).
const QColor timeRed(0xB0, 0x00, 0x00);
// The stale banner: black on amber.
const QColor bannerBackground(0xFF, 0xC4, 0x00);
// The speaker's strip: black on a pale yellow.
const QColor stripBackground(0xFF, 0xF8, 0xD6);

// The window was laid out for a 1366 by 768 screen; a larger one scales places and type.
constexpr double designWidth = 1366;
constexpr double designHeight = 700;

// The grids' type at the design size: large enough for two metres.
constexpr int startListPx = 20;
constexpr int rankingPx = 22;

int scaled(int value, double scale) {
    return int(std::lround(value * scale));
}

QFont arial(int px, bool bold = true) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

QFont arialBlack(int px) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Arial")});
    font.setPixelSize(px);
    font.setWeight(QFont::Black);
    return font;
}

QString uhrzeit(const QDateTime &time) {
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QWidget *overlay(QWidget *parent, const QString &name) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    return panel;
}

// The judges' headings and the columns beneath them.
struct Judge {
    const char *heading;
    const char *letter;
};
const Judge dressurJudges[] = {
    {"labe1", "-E-"}, {"labh2", "-H-"}, {"labc2", "-C-"}, {"labm2", "-M-"}, {"labb2", "-B-"}};

} // namespace

TfrmAnzeige::TfrmAnzeige(Vistrel *vistrel) : QMainWindow(nullptr), m_vistrel(vistrel) {
    setObjectName(QStringLiteral("frmAnzeige"));
    setWindowTitle(QStringLiteral("Modul Sprecher Anzeige"));
    move(-4, -4);
    resize(1374 - 8, 776 - 34);

    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setFixedHeight(137);
    column->addWidget(Panel1);
    Panel1->installEventFilter(this);
    buildSpringen();
    PanelDressur = overlay(Panel1, QStringLiteral("PanelDressur"));
    buildDressur();
    PanelKuer = overlay(Panel1, QStringLiteral("PanelKuer"));
    buildKuer();

    labBanner = new QLabel(central);
    labBanner->setObjectName(QStringLiteral("labBanner"));
    labBanner->setWordWrap(true);
    labBanner->setAutoFillBackground(true);
    labBanner->setMargin(6);
    QPalette banner = labBanner->palette();
    banner.setColor(QPalette::Window, bannerBackground);
    banner.setColor(QPalette::WindowText, Qt::black);
    labBanner->setPalette(banner);
    labBanner->hide();
    column->addWidget(labBanner);

    buildStrip();
    column->addWidget(Sprecherinfo);
    buildLists();
    column->addWidget(Splitter1, 1);
    setCentralWidget(central);

    labStand = new QLabel(this);
    labSeite = new QLabel(this);
    labEinstellungen = new QLabel(this);
    labEinstellungen->setObjectName(QStringLiteral("labEinstellungen"));
    labEinstellungen->hide();
    statusBar()->addWidget(labStand, 1);
    statusBar()->addPermanentWidget(labEinstellungen);
    statusBar()->addPermanentWidget(labSeite);

    PopupMenu1 = new QMenu(this);
    Aussenanzeige1 = PopupMenu1->addAction(QStringLiteral("Aussenanzeige"));
    Datenpfad1 = PopupMenu1->addAction(QStringLiteral("Datenpfad"));
    PopupMenu1->addSeparator();
    Sprecherinfo1 = PopupMenu1->addAction(QStringLiteral("Sprecherinformationen"));
    Sprecherinfo1->setCheckable(true);
    Mannschaft1 = PopupMenu1->addAction(QStringLiteral("Mannschaftrangierung"));
    connect(Aussenanzeige1, &QAction::triggered, this, &TfrmAnzeige::Aussenanzeige1Click);
    connect(Datenpfad1, &QAction::triggered, this, &TfrmAnzeige::Datenpfad1Click);
    connect(Sprecherinfo1, &QAction::triggered, this, &TfrmAnzeige::Sprecherinfo1Click);
    connect(Mannschaft1, &QAction::triggered, this, &TfrmAnzeige::Mannschaft1Click);

    // A running time or countdown that stops coming is said in words after a moment.
    m_zeitUhr.setInterval(250);
    connect(&m_zeitUhr, &QTimer::timeout, this, &TfrmAnzeige::zeitGrundAnzeigen);
    m_zeitUhr.start();
    m_infoUhr.setSingleShot(true);
    m_infoUhr.setInterval(200);
    connect(&m_infoUhr, &QTimer::timeout, this, &TfrmAnzeige::infoAnzeigen);

    // The live values: every datagram redraws at once, whatever the lists are doing.
    LiveReceiver *live = &m_vistrel->live;
    connect(live, &LiveReceiver::changed, this, &TfrmAnzeige::anzeigen);
    anzeigen();

    ListService *daten = &m_vistrel->daten;
    connect(daten, &ListService::connected, this, &TfrmAnzeige::verbunden);
    connect(daten, &ListService::connectFailed, this, &TfrmAnzeige::nichtVerbunden);
    connect(daten, &ListService::eventArrived, this, &TfrmAnzeige::letzterReiter);
    connect(daten, &ListService::listsRead, this, &TfrmAnzeige::listenUebernehmen);
    connect(daten, &ListService::lost, this, &TfrmAnzeige::verloren);
    connect(daten, &ListService::reconnected, this, [this] {
        labStand->setText(QStringLiteral("Wieder mit der Datenbank verbunden – die Listen werden gelesen."));
    });
    connect(daten, &ListService::pageWritten, this, [this](const QString &path) {
        labSeite->setText(QStringLiteral("Live-Seite: ") + QDir::toNativeSeparators(path));
    });
    connect(daten, &ListService::pageFailed, this,
            [this](const QString &error) { labSeite->setText(error); });

    // The reader writes the page and reads the teams as the path dialog's switches stand.
    TfrmPfad *pfad = m_vistrel->frmPfad;
    connect(pfad->CheckBox1, &QCheckBox::toggled, this, &TfrmAnzeige::optionenSenden);
    connect(pfad->edtLive, &QLineEdit::textChanged, this, &TfrmAnzeige::optionenSenden);
    connect(pfad->chkMannschaftspringen, &QCheckBox::toggled, this, &TfrmAnzeige::optionenSenden);
    optionenSenden();

    // Start: the display listens for the broadcast from now on, and connects to the database of
    // the settings file; it stays hidden until the path dialog's OK.
    const VistrelSettings settings =
        VistrelSettings::read(IniFile(VistrelSettings::fileIn(m_vistrel->homeDir())), m_vistrel->homeDir());
    QStringList hinweise = settings.warnings;
    QHostAddress address(settings.adresse);
    if (address.isNull())
        address = QHostAddress::AnyIPv4;
    QString error;
    if (!live->listen(address, quint16(settings.port), &error)) {
        labStand->setText(error);
        QTimer::singleShot(
            0, this, [this, error] { dialogs::error(m_vistrel->frmPfad, QStringLiteral("Achtung"), error); });
    } else if (live->sharesPort()) {
        hinweise << live->sharedPortNote();
    }
    if (!hinweise.isEmpty()) {
        labEinstellungen->setText(QStringLiteral("Achtung: ") + hinweise.join(u' '));
        labEinstellungen->setWordWrap(true);
        labEinstellungen->show();
    }
    Sprecherinfo1->setChecked(settings.sprecherInfo);
    Sprecherinfo->setVisible(settings.sprecherInfo);
    m_pfad = settings.pfad;
    if (settings.pfad.trimmed().isEmpty()) {
        // A first start: nothing to connect to until the speaker has named the database.
        m_vistrel->frmPfad->setVerbindung(
            QStringLiteral("Bitte den Pfad der Datenbank eingeben und OK drücken."), false);
    } else {
        m_vistrel->frmPfad->setVerbindung(QStringLiteral("Verbindung mit %1 …").arg(settings.pfad), false);
        m_startRequest = daten->open(settings.pfad, settings.login);
    }
    PanelDressur->hide();
    PanelKuer->hide();
    titelAnzeigen();
    infoAnzeigen();
}

QLabel *TfrmAnzeige::fixedLabel(const QString &name, QWidget *parent, int x, int y, int w, int h, int px) {
    auto *label = new FitLabel(name, parent, QRect(x, y, w, h), px);
    m_labels.insert(name, label);
    return label;
}

QLabel *TfrmAnzeige::autoLabel(const QString &name, const QString &text, QWidget *parent, int x, int y,
                               const QFont &font, Qt::Alignment alignment) {
    auto *label = new AutoLabel(name, text, parent, x, y, font, alignment);
    if (!name.isEmpty())
        m_labels.insert(name, label);
    return label;
}

void TfrmAnzeige::buildSpringen() {
    labKopf_nr = fixedLabel(QStringLiteral("labKopf_nr"), Panel1, 8, 14, 57, 29, 27);
    labPfName = fixedLabel(QStringLiteral("labPfName"), Panel1, 72, 14, 329, 29, 27);
    labReiter = fixedLabel(QStringLiteral("labReiter"), Panel1, 416, 14, 377, 29, 27);
    labVerein = fixedLabel(QStringLiteral("labVerein"), Panel1, 800, 28, 241, 17, 16);
    labNation = fixedLabel(QStringLiteral("labNation"), Panel1, 1048, 28, 36, 17, 16);
    labFehler = fixedLabel(QStringLiteral("labFehler"), Panel1, 168, 48, 137, 47, 48);
    labZeit = fixedLabel(QStringLiteral("labZeit"), Panel1, 480, 48, 145, 47, 48);
    labRang = fixedLabel(QStringLiteral("labRang"), Panel1, 800, 65, 76, 34, 32);
    new AutoLabel({}, QStringLiteral("Fehler/Wertnote:"), Panel1, 33, 80, arial(13));
    new AutoLabel({}, QStringLiteral("Zeit:"), Panel1, 437, 80, arial(13));
    new AutoLabel({}, QStringLiteral("Rang:"), Panel1, 746, 80, arial(13));
    labZeitfehler =
        autoLabel(QStringLiteral("labZeitfehler"), {}, Panel1, 303, 88, arial(21), Qt::AlignHCenter);
    labStrafsec = autoLabel(QStringLiteral("labStrafsec"), {}, Panel1, 622, 88, arial(21), Qt::AlignHCenter);
    // The captions end before the values centred beside them, whatever the width of the type.
    new AutoLabel({}, QStringLiteral("incl. Zeitfehler:"), Panel1, 280, 98, arial(11, false), Qt::AlignRight);
    new AutoLabel({}, QStringLiteral("incl. Strafsec.:"), Panel1, 598, 98, arial(11, false), Qt::AlignRight);

    // Beside the time, the reason for its colour in words.
    labZeitGrund = autoLabel(QStringLiteral("labZeitGrund"), {}, Panel1, 632, 56, arial(16));

    Panel4 = new QFrame(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::Panel);
    Panel4->setFrameShadow(QFrame::Raised);
    Panel4->setGeometry(128, 112, 737, 25);
    Panel4->setProperty("design", QRect(128, 112, 737, 25));
    Label7 = new QLabel(Panel4);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setFont(arial(13, false));
    Label7->setGeometry(16, 6, 737 - 24, 17);
    Label7->setProperty("design", QRect(16, 4, 737 - 24, 19));
    Label7->setProperty("designPx", 13);
}

void TfrmAnzeige::buildDressur() {
    PanelDressur->setGeometry(0, 0, 1366, 137);
    fixedLabel(QStringLiteral("labKopf_nr2"), PanelDressur, 8, 14, 57, 29, 27);
    fixedLabel(QStringLiteral("labPfName2"), PanelDressur, 72, 14, 329, 29, 27);
    fixedLabel(QStringLiteral("labReiter2"), PanelDressur, 416, 14, 377, 29, 27);
    fixedLabel(QStringLiteral("labVerein2"), PanelDressur, 800, 28, 241, 17, 16);
    fixedLabel(QStringLiteral("labNation2"), PanelDressur, 1048, 28, 36, 17, 16);
    new AutoLabel({}, QStringLiteral("Rang:"), PanelDressur, 952, 76, arial(13));
    autoLabel(QStringLiteral("labRang2"), {}, PanelDressur, 1006, 61, arial(32));

    const char *values[] = {"labE", "labH", "labC", "labM", "labB"};
    const int xs[] = {48, 174, 301, 428, 554};
    for (int i = 0; i < 5; ++i) {
        auto *heading =
            autoLabel(QString::fromLatin1(dressurJudges[i].heading),
                      QString::fromLatin1(dressurJudges[i].letter), PanelDressur, xs[i], 53, arialBlack(16));
        autoLabel(QString::fromLatin1(values[i]), {}, PanelDressur, heading->geometry().center().x(), 86,
                  arial(21), Qt::AlignHCenter);
    }
    auto *summe = new AutoLabel({}, QStringLiteral("Summe"), PanelDressur, 681, 53, arialBlack(16));
    autoLabel(QStringLiteral("labSumme"), {}, PanelDressur, summe->geometry().center().x(), 86, arial(21),
              Qt::AlignHCenter);
    auto *prozent = new AutoLabel({}, QStringLiteral("-Prozent"), PanelDressur, 808, 53, arialBlack(16));
    autoLabel(QStringLiteral("labProzent"), {}, PanelDressur, prozent->geometry().center().x(), 86, arial(21),
              Qt::AlignHCenter);
}

void TfrmAnzeige::buildKuer() {
    PanelKuer->setGeometry(0, 0, 1366, 137);
    // Each name ends before the next begins: long names are set smaller, never over another.
    static_cast<AutoLabel *>(autoLabel(QStringLiteral("labKurNr"), {}, PanelKuer, 8, 14, arial(21)))
        ->setDesignRightLimit(58);
    static_cast<AutoLabel *>(autoLabel(QStringLiteral("labKurPferd"), {}, PanelKuer, 64, 14, arial(21)))
        ->setDesignRightLimit(408);
    static_cast<AutoLabel *>(autoLabel(QStringLiteral("labKurReiter"), {}, PanelKuer, 416, 14, arial(21)))
        ->setDesignRightLimit(800);
    autoLabel(QStringLiteral("labKurVerein"), {}, PanelKuer, 808, 4, arial(16));
    autoLabel(QStringLiteral("labKurNation"), {}, PanelKuer, 808, 28, arial(16));
    new AutoLabel({}, QStringLiteral("Rang:"), PanelKuer, 939, 104, arial(13));
    autoLabel(QStringLiteral("labKurRang"), {}, PanelKuer, 993, 89, arial(32));

    const char *headings[] = {"-E-", "-H-", "-C-", "-M-", "-B-", "Summe %", "-Prozent-"};
    const int xs[] = {111, 237, 364, 491, 617, 744, 871};
    const char *rowA[] = {"labEa", "labHa", "labCa", "labMa", "labBa", "labSummeA"};
    const char *rowB[] = {"labEb", "labHb", "labCb", "labMb", "labBb", "labSummeB"};
    new AutoLabel({}, QStringLiteral("A- Note"), PanelKuer, 8, 83, arial(13));
    new AutoLabel({}, QStringLiteral("B-Note"), PanelKuer, 8, 109, arial(13));
    for (int i = 0; i < 7; ++i) {
        auto *heading =
            new AutoLabel({}, QString::fromUtf8(headings[i]), PanelKuer, xs[i], 50, arialBlack(16));
        const int centre = heading->geometry().center().x();
        if (i == 6) {
            QFont font = arial(24);
            font.setUnderline(true);
            autoLabel(QStringLiteral("labProzentKuer"), {}, PanelKuer, centre, 83, font, Qt::AlignHCenter);
            continue;
        }
        autoLabel(QString::fromLatin1(rowA[i]), {}, PanelKuer, centre, 83, arial(21), Qt::AlignHCenter);
        autoLabel(QString::fromLatin1(rowB[i]), {}, PanelKuer, centre, 109, arial(21), Qt::AlignHCenter);
    }
    // The freestyle layout shows the marks of judges H, C and M only, under all five headings.
    for (const char *name : {"labEa", "labBa", "labEb", "labBb"})
        m_labels.value(QString::fromLatin1(name))->hide();
}

void TfrmAnzeige::buildLists() {
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);

    const auto listPanel = [](const QString &name, const QString &title, QLabel **titleLabel,
                              QTableView **grid) {
        auto *panel = new QWidget;
        panel->setObjectName(name);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, titleBar);
        panel->setPalette(palette);
        panel->setMinimumWidth(12);
        auto *layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *label = new QLabel(title, panel);
        label->setFont(arial(24));
        label->setProperty("designPx", 24);
        label->setAlignment(Qt::AlignCenter);
        QPalette white = label->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(white);
        layout->addWidget(label);
        auto *view = new QTableView(panel);
        layout->addWidget(view, 1);
        *titleLabel = label;
        *grid = view;
        return panel;
    };
    Panel2 = listPanel(QStringLiteral("Panel2"), QStringLiteral("Starterliste / Starting Order"), &Label4,
                       &SMDBGrid2);
    Label4->setObjectName(QStringLiteral("Label4"));
    SMDBGrid2->setObjectName(QStringLiteral("SMDBGrid2"));
    Panel3 = listPanel(QStringLiteral("Panel3"), QStringLiteral("Ergebnis / Result"), &Label5, &SMDBGrid1);
    Label5->setObjectName(QStringLiteral("Label5"));
    SMDBGrid1->setObjectName(QStringLiteral("SMDBGrid1"));
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel3);
    // The start list as wide as its five columns need at the larger type, the ranking the rest.
    Splitter1->setStretchFactor(0, 2);
    Splitter1->setStretchFactor(1, 3);
    Splitter1->setSizes({546, 1366 - 546 - 3});

    const QColor window = palette().color(QPalette::Base);
    IBQuery2 = new ListModel({{QStringLiteral("STARTNUM"), QStringLiteral("lfd. Nr"), 35},
                              {QStringLiteral("KOPFNR"), QStringLiteral("K-Nr."), 53},
                              {QStringLiteral("PFNAM"), QStringLiteral("Pferd / Horse"), 158},
                              {QStringLiteral("NAME"), QStringLiteral("Reiter / Rider"), 180},
                              {QStringLiteral("SUMME"), QStringLiteral(" "), 90}},
                             this);
    ListModel::setUpGrid(SMDBGrid2, IBQuery2, arial(startListPx), 27, window, light3D);
    SMDBGrid2->viewport()->installEventFilter(this);
    IBQuery1 = new ListModel({{QStringLiteral("RANG"), QStringLiteral("Rang"), 33},
                              {QStringLiteral("KOPFNR"), QStringLiteral("K-Nr."), 36},
                              {QStringLiteral("PFNAM"), QStringLiteral("Pferd / Horse"), 173},
                              {QStringLiteral("NAME"), QStringLiteral("Reiter / Rider"), 226},
                              {QStringLiteral("SUMME"), QStringLiteral("Ergebnis/Result"), 204}},
                             this);
    ListModel::setUpGrid(SMDBGrid1, IBQuery1, arial(rankingPx), 30, window, light3D);
    SMDBGrid1->viewport()->installEventFilter(this);
}

void TfrmAnzeige::buildStrip() {
    Sprecherinfo = new QFrame;
    Sprecherinfo->setObjectName(QStringLiteral("Sprecherinfo"));
    Sprecherinfo->setFrameShape(QFrame::StyledPanel);
    Sprecherinfo->setAutoFillBackground(true);
    QPalette palette = Sprecherinfo->palette();
    palette.setColor(QPalette::Window, stripBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    Sprecherinfo->setPalette(palette);
    auto *lines = new QVBoxLayout(Sprecherinfo);
    lines->setContentsMargins(8, 3, 8, 3);
    lines->setSpacing(1);
    const auto line = [this, lines](const char *name, bool bold) {
        auto *label = new QLabel(Sprecherinfo);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(arial(18, bold));
        label->setProperty("designPx", 18);
        label->setTextFormat(Qt::PlainText);
        lines->addWidget(label);
        return label;
    };
    labInfoTitel = line("labInfoTitel", true);
    labInfoFuehrend = line("labInfoFuehrend", true);
    labInfoKurs = line("labInfoKurs", true);
    labInfoZahlen = line("labInfoZahlen", false);
}

void TfrmAnzeige::anzeigen() {
    const speaker::State &state = m_vistrel->live.state();
    for (auto it = state.labels.cbegin(); it != state.labels.cend(); ++it) {
        QLabel *label = m_labels.value(it.key());
        if (!label)
            continue;
        if (auto *self = qobject_cast<AutoLabel *>(label))
            self->setText(it.value());
        else if (auto *fit = qobject_cast<FitLabel *>(label))
            fit->setText(it.value());
        else
            label->setText(it.value());
    }
    const QString zeit = state.label(QStringLiteral("labZeit"));
    if (zeit != m_zeitText) {
        m_zeitText = zeit;
        m_zeitSeit = ListReader::steadyMs();
    }
    // Any colour but red hides the time: it is not drawn at all, rather than drawn unreadable.
    if (state.zeitFarbe == speaker::TimeColour::Face)
        static_cast<FitLabel *>(labZeit)->setText(QString());
    const QColor colour =
        state.zeitFarbe == speaker::TimeColour::Red ? timeRed : palette().color(QPalette::WindowText);
    QPalette palette = labZeit->palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        labZeit->setPalette(palette);
        labZeitGrund->setPalette(palette);
    }
    for (const Judge &judge : dressurJudges) {
        const QString name = QString::fromLatin1(judge.heading);
        m_labels.value(name)->setVisible(!state.hiddenHeadings.contains(name));
    }
    PanelDressur->setVisible(state.dressurVisible());
    PanelKuer->setVisible(state.kuerVisible());
    zeitGrundAnzeigen();
    // The strip follows the rider on course a few times a second, not at every datagram.
    if (!m_infoUhr.isActive())
        m_infoUhr.start();
}

void TfrmAnzeige::zeitGrundAnzeigen() {
    const qint64 since = m_zeitSeit == 0 ? 0 : ListReader::steadyMs() - m_zeitSeit;
    static_cast<AutoLabel *>(labZeitGrund)->setText(speaker::timeReason(m_vistrel->live.state(), since));
}

void TfrmAnzeige::infoAnzeigen() {
    if (!Sprecherinfo->isVisibleTo(this))
        return;
    m_info = speaker::info(m_listen.pruefung, m_listen.abt, m_listen.ranking, m_nochZuStarten, m_nochKopfnr,
                           m_vistrel->live.state(), m_pace.finishes(), QDateTime::currentDateTime());
    const QStringList lines = speaker::texts(m_info);
    labInfoTitel->setText(lines.value(0));
    labInfoFuehrend->setText(lines.value(1));
    // The line of the rider on course is there only while one is; the counts come last.
    const bool course = lines.size() > 3;
    labInfoKurs->setText(course ? lines.value(2) : QString());
    labInfoKurs->setVisible(course);
    labInfoZahlen->setText(lines.value(lines.size() - 1));
}

void TfrmAnzeige::titelAnzeigen() {
    QString title = QStringLiteral("Modul Sprecher Anzeige");
    if (m_listen.readAt.isValid()) {
        title += QStringLiteral(" – Prüfung %1").arg(m_listen.pruefung);
        if (m_listen.abt > 0)
            title += QStringLiteral(", Abteilung %1").arg(m_listen.abt);
    }
    setWindowTitle(title);
}

void TfrmAnzeige::letzterReiter() {
    Label7->setText(speaker::lastRiderLine(m_vistrel->live.state()));
}

void TfrmAnzeige::IBEvents1EventAlert(const QString &name) {
    if (name != QStringLiteral("update"))
        return;
    letzterReiter();
    m_vistrel->daten.refresh();
}

void TfrmAnzeige::optionenSenden() {
    const TfrmPfad *pfad = m_vistrel->frmPfad;
    ListOptions options;
    options.internetLive = pfad->internetLive();
    options.verzeichnis = pfad->liveVerzeichnis();
    options.mannschaften = pfad->mannschaftspringen();
    m_vistrel->daten.setOptions(options);
}

void TfrmAnzeige::uebernehmen(const VistrelSettings &settings) {
    // The dialog has written the settings; the reader closes its connection before it opens
    // the new one.
    m_pfad = settings.pfad;
    // OK with team jumping asks for the team ranking, also after the speaker closed it.
    m_mannschaftZu = false;
    optionenSenden();
    m_vistrel->frmPfad->setVerbindung(QStringLiteral("Verbindung mit %1 …").arg(settings.pfad), false);
    m_okRequest = m_vistrel->daten.open(settings.pfad, settings.login);
}

void TfrmAnzeige::verbunden(int request) {
    m_verlorenSeit = QDateTime();
    if (request != m_okRequest && request != m_startRequest)
        return;
    m_vistrel->frmPfad->setVerbindung(QStringLiteral("Verbunden mit %1").arg(m_pfad), false);
    if (request != m_okRequest) {
        labStand->setText(QStringLiteral("Verbunden mit %1").arg(m_pfad));
        return;
    }
    // Also when the database came only after some tries: the display opens as soon as it can,
    // filling the screen as its design fills a 1366 by 768 one.
    if (!isVisible())
        showMaximized();
    IBEvents1EventAlert(QStringLiteral("update"));
}

void TfrmAnzeige::nichtVerbunden(int request, const QString &error) {
    labStand->setText(speaker::firstLine(error));
    labStand->setToolTip(error);
    // A later OK has overtaken this one.
    if (request != m_startRequest && request != m_okRequest)
        return;
    // The dialog stays open for a corrected path, and says that the reader keeps trying.
    const bool retried = !m_pfad.trimmed().isEmpty();
    m_vistrel->frmPfad->setVerbindung(
        error + (retried ? QStringLiteral("\nNeuer Versuch alle %1 Sekunden; die Anzeige öffnet sich, sobald "
                                          "die Datenbank erreichbar ist.")
                               .arg(ListService::defaultRetryIntervalMs / 1000)
                         : QString()),
        true);
    // At the start the dialog says it; a box comes only for the speaker's own OK.
    if (request == m_okRequest)
        dialogs::error(m_vistrel->frmPfad, QStringLiteral("Achtung"), error);
}

void TfrmAnzeige::listenUebernehmen(const speaker::Lists &lists) {
    // The lists of the last read are freed on the reader's thread: thousands of names freed
    // here would hold the datagrams behind them.
    auto old = std::make_shared<speaker::Lists>(std::move(m_listen));
    m_vistrel->daten.runOnReader([old = std::move(old)]() mutable { old.reset(); });
    m_listen = lists;
    m_verlorenSeit = QDateTime();
    m_pace.observe(lists.pruefung, lists.abt, lists.ranking, lists.readAt);
    // What the strip needs of the start list, once per read rather than at every datagram.
    m_nochZuStarten.clear();
    m_nochKopfnr.clear();
    for (const speaker::StartRow &row : lists.startList) {
        m_nochZuStarten << row.ergebnisse;
        m_nochKopfnr << row.kopfnr;
    }
    // The texts come made from the reader's thread; lists made elsewhere get them here.
    if (m_listen.startTexts.size() != m_listen.startList.size() ||
        m_listen.rankingTexts.size() != m_listen.ranking.size())
        speaker::fillGridTexts(&m_listen);
    IBQuery2->setTexts(m_listen.startTexts);
    spaltenAnpassen(SMDBGrid2);
    Label4->setText(speaker::startListTitle(int(lists.startList.size())));
    standAnzeigen();
    titelAnzeigen();
    infoAnzeigen();
    // The start list is drawn in the next turn of the event loop and the ranking in the turn
    // after: a datagram that arrives meanwhile waits for one grid at most, never for both, and
    // each grid draws only its rows on the screen.
    if (!m_ranglisteFolgt) {
        m_ranglisteFolgt = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_ranglisteFolgt = false;
                IBQuery1->setTexts(m_listen.rankingTexts);
                spaltenAnpassen(SMDBGrid1);
                emit listenAngezeigt();
            },
            Qt::QueuedConnection);
    }

    if (m_vistrel->frmPfad->mannschaftspringen() && m_mannschaft) {
        // Beside the ranking, and only while the speaker has not closed it.
        if (!m_mannschaftZu && !m_mannschaft->isVisible())
            Mannschaft1Click();
        if (lists.teams)
            m_mannschaft->uebernehmen(*lists.teams);
        else
            m_mannschaft->FormActivate();
    }
}

void TfrmAnzeige::verloren(const QString &error) {
    // A database that stopped answering has been gone since the read or check that waits.
    const QDateTime since = m_vistrel->daten.notAnsweringSince();
    if (!m_verlorenSeit.isValid())
        m_verlorenSeit = since.isValid() ? since : QDateTime::currentDateTime();
    m_verlorenWeil = error;
    standAnzeigen();
}

void TfrmAnzeige::standAnzeigen() {
    if (!m_verlorenSeit.isValid()) {
        labStand->setText(QStringLiteral("Listen vom Stand %1").arg(uhrzeit(m_listen.readAt)));
        labStand->setToolTip({});
        labBanner->hide();
        return;
    }
    const QString alt =
        m_listen.readAt.isValid()
            ? QStringLiteral("die Listen zeigen den Stand von %1").arg(uhrzeit(m_listen.readAt))
            : QStringLiteral("noch keine Listen gelesen");
    const QString text = QStringLiteral("Keine Verbindung zur Datenbank seit %1 – %2. Neue Verbindung wird "
                                        "versucht.")
                             .arg(uhrzeit(m_verlorenSeit), alt);
    labStand->setText(text);
    labStand->setToolTip(m_verlorenWeil);
    // Across the window, in words and colour: the speaker must not take old lists for new.
    labBanner->setText(QStringLiteral("Achtung: ") + text + u'\n' + speaker::firstLine(m_verlorenWeil));
    labBanner->show();
}

void TfrmAnzeige::Aussenanzeige1Click() {
    m_vistrel->Form1->zeigen();
}

void TfrmAnzeige::Datenpfad1Click() {
    m_vistrel->frmPfad->zeigen();
}

void TfrmAnzeige::Sprecherinfo1Click(bool on) {
    Sprecherinfo1->setChecked(on);
    Sprecherinfo->setVisible(on);
    infoAnzeigen();
    IniFile ini(VistrelSettings::fileIn(m_vistrel->homeDir()));
    QString error;
    if (!VistrelSettings::writeSprecherInfo(ini, on, &error))
        labStand->setText(error);
}

void TfrmAnzeige::Mannschaft1Click() {
    if (!m_mannschaft)
        return;
    m_mannschaftZu = false;
    const bool wasVisible = m_mannschaft->isVisible();
    m_mannschaft->show();
    if (!wasVisible) {
        // Beside the ranking: the start list, the ranking and the teams share the width.
        const int width = Splitter1->width();
        Splitter1->setSizes({width * 3 / 10, width * 45 / 100, width / 4});
    }
    m_mannschaft->FormActivate();
}

void TfrmAnzeige::mannschaftAufnehmen(TfrmMannschaft *team) {
    m_mannschaft = team;
    Splitter1->addWidget(team);
    Splitter1->setStretchFactor(2, 2);
    team->hide();
    connect(team, &TfrmMannschaft::geschlossen, this, [this] { m_mannschaftZu = true; });
}

void TfrmAnzeige::FormClose() {
    // The broadcast goes on; the lists and the event wait for the next OK.
    m_vistrel->daten.close();
    IniFile ini(VistrelSettings::fileIn(m_vistrel->homeDir()));
    QString error;
    if (!ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("Pfad"), m_pfad, &error))
        labStand->setText(error);
}

void TfrmAnzeige::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

void TfrmAnzeige::contextMenuEvent(QContextMenuEvent *event) {
    PopupMenu1->popup(event->globalPos());
}

void TfrmAnzeige::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    skalieren();
}

bool TfrmAnzeige::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == Panel1)
        platzieren();
    if (event->type() == QEvent::Resize) {
        if (watched == SMDBGrid1->viewport())
            spaltenAnpassen(SMDBGrid1);
        else if (watched == SMDBGrid2->viewport())
            spaltenAnpassen(SMDBGrid2);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmAnzeige::skalieren() {
    const QWidget *central = centralWidget();
    const double scale =
        std::clamp(std::min(central->width() / designWidth, central->height() / designHeight), 0.6, 3.0);
    m_scale = scale;
    Panel1->setFixedHeight(scaled(137, scale));
    labBanner->setFont(arial(scaled(20, scale)));
    ListModel::scaleGrid(SMDBGrid2, arial(scaled(startListPx, scale)));
    ListModel::scaleGrid(SMDBGrid1, arial(scaled(rankingPx, scale)));
    platzieren();
}

void TfrmAnzeige::platzieren() {
    const double scale = m_scale;
    for (QWidget *panel : {PanelDressur, PanelKuer})
        panel->setGeometry(0, 0, Panel1->width(), Panel1->height());
    // Every label of the upper panel, the frames that carry them, and the lists' titles; the
    // labels keep inside the panel as it is now.
    for (QWidget *widget : centralWidget()->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<AutoLabel *>(widget)) {
            label->setScale(scale);
            continue;
        }
        if (auto *fit = qobject_cast<FitLabel *>(widget)) {
            fit->setScale(scale);
            continue;
        }
        const QVariant design = widget->property("design");
        if (design.isValid()) {
            const QRect r = design.toRect();
            widget->setGeometry(scaled(r.x(), scale), scaled(r.y(), scale), scaled(r.width(), scale),
                                scaled(r.height(), scale));
        }
        const QVariant px = widget->property("designPx");
        if (px.isValid()) {
            QFont font = widget->font();
            font.setPixelSize(scaled(px.toInt(), scale));
            widget->setFont(font);
        }
    }
    spaltenAnpassen(SMDBGrid2);
    spaltenAnpassen(SMDBGrid1);
}

void TfrmAnzeige::spaltenAnpassen(QTableView *grid) {
    // Numbers as wide as they need, the names and the result share the rest: a name is cut
    // only when the window has no room for it.
    // The result column is as wide as its longest text, within limits; the names share the rest.
    ListModel::fitColumns(grid, {0, 0, 5, 5, -1});
}
