/*
 * Shows the team ranking and the riders of the selected team in two stacked grids, filled from a
 * Teams value that arrives through uebernehmen. uebernehmen turns the ranking's field maps into
 * rows for IBQuery1 and keeps the team chosen before selected. reiterZeigen then looks up that
 * team's number in m_teams.riders to fill IBTable1. Any change of the current row in the first
 * grid also runs reiterZeigen, so the riders follow the selection. MannschaftSuchen only works
 * after a read has set m_geoeffnet, and closing clears it; activating the shown window asks the
 * list service for a fresh read.
 */
#include "TfrmMannschaft.h"

#include "ListModel.h"
#include "Vistrel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The ranking grid's first row colour, used with white; the riders' grid takes its two colours
// from the palette instead.
const QColor moneyGreen(0xC0, 0xDC, 0xC0);

// Sized in pixels, not points, so the text keeps its size whatever the screen's dpi setting.
QFont arial(int px) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(px);
    font.setBold(true);
    return font;
}

// Builds one row per map, with the cells in the model's column order, each read from the column's
// field. A field missing from a map gives an invalid QVariant for that cell. Example: columns RANG
// and MANNSCHAFTSNAME with the map {RANG: 1, MANNSCHAFTSNAME: "A"} give the row [1, "A"].
QVector<QVector<QVariant>> rowsOf(const QList<QVariantMap> &maps, const ListModel *model) {
    QVector<QVector<QVariant>> rows;
    rows.reserve(maps.size());
    for (const QVariantMap &map : maps) {
        QVector<QVariant> row;
        for (const ListModel::Column &column : model->columns())
            row.append(map.value(column.field));
        rows.append(row);
    }
    return rows;
}

} // namespace

TfrmMannschaft::TfrmMannschaft(Vistrel *vistrel) : QWidget(nullptr), m_vistrel(vistrel) {
    setObjectName(QStringLiteral("frmMannschaft"));
    setWindowTitle(QStringLiteral("Mannschaftrangierung"));
    resize(504, 283);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Its title bar within the speaker's display, with its own way to close it.
    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 2, 2);
    // The title text is copied once here; a later setWindowTitle does not change the label.
    labTitel = new QLabel(windowTitle(), bar);
    labTitel->setObjectName(QStringLiteral("labTitel"));
    labTitel->setFont(arial(18));
    labTitel->setProperty("designPx", 18);
    barLayout->addWidget(labTitel, 1);
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), bar);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    // A click on the button does not take the keyboard focus from the grid.
    btnSchliessen->setFocusPolicy(Qt::NoFocus);
    barLayout->addWidget(btnSchliessen);
    // close() runs closeEvent below, which clears m_geoeffnet and emits geschlossen.
    connect(btnSchliessen, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(bar);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    layout->addWidget(Splitter1);
    SMDBGrid1 = new QTableView(Splitter1);
    SMDBGrid1->setObjectName(QStringLiteral("SMDBGrid1"));
    SMDBGrid2 = new QTableView(Splitter1);
    SMDBGrid2->setObjectName(QStringLiteral("SMDBGrid2"));
    // Splits the form's 283-pixel height: 137 for the ranking and 146 for the riders.
    Splitter1->setSizes({137, 283 - 137});

    // Each entry's first string is the map field that rowsOf reads for that column.
    IBQuery1 = new ListModel({{QStringLiteral("RANG"), {}, 37},
                              {QStringLiteral("MANNSCHAFTSNAME"), {}, 248},
                              {QStringLiteral("FEHLER1"), {}, 55},
                              {QStringLiteral("ZEIT1"), {}, 50},
                              {QStringLiteral("BOOL_STECHEN"), QStringLiteral("St"), 23},
                              {QStringLiteral("ANZAHL_RITTE"), QStringLiteral("gew.Ritte"), 44}},
                             this);
    ListModel::setUpGrid(SMDBGrid1, IBQuery1, arial(13), 19, moneyGreen, Qt::white);
    SMDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    SMDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The speaker clicks a team; the grid itself takes no focus away from the display.
    SMDBGrid1->setFocusPolicy(Qt::ClickFocus);
    // Fires on a click and also on zeileWaehlen's setCurrentIndex, whenever the row actually
    // changes, and refills the riders' grid.
    connect(SMDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmMannschaft::reiterZeigen);

    // The riders' grid only shows, unlike the designer's editable table: the display never
    // writes the competition database.
    IBTable1 = new ListModel({{QStringLiteral("KOPFNR"), QStringLiteral("K-Nr."), 38},
                              {QStringLiteral("PFNAM"), {}, 158},
                              {QStringLiteral("NAME"), {}, 183},
                              {QStringLiteral("SUMME"), {}, 97}},
                             this);
    ListModel::setUpGrid(SMDBGrid2, IBTable1, font(), 19, palette().color(QPalette::Base),
                         palette().color(QPalette::AlternateBase));
    // Beside the ranking the pane is as wide as the display leaves it: the columns fill it.
    SMDBGrid1->viewport()->installEventFilter(this);
    SMDBGrid2->viewport()->installEventFilter(this);
}

