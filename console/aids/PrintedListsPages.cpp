/*
 * Turns a list's rows into pages of placed bands and paints them. paginate() walks the rows with a
 * running top position in millimetres, opening a page with its header bands whenever the next row,
 * with any "not placed" band before it, would cross the footer's top, and ending each page with
 * its footer. render() paints each Placement through Painter, which picks the drawing per report
 * and band, and Sheet, which turns millimetres into device dots using the device's logical
 * resolution. The reports differ in their Geometry, in Painter's switches and in the starter
 * board's two-column loop. preparePage() must have set the page to A4 without margins first, or
 * the millimetres will not count from the paper's corner.
 */
#include "PrintedListsPages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace printedlists {

namespace {

// A4 portrait height; every band's millimetres count from the top of this sheet, so the page
// footer sits at paperHeight minus the bottom margin and the footer's height.
constexpr double paperHeight = 297.0;
// One typographic point in millimetres, about 0.353; it gives each text field at least its font's
// line height.
constexpr double pointMm = 25.4 / 72.0;

// Heights and widths of one report's bands, in millimetres.
struct Geometry {
    double left, top, bottom;
    double width;       // of the header and footer bands
    double detailWidth; // of one detail band; the starter board has two side by side
    int columns;
    double pageHeader, title, columnHeader, notPlaced, detail, footer;
    QList<double> textLines;
};

// The initializers follow Geometry's field order: left, top, bottom, width, detailWidth, columns,
// then the heights pageHeader, title, columnHeader, notPlaced, detail, footer and the text lines.
// A title or column header height of 0 leaves that band out in paginate().
const Geometry &geometryOf(Report report) {
    // Start list: the footer's top is 297 − 10 − 4.3 = 282.7, the first page's rows start at 10 +
    // 5.3 + 6.0 + 3.0 = 24.3 and take 28 rows of 9.1, and later pages start at 18.3 and take 29.
    static const Geometry startList{10, 10, 10, 189.9, 189.9, 1, 5.3, 6.0, 3.0, 0, 9.1, 4.3, {}};
    static const Geometry resultList{
        10, 10, 10, 189.9, 189.9, 1, 6.0, 6.4, 3.0, 7.0, 7.7, 4.9, {6.0, 4.3, 4.5, 4.5, 4.5}};
    // Starter board: two 100 mm boards per line from 5 mm. Rows start at 15 and the footer's top
    // is 282.8, so six lines of 42.3, that is twelve boards, fit on each page.
    static const Geometry starterBoard{5, 10, 10, 200.0, 100.0, 2, 5.0, 0, 0, 0, 42.3, 4.2, {}};
    switch (report) {
    case Report::StartList:
        return startList;
    case Report::ResultList:
        return resultList;
    case Report::StarterBoard:
        return starterBoard;
    }
    // Reached only for a value outside the enumeration; it falls back to the start list.
    return startList;
}

// The SansSerif hint lets font matching choose a similar face when the named family is not
// installed.
QFont reportFont(const QString &family, double points, bool bold = false) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The fonts of the reports, made once per print.
struct Fonts {
    QFont arial8 = reportFont(QStringLiteral("Arial"), 8);
    QFont arial10 = reportFont(QStringLiteral("Arial"), 10);
    QFont arial12b = reportFont(QStringLiteral("Arial"), 12, true);
    QFont arial120b = reportFont(QStringLiteral("Arial"), 120, true);
    QFont narrow9 = reportFont(QStringLiteral("Arial Narrow"), 9);
    QFont narrow10b = reportFont(QStringLiteral("Arial Narrow"), 10, true);
    QFont narrow12b = reportFont(QStringLiteral("Arial Narrow"), 12, true);
    QFont narrow18b = reportFont(QStringLiteral("Arial Narrow"), 18, true);
};

const QColor lightBackground(0xE3, 0xE3, 0xE3); // the light 3-D colour of the desktop
const QColor headerBlue(0x00, 0x00, 0xFF);

// Draws in millimetres from the paper's corner on a device of any resolution; fonts keep their
// point sizes, which the device resolves itself.
class Sheet {
public:
    // The factors are device dots per millimetre on each axis, which render() takes from the
    // logical DPI divided by 25.4.
    Sheet(QPainter &painter, double dotsPerMmX, double dotsPerMmY)
        : m_p(painter), m_kx(dotsPerMmX), m_ky(dotsPerMmY) {}

