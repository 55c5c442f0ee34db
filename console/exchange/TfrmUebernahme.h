#pragma once

#include <QDialog>

class Console;
class QCheckBox;
class QLabel;
class QLineEdit;

// "Import aus Toris u. Auswahl d. Prüfung": holds the console's current competition and
// section, the tournament software's folder and the database path, and keeps them in the
// configuration file.
class TfrmUebernahme : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebernahme(Console *console);

    // The current competition; 0 and 0 mean none is chosen.
    int prfNr() const { return m_prfNr; }
    int abtNr() const { return m_abtNr; }
    void setCompetition(int prfNr, int abtNr);
    bool mannschaftspringen() const;

    // Configuration file, section "Torisprf" and "Datenbank".
    void loadConfiguration();
    bool saveConfiguration(QString *error = nullptr);

    QLabel *labPrfNr;
    QLabel *labAbtNr;
    QLineEdit *edtServer;
    QLineEdit *edtDatenbank;
    QLineEdit *edtPrfwahl;
    QLineEdit *edtVerzeichnis;
    QCheckBox *chkMannschaft;

private:
    Console *m_console;
    int m_prfNr = 0;
    int m_abtNr = 0;
};
