#pragma once

#include <QDialog>

#include <functional>

class ConsoleContext;
class TdmImport;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TdmImport;
namespace toris {
struct StarterRecord;
}

// "Import aus Toris u. Auswahl d. Prüfung": holds the console's current competition and
// section, the tournament software's folder and the database path, and keeps them in the
// configuration file. It imports a competition from the tournament software's file, exports
// the results back into it, deletes competitions, and publishes the chosen competition in
// EINSTELLUNG when it closes.
class TfrmUebernahme : public QDialog {
    Q_OBJECT
public:
    TfrmUebernahme(ConsoleContext *console, TdmImport *dm);

    // The current competition; 0 and 0 mean none is chosen.
    int prfNr() const;
    int abtNr() const;
    void setCompetition(int prfNr, int abtNr);
    bool mannschaftspringen() const;

    // Configuration file, section "Torisprf" and "Datenbank".
    void loadConfiguration();
    bool saveConfiguration(QString *error = nullptr);

    QLabel *labPrfNr;
    QLabel *labAbtNr;
    QLineEdit *edtServer;
    QLineEdit *edtDatenbank;
    QPushButton *btnDatenbank;
    QTableView *DBGrid1;
    QPushButton *btnAuswahl;
    QCheckBox *chkMannschaft;
    QPushButton *btnExport;
    QPushButton *btnLoeschePrf;
    QPushButton *btnLoeschen;
    QLineEdit *edtPrfwahl;
    QLineEdit *edtVerzeichnis;
    QPushButton *btnPrfwaehlen;
    QPushButton *btnImport;

    // Runs before an import or a deletion removes rows (the database's backup); false stops the
    // operation. `vorgang` names it for a message ("dem Einlesen"). Unset, nothing runs before.
    std::function<bool(const QString &vorgang)> vorDemLoeschen;

    // ---- handlers (each returns whether it went through) -------------------------------
    bool btnPrfwaehlenClick();
    bool btnImportClick();
    // Also the main menu's "Prüfungen" > "Export".
    bool btnExportClick();
    bool btnLoeschePrfClick();
    bool btnLoeschenClick();
    bool btnDatenbankClick();
    void btnAuswahlClick();
    void DBGrid1CellClick(int row);
    void FormActivate();
    // Writes the configuration and EINSTELLUNG and reloads the main window.
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The competition in the TORIS file name field; a message when it names none.
    bool competitionFromField();
    // The export's file: the folder field and "P<nn><a>V8.DBF".
    QString torisPath(const QString &fileName) const;
    void listeOeffnen();
    // The deletion of the competition's rows and the inserts, in one transaction.
    bool importieren(const QList<toris::StarterRecord> &starters, int n, int a, QString *error);
    // Selects the competition's results and writes them into the tournament software's file.
    bool exportieren(int n, int a, QString *error);
    void fehler(const QString &text);

    ConsoleContext *m_console;
    TdmImport *m_dm;
};