    QRectF rect(double l, double t, double w, double h) const {
        return QRectF(l * m_kx, t * m_ky, w * m_kx, h * m_ky);
    }
    QPointF point(double x, double y) const { return QPointF(x * m_kx, y * m_ky); }

    // A label or field. A width of 0 is "as wide as the text": it runs on and is not cut. A
    // text wider than its field ends in "…" within the field rather than in half a letter.
    void text(double l, double t, double w, double h, const QFont &font, Qt::Alignment align,
              const QString &text, const QColor &colour = Qt::black) {
        if (text.isEmpty())
            return;
        // The band may be lower than the font's line; the text keeps its whole line.
        const double height = std::max(h, font.pointSizeF() * pointMm * 1.25);
        int flags = int(align) | Qt::AlignTop | Qt::TextSingleLine;
        QRectF area = rect(l, t, w, height);
        QString shown = text;
        // With width 0 the area is given 1 mm and TextDontClip, so left-aligned text starts at l
        // and runs on past it.
        if (w <= 0) {
            flags |= Qt::TextDontClip;
            area.setWidth(rect(0, 0, 1, 0).width());
        } else {
            // Eliding measures with the device's own metrics, so the cut matches what this device
            // draws.
            shown = QFontMetricsF(font, m_p.device()).elidedText(text, Qt::ElideRight, area.width());
        }
        m_p.setFont(font);
        m_p.setPen(colour);
        m_p.drawText(area, flags, shown);
    }
    void fill(double l, double t, double w, double h, const QColor &colour) {
        m_p.fillRect(rect(l, t, w, h), colour);
    }
    void line(double x1, double y1, double x2, double y2, double widthMm,
              Qt::PenStyle style = Qt::SolidLine) {
        m_p.setPen(pen(widthMm, style));
        m_p.drawLine(point(x1, y1), point(x2, y2));
    }
    void frame(double l, double t, double w, double h, double widthMm, Qt::PenStyle style = Qt::SolidLine) {
        m_p.setPen(pen(widthMm, style));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(rect(l, t, w, h));
    }
    void clip(double l, double t, double w, double h) { m_p.setClipRect(rect(l, t, w, h)); }
    void unclip() { m_p.setClipping(false); }

private:
    // The pen width uses the horizontal scale for lines in either direction; FlatCap keeps a line
    // from running half its width past its end points.
    QPen pen(double widthMm, Qt::PenStyle style) const {
        QPen pen(Qt::black, widthMm * m_kx, style);
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    }
    QPainter &m_p;
    double m_kx, m_ky;
};

// Line widths in millimetres: thin for frames and row rules, heavy for the rules around the "not
// placed" band.
constexpr double thin = 0.2;
constexpr double heavy = 0.6;

// Paints one band at a time from a Placement. It holds references to the rows, options and Sheet
// owned by render(), so it must not outlive that call.
struct Painter {
    Report report;
    const Geometry &g;
    const QList<PrintRow> &rows;
    const Options &options;
    Sheet &s;
    Fonts fonts;

    void pageFrame() {
        // The start and result lists frame a 190 mm wide area from the left margin, 10 to 200 mm;
        // the starter board only rules its outer edges at 5 and 205 mm.
        const double right = g.left + (g.columns == 2 ? g.width : 190.0);
        const double bottom = paperHeight - g.bottom;
        switch (report) {
        case Report::StartList:
            s.frame(g.left, g.top, right - g.left, bottom - g.top, thin);
            break;
        case Report::ResultList:
            s.frame(g.left, g.top, right - g.left, bottom - g.top, thin, Qt::DotLine);
            break;
        case Report::StarterBoard:
            s.line(g.left, g.top, g.left, bottom, thin);
            s.line(right, g.top, right, bottom, thin);
            break;
        }
    }

