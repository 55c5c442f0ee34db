/*
 * Writes the live results page: a fixed HTML head with <#Custom id=n> tags, one <#TABLE id=1> row
 * per ranking row, and a fixed foot. expandTags expands the tags, and the result is encoded as
 * Windows-1252. pageBytes builds the bytes from the rows; write names the file after the first
 * row's pruefung and abt and stores it through QSaveFile. Text taken from the rows passes through
 * htmlEscaped, and the flag name is filtered down to letters. Failures come back as German text in
 * WriteResult.
 */
#include "LivePage.h"

#include "common/NumberText.h"
#include "common/Win1252.h"

#include <QDir>
#include <QFileDevice>
#include <QSaveFile>
#include <algorithm>

namespace livepage {

namespace {

// The page's lines end in CR LF.
const QString crlf = QStringLiteral("\r\n");

// The page's colours, in the order of the head template's ids 2 to 9.
const QString colours[] = {
    QStringLiteral("#0080FF"), QStringLiteral("#FFFFFF"), // TBlock: bar
    QStringLiteral("#C0C0C0"), QStringLiteral("#400040"), // TBlock1: column headings
    QStringLiteral("#F0EDFE"), QStringLiteral("#000000"), // Block1: even rows
    QStringLiteral("#BCAEFB"), QStringLiteral("#000000"), // Block2: odd rows
};

// The tag's id as a number, with 0 as the fallback for a missing or non-numeric value.
int idOf(const QHash<QString, QString> &params) {
    return numtext::toInt(params.value(QStringLiteral("id")), 0);
}

QString headValue(const QHash<QString, QString> &params, const QList<RankingRow> &rows) {
    const int id = idOf(params);
    // Example: a first row with pruefung 12 and abt 2 gives "12  Abt. 2"; abt 0 gives "12"; no
    // rows give empty.
    if (id == 1) {
        if (rows.isEmpty())
            return {};
        const RankingRow &first = rows.first();
        QString text = QString::number(first.pruefung);
        if (first.abt > 0)
            text += QStringLiteral("  Abt. ") + QString::number(first.abt);
        return text;
    }
    // ids 2 to 9 index the colours table from its start, so id 2 is its first entry.
    if (id >= 2 && id <= 9)
        return colours[id - 2];
    if (id == 10)
        return QStringLiteral("Ergebnis Zwischenstand");
    return {};
}

// Every letter of the nation in lower case, as the page's other names are: "ÖST" looks for
// fl_öst.gif. Only letters the page's code page can carry reach the name, so a nation text can
// never leave the "flaggen" folder or break out of the attribute.
QString flagName(const QString &team) {
    QString name;
    for (QChar c : team) {
        if (!c.isLetter())
            continue;
        const QChar lower = c.toLower();
        // A result of "?" marks a letter the code page cannot carry, and that letter is dropped.
        if (win1252::encode(QString(lower)) != "?")
            name += lower;
    }
    return name;
}

// Windows-1252 agrees with Latin-1 but for 0x80..0x9F, so only the few characters outside
// that common part go through the full table.
QByteArray encodePage(const QString &page) {
    // toLatin1 gives one byte per UTF-16 unit, so byte i matches character i. Example: 'ä'
    // (U+00E4) keeps its Latin-1 byte, while '€' (U+20AC) and anything from U+0080 to U+009F are
    // encoded through the table.
    QByteArray bytes = page.toLatin1();
    for (qsizetype i = 0; i < page.size(); ++i) {
        const char16_t c = page.at(i).unicode();
        if (c >= 0x80 && (c < 0xA0 || c > 0xFF))
            bytes[i] = win1252::encode(QString(page.at(i))).at(0);
    }
    return bytes;
}

QString expandLines(const QStringList &lines, const TagHandler &handler) {
    QString text;
    // Each template line is expanded on its own and ends with CR LF.
    for (const QString &line : lines)
        text += expandTags(line, handler) + crlf;
    return text;
}

} // namespace

// Example: "a<#Custom id=2>b" copies "a", splits "Custom id=2" into the name "Custom" and {id:
// "2"}, puts the handler's result in place of the tag, and goes on after the '>'. Keys are
// lower-cased and quotes are removed around values; a part without '=' gets an empty value, and a
// repeated key keeps its last value. A "<#" with no later '>' is copied literally with the rest of
// the text.
QString expandTags(const QString &text, const TagHandler &handler) {
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("<#"), pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'>', open + 2);
        if (close < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, open - pos);
        const QStringList parts =
            text.mid(open + 2, close - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QHash<QString, QString> params;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const qsizetype eq = parts[i].indexOf(u'=');
            QString key = (eq < 0 ? parts[i] : parts[i].left(eq)).toLower();
            QString value = eq < 0 ? QString() : parts[i].mid(eq + 1);
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            params.insert(key, value);
        }
        // parts.value(0) gives an empty name for a tag with nothing in it, and the handler still
        // decides its text.
        out += handler(parts.value(0), params);
        pos = close + 1;
    }
    return out;
}

