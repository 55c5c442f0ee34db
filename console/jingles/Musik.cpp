#include "Musik.h"

#include "common/IniFile.h"
#include "common/NumberText.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const QString abschnitt = QStringLiteral("Musik");

QString schluessel(int slot) {
    return QStringLiteral("Datei%1").arg(slot + 1);
}

bool gueltig(int slot) {
    return slot >= 0 && slot < Musik::anzahlSlots;
}

QString fehlerText(QMediaPlayer::Error fehler) {
    switch (fehler) {
    case QMediaPlayer::ResourceError:
        return QStringLiteral("die Datei kann nicht geöffnet werden");
    case QMediaPlayer::FormatError:
        return QStringLiteral("das Format wird nicht unterstützt");
    case QMediaPlayer::AccessDeniedError:
        return QStringLiteral("kein Zugriff auf die Datei");
    default:
        return QStringLiteral("Fehler des Abspielers");
    }
}

// The fade works in percent of a 16-bit volume word per channel.
constexpr double wortProProzent = 655.35;

} // namespace

Musik::Musik(IniFile &ini, QObject *parent) : QObject(parent), m_ini(ini) {
    for (int slot = 0; slot < anzahlSlots; ++slot)
        m_dateien[slot] = m_ini.readString(abschnitt, schluessel(slot)).trimmed();
    m_player.setObjectName(QStringLiteral("MediaPlayer1"));
    TimeLautstaerke.setObjectName(QStringLiteral("TimeLautstaerke"));
    TimeLautstaerke.setInterval(100);
    connect(&TimeLautstaerke, &QTimer::timeout, this, &Musik::TimeLautstaerkeTimer);
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error fehler, const QString &) { playerFehler(fehler); });
    m_ohneTonEnde.setSingleShot(true);
    connect(&m_ohneTonEnde, &QTimer::timeout, this, [this] {
        if (spielt())
            m_player.stop();
    });
    connect(&m_player, &QMediaPlayer::durationChanged, this, &Musik::ohneTonEndeStellen);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &Musik::ohneTonEndeStellen);
}

bool Musik::medienBackendWaehlen() {
    // GStreamer, Qt's other back end here, fails on machines without a sound device.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return true;
}

Musik::~Musik() {
    TimeLautstaerke.stop();
    m_player.stop();
}

QString Musik::datei(int slot) const {
    return gueltig(slot) ? m_dateien[slot] : QString();
}

QString Musik::dateiName(int slot) const {
    const QString pfad = datei(slot);
    return pfad.isEmpty() ? QStringLiteral("mp3 wählen") : QFileInfo(pfad).fileName();
}

void Musik::setDatei(int slot, const QString &pfad) {
    if (!gueltig(slot) || pfad.isEmpty())
        return;
    m_dateien[slot] = pfad;
    emit dateiGeaendert(slot);
    QString fehler;
    if (!m_ini.writeString(abschnitt, schluessel(slot), pfad, &fehler))
        emit meldung(fehler);
}

QString Musik::dateiFilter() {
    return QStringLiteral("MP3 (*.mp3)");
}

QString Musik::slotTaste(int slot) {
    static const char *const tasten[anzahlSlots] = {"Y", "X", "C", "V"};
    return gueltig(slot) ? QString::fromLatin1(tasten[slot]) : QString();
}

bool Musik::taste(int key) {
    switch (key) {
    case Qt::Key_Y:
        abspielen(Y);
        return true;
    case Qt::Key_X:
        abspielen(X);
        return true;
    case Qt::Key_C:
        abspielen(C);
        return true;
    case Qt::Key_V:
        abspielen(V);
        return true;
    case Qt::Key_B:
        fadeOut();
        return true;
    default:
        return false;
    }
}

bool Musik::spielt() const {
    return m_player.playbackState() == QMediaPlayer::PlayingState;
}

void Musik::schliessen() {
    ++m_quelle;
    m_player.stop();
    m_player.setSource(QUrl());
    m_datei.close();
}

void Musik::stoppen() {
    schliessen();
}

bool Musik::ausgangWaehlen() {
    // Qt 6.4's ffmpeg back end crashes in its render thread when it is given an audio output
    // without a device behind it; without one the clip runs through its states unheard.
    const QAudioDevice geraet = QMediaDevices::defaultAudioOutput();
    if (geraet.isNull()) {
        m_player.setAudioOutput(nullptr);
        return false;
    }
    m_ausgang.setDevice(geraet);
    m_player.setAudioOutput(&m_ausgang);
    m_ohneGeraetGemeldet = false;
    return true;
}