    void band(const Placement &at, int pageNumber) {
        const double x = at.left, y = at.top;
        switch (at.band) {
        case Band::PageHeader:
            if (report == Report::StarterBoard) {
                s.frame(x, y, g.width, g.pageHeader, thin);
                s.text(x + 2.1, y + 0.5, 186.5, g.pageHeader - 0.5, fonts.arial12b, Qt::AlignHCenter,
                       QStringLiteral("Starterliste/Startingorder"));
            } else {
                s.text(x, y + 0.4, 190.7, g.pageHeader - 0.4, fonts.arial12b, Qt::AlignHCenter,
                       report == Report::StartList ? QStringLiteral("Starterliste/Startingorder")
                                                   : QStringLiteral("Ergebnis / Result Order"));
            }
            break;
        case Band::Title:
            if (report == Report::StartList)
                s.text(x, y + 1.7, 190.7, g.title - 1.7, fonts.arial10, Qt::AlignHCenter, options.title);
            else
                s.text(x + 7.6, y + 0.6, 175.6, g.title - 0.6, fonts.narrow12b, Qt::AlignHCenter,
                       options.title);
            break;
        case Band::TextLine: {
            // Offset of each of the five text lines below its band's top. The first line is
            // centred under the title and the others are left-aligned.
            static const double tops[] = {0.6, 0.0, 0.2, 0.2, 0.2};
            const double t = tops[std::clamp(at.index, 0, 4)];
            s.text(x + 7.6, y + t, 175.6, g.textLines.value(at.index) - t, fonts.narrow10b,
                   at.index == 0 ? Qt::AlignHCenter : Qt::AlignLeft, options.textLines.value(at.index));
            break;
        }
        case Band::ColumnHeader: {
            s.fill(x, y, g.width, g.columnHeader, headerBlue);
            const bool result = report == Report::ResultList;
            const QStringList titles = {result ? QStringLiteral("Rank") : QStringLiteral("lfd-No"),
                                        QStringLiteral("Head-No"),
                                        QStringLiteral("Horse"),
                                        QStringLiteral("Rider"),
                                        QStringLiteral("Team"),
                                        QStringLiteral("Result")};
            // Left edges of the six headings in millimetres from the band's left, matching the
            // detail fields. Only the first and last differ between the two lists.
            const QList<double> lefts = {result ? 0.5 : 0.8, 10.6, 26.5, 68.8, 123.0, result ? 144.4 : 141.2};
            // Width 0, so the headings run on without eliding, white on the blue fill.
            for (int i = 0; i < titles.size(); ++i)
                s.text(x + lefts[i], y, 0, g.columnHeader, fonts.arial8, Qt::AlignLeft, titles[i], Qt::white);
            break;
        }
        case Band::NotPlaced:
            // Two heavy rules border the band: one at its top and one notPlaced (7 mm) below.
            s.line(x, y, x + g.width, y, heavy);
            s.line(x, y + g.notPlaced, x + g.width, y + g.notPlaced, heavy);
            s.text(x + 2.3, y + 1.3, 0, g.notPlaced - 1.3, fonts.arial10, Qt::AlignLeft,
                   QStringLiteral("not placed"));
            break;
        case Band::Detail:
            detail(at);
            break;
        case Band::PageFooter:
            footer(x, y, pageNumber);
            break;
        }
    }

    void detail(const Placement &at) {
        // at.index is the row's position in the whole list, so the fields and the alternating
        // colour follow the list and not the page.
        const PrintRow &row = rows[at.index];
        const double x = at.left, y = at.top;
        const double h = g.detail;
        // Rows alternate white and light from the first row of the list, across pages.
        const QColor background = at.index % 2 == 0 ? QColor(Qt::white) : lightBackground;
        switch (report) {
        case Report::StartList:
            // The background goes first, so the rule and fields are drawn over it.
            s.fill(x, y, g.detailWidth, h, background);
            s.line(x, y, x + g.detailWidth, y, thin);
            s.text(x + 0.4, y, 9.3, h, fonts.arial10, Qt::AlignLeft, startnumText(row));
            s.text(x + 10.6, y, 13.2, h, fonts.arial10, Qt::AlignLeft, kopfnrText(row));
            s.text(x + 25.1, y, 41.0, h, fonts.arial10, Qt::AlignLeft, row.pfnam);
            s.text(x + 68.8, y, 48.9, h, fonts.arial10, Qt::AlignLeft, row.name);
            s.text(x + 123.0, y, 0, h, fonts.arial10, Qt::AlignLeft, row.team);
            s.text(x + 141.2, y, 41.0, h, fonts.arial8, Qt::AlignLeft, row.summe);
            // The second line under the rider's name, 4.3 mm down in the narrow font.
            s.text(x + 68.8, y + 4.3, 50.3, h - 4.3, fonts.narrow9, Qt::AlignLeft, row.vname);
            break;
        case Report::ResultList:
            s.fill(x, y, g.detailWidth, h, background);
            s.line(x, y, x + g.detailWidth, y, thin, Qt::DotLine);
            s.text(x, y, 9.3, h, fonts.arial10, Qt::AlignHCenter, rangText(row));
            s.text(x + 10.6, y, 13.2, h, fonts.arial10, Qt::AlignLeft, kopfnrText(row));
            s.text(x + 25.1, y, 41.0, h, fonts.arial10, Qt::AlignLeft, row.pfnam);
            s.text(x + 68.8, y, 48.9, h, fonts.arial10, Qt::AlignLeft, row.name);
            s.text(x + 123.0, y, 0, h, fonts.arial10, Qt::AlignLeft, row.team);
            s.text(x + 144.6, y, 44.3, h, fonts.arial10, Qt::AlignLeft, row.summe);
            s.text(x + 68.8, y + 3.5, 50.3, h - 3.5, fonts.narrow9, Qt::AlignLeft, row.vname);
            break;
        case Report::StarterBoard:
            s.frame(x, y, g.detailWidth, h, thin);
            // The head number's field is higher than its band; the band cuts it off.
            s.clip(x, y, g.detailWidth, h);
            s.frame(x, y - 0.3, 99.7, 48.7, thin, Qt::DotLine);
            s.text(x, y - 0.3, 99.7, 48.7, fonts.arial120b, Qt::AlignRight, kopfnrText(row));
            // unclip() turns clipping off entirely, so the fields drawn after it are not cut by
            // the band.
            s.unclip();
            s.text(x + 0.8, y + 0.3, 12.2, h - 0.3, fonts.narrow18b, Qt::AlignLeft,
                   QString::number(at.index + 1) + QStringLiteral(". )"));
            s.text(x + 12.7, y + 0.5, 37.6, h - 0.5, fonts.arial10, Qt::AlignLeft, row.pfnam);
            s.text(x + 51.1, y + 0.5, 40.5, h - 0.5, fonts.arial10, Qt::AlignLeft, row.name);
            break;
        }
    }

