/*
 * Drives the jingle player Musik through its key handler taste, its fade tick TimeLautstaerkeTimer
 * and its after-finish hook nachZiel, and checks that the MusikLeiste controls choose files and
 * keep them in the ini file. initTestCase builds all audio once in a temporary folder: a sine tone
 * written as WAV and encoded to MP3 with the external lame encoder, byte copies of it under other
 * names, a one-second clip and a text file with an .mp3 name. init gives each test a fresh ini
 * file and a Musik with Y and X assigned, and cleanup drops both again. Playback starts and stops
 * asynchronously, so state checks wait with the QTRY_ macros, while fade ticks are called by hand
 * so that each step is exact.
 */
#include "common/Dialogs.h"
#include "common/IniFile.h"
#include "console/jingles/Musik.h"
#include "console/jingles/MusikLeiste.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// A mono 16-bit WAV of a 440 Hz tone; long enough that no clip ends by itself during a test.
bool writeTone(const QString &path, int seconds) {
    // 8000 samples per second at 2 bytes each: the 30-second tone gives 240000 samples and 480000
    // data bytes.
    const int rate = 8000;
    QByteArray samples;
    samples.reserve(rate * seconds * 2);
    for (int i = 0; i < rate * seconds; ++i) {
        // Sample i is 8000·sin(2π·440·i/8000), well inside the 16-bit range; i = 0 gives 0, and
        // one period spans 8000/440 ≈ 18.2 samples.
        const auto s = qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // Low byte first, the little-endian order that WAV sample data uses.
        samples.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // Standard 44-byte RIFF header: the RIFF size counts the 36 header bytes after it plus the
    // data, then a 16-byte fmt chunk with format 1 (PCM), one channel, the rate, the byte rate
    // rate·2, block alignment 2 and 16 bits, then the data chunk and its length. For 30 seconds
    // the RIFF size is 36 + 480000 = 480036.
    QByteArray wav = "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                     le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(samples.size()) +
                     samples;
    QFile f(path);
    // Fails when the file cannot be opened or when only part of the bytes is written.
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

// Returns an empty string when the player has no source; the tests compare against "" after a stop
// and against bare names such as "x.mp3" otherwise.
QString sourceName(Musik &musik) {
    const QUrl url = musik.player().source();
    return url.isEmpty() ? QString() : QFileInfo(url.toLocalFile()).fileName();
}

// Volume of the output in percent, read from the output itself.
double percent(Musik &musik) {
    // Scales the output's volume fraction by 100 so it can be compared with the percent values
    // given to setLautstaerke, e.g. 0.6 reads as 60.
    return musik.ausgang().volume() * 100.0;
}

} // namespace

class TestJingles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void fade_data();
    void fade();
    void fadeWhileIdleOrFading();
    void clipStartedDuringFade();
    void clearRound_data();
    void clearRound();
    void unplayable_data();
    void unplayable();
    void nameWithUmlautPlays();
    void clipThatEndedIsNotPlaying();
    void controlsChooseAndKeepFiles();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Holds every generated audio file and the ini file; it lives as long as the test object, so
    // the files made in initTestCase serve all tests.
    QTemporaryDir m_dir;
    // Recreated in init; Musik is built from it, so cleanup releases it only after Musik.
    std::unique_ptr<IniFile> m_ini;
    std::unique_ptr<Musik> m_musik;
};