void Musik::abspielen(int slot) {
    if (spielt()) {
        schliessen();
        return;
    }
    schliessen();
    if (!gueltig(slot))
        return;
    const QString pfad = m_dateien[slot];
    if (pfad.isEmpty()) {
        emit meldung(QStringLiteral("Musik: Für Taste %1 ist keine MP3-Datei gewählt.").arg(slotTaste(slot)));
        return;
    }
    const QFileInfo info(pfad);
    if (!info.isFile()) {
        emit meldung(QStringLiteral("Musik: Die Datei „%1“ ist nicht vorhanden.").arg(pfad));
        return;
    }
    m_ohneTon = !ausgangWaehlen();
    if (m_ohneTon && !m_ohneGeraetGemeldet) {
        m_ohneGeraetGemeldet = true;
        emit meldung(QStringLiteral("Musik: Kein Audioausgang gefunden, die Musik läuft ohne Ton."));
    }
    // Qt 6.4's ffmpeg back end opens a file URL's path as Latin-1, so a name with "ü" is not
    // found; the file is opened here and handed over as a device. The URL names it for the
    // format and for the messages.
    m_datei.setFileName(info.absoluteFilePath());
    if (!m_datei.open(QIODevice::ReadOnly)) {
        emit meldung(QStringLiteral("Musik: „%1“ kann nicht abgespielt werden (%2).")
                         .arg(info.fileName(), m_datei.errorString()));
        return;
    }
    const quint64 quelle = ++m_quelle;
    m_fehlerBeimOeffnen = false;
    m_player.setSourceDevice(&m_datei, QUrl::fromLocalFile(info.absoluteFilePath()));
    // The back end may refuse the file while it is being set; it reported that already, and a
    // play() now would leave it "playing" nothing. Its error() stays set after a later good
    // file, so only the report of this file counts.
    if (quelle != m_quelle || m_fehlerBeimOeffnen) {
        if (quelle == m_quelle)
            schliessen();
        return;
    }
    // A fade still running would lower the new clip and stop it at its end.
    if (fadeLaeuft())
        fadeBeenden();
    m_player.play();
}

void Musik::ohneTonEndeStellen() {
    const qint64 dauer = m_player.duration();
    if (!m_ohneTon || !spielt() || dauer <= 0) {
        m_ohneTonEnde.stop();
        return;
    }
    if (!m_ohneTonEnde.isActive())
        m_ohneTonEnde.start(int(std::clamp<qint64>(dauer - m_player.position(), 0, INT_MAX)));
}

void Musik::playerFehler(QMediaPlayer::Error fehler) {
    if (fehler == QMediaPlayer::NoError)
        return;
    m_fehlerBeimOeffnen = true;
    const QString name = m_player.source().isLocalFile()
                             ? QFileInfo(m_player.source().toLocalFile()).fileName()
                             : m_player.source().toString();
    emit meldung(
        QStringLiteral("Musik: „%1“ kann nicht abgespielt werden (%2).").arg(name, fehlerText(fehler)));
    // The player is in the middle of its own work here: close it once that is done, and only
    // if no other clip has been started in between.
    const quint64 quelle = m_quelle;
    QMetaObject::invokeMethod(
        this,
        [this, quelle] {
            if (quelle == m_quelle)
                schliessen();
        },
        Qt::QueuedConnection);
}

void Musik::setNullRundePlay(bool an) {
    if (an == m_nullRundePlay)
        return;
    m_nullRundePlay = an;
    emit nullRundePlayGeaendert(an);
}

void Musik::nachZiel(const QString &fehlerText) {
    if (!m_nullRundePlay)
        return;
    const auto fehler = numtext::toDouble(numtext::firstCommaToPoint(fehlerText));
    // Only a faults text that reads 0: a field that is empty or not a number is no clear round.
    if (fehler && *fehler == 0)
        abspielen(Y);
}

int Musik::lautstaerke() const {
    const long wort = std::lround(std::clamp(double(m_ausgang.volume()), 0.0, 1.0) * 65535.0);
    return int(wort * 100 / 65535);
}

void Musik::setLautstaerke(int prozent) {
    const long p = std::clamp(prozent, 0, 100);
    // The smallest word that reads back as the percent given.
    const long wort = (p * 65535 + 99) / 100;
    m_ausgang.setVolume(float(double(wort) / 65535.0));
}

void Musik::setKanaele(double prozent) {
    // One output volume stands for both channels of the mixer's word.
    const double wort = std::clamp(std::trunc(prozent * wortProProzent), 0.0, 65535.0);
    m_ausgang.setVolume(float(wort / 65535.0));
}

void Musik::fadeOut() {
    // A second B during the fade would take the lowered volume as the one to restore, and the
    // volume would stay down after the fade.
    if (!spielt() || fadeLaeuft())
        return;
    startLautstaerke = lautstaerke();
    fadeSchritt = startLautstaerke * 0.025;
    fadeZaehler = 1;
    TimeLautstaerke.start();
}

void Musik::TimeLautstaerkeTimer() {
    const double v = startLautstaerke - fadeZaehler * fadeSchritt;
    if (v > 0) {
        setKanaele(v);
        ++fadeZaehler;
        return;
    }
    if (spielt())
        m_player.stop();
    fadeBeenden();
}

void Musik::fadeBeenden() {
    TimeLautstaerke.stop();
    // One above the start, so that the truncation of the word does not lower the volume a
    // little with every fade.
    setKanaele(std::min(startLautstaerke + 1, 100));
}
