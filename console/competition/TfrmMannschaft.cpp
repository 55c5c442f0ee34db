#include "TfrmMannschaft.h"

#include "common/Database.h"
#include "common/NumberText.h"
#include "console/core/ConsoleContext.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct Column {
    const char *field;
    const char *title;
};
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

QString cellText(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return numtext::general(v.toDouble());
    return v.toString().trimmed();
}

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
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { teamGewaehlt(current.row()); });
}

TfrmMannschaft::~TfrmMannschaft() = default;

bool TfrmMannschaft::FormActivate() {
    // An empty ranking selects no team, and a failed one reads nothing: neither may leave the
    // riders of an earlier competition or database on show.
    fill(IBQueryMannschaft, {}, teamColumns);
    fill(IBQueryReiter, {}, riderColumns);
    DatabaseConnection &verbindung = m_console->connection();
    QString error;
    if (!verbindung.open(m_console->competition().databaseName(), db::loginFrom(m_console->ini()), &error))
        return false;
    QList<QVariantMap> rows;
    if (!verbindung.run([&rows](PrfRepository &r, QString *e) { return r.teamRanking(&rows, e); }, &error))
        return false;
    fill(IBQueryMannschaft, rows, teamColumns);
    for (int r = 0; r < rows.size(); ++r)
        IBQueryMannschaft->item(r, 0)->setData(rows[r].value(QStringLiteral("MANNSCHAFTSNUMMER")),
                                               teamNumberRole);
    if (!rows.isEmpty()) {
        DBGrid1->setCurrentIndex(IBQueryMannschaft->index(0, 0));
        teamGewaehlt(0);
    }
    return true;
}

void TfrmMannschaft::teamGewaehlt(int row) {
    IBQueryReiter->clear();
    if (row < 0 || row >= IBQueryMannschaft->rowCount() || !m_console->connection().isOpen())
        return;
    QList<QVariantMap> rows;
    const QVariant team = IBQueryMannschaft->item(row, 0)->data(teamNumberRole);
    if (m_console->repository().teamRiders(team, &rows))
        fill(IBQueryReiter, rows, riderColumns);
}

void TfrmMannschaft::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormActivate();
}