void TestJingles::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The MP3 clips are made at run time, so a missing encoder fails the whole run instead of
    // skipping it.
    const QString lame = QStandardPaths::findExecutable(QStringLiteral("lame"));
    if (lame.isEmpty())
        QFAIL("lame fehlt (Debian-Paket lame): ohne MP3 lassen sich die Jingles nicht prüfen");
    QVERIFY(writeTone(path("ton.wav"), 30));
    QProcess encoder;
    encoder.start(lame, {QStringLiteral("--quiet"), path("ton.wav"), path("y.mp3")});
    // Encoding may take up to 60 s; a timeout or a non-zero exit code ends initTestCase.
    QVERIFY(encoder.waitForFinished(60000));
    QCOMPARE(encoder.exitCode(), 0);
    // x.mp3 and the umlaut-named file are byte copies of y.mp3, so all three play the same
    // 30-second tone.
    QVERIFY(QFile::copy(path("y.mp3"), path("x.mp3")));
    QVERIFY(QFile::copy(path("y.mp3"), path("Müller Fanfare ü.mp3")));
    // A clip that ends by itself within a test.
    QVERIFY(writeTone(path("kurz.wav"), 1));
    encoder.start(lame, {QStringLiteral("--quiet"), path("kurz.wav"), path("kurz.mp3")});
    QVERIFY(encoder.waitForFinished(60000));
    QCOMPARE(encoder.exitCode(), 0);
    QFile bad(path("kaputt.mp3"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Forty copies of one text line give a file of real size with an .mp3 name but no MP3 content.
    bad.write(QByteArray("Das ist keine MP3-Datei, nur Text mit der Endung.\n").repeated(40));
    bad.close();
    // controlsChooseAndKeepFiles relies on this scripted mode when it hands file names to the
    // choose buttons through dialogs::queueFileName.
    dialogs::setScripted(true);
}

void TestJingles::init() {
    // Removing the file first means each test starts without stored settings, whatever the test
    // before it saved.
    QFile::remove(path("parcoura.ini"));
    m_ini = std::make_unique<IniFile>(path("parcoura.ini"));
    m_musik = std::make_unique<Musik>(*m_ini);
    // Only Y and X get files here; C and V are assigned by the tests that use them.
    m_musik->setDatei(Musik::Y, path("y.mp3"));
    m_musik->setDatei(Musik::X, path("x.mp3"));
    // Drops anything queued for or recorded by dialogs in the test before.
    dialogs::clear();
}

void TestJingles::cleanup() {
    // Musik was constructed from *m_ini, so it is released first and never outlives the ini file.
    m_musik.reset();
    m_ini.reset();
}

void TestJingles::keys_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("states"); // after each key: P playing, S stopped
    QTest::addColumn<QString>("source"); // the player's file at the end
    // The second Y stops the clip, and a stop leaves the player without a source, so the expected
    // source at the end is empty.
    QTest::newRow("Y starts, Y stops") << QList<int>{Qt::Key_Y, Qt::Key_Y} << "PS"
                                       << "";
    // X while Y plays only stops Y; the second X then starts x.mp3, giving P, S, P.
    QTest::newRow("X during Y stops, X starts X") << QList<int>{Qt::Key_Y, Qt::Key_X, Qt::Key_X} << "PSP"
                                                  << "x.mp3";
    QTest::newRow("Y plays its own file") << QList<int>{Qt::Key_Y} << "P"
                                          << "y.mp3";
    // B fades only a playing clip; while idle taste still takes the key and the player stays
    // stopped.
    QTest::newRow("B while idle") << QList<int>{Qt::Key_B} << "S"
                                  << "";
}

void TestJingles::keys() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, states);
    QFETCH(QString, source);
    Musik &musik = *m_musik;
    for (int i = 0; i < keys.size(); ++i) {
        // The jingle keys used here, B included, are taken by taste and reported with true.
        QVERIFY(musik.taste(keys[i]));
        const auto expected = states[i] == u'P' ? QMediaPlayer::PlayingState : QMediaPlayer::StoppedState;
        // The media backend reports state changes later, so each expected state is waited for
        // rather than read at once.
        QTRY_COMPARE(musik.player().playbackState(), expected);
    }
    QCOMPARE(sourceName(musik), source);
    // None of these sequences leaves a fade running.
    QVERIFY(!musik.fadeLaeuft());
    // Keys of the window that are no jingle keys go on to the window.
    for (int other : {Qt::Key_Z, Qt::Key_A, Qt::Key_Space, Qt::Key_F4})
        QVERIFY(!musik.taste(other));
    // The non-jingle keys changed nothing: the source is still the one the jingle keys left.
    QCOMPARE(sourceName(musik), source);
}

void TestJingles::fade_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("restored"); // percent written back at the end
    // The value written back lies one percent above the start, except at 100 where it stays 100.
    QTest::newRow("80 %") << 80 << 81.0;
    QTest::newRow("50 %") << 50 << 51.0;
    QTest::newRow("full volume stays full") << 100 << 100.0;
}

