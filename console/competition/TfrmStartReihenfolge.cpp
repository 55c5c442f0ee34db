// The start order of the competition list: moving starters by drag and drop, the nations cup
// start list, the starter entry and removal windows, the team ranking and the search.

#include "FindDialog.h"
#include "StartListModel.h"
#include "TfrmMannschaft.h"
#include "TfrmStart.h"
#include "common/Database.h"
#include "common/Dialogs.h"
#include "console/core/ConsoleContext.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>

namespace {

const QString dragMimeType = QStringLiteral("application/x-parcoura-startliste");

// Drag and drop on the grid's viewport. The drag starts once the pointer has moved by the
// platform's drag distance, so that a plain click still only selects the row.
class GridDrag : public QObject {
public:
    GridDrag(TfrmStart *start, QTableView *grid)
        : QObject(grid), m_start(start), m_grid(grid), m_viewport(grid->viewport()) {
        m_viewport->setAcceptDrops(true);
        m_viewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The viewport sends its last events while the view around it is already half
        // destroyed; the view must not be asked which widget its viewport is then.
        if (!m_viewport || watched != m_viewport)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_pressedAt = mouse->position().toPoint();
                m_start->DBGrid1StartDrag(m_grid->rowAt(m_pressedAt.y()));
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(mouse->buttons() & Qt::LeftButton) || m_start->dragGridRow < 0 ||
                (mouse->position().toPoint() - m_pressedAt).manhattanLength() <
                    QApplication::startDragDistance())
                return false;
            auto *drag = new QDrag(m_grid);
            auto *data = new QMimeData;
            data->setData(dragMimeType, QByteArray::number(m_start->dragGridRow));
            drag->setMimeData(data);
            drag->exec(Qt::MoveAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasFormat(dragMimeType) && m_start->DBGrid1DragOver(drag->source()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (!drop->mimeData()->hasFormat(dragMimeType) || !m_start->DBGrid1DragOver(drop->source()))
                return true;
            drop->acceptProposedAction();
            // The move reloads the list; it runs once the platform's drag has ended.
            const int row = m_grid->rowAt(drop->position().toPoint().y());
            QPointer<TfrmStart> start(m_start);
            QMetaObject::invokeMethod(
                m_start,
                [start, row] {
                    if (start)
                        start->DBGrid1DragDrop(row);
                },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TfrmStart *m_start;
    QTableView *m_grid;
    QPointer<QWidget> m_viewport;
    QPoint m_pressedAt;
};

} // namespace

void TfrmStart::dragAndDropEinrichten() {
    new GridDrag(this, DBGrid1);
}

void TfrmStart::DBGrid1StartDrag(int gridRow) {
    dragGridRow = gridRow;
    // The row under the pointer is the one the press makes current.
    dragListPosition = gridRow + 1;
}

bool TfrmStart::DBGrid1DragOver(QObject *source) const {
    return qobject_cast<QTableView *>(source) != nullptr;
}

void TfrmStart::DBGrid1DragDrop(int gridRow) {
    const int from = dragListPosition;
    const int startRow = dragGridRow;
    dragGridRow = -1;
    if (startRow < 0 || gridRow == startRow)
        return;
    const int to = from + (gridRow - startRow);
    if (to >= 1)
        MoveStarter(from, to);
}

bool TfrmStart::MoveStarter(int from, int to) {
    const bool mannschaft = m_console->competition().mannschaft();
    if (!m_console->connection().isOpen()) {
        showError(QStringLiteral("Die Teilnehmerliste ist nicht geladen."));
        return false;
    }
    if (QString error; !m_console->datenbankAntwortet(&error)) {
        showError(error);
        return false;
    }
    DBGrid1->setUpdatesEnabled(false);
    QList<std::pair<qint64, int>> nummern;
    int offset = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (IBQueryStart->value(row, QStringLiteral("BOOL_START")).toInt() <= 0)
            continue;
        const int d = row + 1;
        // A starter moved onto its own place keeps it; counting it as moved would give
        // everyone behind it the number of the one before.
        const bool moved = d == from && from != to;
        if (moved)
            offset -= 1;
        if (d == to && to < from)
            offset += 1;
        nummern.append(
            {IBQueryStart->value(row, QStringLiteral("ID")).toLongLong(), moved ? to : d + offset});
        if (d == to && from < to)
            offset += 1;
    }
    QString error;
    const bool ok = m_console->repository().renumber(nummern, mannschaft, &error);
    if (!ok) {
        DBGrid1->setUpdatesEnabled(true);
        showError(QStringLiteral("Die Startfolge wurde nicht geändert: ") + error);
        return false;
    }
    Start1Click();
    setCurrentRow(to - 1);
    DBGrid1->setUpdatesEnabled(true);
    return true;
}

bool TfrmStart::Nationenpreis1Click() {
    dialogs::information(this, QStringLiteral("Achtung"),
                         QStringLiteral("Achtung, bitte die Startfolge kontrollieren!"));
    if (!reloadList(QStringLiteral(" order by prf.mannschaftsplatz, prf.startnum"), false))
        return false;
    // The first move numbers everyone in team order (with the first two swapped) and reloads
    // in the normal order; the second swaps the first two back.
    return MoveStarter(1, 2) && MoveStarter(2, 1);
}

void TfrmStart::Export1Click() {
    m_console->requests().exportieren();
}

void TfrmStart::Einfuegen1Click() {
    m_console->requests().teilnehmerEinfuegen();
}

void TfrmStart::Entfernen1Click() {
    m_console->requests().teilnehmerEntfernen();
}

void TfrmStart::Mannschaftsrangierung1Click() {
    m_console->requests().mannschaftZeigen();
}

void TfrmStart::Suche1Click() {
    if (!frmSuche)
        frmSuche = new FindDialog(this);
    if (dialogs::exec(frmSuche) == QDialog::Accepted)
        KopfnummerSuchen(frmSuche->edtSuche->text());
}

bool TfrmStart::KopfnummerSuchen(const QString &text) {
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant kopfNr = IBQueryStart->value(row, QStringLiteral("KOPFNR"));
        if (!kopfNr.isNull() && QString::number(kopfNr.toInt()).startsWith(text.trimmed())) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TfrmStart::zeileMitId(qint64 id) {
    for (int row = 0; row < rowCount(); ++row)
        if (IBQueryStart->value(row, QStringLiteral("ID")).toLongLong() == id) {
            setCurrentRow(row);
            return;
        }
    setCurrentRow(rowCount() - 1);
}

bool TfrmStart::zeileMitKopfNr(int kopfNr) {
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant value = IBQueryStart->value(row, QStringLiteral("KOPFNR"));
        if (!value.isNull() && value.toInt() == kopfNr) {
            setCurrentRow(row);
            return true;
        }
    }
    return false;
}
