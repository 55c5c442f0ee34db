#pragma once

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class IniFile;

// The jingles of the timing window: four slots with an MP3 file each, played by one player, a
// common stop, the fade-out on key B and the jingle after a clear round. The volume of the
// player's audio output is the wave volume the fade works on; it is kept as a 16-bit word per
// channel, percent × 655.35, like a mixer's volume word.
class Musik : public QObject {
    Q_OBJECT
public:
    // The slots in the order of their keys.
    enum Slot { Y = 0, X = 1, C = 2, V = 3 };
    static constexpr int anzahlSlots = 4;

    // The chosen files are read from and kept in section "Musik" of the INI file.
    explicit Musik(IniFile &ini, QObject *parent = nullptr);
    ~Musik() override;

    QString datei(int slot) const;
    // The name alone, for the slot's name field; "mp3 wählen" while none is chosen.
    QString dateiName(int slot) const;
    // Takes a chosen file for the slot and keeps it in the INI file.
    void setDatei(int slot, const QString &pfad);
    // The filter of the file choice.
    static QString dateiFilter();
    // The slot's key letter ("Y", "X", "C", "V").
    static QString slotTaste(int slot);

    // The key handler's part for the jingle keys Y, X, C, V and B: true when the key is one of
    // them (it is then consumed, also when B has nothing to fade).
    bool taste(int key);

    // Starts the slot's clip; a press while any clip plays stops it instead.
    void abspielen(int slot);
    // Stops and closes the player.
    void stoppen();
    bool spielt() const;

    // Key B: fades the playing clip out in 40 steps.
    void fadeOut();
    // One fade step; TimeLautstaerke calls it every 100 ms.
    void TimeLautstaerkeTimer();
    bool fadeLaeuft() const { return TimeLautstaerke.isActive(); }
    const QTimer &fadeTimer() const { return TimeLautstaerke; }

    // "0 Runde play": after a finish with these faults, a clear round plays slot Y.
    bool nullRundePlay() const { return m_nullRundePlay; }
    void setNullRundePlay(bool an);
    void nachZiel(const QString &fehlerText);

    // Volume of the output in percent, as the fade reads it (truncated).
    int lautstaerke() const;
    void setLautstaerke(int prozent);

    // The ffmpeg back end unless the user chose another through QT_MEDIA_BACKEND; Qt reads the
    // choice when the first player is made. Returns true.
    static bool medienBackendWaehlen();

    QMediaPlayer &player() { return m_player; }
    QAudioOutput &ausgang() { return m_ausgang; }

signals:
    // A German text for the timing window's status bar: a clip that cannot be played, a file
    // that cannot be kept, no sound device.
    void meldung(const QString &text);
    void dateiGeaendert(int slot);
    void nullRundePlayGeaendert(bool an);

private:
    void schliessen();
    void playerFehler(QMediaPlayer::Error fehler);
    void setKanaele(double prozent);
    void fadeBeenden();
    bool ausgangWaehlen();
    // Without an audio output the back end never reaches the clip's end: the clip is ended
    // after its duration here.
    void ohneTonEndeStellen();

    IniFile &m_ini;
    std::array<QString, anzahlSlots> m_dateien;
    // Before output and player: they may be the program's first media objects.
    bool m_backend = medienBackendWaehlen();
    // Outlive the player that plays through them.
    QAudioOutput m_ausgang;
    QFile m_datei;
    QMediaPlayer m_player;
    bool m_nullRundePlay = false;
    bool m_ohneGeraetGemeldet = false;
    // Counts the sources given to the player, so that an error reported late closes only the
    // clip it belongs to.
    quint64 m_quelle = 0;
    bool m_fehlerBeimOeffnen = false;

    bool m_ohneTon = false;
    QTimer m_ohneTonEnde;

    int startLautstaerke = 0;
    double fadeSchritt = 0;
    int fadeZaehler = 0;
    QTimer TimeLautstaerke;
};