void TestJingles::fade() {
    QFETCH(int, start);
    QFETCH(double, restored);
    Musik &musik = *m_musik;
    // Reading the volume back first makes sure the fade starts from a known value.
    musik.setLautstaerke(start);
    QCOMPARE(musik.lautstaerke(), start);
    QVERIFY(musik.taste(Qt::Key_Y));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);

    // B on a playing clip is taken and starts the fade at once.
    QVERIFY(musik.taste(Qt::Key_B));
    QVERIFY(musik.fadeLaeuft());
    // The test calls the tick itself below, so the timer's own firing plays no part in the
    // numbers.
    QCOMPARE(musik.fadeTimer().interval(), 100);
    // The timer's ticks, one by one: the volume falls by a fortieth of the start each time.
    for (int step = 1; step < 40; ++step) {
        // With start 80 the tenth tick must leave 80·30/40 = 60 %, within 0.01.
        musik.TimeLautstaerkeTimer();
        const double expected = start * (40 - step) / 40.0;
        QVERIFY2(
            std::abs(percent(musik) - expected) < 0.01,
            qPrintable(
                QStringLiteral("Schritt %1: %2 % statt %3 %").arg(step).arg(percent(musik)).arg(expected)));
        // Up to the 39th tick the clip keeps playing and the fade stays active.
        QVERIFY(musik.fadeLaeuft());
        QVERIFY(musik.spielt());
    }
    // The fortieth reaches 0: the clip stops and the volume comes back.
    musik.TimeLautstaerkeTimer();
    QVERIFY(!musik.fadeLaeuft());
    // The stop after the last tick arrives asynchronously like any other.
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::StoppedState);
    // For the rows that means 81 after a start of 80, 51 after 50 and 100 after 100.
    QVERIFY2(std::abs(percent(musik) - restored) < 0.01, qPrintable(QString::number(percent(musik))));
    // Written one above, the truncated word reads as the start again: the next fade starts
    // where this one did.
    QCOMPARE(musik.lautstaerke(), start);
}

void TestJingles::fadeWhileIdleOrFading() {
    Musik &musik = *m_musik;
    musik.setLautstaerke(80);
    // B while nothing plays: no fade starts and the stored volume of 80 is left alone.
    QVERIFY(musik.taste(Qt::Key_B));
    QVERIFY(!musik.fadeLaeuft());
    QCOMPARE(musik.lautstaerke(), 80);

    QVERIFY(musik.taste(Qt::Key_Y));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QVERIFY(musik.taste(Qt::Key_B));
    // Twenty ticks from 80 lower the volume to 80·20/40 = 40.
    for (int step = 1; step <= 20; ++step)
        musik.TimeLautstaerkeTimer();
    // During a fade lautstaerke reports the current, lowered value.
    QCOMPARE(musik.lautstaerke(), 40);
    // A second B halfway must not make the halved volume the one to come back to.
    QVERIFY(musik.taste(Qt::Key_B));
    QCOMPARE(musik.lautstaerke(), 40);
    // The cap of 100 ticks makes a fade that never ends fail on the count instead of hanging the
    // test.
    int ticks = 0;
    while (musik.fadeLaeuft() && ticks < 100) {
        musik.TimeLautstaerkeTimer();
        ++ticks;
    }
    // The second B neither restarts nor lengthens the fade: exactly the remaining 20 ticks end it,
    // and the volume returns to 80.
    QCOMPARE(ticks, 20);
    QCOMPARE(musik.lautstaerke(), 80);
}

void TestJingles::clipStartedDuringFade() {
    Musik &musik = *m_musik;
    musik.setLautstaerke(80);
    QVERIFY(musik.taste(Qt::Key_Y));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QVERIFY(musik.taste(Qt::Key_B));
    // Thirty of forty ticks leave the clip at 80·10/40 = 20 %.
    for (int step = 1; step <= 30; ++step)
        musik.TimeLautstaerkeTimer();
    // Y stops the fading clip; the next clip plays at the volume before the fade and is not cut
    // off by the rest of it.
    QVERIFY(musik.taste(Qt::Key_Y));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(musik.taste(Qt::Key_X));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    // Stopping the fading clip ended the fade too, so no later tick can stop X or lower its
    // volume.
    QVERIFY(!musik.fadeLaeuft());
    QCOMPARE(musik.lautstaerke(), 80);
    QCOMPARE(sourceName(musik), QStringLiteral("x.mp3"));
}