    void footer(double x, double y, int pageNumber) {
        // Page numbers count from 1 within this print, as render() passes them.
        const QString page = QStringLiteral("Seite: ") + QString::number(pageNumber);
        const QString printed = printedAtText(options.printedAt);
        const double h = g.footer;
        switch (report) {
        case Report::StartList:
            s.frame(x, y, g.width, h, thin);
            s.text(x, y, 68.6, h, fonts.arial8, Qt::AlignLeft, options.title);
            s.text(x + 69.2, y, 32.9, h, fonts.arial8, Qt::AlignLeft, options.webAddress);
            s.text(x + 133.4, y, 0, h, fonts.arial8, Qt::AlignLeft, printed);
            s.text(x + 166.3, y, 22.9, h, fonts.arial8, Qt::AlignRight, page);
            break;
        case Report::ResultList:
            s.frame(x, y, g.width, h, thin);
            s.text(x + 0.4, y + 0.4, 0, h - 0.4, fonts.arial8, Qt::AlignLeft, options.title);
            s.text(x + 68.6, y + 0.4, 0, h - 0.4, fonts.arial8, Qt::AlignLeft, options.webAddress);
            s.text(x + 133.6, y + 0.4, 0, h - 0.4, fonts.arial8, Qt::AlignLeft, printed);
            s.text(x + 175.4, y + 0.8, 14.0, h - 0.8, fonts.arial8, Qt::AlignRight, page);
            break;
        case Report::StarterBoard:
            s.frame(x, y, g.width, h, thin);
            s.text(x + 2.1, y, 66.7, h, fonts.arial10, Qt::AlignLeft, options.title);
            s.text(x + 70.1, y - 0.3, 32.8, h + 0.3, fonts.arial10, Qt::AlignLeft, options.webAddress);
            s.text(x + 113.5, y, 0, h, fonts.arial10, Qt::AlignLeft, printed);
            s.text(x + 171.4, y, 16.1, h, fonts.arial10, Qt::AlignRight, page);
            break;
        }
    }
};

} // namespace

Report reportOf(List list) {
    switch (list) {
    case List::Startliste:
    case List::Stechliste:
        return Report::StartList;
    case List::Ergebnis:
        return Report::ResultList;
    case List::Startertafel:
        return Report::StarterBoard;
    }
    return Report::StartList;
}

