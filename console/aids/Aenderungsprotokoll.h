#pragma once

#include "common/PrfRepository.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// "Änderungsprotokoll": every change of a competition's results from the result history, oldest
// first, on A4 landscape pages: when, the starter, from where, who, the result before and after,
// and the reason.
namespace aenderungsprotokoll {

struct Zeile {
    QString zeit, teilnehmer, quelle, wer, vorher, nachher, grund;
};

// The lines of the protocol, one per history row, in the order given.
QList<Zeile> zeilen(const QList<verlauf::Version> &versionen);
QString titel(int competition, int section);

// Paints the pages; returns their number, 0 when the device cannot be painted on.
int render(const QString &titel, const QList<Zeile> &zeilen, const QDateTime &gedrucktAm,
           QPagedPaintDevice *device);

// Reads the history of competition and section and writes the protocol as a PDF file. False
// with a German message when the history cannot be read or the file cannot be written.
bool pdfSchreiben(PrfRepository &repository, int competition, int section, const QString &path,
                  QString *error = nullptr);

// The menu entry: the protocol in the print preview, from which it is printed or saved. False,
// after a message, when the history cannot be read.
bool zeigen(PrfRepository &repository, int competition, int section, QWidget *parent);

} // namespace aenderungsprotokoll