void TestJingles::clearRound_data() {
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("playingBefore");
    QTest::addColumn<QString>("faults");
    QTest::addColumn<bool>("playingAfter");
    // Columns: the clear-round switch, whether X already plays, the faults string given to
    // nachZiel, and whether anything plays afterwards.
    QTest::newRow("clear round plays Y") << true << false << "0.00" << true;
    // A comma as decimal separator reads as zero faults as well.
    QTest::newRow("comma as typed") << true << false << "0,00" << true;
    QTest::newRow("knock-down") << true << false << "4.00" << false;
    // Time faults alone count as faults: 0.25 plays nothing.
    QTest::newRow("time faults only") << true << false << "0.25" << false;
    // An empty string is no number of faults and plays nothing.
    QTest::newRow("no number") << true << false << "" << false;
    QTest::newRow("switch off") << false << false << "0.00" << false;
    // With a clip playing, zero faults stop it instead of starting Y.
    QTest::newRow("clip still playing is stopped") << true << true << "0.00" << false;
    // With faults, the playing X is left as it is.
    QTest::newRow("faults leave a clip playing") << true << true << "8.00" << true;
}

void TestJingles::clearRound() {
    QFETCH(bool, switchOn);
    QFETCH(bool, playingBefore);
    QFETCH(QString, faults);
    QFETCH(bool, playingAfter);
    Musik &musik = *m_musik;
    // With the switch off, zero faults start nothing.
    musik.setNullRundePlay(switchOn);
    if (playingBefore) {
        // abspielen starts X directly, without going through a key.
        musik.abspielen(Musik::X);
        QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    }
    musik.nachZiel(faults);
    QTRY_COMPARE(musik.player().playbackState(),
                 playingAfter ? QMediaPlayer::PlayingState : QMediaPlayer::StoppedState);
    // Only a playing outcome has a source to check: X when it already played, otherwise the Y
    // started by the clear round.
    if (playingAfter)
        QCOMPARE(sourceName(musik), QString::fromLatin1(playingBefore ? "x.mp3" : "y.mp3"));
}

void TestJingles::unplayable_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // Each message is matched by prefix, so text after it does not matter.
    QTest::newRow("not an MP3") << "kaputt.mp3"
                                << "Musik: „kaputt.mp3“ kann nicht abgespielt werden";
    // %1 stands for the full path, which only the test knows and fills in below.
    QTest::newRow("file gone") << "fehlt.mp3"
                               << "Musik: Die Datei „%1“ ist nicht vorhanden.";
    QTest::newRow("none chosen") << ""
                                 << "Musik: Für Taste C ist keine MP3-Datei gewählt.";
}

void TestJingles::unplayable() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    Musik &musik = *m_musik;
    // The empty row leaves C without a file, so the key reports that none is chosen.
    if (!file.isEmpty())
        musik.setDatei(Musik::C, path(file));
    // Only the missing-file message names the path; the other rows use the message as it is.
    if (message.contains(u"%1"))
        message = message.arg(path(file));
    // The spy is attached before the key press, since the message may come during taste or later
    // from the player.
    QSignalSpy messages(&musik, &Musik::meldung);
    QVERIFY(musik.taste(Qt::Key_C));
    // Searches every emission so far; QTRY_VERIFY calls it again until one matches or the wait
    // runs out.
    auto shown = [&] {
        for (const auto &args : messages)
            if (args.at(0).toString().startsWith(message))
                return true;
        return false;
    };
    QTRY_VERIFY(shown());
    // After the failure the player's source is cleared, so the broken file does not stay loaded.
    QTRY_VERIFY(musik.player().source().isEmpty());
    QCOMPARE(musik.player().playbackState(), QMediaPlayer::StoppedState);

    // Everything else goes on working: the next key plays its clip.
    QVERIFY(musik.taste(Qt::Key_Y));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(sourceName(musik), QStringLiteral("y.mp3"));
}

void TestJingles::nameWithUmlautPlays() {
    Musik &musik = *m_musik;
    // The name has spaces and non-ASCII letters, while the content equals y.mp3, so a failure
    // could only come from the name.
    musik.setDatei(Musik::C, path("Müller Fanfare ü.mp3"));
    QSignalSpy messages(&musik, &Musik::meldung);
    QVERIFY(musik.taste(Qt::Key_C));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(sourceName(musik), QStringLiteral("Müller Fanfare ü.mp3"));
    // Neither a player error nor an unplayable message may appear.
    QCOMPARE(musik.player().error(), QMediaPlayer::NoError);
    for (const auto &args : messages)
        QVERIFY2(!args.at(0).toString().contains("kann nicht abgespielt"), qPrintable(args.at(0).toString()));
}

