/*
 * Shows one RTF file from the program's home folder in a read-only text browser, and rebuilds the
 * text each time the dialog is shown. showEvent calls FormShow, which reads the whole file and
 * converts it with rtf::toHtml. The browser then gets either the HTML or a German plain-text
 * message saying why the file cannot be shown. The two subclasses only fix the file name, the
 * title and the object name.
 */
#include "TfrmRtfAnzeige.h"

#include "RtfReader.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TfrmRtfAnzeige::TfrmRtfAnzeige(const QString &homeDir, const QString &fileName, const QString &title,
                               QWidget *parent)
    : QDialog(parent), m_path(QDir(homeDir).filePath(fileName)) {
    setWindowTitle(title);
    resize(640, 560);
    RichEdit1 = new QTextBrowser(this);
    // The files are ours; a link in them must not open anything outside the viewer.
    RichEdit1->setOpenLinks(false);
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RichEdit1);
    layout->addWidget(btnSchliessen, 0, Qt::AlignRight);
}

void TfrmRtfAnzeige::FormShow() {
    QFile file(m_path);
    // A missing file and an unreadable file get separate messages. Testing existence first keeps
    // the "not found" case apart from the open error and its errorString.
    if (!file.exists()) {
        RichEdit1->setPlainText(
            QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(QDir::toNativeSeparators(m_path)));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        RichEdit1->setPlainText(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                                    .arg(QDir::toNativeSeparators(m_path), file.errorString()));
        return;
    }
    // An empty result means the bytes do not start as RTF. The user then gets the third message
    // instead of a page of raw bytes.
    const std::optional<QString> html = rtf::toHtml(file.readAll());
    if (!html) {
        RichEdit1->setPlainText(
            QStringLiteral("Die Datei „%1“ ist keine RTF-Datei.").arg(QDir::toNativeSeparators(m_path)));
        return;
    }
    RichEdit1->setHtml(*html);
}

void TfrmRtfAnzeige::showEvent(QShowEvent *event) {
    // The text is filled before the base handler runs, so it is in place when the window appears.
    FormShow();
    QDialog::showEvent(event);
}

TfrmHistory::TfrmHistory(const QString &homeDir, QWidget *parent)
    : TfrmRtfAnzeige(homeDir, QStringLiteral("history.rtf"), QStringLiteral("Programmänderungen"), parent) {
    setObjectName(QStringLiteral("frmHistory"));
}

TfrmTastaturbelegung::TfrmTastaturbelegung(const QString &homeDir, QWidget *parent)
    : TfrmRtfAnzeige(homeDir, QStringLiteral("tastenbelegung.rtf"), QStringLiteral("Tastaturbelegung"),
                     parent) {
    setObjectName(QStringLiteral("frmTastaturbelegung"));
}
