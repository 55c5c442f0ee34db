/*
 * Turns a competition's result history into protocol lines and paints them on A4 landscape pages,
 * either into a PDF file or into the print preview. zeilen flattens each history version into
 * seven text columns. render lays those columns out in millimetres and starts a new page, with the
 * column heads repeated, once a row would pass the bottom limit. lesen is the first step of both
 * pdfSchreiben and zeigen, and a read failure ends there with a message before anything is
 * painted.
 */
#include "Aenderungsprotokoll.h"

#include "common/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace aenderungsprotokoll {

QList<Zeile> zeilen(const QList<verlauf::Version> &versionen) {
    QList<Zeile> out;
    for (const verlauf::Version &v : versionen) {
        Zeile z;
        z.zeit = v.zeitLokal.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // A missing head number shows as a dash. Horse and rider are added when at least one of
        // them is present, and simplified() collapses the spaces an empty half leaves: head 12,
        // horse "Ara" and no rider give "12 Ara /".
        QString teilnehmer = v.kopfnr ? QString::number(*v.kopfnr) : QStringLiteral("–");
        if (!v.pferd.isEmpty() || !v.reiter.isEmpty())
            teilnehmer += QStringLiteral(" ") + v.pferd + QStringLiteral(" / ") + v.reiter;
        z.teilnehmer = teilnehmer.simplified();
        z.quelle = v.quelle;
        z.wer = v.wer;
        // The presence flag goes into kurzText together with each value.
        z.vorher = verlauf::kurzText(v.vorher, v.vorherDa);
        z.nachher = verlauf::kurzText(v.nachher, v.nachherDa);
        z.grund = v.grund;
        out.append(z);
    }
    return out;
}

// Section 0 stands for the whole competition and leaves the "Abt." part out.
QString titel(int competition, int section) {
    return section == 0
               ? QStringLiteral("Änderungsprotokoll Prüfung %1").arg(competition)
               : QStringLiteral("Änderungsprotokoll Prüfung %1, Abt. %2").arg(competition).arg(section);
}

namespace {

// Left edges of the columns in millimetres from the paper's corner (A4 landscape, 297 mm).
struct Spalte {
    const char *kopf;
    double links, breite;
};
const Spalte spalten[] = {
    {"Zeit", 10, 33},    {"Teilnehmer", 44, 70}, {"Quelle", 115, 28}, {"Wer", 144, 26},
    {"Vorher", 171, 42}, {"Nachher", 214, 42},   {"Grund", 257, 32},
};
// oben is the top of each page in mm. A row starts a new page once y has passed unten, which keeps
// rows above the footer that is drawn at 203 mm.
constexpr double oben = 12, zeilenHoehe = 5.5, unten = 195;

} // namespace