// The viewports are watched because their size is what the columns have to fill. The ranking's
// weight list has a non-zero entry only for the team-name column. The event is still passed on, so
// the viewport handles its resize as usual.
bool TfrmMannschaft::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize) {
        if (watched == SMDBGrid1->viewport())
            ListModel::fitColumns(SMDBGrid1, {0, 1, 0, 0, 0, 0});
        else if (watched == SMDBGrid2->viewport())
            ListModel::fitColumns(SMDBGrid2, {0, 5, 5, -1});
    }
    return QWidget::eventFilter(watched, event);
}

// Only starts a read; the grids change later, when teamsRead reaches uebernehmen.
void TfrmMannschaft::FormActivate() {
    m_vistrel->daten.readTeams();
}

void TfrmMannschaft::FormClose() {
    m_geoeffnet = false;
}

// A new read starts each time the shown window becomes active; activation while hidden starts
// none.
bool TfrmMannschaft::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate && isVisible())
        FormActivate();
    return QWidget::event(event);
}

// geschlossen is emitted after m_geoeffnet is false, so a receiver already sees the window as not
// opened.
void TfrmMannschaft::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
    emit geschlossen();
}

void TfrmMannschaft::uebernehmen(const speaker::Teams &teams) {
    // Read before m_teams is replaced, because the current row indexes the old ranking.
    const int selected = gewaehlteMannschaft();
    m_teams = teams;
    IBQuery1->setRows(rowsOf(m_teams.ranking, IBQuery1));
    m_geoeffnet = true;
    // The team selected before stays selected; else the first one, as an opened query stands.
    int row = 0;
    // Example: team 7 was at row 2 and the new read puts it at row 0, so row 0 is selected. With
    // no team selected (0), or team 7 gone, row stays 0. If a number occurs twice, the last match
    // wins.
    for (int i = 0; i < m_teams.ranking.size(); ++i)
        if (selected != 0 &&
            m_teams.ranking[i].value(QStringLiteral("MANNSCHAFTSNUMMER")).toInt() == selected)
            row = i;
    // An empty ranking clears the selection instead of selecting a row that does not exist.
    zeileWaehlen(m_teams.ranking.isEmpty() ? -1 : row);
    // Called directly because the new data may keep the same row index, and then currentRowChanged
    // is not emitted although the riders may differ.
    reiterZeigen();
}

// No current index (row -1) or a row past the ranking gives 0. A missing or non-numeric
// MANNSCHAFTSNUMMER also gives 0 through toInt.
int TfrmMannschaft::gewaehlteMannschaft() const {
    const int row = SMDBGrid1->selectionModel()->currentIndex().row();
    if (row < 0 || row >= m_teams.ranking.size())
        return 0;
    return m_teams.ranking[row].value(QStringLiteral("MANNSCHAFTSNUMMER")).toInt();
}

void TfrmMannschaft::MannschaftSuchen(int nummer) {
    if (!m_geoeffnet)
        return;
    const QString text = QString::number(nummer);
    for (int i = 0; i < m_teams.ranking.size(); ++i) {
        // Compared as trimmed text, so a number stored as " 12" still matches 12; the first
        // matching team is selected.
        if (m_teams.ranking[i].value(QStringLiteral("MANNSCHAFTSNUMMER")).toString().trimmed() == text) {
            zeileWaehlen(i);
            return;
        }
    }
    // A number no team has leaves the selection where it is, rather than on the last team,
    // whose riders the speaker would then take for the announced team.
}

void TfrmMannschaft::zeileWaehlen(int row) {
    // Clearing also drops the current index, so gewaehlteMannschaft returns 0 afterwards.
    if (row < 0) {
        SMDBGrid1->selectionModel()->clear();
        return;
    }
    const QModelIndex index = IBQuery1->index(row, 0);
    // Makes the row current and selects it whole, replacing any earlier selection.
    SMDBGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    SMDBGrid1->scrollTo(index);
}

void TfrmMannschaft::reiterZeigen() {
    // With nothing selected the number is 0; value() on a missing key gives an empty list, so the
    // riders' grid empties.
    const int nummer = gewaehlteMannschaft();
    IBTable1->setRows(rowsOf(m_teams.riders.value(nummer), IBTable1));
    // Refit here because the rows change without the viewport being resized, so the event filter
    // does not run.
    ListModel::fitColumns(SMDBGrid2, {0, 5, 5, -1});
}
