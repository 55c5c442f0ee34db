/*
 * Runs the "Drucken" menu. Each entry reads the rows of its list, fills the print options and
 * opens a DruckVorschau. The preview paints its pages through printedlists::render and adds
 * toolbar actions that save the same rows as files. Before the result list, the number-placed
 * dialog runs, and its place limit and text lines travel in Options. saveAs picks a path and calls
 * save, which writes through a QSaveFile, so the target is replaced only once commit succeeds.
 */
#include "Druck.h"

#include "DruckPlatzierte.h"
#include "PrintedListsPages.h"
#include "common/Dialogs.h"
#include "common/Home.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QToolBar>

using namespace printedlists;

namespace {

// The German name of the list, used in the preview's title and in the suggested file name.
QString listName(List list) {
    switch (list) {
    case List::Startliste:
        return QStringLiteral("Startliste");
    case List::Ergebnis:
        return QStringLiteral("Ergebnis");
    case List::Stechliste:
        return QStringLiteral("Stechliste");
    case List::Startertafel:
        return QStringLiteral("Startertafel");
    }
    return QString();
}

// Ergebnis, competition 7, section 2 gives "Ergebnis 7 Abt 2"; section 0 leaves the section out.
QString fileStemOf(List list, int competition, int section) {
    QString stem = listName(list) + u' ' + QString::number(competition);
    if (section > 0)
        stem += QStringLiteral(" Abt ") + QString::number(section);
    return stem;
}

QString suffixOf(DruckVorschau::Format format) {
    switch (format) {
    case DruckVorschau::Format::Pdf:
        return QStringLiteral(".pdf");
    case DruckVorschau::Format::Text:
        return QStringLiteral(".txt");
    case DruckVorschau::Format::Csv:
        return QStringLiteral(".csv");
    case DruckVorschau::Format::Html:
        return QStringLiteral(".html");
    }
    return QString();
}

QString filterOf(DruckVorschau::Format format) {
    switch (format) {
    case DruckVorschau::Format::Pdf:
        return QStringLiteral("PDF-Dateien (*.pdf)");
    case DruckVorschau::Format::Text:
        return QStringLiteral("Textdateien (*.txt)");
    case DruckVorschau::Format::Csv:
        return QStringLiteral("CSV-Dateien (*.csv)");
    case DruckVorschau::Format::Html:
        return QStringLiteral("HTML-Dateien (*.html *.htm)");
    }
    return QString();
}

bool showList(List list, PrfRepository &repository, int competition, int section, QWidget *parent,
              Options options) {
    QList<PrintRow> rows;
    QString error;
    if (!readRows(repository, list, competition, section, &rows, &error)) {
        dialogs::error(parent, QStringLiteral("Fehler"),
                       QStringLiteral("Die Liste kann nicht aus der Datenbank gelesen werden:\n") + error);
        return false;
    }
    options.title = titleText(list, competition, section);
    options.webAddress = webAddressFrom(home::file(QStringLiteral("parcoura.ini")));
    DruckVorschau preview(list, rows, options, fileStemOf(list, competition, section), parent);
    dialogs::exec(&preview);
    return true;
}

} // namespace

namespace druck {

bool Startliste(PrfRepository &repository, int competition, int section, QWidget *parent) {
    return showList(List::Startliste, repository, competition, section, parent, Options());
}

// The dialog runs before the list is read, and its outcome is not checked. The number in edtPlatz
// is used however the dialog was closed, and a value that does not parse becomes 99 in placedFrom.
bool Ergebnis(PrfRepository &repository, int competition, int section, QWidget *parent) {
    TfrmPlatzierte *dialog = frmPlatzierte(parent);
    dialogs::exec(dialog);
    Options options;
    options.textLines = dialog->textLines();
    options.placed = placedFrom(dialog->edtPlatz->text());
    const bool shown = showList(List::Ergebnis, repository, competition, section, parent, options);
    // A dialog made without a parent is deleted here. With a parent it stays as that window's
    // child, ready for the next result list.
    if (!parent)
        delete dialog;
    return shown;
}

bool Stechliste(PrfRepository &repository, int competition, int section, QWidget *parent) {
    return showList(List::Stechliste, repository, competition, section, parent, Options());
}

bool Startertafel(PrfRepository &repository, int competition, int section, QWidget *parent) {
    return showList(List::Startertafel, repository, competition, section, parent, Options());
}

// Searches only the parent's direct children for the object name the dialog gives itself. The
// first call therefore creates the dialog, and later calls find the same one.
TfrmPlatzierte *frmPlatzierte(QWidget *parent) {
    if (!parent)
        return new TfrmPlatzierte;
    auto *dialog =
        parent->findChild<TfrmPlatzierte *>(QStringLiteral("frmPlatzierte"), Qt::FindDirectChildrenOnly);
    return dialog ? dialog : new TfrmPlatzierte(parent);
}

} // namespace druck