int render(const QString &titelText, const QList<Zeile> &liste, const QDateTime &gedrucktAm,
           QPagedPaintDevice *device) {
    // Zero margins, plus full-page mode on a printer, make the millimetre positions count from the
    // paper's corner.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    if (auto *printer = dynamic_cast<QPrinter *>(device))
        printer->setFullPage(true);
    QPainter p;
    if (!p.begin(device))
        return 0;
    // Device pixels per millimetre; at 1200 dpi one mm is about 47.2 pixels.
    const double mm = device->logicalDpiX() / 25.4;
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPointSizeF(8);
    QFont fett = schrift;
    fett.setBold(true);
    QFont gross = fett;
    gross.setPointSizeF(13);
    // Uses the painter's current font and cuts text that is wider than the column with an
    // ellipsis, so a long value never runs into the next column.
    auto text = [&](double x, double y, double breite, const QString &t) {
        const QFontMetrics fm(p.font());
        p.drawText(QPointF(x * mm, y * mm), fm.elidedText(t, Qt::ElideRight, int(breite * mm)));
    };
    int seite = 0;
    double y = 0;
    // After the first page this asks for a new page. It then draws the title (first page only, 10
    // mm more), the bold heads with a rule beneath, and the footer. y ends just below the heads.
    auto neueSeite = [&] {
        if (seite > 0)
            device->newPage();
        ++seite;
        y = oben;
        if (seite == 1) {
            p.setFont(gross);
            text(10, y + 4, 270, titelText);
            y += 10;
        }
        p.setFont(fett);
        for (const Spalte &s : spalten)
            text(s.links, y, s.breite, QString::fromUtf8(s.kopf));
        p.drawLine(QPointF(10 * mm, (y + 1.5) * mm), QPointF(287 * mm, (y + 1.5) * mm));
        y += zeilenHoehe + 1;
        p.setFont(schrift);
        text(10, 203, 150,
             QStringLiteral("Gedruckt am ") + gedrucktAm.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        text(255, 203, 32, QStringLiteral("Seite %1").arg(seite));
    };
    neueSeite();
    // An empty history still gives one page with the heads and a note, so render returns 1 and a
    // file is written.
    if (liste.isEmpty())
        text(10, y, 270, QStringLiteral("Keine Änderungen verzeichnet."));
    for (const Zeile &z : liste) {
        // The test comes before the row is drawn, so a row at exactly unten still lands on the
        // current page.
        if (y > unten)
            neueSeite();
        const QString werte[] = {z.zeit, z.teilnehmer, z.quelle, z.wer, z.vorher, z.nachher, z.grund};
        for (int i = 0; i < 7; ++i)
            text(spalten[i].links, y, spalten[i].breite, werte[i]);
        y += zeilenHoehe;
    }
    p.end();
    // The page count; it is 0 only when begin failed.
    return seite;
}

namespace {

// On failure the repository's reason gets a German sentence in front of it; error may be null.
bool lesen(PrfRepository &repository, int competition, int section, QList<Zeile> *out, QString *error) {
    QList<verlauf::Version> versionen;
    QString why;
    if (!repository.verlaufDerPruefung(competition, section, &versionen, &why)) {
        if (error)
            *error = QStringLiteral("Das Änderungsprotokoll kann nicht gelesen werden: ") + why;
        return false;
    }
    *out = zeilen(versionen);
    return true;
}

} // namespace

bool pdfSchreiben(PrfRepository &repository, int competition, int section, const QString &path,
                  QString *error) {
    QList<Zeile> liste;
    if (!lesen(repository, competition, section, &liste, error))
        return false;
    const QString teil = path + QStringLiteral(".part");
    bool ok = false;
    {
        // The writer is scoped so that it finishes the .part file before the rename below.
        QPdfWriter writer(teil);
        writer.setTitle(titel(competition, section));
        writer.setCreator(QStringLiteral("parcoura"));
        // Success means at least one page was painted, that is, the painter could start on the
        // writer.
        ok = render(titel(competition, section), liste, QDateTime::currentDateTime(), &writer) > 0;
    }
    // The file appears whole or not at all.
    QFile::remove(path);
    if (!ok || !QFile::rename(teil, path)) {
        QFile::remove(teil);
        if (error)
            *error = QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden.")
                         .arg(QFileInfo(path).fileName());
        return false;
    }
    return true;
}

bool zeigen(PrfRepository &repository, int competition, int section, QWidget *parent) {
    QList<Zeile> liste;
    QString error;
    if (!lesen(repository, competition, section, &liste, &error)) {
        dialogs::error(parent, QStringLiteral("Änderungsprotokoll"), error);
        return false;
    }
    const QString t = titel(competition, section);
    // The print time is taken once, so every repaint of the preview shows the same time.
    const QDateTime jetzt = QDateTime::currentDateTime();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(t);
    QPrintPreviewDialog vorschau(&printer, parent);
    vorschau.setWindowTitle(t);
    // The lambda holds liste and t by reference; both outlive it because exec blocks until the
    // preview closes.
    QObject::connect(&vorschau, &QPrintPreviewDialog::paintRequested, &vorschau,
                     [&](QPrinter *pr) { render(t, liste, jetzt, pr); });
    vorschau.exec();
    return true;
}

} // namespace aenderungsprotokoll
