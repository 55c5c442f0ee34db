#pragma once

#include "DressageScore.h"

#include <QMainWindow>
#include <array>
#include <optional>

class ConsoleContext;
class DisplayOutput;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

// "Dressur": the scorer enters the marks of up to five judges (E, H, C, M, B) for the current
// starter of the console, computes sum and percentage and stores the result or a status in the
// starter's row. The window lives for the whole run and follows the current starter also while
// it is hidden. With "Netz senden" on it announces the starter, every mark, the totals and the
// rank to the speaker's displays.
class TfrmDressur : public QMainWindow {
    Q_OBJECT
public:
    TfrmDressur(ConsoleContext *console, DisplayOutput *network, QWidget *parent = nullptr);

    // ---- settings --------------------------------------------------------------------------
    QLabel *labRichter, *labPunkte;
    QLineEdit *edtRichter, *edtPunkte;
    QLabel *labRichterWahl;
    QCheckBox *chkE, *chkH, *chkC, *chkM, *chkB;
    QRadioButton *RadioButtonWNS, *RadioButtonKuer;
    QMenu *Setup1;
    QAction *Netzsenden;

    // ---- the current starter ---------------------------------------------------------------
    QLineEdit *dbedtKopf_nr;
    QLabel *labRang;
    QLineEdit *DBedtRang;
    QLineEdit *DBPferd, *DBReiter, *DBVerein, *DBNation;
    QLabel *Label3, *Label4, *Label5, *Label6, *Label7; // "-E-" to "-B-", or the marks read in
    QLabel *Label12, *Label13;                          // captions of the mark rows
    QLineEdit *edtE, *edtH, *edtC, *edtM, *edtB;
    QLineEdit *edtE_b, *edtH_b, *edtC_b, *edtM_b, *edtB_b;
    QLabel *Label8, *Label14, *labProzent;
    QLineEdit *edtSum, *edtSum_b, *edtProzent;

    QPushButton *Button1; // "Rechne"
    QPushButton *btnSpeichern, *btnAufgabe, *btnAusgesch, *btnNicht, *btnReset, *btnRoboLesen;

    dressage::Mode modus() const;
    // The switch "Netz senden" of the menu "Setup".
    bool netzSenden() const;

    // ---- handlers --------------------------------------------------------------------------
    // The current starter changed: loads his marks, totals and data.
    void dbedtKopf_nrChange();
    // "Rechne"; false, with a message, when the number of judges or points does not allow it.
    bool Button1Click();
    // A mark field was left: every mark text gets a point for its comma, then "Rechne".
    void edtEExit();
    // Enter released in a mark field moves on to the next control.
    void edtEKeyUp(int key);
    // "Speichern"; false, with a message, when nothing was stored.
    bool btnSpeichernClick();
    bool btnAufgabeClick();  // "aufgeben(F9)"
    bool btnAusgeschClick(); // "ausgesch.(F8)"
    bool btnNichtClick();    // "nicht anget.(F10)"
    bool btnResetClick();    // "Reset"
    void chkEClick();
    void chkHClick();
    void chkCClick();
    void chkMClick();
    void chkBClick();
    void RadioButtonWNSClick();
    void RadioButtonKuerClick();
    // "Einlesen": the marks of the robot's marks file of the current competition; false, with a
    // message, when nothing was taken.
    bool btnRoboLesenClick();
    void NetzsendenClick();

signals:
    // The grid layout of the competition list for the mode: "wns.txt" or "kuer.txt".
    void layoutGewaehlt(const QString &file);
    // The competition list is to make this row its current row (after a stored result).
    void zeileWaehlen(qint64 id);
    // The competition list is to make the first row with this head number its current row.
    void kopfNrWaehlen(int kopfNr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the totals on screen were computed from; "Speichern" stores only totals that belong
    // to the marks standing in the fields.
    struct Stand {
        dressage::Mode mode = dressage::Mode::Separate;
        QString richter, punkte;
        dressage::Judges judges{};
        dressage::MarkTexts marks, marksB;
        bool operator==(const Stand &) const = default;
    };

    void buildWindow();
    void modusZeigen();
    void richterClick(int judge);
    bool statusSpeichern(int boolStart, std::optional<int> ausgrund, std::optional<QString> key);
    Stand stand() const;
    dressage::MarkTexts marks() const;
    dressage::MarkTexts marksB() const;
    dressage::Judges judges() const;
    bool hinweis(const QString &text);
    void senden(int code, const QString &text);
    void starterblockSenden();

    ConsoleContext *m_console;
    DisplayOutput *m_network;
    std::array<QLineEdit *, dressage::judgeCount> m_marks{}, m_marksB{};
    std::array<QLabel *, dressage::judgeCount> m_headings{};
    std::array<QCheckBox *, dressage::judgeCount> m_judges{};
    std::optional<Stand> m_berechnet;
    bool m_starterblockOffen = false;
};
