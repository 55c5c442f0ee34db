#pragma once

#include <QWidget>
#include <array>

class Musik;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The jingle controls of the timing window: per slot its play button, file choice, name field
// and stop button, the switch "0 Runde play" and the label of the fade key. The keys themselves
// reach Musik::taste through the window's key handler.
class MusikLeiste : public QWidget {
    Q_OBJECT
public:
    explicit MusikLeiste(Musik &musik, QWidget *parent = nullptr);

    void btnMP3PlayClick();
    void btnMP3Play_2Click();
    void btnMP3Play_3Click();
    void btnMP3Play_4Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    // The one handler of the four stop buttons.
    void btnMP3StopClick();

    QPushButton *btnMP3Play, *btnMP3Play_2, *btnMP3Play_3, *btnMP3Play_4;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4;
    QLineEdit *edtMP3, *edtMP3_2, *edtMP3_3, *edtMP3_4;
    QPushButton *btnMP3Stop, *btnMP3Stop_2, *btnMP3Stop_3, *btnMP3Stop_4;
    QCheckBox *chkMusik;
    QLabel *labFadeOut;

private:
    void dateiWaehlen(int slot);
    void nameZeigen(int slot);

    Musik &m_musik;
    std::array<QLineEdit *, 4> m_namen{};
};
