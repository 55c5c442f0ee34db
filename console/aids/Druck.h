#pragma once

#include "PrintedLists.h"

#include "common/PrfRepository.h"
#include <QPrintPreviewDialog>

class QAction;
class TfrmPlatzierte;

// The menu "Drucken". Each entry reads its list of the competition and section and shows it
// in the print preview, from which the timekeeper prints it or saves it. False, after a
// message, when the list cannot be read from the database.
namespace druck {

bool Startliste(PrfRepository &repository, int competition, int section, QWidget *parent);
// Asks "Anzahl Platzierte eingeben" first.
bool Ergebnis(PrfRepository &repository, int competition, int section, QWidget *parent);
bool Stechliste(PrfRepository &repository, int competition, int section, QWidget *parent);
bool Startertafel(PrfRepository &repository, int competition, int section, QWidget *parent);

// The number-placed dialog of a window, made at its first result list and kept with it, so
// that the number and the texts stay for later printouts. Without a window every call makes a
// new one.
TfrmPlatzierte *frmPlatzierte(QWidget *parent);

} // namespace druck

// The preview of one list. Besides the platform's printing it saves the list as PDF, and the
// result list also as text, CSV and HTML.
class DruckVorschau : public QPrintPreviewDialog {
    Q_OBJECT
public:
    enum class Format { Pdf, Text, Csv, Html };

    // fileStem names the suggested file ("Ergebnis 7 Abt 2").
    DruckVorschau(printedlists::List list, QList<printedlists::PrintRow> rows, printedlists::Options options,
                  const QString &fileStem, QWidget *parent = nullptr);

    printedlists::List list() const { return m_list; }
    const QList<printedlists::PrintRow> &rows() const { return m_rows; }
    const printedlists::Options &options() const { return m_options; }

    // Writes the file whole; false with a German message when it cannot be written.
    bool save(Format format, const QString &path, QString *error = nullptr);

    // The toolbar's saving actions; the text ones only for the result list.
    QAction *actPdf = nullptr;
    QAction *actText = nullptr;
    QAction *actCsv = nullptr;
    QAction *actHtml = nullptr;

private:
    void paintPages(QPrinter *printer);
    void saveAs(Format format);

    printedlists::List m_list;
    QList<printedlists::PrintRow> m_rows;
    printedlists::Options m_options;
    QString m_fileStem;
};
