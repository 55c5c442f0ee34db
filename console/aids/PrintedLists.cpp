/*
 * Reads the rows of a printed list and writes the result list in three file forms: Windows-1252
 * text with CRLF line ends, CSV in the same encoding, and UTF-8 HTML. readRows picks which rows
 * the repository returns and puts result rows in rank order. The three exporters share the title,
 * the filled text lines, and notPlacedBefore, which places the boundary between placed and
 * unplaced starters. The number helpers show a missing value as empty text.
 */
#include "PrintedLists.h"

#include "common/IniFile.h"
#include "common/Win1252.h"

#include <QHash>
#include <algorithm>
#include <climits>

namespace printedlists {

namespace {

// RFC 4180: a field holding the separator, a quote or a line break is quoted, so a club
// written "Müller, Hans" stays one field.
QString csvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A column of the text export: never cut, so a long name shifts the rest of its line instead
// of losing letters.
QString cell(const QString &text, int width) {
    // With width 6, "Rank" becomes "Rank" plus two spaces, while a six-letter text gets one space
    // added, so columns always stay at least one space apart.
    return text.size() < width ? text.leftJustified(width) : text + u' ';
}

const QString pageHeader = QStringLiteral("Ergebnis / Result Order");
const QString notPlaced = QStringLiteral("not placed");
const QStringList columnTitles = {QStringLiteral("Rank"),  QStringLiteral("Head-No"),
                                  QStringLiteral("Horse"), QStringLiteral("Rider"),
                                  QStringLiteral("Team"),  QStringLiteral("Result")};

// Keeps only non-empty lines, so blank fields of the dialog leave no empty lines in the text and
// CSV forms.
QStringList filledLines(const Options &options) {
    QStringList lines;
    for (const QString &line : options.textLines)
        if (!line.isEmpty())
            lines << line;
    return lines;
}

// Joins the lines with CRLF, ends the last line with CRLF as well, and encodes the result as
// Windows-1252.
QByteArray windowsText(const QStringList &lines) {
    return win1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace

bool readRows(PrfRepository &repository, List list, int competition, int section, QList<PrintRow> *rows,
              QString *error) {
    // The start list takes all rows, the result list only rows with a result, and the jump-off
    // list and starter board the ToStart selection.
    const prf::PrintSelection selection = list == List::Startliste ? prf::PrintSelection::All
                                          : list == List::Ergebnis ? prf::PrintSelection::WithResult
                                                                   : prf::PrintSelection::ToStart;
    if (!repository.printRows(competition, section, selection, rows, error))
        return false;
    if (list == List::Ergebnis) {
        // "order by bool_start desc, rang": Firebird sorts a missing rank before every rank.
        std::stable_sort(rows->begin(), rows->end(), [](const PrintRow &x, const PrintRow &y) {
            if (x.boolStart != y.boolStart)
                return x.boolStart > y.boolStart;
            return x.rang.value_or(INT_MIN) < y.rang.value_or(INT_MIN);
        });
    }
    return true;
}

QString titleText(List list, int competition, int section) {
    QString title = QStringLiteral("Test- No. ") + QString::number(competition);
    // A jump-off list for competition 7, section 2 gives ---"Jump off "--- Test- No. 7, Abt. 2.
    if (list == List::Stechliste || list == List::Startertafel)
        title = QStringLiteral("---\"Jump off \"--- ") + title;
    if (section > 0)
        title += QStringLiteral(", Abt. ") + QString::number(section);
    return title;
}

// Surrounding spaces are ignored. Text that is not a whole number, such as an empty field or
// "10a", gives 99.
int placedFrom(const QString &text) {
    bool ok = false;
    const int placed = text.trimmed().toInt(&ok);
    return ok ? placed : 99;
}

// A row is marked when it is unplaced and the row directly above it is placed, so the separator
// appears at the boundary. A missing rank counts as 0, which is placed for any limit of 0 or more.
// With limit 3, ranks 1 to 5 give false, false, false, true, false. A first row is never marked.
QList<bool> notPlacedBefore(const QList<PrintRow> &rows, int placed) {
    QList<bool> before;
    before.reserve(rows.size());
    bool armed = false;
    for (const PrintRow &row : rows) {
        const bool isPlaced = row.rang.value_or(0) <= placed;
        before << (!isPlaced && armed);
        armed = isPlaced;
    }
    return before;
}

QString webAddressFrom(const QString &iniPath) {
    return IniFile(iniPath).readString(QStringLiteral("Druck"), QStringLiteral("Webadresse"));
}

QString startnumText(const PrintRow &row) {
    // Format 'g' with precision 10 drops trailing zeros: 12 prints as "12" and 12.5 as "12.5".
    return row.startnum ? QString::number(*row.startnum, 'g', 10) : QString();
}

QString kopfnrText(const PrintRow &row) {
    return row.kopfnr ? QString::number(*row.kopfnr) : QString();
}

QString rangText(const PrintRow &row) {
    return row.rang ? QString::number(*row.rang) : QString();
}

QString printedAtText(const QDateTime &at) {
    return at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QByteArray resultText(const QList<PrintRow> &rows, const Options &options) {
    // Widths of the first five columns; the result column comes last and is not padded. The rank
    // is right-aligned in four characters inside its cell of six.
    const QList<int> widths = {6, 9, 22, 28, 6};
    QStringList lines = {pageHeader, options.title};
    lines << filledLines(options);
    lines << QString();
    QString header;
    for (int i = 0; i < widths.size(); ++i)
        header += cell(columnTitles[i], widths[i]);
    lines << header + columnTitles.last();
    const QList<bool> separator = notPlacedBefore(rows, options.placed);
    const QString rule(80, u'=');
    for (int i = 0; i < rows.size(); ++i) {
        const PrintRow &row = rows[i];
        if (separator[i])
            lines << rule << notPlaced << rule;
        lines << cell(rangText(row).rightJustified(4), widths[0]) + cell(kopfnrText(row), widths[1]) +
                     cell(row.pfnam, widths[2]) + cell(row.name, widths[3]) + cell(row.team, widths[4]) +
                     row.summe;
        // The club goes on its own line, indented by 37 characters (6 + 9 + 22), so it sits under
        // the rider.
        if (!row.vname.isEmpty())
            lines << QString(widths[0] + widths[1] + widths[2], u' ') + row.vname;
    }
    lines << QString();
    QStringList footer = {options.title};
    if (!options.webAddress.isEmpty())
        footer << options.webAddress;
    // The footer is the title, the web address when it is set, and the print time, joined by three
    // spaces.
    footer << printedAtText(options.printedAt);
    lines << footer.join(QStringLiteral("   "));
    return windowsText(lines);
}

QByteArray resultCsv(const QList<PrintRow> &rows, const Options &options) {
    QStringList lines = {csvField(pageHeader), csvField(options.title)};
    for (const QString &line : filledLines(options))
        lines << csvField(line);
    // Only the CSV has a Club column; it holds the row's vname.
    lines << QStringLiteral("Rank,Head-No,Horse,Rider,Club,Team,Result");
    const QList<bool> separator = notPlacedBefore(rows, options.placed);
    for (int i = 0; i < rows.size(); ++i) {
        const PrintRow &row = rows[i];
        // In the CSV the separator is a line with a single field.
        if (separator[i])
            lines << notPlaced;
        // Rank and head number can only be digits or empty, so they skip csvField.
        lines << QStringList{rangText(row),       kopfnrText(row),    csvField(row.pfnam), csvField(row.name),
                             csvField(row.vname), csvField(row.team), csvField(row.summe)}
                     .join(u',');
    }
    return windowsText(lines);
}

QByteArray resultHtml(const QList<PrintRow> &rows, const Options &options) {
    const auto esc = [](const QString &text) { return text.toHtmlEscaped(); };
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
            esc(pageHeader + QStringLiteral(" - ") + options.title) + QStringLiteral("</title>\n");
    html += QStringLiteral(
        "<style>\n"
        "body { font-family: Arial, sans-serif; font-size: 10pt; }\n"
        "h1 { font-size: 12pt; text-align: center; }\n"
        "h2 { font-family: 'Arial Narrow', Arial, sans-serif; font-size: 12pt; text-align: center; }\n"
        "p.text { font-family: 'Arial Narrow', Arial, sans-serif; font-weight: bold; margin: 0.2em 0; }\n"
        "p.text.first { text-align: center; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th { background: #0000ff; color: #ffffff; font-size: 8pt; font-weight: normal; text-align: left; }\n"
        "td { border-top: 1px dotted #000000; vertical-align: top; padding: 0.2em; }\n"
        "tr.even td { background: #e3e3e3; }\n"
        "td.rank { text-align: center; }\n"
        "span.club { font-family: 'Arial Narrow', Arial, sans-serif; font-size: 9pt; }\n"
        "tr.notplaced td { border-top: 2px solid #000000; border-bottom: 2px solid #000000; "
        "background: #ffffff; padding: 0.5em 0.3em; }\n"
        "p.footer { font-size: 8pt; margin-top: 1em; }\n"
        "</style>\n</head>\n<body>\n");
    html += QStringLiteral("<h1>") + esc(pageHeader) + QStringLiteral("</h1>\n");
    html += QStringLiteral("<h2>") + esc(options.title) + QStringLiteral("</h2>\n");
    // The first line is the competition's heading and centred; the others read as a block.
    for (int i = 0; i < options.textLines.size(); ++i)
        if (!options.textLines[i].isEmpty())
            html +=
                (i == 0 ? QStringLiteral("<p class=\"text first\">") : QStringLiteral("<p class=\"text\">")) +
                esc(options.textLines[i]) + QStringLiteral("</p>\n");
    html += QStringLiteral("<table>\n<thead><tr>");
    for (const QString &title : columnTitles)
        html += QStringLiteral("<th>") + esc(title) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    const QList<bool> separator = notPlacedBefore(rows, options.placed);
    for (int i = 0; i < rows.size(); ++i) {
        const PrintRow &row = rows[i];
        if (separator[i])
            html += QStringLiteral("<tr class=\"notplaced\"><td colspan=\"6\">") + esc(notPlaced) +
                    QStringLiteral("</td></tr>\n");
        // Rows alternate by row index, starting with odd. Separator rows are not counted, so the
        // shading follows the starters.
        html += (i % 2 ? QStringLiteral("<tr class=\"even\">") : QStringLiteral("<tr class=\"odd\">"));
        html += QStringLiteral("<td class=\"rank\">") + esc(rangText(row)) + QStringLiteral("</td><td>") +
                esc(kopfnrText(row)) + QStringLiteral("</td><td>") + esc(row.pfnam) +
                QStringLiteral("</td><td>") + esc(row.name);
        if (!row.vname.isEmpty())
            html += QStringLiteral("<br><span class=\"club\">") + esc(row.vname) + QStringLiteral("</span>");
        html += QStringLiteral("</td><td>") + esc(row.team) + QStringLiteral("</td><td>") + esc(row.summe) +
                QStringLiteral("</td></tr>\n");
    }
    html += QStringLiteral("</tbody>\n</table>\n<p class=\"footer\">") + esc(options.title);
    if (!options.webAddress.isEmpty())
        html += QStringLiteral(" &middot; ") + esc(options.webAddress);
    html += QStringLiteral(" &middot; ") + esc(printedAtText(options.printedAt)) +
            QStringLiteral("</p>\n</body>\n</html>\n");
    // UTF-8 matches the meta charset in the head, whereas the text and CSV forms are Windows-1252.
    return html.toUtf8();
}

} // namespace printedlists
