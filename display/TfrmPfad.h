#pragma once

#include "display/core/SpeakerState.h"
#include "display/core/VistrelSettings.h"

#include <QDialog>

class LiveReceiver;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Datenbankpfad einstellen": vistrel's main window. Holds the database path, the live-page
// settings and the team-jumping switch, keeps the first three in vistrel.INI, and with OK has
// the speaker's display connect, show itself and refresh. Closing it ends the program.
class TfrmPfad : public QDialog {
    Q_OBJECT
public:
    // live: the speaker's display's live values, whose layout the three buttons set.
    TfrmPfad(const QString &homeDir, LiveReceiver *live, QWidget *parent = nullptr);

    // The settings as the fields hold them now (user, password and network as read).
    VistrelSettings settings() const;
    // Read at every refresh: write the live page, show the team window.
    bool internetLive() const;
    QString liveVerzeichnis() const;
    bool mannschaftspringen() const;
    // The speaker's display's menu "Datenpfad": the dialog is open already, so it comes to the
    // front.
    void zeigen();
    // What became of the connection to the database: connecting, connected, or why not (fehler:
    // said as a failure).
    void setVerbindung(const QString &text, bool fehler);

    // Captions, and examples of the three forms of a path (Label3, Label4, Label8).
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label8, *Label9;
    QLabel *labVerzeichnis, *labDateiname;
    QLineEdit *edtPfad;
    QCheckBox *CheckBox1;
    QLineEdit *edtLive;
    QLineEdit *edtDateiname;
    // Says that no page is written while the folder is empty.
    QLabel *labKeinVerzeichnis;
    // What the settings file holds that cannot be used, and what is used instead.
    QLabel *labWarnung;
    // Whether the display's database is connected, or why not.
    QLabel *labVerbindung;
    QCheckBox *chkMannschaftspringen;
    QPushButton *OKBtn, *CancelBtn;
    QPushButton *Button1, *Button2, *Button3;

    // ---- handlers ----------------------------------------------------------------------
    // Fills the fields from the settings file.
    void FormCreate();
    void OKBtnClick();
    void CancelBtnClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    // Stores the settings; the program ends after it.
    void FormClose();

    void reject() override;

signals:
    // OK: the settings are written; the display disconnects, connects to settings.pfad, shows
    // itself and refreshes.
    void uebernommen(const VistrelSettings &settings);
    // The dialog was closed: the program ends.
    void geschlossen();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool speichern();
    void hinweisAktualisieren();
    void warnungZeigen(const QStringList &warnings);
    void unteresFeld();

    QString m_homeDir;
    LiveReceiver *m_live;
    VistrelSettings m_gelesen;
};
