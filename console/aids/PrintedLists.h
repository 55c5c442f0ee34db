#pragma once

#include "common/PrfRepository.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The four printed lists of a competition: their rows, titles and the result list's text
// exports. Drawing the pages is PrintedListsPages.h; the preview and the menu entries are
// Druck.h.
namespace printedlists {

enum class List { Startliste, Ergebnis, Stechliste, Startertafel };

// One starter as the lists print it: PRF joined with its rank.
using PrintRow = prf::PrintRow;

// Reads the rows of a list in its printed order: the start lists by BOOL_START descending and
// start number, the result list (starters with a result or a status) by BOOL_START descending
// and rank, unranked first. False with the engine's text when a statement fails.
bool readRows(PrfRepository &repository, List list, int competition, int section, QList<PrintRow> *rows,
              QString *error = nullptr);

// "Test- No. 7", "Test- No. 7, Abt. 2", or for the jump-off list and the starter board
// "---\"Jump off \"--- Test- No. 7".
QString titleText(List list, int competition, int section);

// What the pages print besides the rows.
struct Options {
    QString title;
    // The five lines under the result list's title; an empty line is not printed.
    QStringList textLines;
    // Starters ranked above this are "not placed".
    int placed = 99;
    QString webAddress;
    QDateTime printedAt;
};

// The number typed into "Platziert bis Platz:"; 99 when it is not a whole number.
int placedFrom(const QString &text);

// Whether the "not placed" band goes before each row of the result list: before the first
// row ranked above `placed` that follows a placed row. A row without rank counts as placed.
QList<bool> notPlacedBefore(const QList<PrintRow> &rows, int placed);

// The footer's web address: INI section "Druck", key "Webadresse", empty by default.
QString webAddressFrom(const QString &iniPath);

// The result list as plain text and as comma-separated values (Windows-1252, CRLF, as a
// spreadsheet on the show's Windows machine expects them), and as one HTML page (UTF-8).
QByteArray resultText(const QList<PrintRow> &rows, const Options &options);
QByteArray resultCsv(const QList<PrintRow> &rows, const Options &options);
QByteArray resultHtml(const QList<PrintRow> &rows, const Options &options);

// Texts of the fields as every list prints them.
QString startnumText(const PrintRow &row);
QString kopfnrText(const PrintRow &row);
QString rangText(const PrintRow &row);
QString printedAtText(const QDateTime &at);

} // namespace printedlists