QString htmlEscaped(const QString &value) {
    static const QString special = QStringLiteral("&<>\"'");
    // Text with none of the five characters is returned as it is, with no copy built.
    if (std::none_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); }))
        return value;
    QString out;
    out.reserve(value.size());
    // Example: Tom & "Jerry" becomes Tom &amp; &quot;Jerry&quot;.
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString fileName(int pruefung, int abt) {
    // Example: pruefung 5, abt 1 gives "051l.htm"; pruefung 12, abt 0 gives "120l.htm". Only
    // numbers below 10 get the leading zero.
    return (pruefung < 10 ? QStringLiteral("0") : QString()) + QString::number(pruefung) +
           QString::number(abt) + QStringLiteral("l.htm");
}

const QStringList &headTemplate() {
    // Built once on first use and returned by reference. Its Custom tags with ids 1 to 10 are
    // filled by headValue.
    static const QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                       "\"http://www.w3.org/TR/html4/loose.dtd\">"),
        QStringLiteral("<HTML>"),
        QStringLiteral("<HEAD>"),
        QStringLiteral("  <META NAME=\"author\" CONTENT=\"parcoura\">"),
        QStringLiteral("  <META NAME=\"generator\" CONTENT=\"vistrel\">"),
        QString(),
        QStringLiteral("  <html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>Life Ergebnis</title>"),
        QStringLiteral("<meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>"),
        QStringLiteral("<meta http-equiv='expires' content='0'>"),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"30\" URL= \".\" >"),
        QStringLiteral("<META NAME=\"pragma\" CONTENT=\"no-cache\">"),
        QStringLiteral("<style type='text/css'>"),
        QStringLiteral("<!--"),
        QStringLiteral(" a:link { text-decoration:none; font-weight:bold; color:#000000; }"),
        QStringLiteral(" a:visited { text-decoration:none; font-weight:bold; color:#000000; }"),
        QStringLiteral(" a:hover { text-decoration:none; font-weight:bold; color:#000000; }"),
        QStringLiteral(" a:active { text-decoration:none; font-weight:bold; color:#000000; }"),
        QString(),
        QStringLiteral("  BODY {scrollbar-arrow-color:'#FFFFFF';"),
        QStringLiteral("  scrollbar-base-color:'##999999';"),
        QStringLiteral("  scrollbar-track-color:'#FFFFFF';"),
        QStringLiteral("  scrollbar-shadow-color:'##999999';}"),
        QStringLiteral(
            ".Text \t\t\t{font-family: Arial,Helvetica,Geneva,Sans-serif,sans-serif; font-size: 9pt; "
            "font-style: normal;"),
        QString(),
        QStringLiteral(
            "font-weight: normal; font-variant: normal; face=\"serif\"; color: #000000; text-align: "
            "justify;}"),
        QStringLiteral(
            ".Block \t\t{background-color:#33FF33; font-family: Arial,Helvetica,Verdana,  sans-serif; "
            "font-size: 1pt; font-style:"),
        QString(),
        QStringLiteral(
            "normal; font-weight: bold; font-variant: normal; color: #000000; text-align: justify;}"),
        QString(),
        QStringLiteral(
            ".TBlock\t\t{background-color:<#Custom id=2>; font-family: Arial,Helvetica,Verdana,  "
            "sans-serif; font-size: 6pt; font-style:normal; font-weight: bold; font-variant: normal; "
            "color: <#Custom id=3>; text-align: center;}"),
        QString(),
        QStringLiteral(
            ".TBlock1\t{background-color:<#Custom id=4>; font-family: Arial,Helvetica,Verdana,  "
            "sans-serif; font-size: 8pt; font-style:normal; font-weight: bold; font-variant: normal; "
            "color: <#Custom id=5>; text-align: center;}"),
        QString(),
        QStringLiteral(
            ".Blocklow\t{background-color:#CCCCCC; font-family: Arial,Helvetica,Verdana,  sans-serif; "
            "font-size: 9pt; font-style: normal;"),
        QString(),
        QStringLiteral("font-weight: normal; font-variant: normal; color: #000000; text-align: justify;}"),
        QString(),
        QStringLiteral(
            ".Block1\t{background-color:<#Custom id=6>; font-family: Arial,Helvetica,Verdana,sans-serif; "
            "font-size: 12pt; font-style: normal; font-weight: bold; font-variant: normal; color: "
            "#000000 ;"),
        QStringLiteral("font-weight: normal; font-variant: normal; color:<#Custom id=7>; }"),
        QString(),
        QStringLiteral(".Block2\t{background-color:<#Custom id=8>; font-family: Arial,Helvetica,Verdana,  "
                       "sans-serif; font-size: 12pt; font-style: normal; font-weight: bold; font-variant: "
                       "normal; color:#000000 ;"),
        QStringLiteral("font-weight: normal; font-variant: normal; color:<#Custom id=9>; }"),
        QStringLiteral("-->"),
        QStringLiteral("</style>"),
        QString(),
        QStringLiteral("</head>"),
        QString(),
        QStringLiteral("<body bgcolor='#FFFFFF'>"),
        QStringLiteral("</HEAD>"),
        QString(),
        QStringLiteral("<BODY text=\"#000000\" link=\"#0000FF\" alink=\"#FF0000\" vlink=\"#800080\" "
                       "bgcolor=\"#C0C0C0\">"),
        QStringLiteral(" <table width='100%' border='0' cellpadding='0' cellspacing='0'> <colgroup> <col "
                       "width=1000> </colgroup>"),
        QStringLiteral("<!-- #KOPF -->"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td class='TBlock' height='10' >&nbsp;&nbsp;&nbsp;<font size=4><b><#Custom "
                       "id=10></font>"),
        QStringLiteral("</tr>  "),
        QStringLiteral("<tr>"),
        QStringLiteral("<td class='TBlock' height='10' >&nbsp;&nbsp;&nbsp;<font size=4><b>Prf.- Nr <#Custom "
                       "id=1></font>"),
        QStringLiteral("</tr></table>"),
        QString(),
        QString(),
        QStringLiteral("<table class='TBlock1' width=\"985\" height=\"10\" border=\"1\" cellpadding=\"0\" "
                       "cellspacing=\"0\">"),
        QStringLiteral("  <tr>"),
        QStringLiteral("    <th width=\"40\" scope=\"col\">Rang</th>"),
        QStringLiteral("    <th width=\"70\" scope=\"col\">K.-Nr.</th>"),
        QStringLiteral("    <th width=\"250\" scope=\"col\">Pferd</th>"),
        QStringLiteral("    <th width=\"304\" scope=\"col\">Reiter</th>"),
        QStringLiteral("    <th width=\"70\" scope=\"col\">Nation</th>"),
        QStringLiteral("    <th width=\"110\" scope=\"col\">Erg</th>"),
        QStringLiteral("  </tr>"),
    };
    return lines;
}

