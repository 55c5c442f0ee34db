#pragma once

#include "PrintedLists.h"

#include <QList>
#include <functional>

class QPagedPaintDevice;

// The pages of the printed lists: banded reports on A4 portrait, laid out in millimetres from
// the paper's corner and painted with QPainter on a printer, the preview or a PDF writer.
namespace printedlists {

// The three reports behind the four lists: the start list serves "Startliste" and
// "Stechliste".
enum class Report { StartList, ResultList, StarterBoard };
Report reportOf(List list);

enum class Band { PageHeader, Title, TextLine, ColumnHeader, NotPlaced, Detail, PageFooter };

// One band on a page: its top left corner in millimetres from the paper's corner, and for a
// detail band (and the "not placed" band before it) the row, for a text line its line.
struct Placement {
    Band band;
    double left = 0;
    double top = 0;
    int index = -1;
};
using Page = QList<Placement>;

// Lays out every page: page header on each page, the title (and the result list's text lines)
// on the first, the column header on each, the rows as they fit above the page footer, and the
// page footer at the foot of each page. A "not placed" band moves to the next page with its
// row. An empty list still gives one page with its headers and footer.
QList<Page> paginate(Report report, const QList<PrintRow> &rows, const Options &options);

// Sets the device to A4 portrait without margins, so that the layout's millimetres count from
// the paper's corner. A printer also prints its full page.
void preparePage(QPagedPaintDevice *device);

// Paints the pages on a prepared device. afterPage(n) runs when page n (from 1) is drawn.
// Returns the number of pages, 0 when the device cannot be painted on.
int render(Report report, const QList<PrintRow> &rows, const Options &options, QPagedPaintDevice *device,
           const std::function<void(int)> &afterPage = {});

} // namespace printedlists
