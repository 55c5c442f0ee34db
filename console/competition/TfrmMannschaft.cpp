/*
 * Shows the team ranking in an upper table and the riders of the selected team in a lower one,
 * both backed by item models that are filled only from finished reads. FormActivate runs on every
 * show: it empties both models and queues one read of the ranking plus the first team's riders.
 * Picking another team queues a read of just its riders. A counter stamped on each read lets only
 * the newest answer fill the grids, a guarded window pointer drops answers that arrive after the
 * dialog is gone, and a flag stops the selection made while filling from starting another read.
 */
#include "TfrmMannschaft.h"

#include "common/Database.h"
#include "common/Logging.h"
#include "common/NumberText.h"
#include "console/core/ConsoleContext.h"
#include "console/core/DatabaseWorker.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Pairs a row-map field name with the header text shown for it; fill uses the titles, in order, as
// column headers.
struct Column {
    const char *field;
    const char *title;
};
// The order here is the grid's column order. Column 0 also carries the hidden team number under
// teamNumberRole.
const Column teamColumns[] = {{"RANG", "RANG"},
                              {"MANNSCHAFTSNAME", "MANNSCHAFTSNAME"},
                              {"FEHLER1", "FEHLER"},
                              {"ZEIT1", "ZEIT"},
                              {"ANZAHL_RITTE", "gew. Ritte"},
                              {"BOOL_STECHEN", "."},
                              {"R2_FEHLER", "noch mögliche Fehler"}};
const Column riderColumns[] = {
    {"KOPFNR", "K-Nr."}, {"PFNAM", "Pferd"}, {"NAME", "Name"}, {"SUMME", "Result"}};

// The team's number rides on the first cell of its row; the grid does not show it.
constexpr int teamNumberRole = Qt::UserRole + 1;

// A null or invalid value gives an empty cell. A double goes through numtext::general, and
// anything else becomes its string with the padding trimmed.
QString cellText(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return numtext::general(v.toDouble());
    return v.toString().trimmed();
}

// Replaces the model's whole content: clear drops the old rows and headers, then each row becomes
// one read-only item per column. A field missing from a row gives an invalid QVariant and so an
// empty cell. The raw value is kept under Qt::UserRole beside the display text.
template <size_t N>
void fill(QStandardItemModel *model, const QList<QVariantMap> &rows, const Column (&columns)[N]) {
    model->clear();
    QStringList titles;
    for (const Column &c : columns)
        titles << QString::fromUtf8(c.title);
    model->setHorizontalHeaderLabels(titles);
    for (const QVariantMap &row : rows) {
        QList<QStandardItem *> items;
        for (const Column &c : columns) {
            const QVariant v = row.value(QLatin1String(c.field));
            auto *item = new QStandardItem(cellText(v));
            item->setData(v, Qt::UserRole);
            item->setEditable(false);
            items << item;
        }
        model->appendRow(items);
    }
}

// A read-only table that selects single whole rows and hides the row numbers.
QTableView *grid(QWidget *parent, QStandardItemModel *model, const char *name) {
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    return view;
}

} // namespace

