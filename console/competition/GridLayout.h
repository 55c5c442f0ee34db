#pragma once

#include <QList>
#include <QString>
#include <optional>

class QTableView;
class StartListModel;

// A column arrangement of the competition grid as stored in a layout file ("umlauf.txt", ...):
// one line per column in display order, "field<TAB>title<TAB>width<TAB>visible", after a first
// line naming the format. Files are Windows-1252 text.
struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    bool visible = true;
    // No layout file gave the width (the arrangement before any file is loaded, or a width of
    // 0 in a file): width is then only the least, and the column grows to its widest value and
    // its title.
    bool fitted = false;
    bool operator==(const GridColumn &) const = default;
};

namespace gridlayout {

QString toText(const QList<GridColumn> &columns);
// Nothing (and a German message) when the text is no layout.
std::optional<QList<GridColumn>> fromText(const QString &text, QString *error = nullptr);

bool save(const QString &path, const QList<GridColumn> &columns, QString *error = nullptr);
std::optional<QList<GridColumn>> load(const QString &path, QString *error = nullptr);

// The layout before any file is loaded.
QList<GridColumn> defaults();

// Shows the model's fields in the layout's order, widths and titles; fields the layout does not
// name are hidden. The glyph column stays first. A fitted column is made as wide as its widest
// value and its title need, at least its width.
void apply(QTableView *view, StartListModel *model, const QList<GridColumn> &columns);
// The arrangement the view shows now: every field in display order, hidden ones marked.
QList<GridColumn> capture(const QTableView *view, const StartListModel *model);

} // namespace gridlayout
