#pragma once

#include "common/ResultHistory.h"

#include <QDialog>
#include <QList>

class ConsoleContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Verlauf…" of the competition list: the versions of one starter's result, newest first,
// each with when, who, from where, the values before and after and the reason. A chosen
// version (or the state before it) is written back through the result store; the restore is a
// version of its own and the list is read again.
class TfrmVerlauf : public QDialog {
    Q_OBJECT
public:
    TfrmVerlauf(ConsoleContext *console, qint64 prfId, const QString &starter, QWidget *parent = nullptr);

    // Reads the versions again; false with the message shown in the dialog.
    bool laden();
    // Restores the version of the chosen row (davor: the state before it). False with the
    // message shown in the dialog.
    bool wiederherstellen(bool davor);

    QTableWidget *tabelle = nullptr;
    QLineEdit *edtGrund = nullptr;
    QPushButton *btnWiederherstellen = nullptr, *btnDavor = nullptr, *btnSchliessen = nullptr;
    QLabel *lblMeldung = nullptr;

    const QList<verlauf::Version> &versionen() const { return m_versionen; }

private:
    void auswahlGeaendert();

    ConsoleContext *m_console;
    qint64 m_prfId;
    QList<verlauf::Version> m_versionen;
};
