#include "TfrmAnzeige.h"

#include "AutoLabel.h"
#include "ListModel.h"
#include "TForm1.h"
#include "TfrmMannschaft.h"
#include "TfrmPfad.h"
#include "Vistrel.h"
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "display/core/SpeakerState.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The colour of an active title bar, behind the list titles.
const QColor titleBar(0x00, 0x00, 0x80);
// The light 3D colour of the alternate grid rows.
const QColor light3D(0xE3, 0xE3, 0xE3);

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
    buildSpringen();
    PanelDressur = overlay(Panel1, QStringLiteral("PanelDressur"));
    buildDressur();
    PanelKuer = overlay(Panel1, QStringLiteral("PanelKuer"));
    buildKuer();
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
    connect(Aussenanzeige1, &QAction::triggered, this, &TfrmAnzeige::Aussenanzeige1Click);
    connect(Datenpfad1, &QAction::triggered, this, &TfrmAnzeige::Datenpfad1Click);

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
    m_pfad = settings.pfad;
    m_startRequest = daten->open(settings.pfad, settings.login);
    PanelDressur->hide();
    PanelKuer->hide();
}

QLabel *TfrmAnzeige::fixedLabel(const QString &name, QWidget *parent, int x, int y, int w, int h, int px) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(arial(px));
    label->setGeometry(x, y, w, h);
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
    new AutoLabel({}, QStringLiteral("incl. Zeitfehler:"), Panel1, 224, 98, arial(11, false));
    new AutoLabel({}, QStringLiteral("incl. Strafsec.:"), Panel1, 536, 98, arial(11, false));

    Panel4 = new QFrame(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::Panel);
    Panel4->setFrameShadow(QFrame::Raised);
    Panel4->setGeometry(128, 112, 737, 25);
    Label7 = new QLabel(Panel4);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setFont(arial(13, false));
    Label7->setGeometry(16, 6, 737 - 24, 17);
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
    autoLabel(QStringLiteral("labKurNr"), {}, PanelKuer, 8, 14, arial(21));
    autoLabel(QStringLiteral("labKurPferd"), {}, PanelKuer, 64, 14, arial(21));
    autoLabel(QStringLiteral("labKurReiter"), {}, PanelKuer, 416, 14, arial(21));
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
    Splitter1->setSizes({433, 1366 - 433 - 3});

    const QColor window = palette().color(QPalette::Base);
    IBQuery2 = new ListModel({{QStringLiteral("STARTNUM"), QStringLiteral("lfd. Nr"), 35},
                              {QStringLiteral("KOPFNR"), QStringLiteral("K-Nr."), 53},
                              {QStringLiteral("PFNAM"), QStringLiteral("Pferd / Horse"), 158},
                              {QStringLiteral("NAME"), QStringLiteral("Reiter / Rider"), 180},
                              {QStringLiteral("SUMME"), QStringLiteral(" "), 90}},
                             this);
    ListModel::setUpGrid(SMDBGrid2, IBQuery2, arial(13), 20, window, light3D);
    IBQuery1 = new ListModel({{QStringLiteral("RANG"), QStringLiteral("Rang"), 33},
                              {QStringLiteral("KOPFNR"), QStringLiteral("K-Nr."), 36},
                              {QStringLiteral("PFNAM"), QStringLiteral("Pferd / Horse"), 173},
                              {QStringLiteral("NAME"), QStringLiteral("Reiter / Rider"), 226},
                              {QStringLiteral("SUMME"), QStringLiteral("Ergebnis/Result"), 204}},
                             this);
    ListModel::setUpGrid(SMDBGrid1, IBQuery1, arial(16), 23, window, light3D);
}