DruckVorschau::DruckVorschau(List list, QList<PrintRow> rows, Options options, const QString &fileStem,
                             QWidget *parent)
    : QPrintPreviewDialog(parent), m_list(list), m_rows(std::move(rows)), m_options(std::move(options)),
      m_fileStem(fileStem) {
    setObjectName(QStringLiteral("DruckVorschau"));
    setWindowTitle(QStringLiteral("Druckvorschau: ") + listName(list));
    setWindowState(windowState() | Qt::WindowMaximized);
    // save applies the same page preparation to the PDF writer, so the preview and the saved PDF
    // start from the same set-up.
    preparePage(printer());
    connect(this, &QPrintPreviewDialog::paintRequested, this, &DruckVorschau::paintPages);

    // The save actions go onto the preview's own toolbar when it has one; otherwise they are added
    // to the dialog itself.
    QToolBar *bar = findChild<QToolBar *>();
    const auto addAction = [&](const QString &text, Format format) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, [this, format] { saveAs(format); });
        if (bar)
            bar->addAction(action);
        else
            QWidget::addAction(action);
        return action;
    };
    if (bar)
        bar->addSeparator();
    actPdf = addAction(QStringLiteral("Als PDF speichern"), Format::Pdf);
    // Only the result list has writers for text, CSV and HTML; for other lists those three
    // pointers stay null.
    if (list == List::Ergebnis) {
        actText = addAction(QStringLiteral("Als Text speichern"), Format::Text);
        actCsv = addAction(QStringLiteral("Als CSV speichern"), Format::Csv);
        actHtml = addAction(QStringLiteral("Als HTML speichern"), Format::Html);
    }
}

void DruckVorschau::paintPages(QPrinter *printer) {
    // Works on a copy of the options. An unset print time becomes the current time for this pass
    // only, so each repaint and each save stamps its own time.
    Options options = m_options;
    if (!options.printedAt.isValid())
        options.printedAt = QDateTime::currentDateTime();
    printedlists::render(reportOf(m_list), m_rows, options, printer);
}

bool DruckVorschau::save(Format format, const QString &path, QString *error) {
    Options options = m_options;
    if (!options.printedAt.isValid())
        options.printedAt = QDateTime::currentDateTime();
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Die Datei ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(" kann nicht geschrieben werden: ") + reason;
        return false;
    };
    // Written whole: a file that a viewer holds open is replaced only once it is complete.
    QSaveFile file(path);
    // QSaveFile writes to a temporary file. Only commit replaces the target, and cancelWriting
    // discards the temporary file.
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    switch (format) {
    case Format::Pdf: {
        QPdfWriter writer(&file);
        writer.setTitle(options.title);
        writer.setCreator(QStringLiteral("Parcoura"));
        preparePage(&writer);
        // render returns 0 when it cannot paint; the write is then cancelled, so an existing file
        // keeps its content.
        if (printedlists::render(reportOf(m_list), m_rows, options, &writer) == 0) {
            file.cancelWriting();
            return fail(QStringLiteral("PDF kann nicht erzeugt werden"));
        }
        break;
    }
    // A failed write is reported by commit below.
    case Format::Text:
        file.write(resultText(m_rows, options));
        break;
    case Format::Csv:
        file.write(resultCsv(m_rows, options));
        break;
    case Format::Html:
        file.write(resultHtml(m_rows, options));
        break;
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

void DruckVorschau::saveAs(Format format) {
    // The suggested folder is the documents folder when it exists, otherwise the program's home
    // folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = home::dir();
    QString path =
        dialogs::getSaveFileName(this, QStringLiteral("Speichern unter"),
                                 QDir(folder).filePath(m_fileStem + suffixOf(format)), filterOf(format));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the format's suffix. A name with any suffix, even another
    // format's, is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += suffixOf(format);
    QString error;
    if (!save(format, path, &error))
        dialogs::error(this, QStringLiteral("Fehler"), error);
}