TfrmMannschaft::TfrmMannschaft(ConsoleContext *console) : QDialog(console->mainWindow()), m_console(console) {
    setObjectName(QStringLiteral("frmMannschaft"));
    setWindowTitle(QStringLiteral("Mannschaftrangierung"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(600, 450);
    IBQueryMannschaft = new QStandardItemModel(this);
    IBQueryReiter = new QStandardItemModel(this);
    DBGrid1 = grid(this, IBQueryMannschaft, "DBGrid1");
    DBGrid2 = grid(this, IBQueryReiter, "DBGrid2");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(DBGrid2, 1);
    // A row change made by the user and one made by setCurrentIndex in a read answer both arrive
    // here; m_fuellt tells the two apart.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { teamGewaehlt(current.row()); });
}

TfrmMannschaft::~TfrmMannschaft() = default;

void TfrmMannschaft::FormActivate() {
    // An empty ranking selects no team, and a failed one reads nothing: neither may leave the
    // riders of an earlier competition or database on show.
    fill(IBQueryMannschaft, {}, teamColumns);
    fill(IBQueryReiter, {}, riderColumns);
    struct Gelesen {
        QList<QVariantMap> teams, reiter;
    };
    auto gelesen = std::make_shared<Gelesen>();
    // Each read takes the next number. An answer is used only while its number is still m_lesung,
    // so a team picked after this read started, or a second activation, wins over this older
    // answer.
    const quint64 lesung = ++m_lesung;
    QPointer<TfrmMannschaft> fenster(this);
    m_console->datenbank().lesen(
        m_console->competition().databaseName(),
        [gelesen](PrfRepository &r, QString *e) {
            if (!r.teamRanking(&gelesen->teams, e))
                return false;
            // The first team is selected: its riders come with the ranking.
            if (!gelesen->teams.isEmpty())
                r.teamRiders(gelesen->teams.first().value(QStringLiteral("MANNSCHAFTSNUMMER")),
                             &gelesen->reiter);
            return true;
        },
        [fenster, gelesen, lesung](bool ok, const QString &error) {
            // fenster is null once the dialog is destroyed. A lesung behind m_lesung means a newer
            // read was started, for example by a team picked meanwhile, so this answer is dropped.
            if (!fenster || lesung != fenster->m_lesung)
                return;
            if (!ok) {
                qCWarning(lcDb) << "team ranking not read:" << error;
                return;
            }
            // setCurrentIndex below fires currentRowChanged. Without the flag, teamGewaehlt would
            // clear the riders and queue a second read for the team whose riders are already here.
            fenster->m_fuellt = true;
            fill(fenster->IBQueryMannschaft, gelesen->teams, teamColumns);
            // fill keeps only the listed columns, so MANNSCHAFTSNUMMER is stored separately on
            // each row's first item, where teamGewaehlt reads it.
            for (int r = 0; r < gelesen->teams.size(); ++r)
                fenster->IBQueryMannschaft->item(r, 0)->setData(
                    gelesen->teams[r].value(QStringLiteral("MANNSCHAFTSNUMMER")), teamNumberRole);
            if (!gelesen->teams.isEmpty())
                fenster->DBGrid1->setCurrentIndex(fenster->IBQueryMannschaft->index(0, 0));
            // These riders were read for the first team, which matches the row just made current.
            fill(fenster->IBQueryReiter, gelesen->reiter, riderColumns);
            fenster->m_fuellt = false;
        });
}

void TfrmMannschaft::teamGewaehlt(int row) {
    // The answer being filled brings this team's riders with it, so nothing is read here.
    if (m_fuellt)
        return;
    // The old riders go at once, so a slow read never shows them under the newly picked team.
    IBQueryReiter->clear();
    // An invalid index gives -1, and a row beyond the model has no item to read.
    if (row < 0 || row >= IBQueryMannschaft->rowCount())
        return;
    const QVariant team = IBQueryMannschaft->item(row, 0)->data(teamNumberRole);
    auto reiter = std::make_shared<QList<QVariantMap>>();
    const quint64 lesung = ++m_lesung;
    QPointer<TfrmMannschaft> fenster(this);
    m_console->datenbank().lesen(
        m_console->competition().databaseName(),
        [team, reiter](PrfRepository &r, QString *e) { return r.teamRiders(team, reiter.get(), e); },
        [fenster, reiter, lesung](bool ok, const QString &error) {
            // A failed read is logged even when a newer read has replaced it. A good answer fills
            // only if the dialog still exists and no read has started since; m_lesung is shared
            // with FormActivate, so an activation after this pick also discards it.
            if (!ok)
                qCWarning(lcDb) << "team riders not read:" << error;
            else if (fenster && lesung == fenster->m_lesung)
                fill(fenster->IBQueryReiter, *reiter, riderColumns);
        });
}

// The base handling runs first, then a fresh read, so each showing lists the current standings
// rather than what was on screen last time.
void TfrmMannschaft::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormActivate();
}
