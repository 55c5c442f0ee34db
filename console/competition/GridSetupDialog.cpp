/*
 * Lets the user edit a copy of a column arrangement. setColumns fills the list with one checkable
 * row per field, and the title edit and width box write into m_columns at the current row as they
 * change. The up and down buttons move both the copy and the list item, so row indexes always
 * match between them. columns() returns the copy with visibility read from the check boxes.
 */
#include "GridSetupDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

GridSetupDialog::GridSetupDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GridSetupDialog"));
    setWindowTitle(QStringLiteral("Grid setup"));
    lstSpalten = new QListWidget(this);
    edtTitel = new QLineEdit(this);
    spnBreite = new QSpinBox(this);
    // Width 0 is allowed; when saved to a layout file, a width of 0 loads back as a fitted column.
    spnBreite->setRange(0, 1000);
    auto *up = new QPushButton(QStringLiteral("Nach oben"), this);
    auto *down = new QPushButton(QStringLiteral("Nach unten"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(lstSpalten, 0, 0, 4, 1);
    layout->addWidget(up, 0, 1);
    layout->addWidget(down, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Titel"), this), 2, 1);
    layout->addWidget(edtTitel, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Breite"), this), 3, 1);
    layout->addWidget(spnBreite, 3, 2);
    layout->addWidget(buttons, 4, 0, 1, 3);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lstSpalten, &QListWidget::currentRowChanged, this, &GridSetupDialog::currentChanged);
    // textEdited fires only on user input, so the setText in currentChanged does not write back.
    connect(edtTitel, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int r = lstSpalten->currentRow();
        if (r >= 0)
            m_columns[r].title = t;
    });
    // valueChanged also fires from the setValue in currentChanged, but by then the current row is
    // already the new one, so the same width is written back.
    connect(spnBreite, &QSpinBox::valueChanged, this, [this](int w) {
        const int r = lstSpalten->currentRow();
        if (r >= 0)
            m_columns[r].width = w;
    });
}

void GridSetupDialog::setColumns(const QList<GridColumn> &columns) {
    m_columns = columns;
    lstSpalten->clear();
    for (const auto &c : m_columns) {
        auto *item = new QListWidgetItem(c.field, lstSpalten);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    // Selecting the first row fills the title and width editors through currentChanged.
    if (!m_columns.isEmpty())
        lstSpalten->setCurrentRow(0);
}

QList<GridColumn> GridSetupDialog::columns() const {
    QList<GridColumn> out = m_columns;
    for (int i = 0; i < out.size(); ++i)
        out[i].visible = lstSpalten->item(i)->checkState() == Qt::Checked;
    return out;
}

void GridSetupDialog::moveCurrent(int delta) {
    const int r = lstSpalten->currentRow();
    const int to = r + delta;
    // A move past either end, or with no current row, does nothing.
    if (r < 0 || to < 0 || to >= m_columns.size())
        return;
    m_columns.swapItemsAt(r, to);
    // Taking and reinserting the item keeps its check state; setCurrentRow then refills the
    // editors for the moved column.
    QListWidgetItem *item = lstSpalten->takeItem(r);
    lstSpalten->insertItem(to, item);
    lstSpalten->setCurrentRow(to);
}

void GridSetupDialog::currentChanged() {
    const int r = lstSpalten->currentRow();
    if (r < 0 || r >= m_columns.size())
        return;
    edtTitel->setText(m_columns[r].title);
    spnBreite->setValue(m_columns[r].width);
}
