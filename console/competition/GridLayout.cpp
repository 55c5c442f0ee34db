/*
 * Converts competition-grid column arrangements between GridColumn lists, a tab-separated text
 * form and Windows-1252 files, and moves them into and out of a QTableView. toText and fromText
 * are the text pair that save and load wrap, and defaults builds an arrangement from the start
 * list's default columns. apply pushes an arrangement into the view's header and the model's
 * titles, and capture reads the header back. In both directions model column 0 is the glyph column
 * and never appears in an arrangement.
 */
#include "GridLayout.h"

#include "StartList.h"
#include "StartListModel.h"
#include "common/Win1252.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSaveFile>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {
// fromText rejects any text whose first line, once trimmed, is not exactly this.
const QString magic = QStringLiteral("parcoura-grid 1");
}

namespace gridlayout {

QString toText(const QList<GridColumn> &columns) {
    QString text = magic + QStringLiteral("\r\n");
    for (const auto &c : columns) {
        QString title = c.title;
        // A tab or line break inside a title would break the line's four fields, so each becomes a
        // space; the field name is written unchanged.
        title.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        text += c.field + u'\t' + title + u'\t' + QString::number(c.width) + u'\t' +
                (c.visible ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("\r\n");
    }
    return text;
}

std::optional<QList<GridColumn>> fromText(const QString &text, QString *error) {
    // CRLF is turned into LF so that files with either line end read the same.
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    if (lines.isEmpty() || lines.first().trimmed() != magic) {
        if (error)
            *error = QStringLiteral("Die Datei ist keine Grid-Ansicht von Parcoura.");
        return std::nullopt;
    }
    QList<GridColumn> columns;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const QStringList parts = lines[i].split(u'\t');
        bool widthOk = false;
        // value(2) gives an empty string when the line has fewer than three parts, so toInt fails
        // instead of reading past the end.
        const int width = parts.value(2).toInt(&widthOk);
        // For example "NAME<TAB>Reiter<TAB>150" has three parts and is rejected, and so is a width
        // of -5.
        if (parts.size() != 4 || parts[0].trimmed().isEmpty() || !widthOk || width < 0) {
            if (error)
                *error = QStringLiteral("Zeile %1 der Grid-Ansicht ist fehlerhaft.").arg(i + 1);
            return std::nullopt;
        }
        // The field is upper-cased to match the model's upper-case lookup; any fourth field except
        // "0" means visible, and a width of 0 marks the column as fitted.
        columns.append({parts[0].trimmed().toUpper(), parts[1], width,
                        parts[3].trimmed() != QLatin1String("0"), width == 0});
    }
    return columns;
}

bool save(const QString &path, const QList<GridColumn> &columns, QString *error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old layout in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(win1252::encode(toText(columns))) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("Die Grid-Ansicht %1 kann nicht gespeichert werden: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<QList<GridColumn>> load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Grid-Ansicht %1 kann nicht geöffnet werden: %2")
                         .arg(path, file.errorString());
        return std::nullopt;
    }
    QString why;
    // The whole file is decoded from Windows-1252 before parsing, and a parse error is prefixed
    // with the path.
    auto columns = fromText(win1252::decode(file.readAll()), &why);
    if (!columns && error)
        *error = path + QStringLiteral(": ") + why;
    return columns;
}

QList<GridColumn> defaults() {
    QList<GridColumn> columns;
    for (const auto &c : startlist::defaultColumns())
        columns.append({c.field, c.title, c.width, true, true});
    return columns;
}

namespace {

// What a column needs to show its title and every value whole, as the grid draws them.
int neededWidth(const QTableView *view, const StartListModel *model, int logical) {
    const QFontMetrics metrics(view->font());
    // The item view's text margin on either side, and the grid line.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
    // Starting from the header's size hint keeps the title whole; empty cells are skipped.
    int widest = view->horizontalHeader()->sectionSizeHint(logical);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString text = model->data(model->index(row, logical), Qt::DisplayRole).toString();
        if (!text.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(text) + margin);
    }
    return widest;
}

} // namespace

void apply(QTableView *view, StartListModel *model, const QList<GridColumn> &columns) {
    QHeaderView *header = view->horizontalHeader();
    // Back to the model's own order first, then every field hidden but the glyph column.
    for (int logical = 0; logical < model->columnCount(); ++logical) {
        const int visual = header->visualIndex(logical);
        if (visual != logical)
            header->moveSection(visual, logical);
        header->setSectionHidden(logical, logical != 0);
    }
    // The glyph column gets 20 pixels, room for the 12x12 glyphs.
    header->resizeSection(0, 20);
    int position = 1;
    for (const auto &c : columns) {
        model->setTitle(c.field, c.title);
        // The title is stored before the column is checked, so titles of fields missing from the
        // current statement are still kept in the model.
        const int logical = model->fieldColumn(c.field);
        if (logical < 1)
            continue;
        // Positions count up from 1, so the named columns follow the glyph column in layout order.
        header->moveSection(header->visualIndex(logical), position++);
        header->setSectionHidden(logical, !c.visible);
        const bool fit = c.fitted && c.visible;
        // A fitted column of width 40 whose widest value needs 55 pixels gets 55; a column that is
        // not fitted gets exactly its width.
        header->resizeSection(logical, fit ? std::max(c.width, neededWidth(view, model, logical)) : c.width);
    }
}

QList<GridColumn> capture(const QTableView *view, const StartListModel *model) {
    const QHeaderView *header = view->horizontalHeader();
    QList<GridColumn> columns;
    // Visual position 0 is skipped because apply keeps the glyph column there.
    for (int visual = 1; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString field = model->fieldAt(logical);
        if (field.isEmpty())
            continue;
        const bool hidden = header->isSectionHidden(logical);
        columns.append({field, model->title(field),
                        header->sectionSize(logical) ? header->sectionSize(logical) : 64, !hidden});
    }
    return columns;
}

} // namespace gridlayout