const QStringList &footTemplate() {
    // The counter's address is a placeholder on a reserved domain until the show's web site
    // names the service it uses.
    static const QStringList lines = {
        QStringLiteral("</table>"),
        QStringLiteral("<!-- #END -->"),
        QStringLiteral("<a href=\"https://zaehler.example/\" target=\"_blank\"><img "
                       "src=\"https://zaehler.example/zaehler.gif\" border=\"0\"></a>"),
        QStringLiteral("</BODY>"),
        QStringLiteral("</HTML> "),
    };
    return lines;
}

QString rowTemplate() {
    // One tag for each row; pageBytes answers it with rowLine.
    return QStringLiteral("<#TABLE id=1>");
}

QString rowLine(int row, const RankingRow &values) {
    QString line;
    // Reserves room for the fixed markup plus the longest texts, so the line is not reallocated as
    // it grows.
    line.reserve(520 + values.pfnam.size() + values.name.size() + values.summe.size());
    // Rows are counted from 1, so odd rows, the first among them, use Block2 and even rows use
    // Block1.
    line += row % 2 == 1 ? QLatin1String("<table class='Block2' ") : QLatin1String("<table class='Block1' ");
    line += QLatin1String("width=985 height=20 border=0 cellpadding=0 cellspacing=0 ");
    line += QLatin1String("><tr><th width=40 scope=col>");
    // A row without a rank leaves the cell empty, while a missing kopfnr shows 0.
    if (values.rang)
        line += QString::number(*values.rang);
    line += QLatin1String("</th><th width=70 align=right scope=col>");
    line += QString::number(values.kopfnr.value_or(0));
    line += QLatin1String("</th><th width=7 align=right scope=col>");
    line += QLatin1String("</th><th width=250 align=left scope=col>");
    line += htmlEscaped(values.pfnam);
    line += QLatin1String("</th><th width=285 align=left scope=col>");
    line += htmlEscaped(values.name);
    line += QLatin1String("</th><th width=75 align=right scope=col>");
    line += htmlEscaped(values.team);
    line += QLatin1String("<img src=flaggen/fl_");
    // Not escaped, because flagName lets only letters through.
    line += flagName(values.team);
    line += QLatin1String(".gif width=26 height=15 /></th>");
    line += QLatin1String("<th width=110 scope=col>");
    line += htmlEscaped(values.summe);
    line += QLatin1String("</th></tr></table>");
    return line;
}

