#pragma once

#include "console/line/Line.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

class ConsoleContext;
class ImpulseLog;
class Round;
class QTimer;

// The timing input: light barriers on the modem lines of the timing line, impulse bytes, the
// lines of a TAG Heuer CP 540, the impulse key and the impulse lists, turned into starts,
// finishes, the end of a first phase, presses of the countdown button and list entries. Which
// channel acts on which side is a value here (the timing window's selectors set it); the dead
// time keeps one passage through a light barrier from being entered several times. It works on
// the Line it is given (the real one, or a FakeLine in tests), hands the round its readings and
// says how each side's panel looks.
class ImpulseInput : public QObject {
    Q_OBJECT
public:
    // A selector's "all": channels 1, 2 and 3 of the sources that know them.
    static constexpr int alle = -1;

    ImpulseInput(ConsoleContext &console, ImpulseLog &log);
    ~ImpulseInput() override;

    // The timing line whose events are taken; the serial settings open and close it.
    void setLine(Line *line);
    Line *line() const { return m_line; }

    // ---- channels (0: none) ----------------------------------------------------------------
    int startKanal() const { return m_startKanal; }
    int zielKanal() const { return m_zielKanal; }
    int phasenKanal() const { return m_phasenKanal; }
    void setStartKanal(int kanal) { m_startKanal = kanal; }
    void setZielKanal(int kanal) { m_zielKanal = kanal; }
    void setPhasenKanal(int kanal) { m_phasenKanal = kanal; }
    // The timing method "Tag Heuer CP 540": the device's net time counts.
    void setGeraet(bool heuer);
    bool geraet() const { return m_geraet; }

    // ---- the inputs (the line's events come here; tests and the window call them too) -----
    void ereignis(const SerialEvent &event);
    void dsr(qint64 stempel, bool an);
    void cts(qint64 stempel, bool an);
    void ring(qint64 stempel, bool an);
    void rlsd(qint64 stempel, bool an);
    void bytes(qint64 stempel, const QByteArray &daten);
    void geraetezeile(qint64 stempel, const QByteArray &zeile);
    // Line errors as Windows flags (impulse::LineErrorFlag).
    void leitungsfehler(quint32 fehler);

    // An entry of an impulse list taken as start or finish: the newest ("Puls", the space bar)
    // or the one at index.
    void pulsStart();
    void pulsStop();
    void listenStart(int index);
    void listenStop(int index);

    // The impulse key (numeric keypad 0) and the ends of its safety delay. The handlers check
    // the due time on the clock: a timer that fires early waits on, and a test moves the clock
    // and calls them.
    void impulsTaste();
    void tasteStartFaellig();
    void tasteZielFaellig();
    QTimer *tasteStartTimer() const { return m_tasteStart; }
    QTimer *tasteZielTimer() const { return m_tasteZiel; }
    // The 50 ms red of a side's panel ends by these.
    void blinkStartEnde();
    void blinkZielEnde();
    QTimer *blinkStartTimer() const { return m_blinkStart; }

    // ---- state ------------------------------------------------------------------------------
    // Input stamps (clock nanoseconds), taken by the thread that saw the impulse.
    qint64 stempelDsr = 0, stempelCts = 0, stempelRing = 0, stempelGeraet = 0, stempelTaste = 0;
    // The last start-side and stop-side impulse that came while its side was not armed.
    qint64 letzterStartimpuls = 0, letzterZielimpuls = 0;
    // Readings of the last impulses the dead-time rule entered into the lists.
    qint64 protokolliertStart = 0, protokolliertZiel = 0, protokolliertZielRing = 0;
    // "TotZeit-Start/Stop" in ticks, from the timing settings.
    qint64 totzeitTicks = 500'000'000;
    // A finish by the impulse key is pending (its reading is stempelTaste).
    bool zielUeberTaste = false;
    // Impulses of this ride that fit no step (one per passage, by the dead time): a finish while
    // nobody runs, a start while a rider runs. They go into the lists as ever; counted until
    // the round is reset.
    int zielOhneStart() const { return m_zielOhneStart; }
    int startImRitt() const { return m_startImRitt; }

    // How a side's panel looks: at rest, its line active (red), armed (green).
    enum class Panel { Ruhe, Aktiv, Bewaffnet };

signals:
    void panel(bool ziel, ImpulseInput::Panel anzeige);
    // The countdown button was pressed by an input (carrier detect, the byte "4", device
    // channel 4).
    void countdownGedrueckt();
    // A passing text for the status bar (a line error, a line too long, output dropped).
    void meldung(const QString &text);
    // The counts of impulses that fit no step changed: a text for the status bar, empty when
    // there are none.
    void fehlimpulse(const QString &text);
    // The line is gone (empty again once it is opened anew).
    void leitungVerloren(const QString &text);

private:
    enum class Quelle { Knopf, Leitung, Geraet, Liste };
    Round &round() const;
    void starten(Quelle quelle, qint64 ticks);
    void zielnehmen(Quelle quelle, qint64 ticks);
    void countdown();
    bool zweiPhasenWertung() const;
    // An edge on the line the start selector names: a rising one lights the start panel and
    // starts the armed time (or is logged as not armed), a falling one puts the panel at rest.
    void startKante(qint64 stempel, bool an);
    void startNichtAktiv(qint64 stempel);
    void zielNichtAktiv(qint64 stempel, qint64 &protokolliert);
    // The armed finish from a line or the device through the finish or the phase selector: ends
    // the time or, in the phase it does not end, leaves the finish armed (green when
    // gruenLassen).
    bool zielVonLeitung(qint64 stempel, bool ueberPhasenwahl, Quelle quelle, bool gruenLassen);
    bool zielPasst(int kanal) const { return m_zielKanal == kanal || m_zielKanal == alle; }

    ConsoleContext &m_console;
    ImpulseLog &m_log;
    Line *m_line = nullptr;
    int m_startKanal = 1, m_zielKanal = 2, m_phasenKanal = 0;
    bool m_geraet = false;
    QTimer *m_tasteStart, *m_tasteZiel, *m_blinkStart, *m_blinkZiel;
    qint64 m_tasteStartFaellig = 0, m_tasteZielFaellig = 0;
    int m_zielOhneStart = 0, m_startImRitt = 0;
    void fehlimpulseMelden();
};

Q_DECLARE_METATYPE(ImpulseInput::Panel)