void TestJingles::clipThatEndedIsNotPlaying() {
    Musik &musik = *m_musik;
    // kurz.mp3 lasts one second.
    musik.setDatei(Musik::V, path("kurz.mp3"));
    QVERIFY(musik.taste(Qt::Key_V));
    QTRY_VERIFY(musik.spielt());
    // The clip plays to its end; then the next press of its key starts it again rather than
    // stopping a clip that is over.
    QTRY_VERIFY_WITH_TIMEOUT(!musik.spielt(), 20000);
    QVERIFY(musik.taste(Qt::Key_V));
    QTRY_VERIFY(musik.spielt());
}

void TestJingles::controlsChooseAndKeepFiles() {
    // The Musik from init is dropped, so only the instances made below act on the ini file.
    m_musik.reset();
    // The file is removed and rewritten with only a Datenbank section, so the checks below can see
    // that saving jingle files leaves that section in place.
    QFile::remove(path("parcoura.ini"));
    {
        // Another section of the file stays as it is.
        IniFile ini(path("parcoura.ini"));
        QVERIFY(
            ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("User"), QStringLiteral("sysdba")));
    }
    // Built on m_ini, which init opened on the same path.
    Musik musik(*m_ini);
    MusikLeiste leiste(musik);
    // Without a file the edit shows the placeholder "mp3 wählen"; the third play button is
    // labelled for key C.
    QCOMPARE(leiste.edtMP3->text(), QStringLiteral("mp3 wählen"));
    QCOMPARE(leiste.btnMP3Play_3->text(), QStringLiteral("Play(C)"));

    // In scripted mode the next file dialog answers with this queued path; SpeedButton1 chooses
    // the file for Y.
    dialogs::queueFileName(path("y.mp3"));
    leiste.SpeedButton1->click();
    // The edit shows only the file name, while datei keeps the full path.
    QCOMPARE(leiste.edtMP3->text(), QStringLiteral("y.mp3"));
    QCOMPARE(musik.datei(Musik::Y), path("y.mp3"));
    dialogs::queueFileName(path("x.mp3"));
    // SpeedButton4 chooses the file for X, shown in edtMP3_4.
    leiste.SpeedButton4->click();
    QCOMPARE(leiste.edtMP3_4->text(), QStringLiteral("x.mp3"));
    // A cancelled choice keeps the file.
    leiste.SpeedButton1->click();
    QCOMPARE(leiste.edtMP3->text(), QStringLiteral("y.mp3"));
    QCOMPARE(musik.datei(Musik::Y), path("y.mp3"));

    // The next start finds the files again.
    IniFile reread(path("parcoura.ini"));
    QCOMPARE(reread.readString(QStringLiteral("Musik"), QStringLiteral("Datei1")), path("y.mp3"));
    QCOMPARE(reread.readString(QStringLiteral("Musik"), QStringLiteral("Datei4")), path("x.mp3"));
    QCOMPARE(reread.readString(QStringLiteral("Datenbank"), QStringLiteral("User")),
             QStringLiteral("sysdba"));
    // A second Musik and control bar built from the reread file show the stored names; edtMP3_2
    // never got a file and keeps the placeholder.
    Musik nextRun(reread);
    MusikLeiste nextControls(nextRun);
    QCOMPARE(nextControls.edtMP3->text(), QStringLiteral("y.mp3"));
    QCOMPARE(nextControls.edtMP3_4->text(), QStringLiteral("x.mp3"));
    QCOMPARE(nextControls.edtMP3_2->text(), QStringLiteral("mp3 wählen"));

    // The buttons and the switch act on the jingles.
    leiste.btnMP3Play_4->click();
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(sourceName(musik), QStringLiteral("x.mp3"));
    // A stop button ends the clip that plays.
    leiste.btnMP3Stop_2->click();
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::StoppedState);
    // The clear-round switch starts off, chkMusik turns it on, and with it on zero faults start
    // y.mp3.
    QVERIFY(!musik.nullRundePlay());
    leiste.chkMusik->click();
    QVERIFY(musik.nullRundePlay());
    musik.nachZiel(QStringLiteral("0.00"));
    QTRY_COMPARE(musik.player().playbackState(), QMediaPlayer::PlayingState);
    QCOMPARE(sourceName(musik), QStringLiteral("y.mp3"));
}

QTEST_MAIN(TestJingles)
#include "tst_jingles.moc"