QByteArray pageBytes(const QList<RankingRow> &rows) {
    QString page =
        expandLines(headTemplate(), [&rows](const QString &name, const QHash<QString, QString> &params) {
            // The head answers only Custom tags, in any case; any other tag becomes empty.
            return name.compare(QStringLiteral("Custom"), Qt::CaseInsensitive) == 0 ? headValue(params, rows)
                                                                                    : QString();
        });
    // Nobody finished yet: the page still shows one empty row under its headings.
    const RankingRow none;
    // At least one pass, so an empty ranking still gets its row (see the comment above).
    const qsizetype count = qMax<qsizetype>(rows.size(), 1);
    for (qsizetype i = 0; i < count; ++i) {
        const RankingRow &values = rows.isEmpty() ? none : rows.at(i);
        // The row number starts at 1 to match rowLine's striping.
        const int row = int(i) + 1;
        page += expandTags(rowTemplate(),
                           [&](const QString &name, const QHash<QString, QString> &params) {
                               return name.compare(QStringLiteral("TABLE"), Qt::CaseInsensitive) == 0 &&
                                              idOf(params) == 1
                                          ? rowLine(row, values)
                                          : QString();
                           }) +
                crlf;
    }
    page += expandLines(footTemplate(),
                        [](const QString &, const QHash<QString, QString> &) { return QString(); });
    return encodePage(page);
}

WriteResult write(const QString &directory, const QList<RankingRow> &rows) {
    WriteResult result;
    // With no rows, pruefung and abt are 0 and the file is "000l.htm".
    const int pruefung = rows.isEmpty() ? 0 : rows.first().pruefung;
    const int abt = rows.isEmpty() ? 0 : rows.first().abt;
    // A blank directory, spaces included, returns an error with no path and writes nothing.
    if (directory.trimmed().isEmpty()) {
        result.error = QStringLiteral("Kein Verzeichnis für die Live-Seite eingestellt; es wird keine Seite "
                                      "geschrieben.");
        return result;
    }
    result.path = QDir(directory).filePath(fileName(pruefung, abt));
    const QByteArray bytes = pageBytes(rows);

    // QSaveFile writes to a temporary file, and the target is only replaced on commit.
    QSaveFile file(result.path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("Die Live-Seite %1 kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(result.path), file.errorString());
        return result;
    }
    file.write(bytes);
    // If commit fails, the previous page stays as it was, and the error names the path with native
    // separators.
    if (!file.commit()) {
        result.error = QStringLiteral("Die Live-Seite %1 kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(result.path), file.errorString());
        return result;
    }
    // Set only after commit succeeded; every earlier return leaves written false.
    result.written = true;
    return result;
}

} // namespace livepage
