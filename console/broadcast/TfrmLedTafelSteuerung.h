#pragma once

#include <QWidget>
#include <functional>

class DisplayOutput;
class QFrame;
class QLabel;
class QPushButton;

// "LedTafelSteuerung": five buttons that switch the LED wall's own display software between its
// screens through display message 100. They send while either the timing window's "Netz
// senden(UDP)" or the dressage window's "Netz senden" is on.
class TfrmLedTafelSteuerung : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLedTafelSteuerung(DisplayOutput *network, QWidget *parent = nullptr);

    // Whether the dressage window's switch "Netz senden" is on; off until it is set.
    void setDressurNetzSenden(std::function<bool()> isOn) { m_dressurNetzSenden = std::move(isOn); }

    QFrame *Panel1;
    QLabel *Label1;
    QPushButton *btnVorstellen, *btnEinzelR, *btnResultList, *btnBlack, *btnLogo;

    void btnVorstellenClick();
    void btnEinzelRClick();
    void btnResultListClick();
    void btnBlackClick();
    void btnLogoClick();

private:
    void befehlSenden(const QString &befehl);

    DisplayOutput *m_network;
    std::function<bool()> m_dressurNetzSenden;
};
