/*
 * Connects a backup object to the user interface. vorAenderungSichern runs a blocking backup
 * before a destructive operation and asks a yes/no question when that backup fails.
 * anFensterAnschliessen adds a menu entry and a status-bar label to a main window and wires the
 * backup's signals to them. The label keeps showing failures until a later successful backup
 * reports that none stand. Each call of anFensterAnschliessen adds another entry and another
 * label.
 */
#include "SicherungAnzeige.h"

#include "Sicherung.h"

#include "common/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace sicherung {

bool vorAenderungSichern(Sicherung *sicherung, QWidget *parent, const QString &vorgang) {
    // A null backup object means no backup is wanted, so the caller's operation goes ahead.
    if (!sicherung)
        return true;
    // The wait cursor covers only the blocking backup call and is restored before any dialog
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString fehler;
    const bool ok = sicherung->sichernUndWarten(&fehler);
    QApplication::restoreOverrideCursor();
    if (ok)
        return true;
    // No is the default button, so pressing Enter cancels the operation; only an explicit Yes
    // returns true. The backup's own failure text fills %2.
    return dialogs::question(parent, QStringLiteral("Sicherung fehlgeschlagen"),
                             QStringLiteral("Vor %1 konnte die Datenbank nicht gesichert werden.\n%2\n\n"
                                            "Trotzdem ohne Sicherung fortfahren?")
                                 .arg(vorgang, fehler),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void anFensterAnschliessen(QMainWindow *fenster, Sicherung *sicherung) {
    QMenu *datei = nullptr;
    // Mnemonic ampersands are stripped before comparing, so a menu titled "&Datei" matches.
    for (QAction *a : fenster->menuBar()->actions()) {
        if (a->menu() && a->text().remove(u'&') == QLatin1String("Datei")) {
            datei = a->menu();
            break;
        }
    }
    // With no such menu, a new Datei menu is appended at the end of the menu bar.
    if (!datei)
        datei = fenster->menuBar()->addMenu(QStringLiteral("Datei"));
    // Above "Beenden", which stays the last item.
    auto *jetzt = new QAction(QStringLiteral("Sicherung jetzt"), datei);
    // value(0) is null for an empty menu, and inserting before null appends. The separator after
    // the new entry is added only when there was a first item to separate it from.
    QAction *erstes = datei->actions().value(0);
    datei->insertAction(erstes, jetzt);
    if (erstes)
        datei->insertSeparator(erstes);
    jetzt->setObjectName(QStringLiteral("mnuSicherungJetzt"));
    QObject::connect(jetzt, &QAction::triggered, sicherung, &Sicherung::jetzt);

    // Parented to the status bar and hidden until the first failure arrives.
    auto *fehlerAnzeige = new QLabel(fenster->statusBar());
    fehlerAnzeige->setObjectName(QStringLiteral("labSicherungFehler"));
    fehlerAnzeige->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: #b00020; padding: 0 4px; }"));
    fehlerAnzeige->hide();
    fenster->statusBar()->addPermanentWidget(fehlerAnzeige);
    // The label is the context object, so this connection ends when the label is destroyed. Each
    // failure replaces both the text and the tooltip.
    QObject::connect(sicherung, &Sicherung::fehlgeschlagen, fehlerAnzeige,
                     [fehlerAnzeige](const QString &text) {
                         fehlerAnzeige->setText(text);
                         fehlerAnzeige->setToolTip(text);
                         fehlerAnzeige->show();
                     });
    // A success shows its message for 60000 ms (one minute), e.g. "Gesichert um 14:05: …".
    // Failures that stehendeFehler still reports keep the label visible, with their texts joined
    // by spaces.
    QObject::connect(sicherung, &Sicherung::gesichert, fenster,
                     [fenster, fehlerAnzeige, sicherung](const QDateTime &wann, const QString &datei) {
                         fenster->statusBar()->showMessage(QStringLiteral("Gesichert um %1: %2")
                                                               .arg(wann.toString(QStringLiteral("HH:mm")),
                                                                    QDir::toNativeSeparators(datei)),
                                                           60000);
                         const QStringList stehend = sicherung->stehendeFehler();
                         if (stehend.isEmpty())
                             fehlerAnzeige->hide();
                         else
                             fehlerAnzeige->setText(stehend.join(u' '));
                     });
}

} // namespace sicherung