QList<Page> paginate(Report report, const QList<PrintRow> &rows, const Options &options) {
    const Geometry &g = geometryOf(report);
    // Rows must end at or above this line; the footer band is placed on it on every page.
    const double footerTop = paperHeight - g.bottom - g.footer;
    // Bands that end on the footer's edge still fit; the sums of decimals are not exact.
    constexpr double slack = 1e-6;
    QList<Page> pages;
    // The running top of the next band in millimetres; openPage() resets it.
    double y = 0;
    // Rows on the current page. A page with no row yet takes the next row even if it does not fit,
    // so no page is closed without rows.
    int rowsOnPage = 0;

    const auto openPage = [&] {
        pages.append(Page());
        y = g.top;
        rowsOnPage = 0;
        pages.last().append({Band::PageHeader, g.left, y});
        y += g.pageHeader;
        // Only the first page gets the title and the text lines; later pages put the column header
        // right under the page header.
        if (pages.size() == 1) {
            if (g.title > 0) {
                pages.last().append({Band::Title, g.left, y});
                y += g.title;
            }
            // Each text line has a band of its own that is left out when the line is empty.
            for (int i = 0; i < g.textLines.size(); ++i) {
                if (options.textLines.value(i).isEmpty())
                    continue;
                pages.last().append({Band::TextLine, g.left, y, i});
                y += g.textLines[i];
            }
        }
        if (g.columnHeader > 0) {
            pages.last().append({Band::ColumnHeader, g.left, y});
            y += g.columnHeader;
        }
    };
    // The footer sits at the same fixed top on every page, whatever space the rows left above it.
    const auto closePage = [&] { pages.last().append({Band::PageFooter, g.left, footerTop}); };

    openPage();
    if (report == Report::StarterBoard) {
        for (int i = 0; i < rows.size(); ++i) {
            // Boards fill a line from left to right; with two columns, i = 5 goes into the right
            // column of the third line.
            const int column = i % g.columns;
            // A break is considered only at a line's first board, so both boards of a line stay on
            // one page.
            if (column == 0 && rowsOnPage > 0 && y + g.detail > footerTop + slack) {
                closePage();
                openPage();
            }
            pages.last().append({Band::Detail, g.left + column * g.detailWidth, y, i});
            ++rowsOnPage;
            // y moves down only after the last column, so the boards of one line share its top.
            if (column == g.columns - 1)
                y += g.detail;
        }
    } else {
        // Only the result list has "not placed" bands; the start list gets an all-false list of
        // the same length, so separator[i] is always in range.
        const QList<bool> separator = report == Report::ResultList ? notPlacedBefore(rows, options.placed)
                                                                   : QList<bool>(rows.size(), false);
        for (int i = 0; i < rows.size(); ++i) {
            // The separator and its row are measured together, so a page break takes the band
            // along. With 10 mm left, a result row with the band needs 7.7 + 7.0 = 14.7 mm, and
            // both go to the next page.
            const double needed = g.detail + (separator[i] ? g.notPlaced : 0);
            if (rowsOnPage > 0 && y + needed > footerTop + slack) {
                closePage();
                openPage();
            }
            if (separator[i]) {
                pages.last().append({Band::NotPlaced, g.left, y, i});
                y += g.notPlaced;
            }
            pages.last().append({Band::Detail, g.left, y, i});
            y += g.detail;
            ++rowsOnPage;
        }
    }
    // Ends the last page, which for an empty list is the only page.
    closePage();
    return pages;
}

void preparePage(QPagedPaintDevice *device) {
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    // setFullPage makes a printer's coordinates start at the paper's corner rather than at its
    // printable area; other paged devices have no such setting.
    if (auto *printer = dynamic_cast<QPrinter *>(device))
        printer->setFullPage(true);
}

int render(Report report, const QList<PrintRow> &rows, const Options &options, QPagedPaintDevice *device,
           const std::function<void(int)> &afterPage) {
    const QList<Page> pages = paginate(report, rows, options);
    QPainter painter;
    // A device that cannot be painted on gives 0 pages and no afterPage call.
    if (!painter.begin(device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales from logical DPI: at 1200 dpi one millimetre is 1200 / 25.4 ≈ 47.2 dots.
    Sheet sheet(painter, device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4);
    // The fonts are built once here for all pages.
    Painter paint{report, geometryOf(report), rows, options, sheet, Fonts()};
    int painted = 0;
    for (int i = 0; i < pages.size(); ++i) {
        // Each page after the first needs newPage(). If the device refuses, painting stops and the
        // count returned is the number of pages drawn so far.
        if (i > 0 && !device->newPage())
            break;
        for (const Placement &at : pages[i])
            paint.band(at, i + 1);
        // Over the rows' backgrounds, so that the frame stays whole.
        paint.pageFrame();
        painted = i + 1;
        if (afterPage)
            afterPage(painted);
    }
    painter.end();
    return painted;
}

} // namespace printedlists