void TfrmAnzeige::anzeigen() {
    const speaker::State &state = m_vistrel->live.state();
    for (auto it = state.labels.cbegin(); it != state.labels.cend(); ++it) {
        QLabel *label = m_labels.value(it.key());
        if (!label)
            continue;
        if (auto *self = qobject_cast<AutoLabel *>(label))
            self->setText(it.value());
        else
            label->setText(it.value());
    }
    QColor colour = palette().color(QPalette::WindowText);
    if (state.zeitFarbe == speaker::TimeColour::Red)
        colour = Qt::red;
    else if (state.zeitFarbe == speaker::TimeColour::Face)
        colour = Panel1->palette().color(QPalette::Window);
    QPalette palette = labZeit->palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        labZeit->setPalette(palette);
    }
    for (const Judge &judge : dressurJudges) {
        const QString name = QString::fromLatin1(judge.heading);
        m_labels.value(name)->setVisible(!state.hiddenHeadings.contains(name));
    }
    PanelDressur->setVisible(state.dressurVisible());
    PanelKuer->setVisible(state.kuerVisible());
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
    optionenSenden();
    m_okRequest = m_vistrel->daten.open(settings.pfad, settings.login);
}

void TfrmAnzeige::verbunden(int request) {
    m_verlorenSeit = QDateTime();
    if (request != m_okRequest) {
        if (request == m_startRequest)
            labStand->setText(QStringLiteral("Verbunden mit %1").arg(m_pfad));
        return;
    }
    show();
    IBEvents1EventAlert(QStringLiteral("update"));
}

void TfrmAnzeige::nichtVerbunden(int request, const QString &error) {
    labStand->setText(error);
    // A later OK has overtaken this one.
    if (request != m_startRequest && request != m_okRequest)
        return;
    // The speaker corrects the path in the dialog, which stays open; the program goes on.
    dialogs::error(m_vistrel->frmPfad, QStringLiteral("Achtung"), error);
}

void TfrmAnzeige::listenUebernehmen(const speaker::Lists &lists) {
    m_listen = lists;
    m_verlorenSeit = QDateTime();
    QVector<QVector<QVariant>> start;
    start.reserve(lists.startList.size());
    for (const speaker::StartRow &row : lists.startList)
        start.append(
            {row.startnum, row.kopfnr ? QVariant(*row.kopfnr) : QVariant(), row.pfnam, row.name, row.summe});
    IBQuery2->setRows(std::move(start));
    Label4->setText(speaker::startListTitle(int(lists.startList.size())));
    m_rangliste.clear();
    m_rangliste.reserve(lists.ranking.size());
    for (const livepage::RankingRow &row : lists.ranking)
        m_rangliste.append({row.rang ? QVariant(*row.rang) : QVariant(),
                            row.kopfnr ? QVariant(*row.kopfnr) : QVariant(), row.pfnam, row.name, row.summe});
    standAnzeigen();
    // The start list is drawn now and the ranking in the next turn of the event loop: a
    // datagram that arrives meanwhile waits for one grid at most, never for both.
    if (SMDBGrid2->isVisible())
        SMDBGrid2->viewport()->repaint();
    if (!m_ranglisteFolgt) {
        m_ranglisteFolgt = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_ranglisteFolgt = false;
                IBQuery1->setRows(std::move(m_rangliste));
                m_rangliste.clear();
                emit listenAngezeigt();
            },
            Qt::QueuedConnection);
    }

    if (m_vistrel->frmPfad->mannschaftspringen() && m_vistrel->frmMannschaft) {
        TfrmMannschaft *team = m_vistrel->frmMannschaft;
        team->show();
        team->raise();
        if (lists.teams)
            team->uebernehmen(*lists.teams);
        else
            team->FormActivate();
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
        return;
    }
    const QString alt =
        m_listen.readAt.isValid()
            ? QStringLiteral("die Listen zeigen den Stand von %1").arg(uhrzeit(m_listen.readAt))
            : QStringLiteral("noch keine Listen gelesen");
    labStand->setText(QStringLiteral("Keine Verbindung zur Datenbank seit %1 – %2. Neue Verbindung wird "
                                     "versucht.")
                          .arg(uhrzeit(m_verlorenSeit), alt));
    labStand->setToolTip(m_verlorenWeil);
}

void TfrmAnzeige::Aussenanzeige1Click() {
    m_vistrel->Form1->zeigen();
}

void TfrmAnzeige::Datenpfad1Click() {
    m_vistrel->frmPfad->zeigen();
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
