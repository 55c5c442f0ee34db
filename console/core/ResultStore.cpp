/*
 * Stores the result being entered in the current starter's PRF row and keeps the entry panel in
 * step with the list's current row. Every write goes through schreiben, which queues a job at the
 * database worker, counts pending writes for speichernLaeuft and calls back when the worker
 * answers. vorlaeufigSpeichern, speichern and zuruecknehmen return at once and report through
 * their callback or, without one, through fehler. The provisional pair m_vorlaeufigID and m_alt is
 * set by vorlaeufigMerken, cleared by vorlaeufigVergessen or by a confirmed store of that row, and
 * read by zuruecknehmen. wiederherstellen alone works synchronously on the connection.
 */
#include "ResultStore.h"

#include "ConsoleContext.h"
#include "DatabaseWorker.h"
#include "Schluessel.h"
#include "common/Logging.h"
#include "common/NumberText.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"

#include <QUuid>

using ranking::JudgingMode;

ResultStore::ResultStore(ConsoleContext &console) : QObject(&console), m_console(console) {
    // The store starts with no pending row and with the "0" defaults in m_alt.
    vorlaeufigVergessen();
    // The entry follows the list's current row.
    connect(&console.starter(), &CurrentStarter::changed, this, &ResultStore::zeileUebernehmen);
}

void ResultStore::schreiben(qint64 id, const prf::ResultColumns &spalten, const prf::ResultValues &werte,
                            verlauf::Quelle quelle, std::function<void(bool, const QString &)> fertig,
                            const QString &roboterDatei, const QStringList &roboterZeilen) {
    Schreibauftrag auftrag;
    // A fresh id names each job.
    auftrag.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A closed connection leaves the write without a database: it fails, said, and is not kept.
    const DatabaseConnection &verbindung = m_console.connection();
    auftrag.datenbank = verbindung.isOpen() ? verbindung.databaseName() : QString();
    // The login goes to the worker only while the connection is open.
    if (verbindung.isOpen())
        m_console.datenbank().setLogin(verbindung.login());
    auftrag.wer = m_console.repository().wer();
    auftrag.zeile = id;
    auftrag.spalten = spalten;
    auftrag.werte = werte;
    auftrag.quelle = quelle;
    auftrag.gegeben = QDateTime::currentDateTime();
    auftrag.roboterDatei = roboterDatei;
    auftrag.roboterZeilen = roboterZeilen;
    // Only the step from 0 to 1 pending writes signals true, and only the step back to 0 signals
    // false, so overlapping writes make one busy period.
    if (++m_ausstehend == 1)
        emit speichernLaeuft(true);
    m_console.datenbank().schreiben(std::move(auftrag),
                                    [this, fertig = std::move(fertig)](bool ok, const QString &error) {
                                        // The count drops before fertig runs, so the callback of
                                        // the last write already sees the busy state ended.
                                        if (--m_ausstehend == 0)
                                            emit speichernLaeuft(false);
                                        fertig(ok, error);
                                    });
}

ResultStore::Ausgang ResultStore::wiederherstellen(qint64 versionId, bool davor, const QString &grund) {
    QString error;
    // A database that hangs would hold every window here.
    if (!m_console.datenbankAntwortet(&error))
        return {Ausgang::Fehlgeschlagen,
                QStringLiteral("Die Fassung kann nicht wiederhergestellt werden: ") + error};
    // A database that does not answer only returns the message; datenbankFehler is emitted only
    // when the restore itself fails.
    if (!m_console.connection().run(
            [&](PrfRepository &repository, QString *e) {
                return repository.wiederherstellen(versionId, davor, grund, e);
            },
            &error)) {
        emit datenbankFehler(error);
        qCWarning(lcDb) << "restore failed:" << error;
        return {Ausgang::Fehlgeschlagen,
                QStringLiteral("Die Fassung kann nicht wiederhergestellt werden: ") + error};
    }
    // A successful restore announces both the write and a changed list.
    emit datenbankGeschrieben();
    emit listeGeaendert();
    return {};
}

ResultStore::Ausgang ResultStore::vorlaeufigSpeichern(Antwort antwort) {
    // The row is taken when the store is called, so a scroll before the worker answers does not
    // move the write.
    const qint64 id = m_console.starter().id();
    // A provisional store never writes the second phase, even in "Zwei Phasen".
    const prf::ResultColumns spalten = ergebnis::spalten(m_console.competition().spalten(), false);
    schreiben(id, spalten, ergebnis::vorlaeufig(ergebnis::lesen(m_console.entry().texts())),
              verlauf::Quelle::Zeitmessung,
              [this, antwort = std::move(antwort)](bool ok, const QString &error) {
                  Ausgang ausgang;
                  if (!ok) {
                      qCWarning(lcDb) << "provisional store failed:" << error;
                      ausgang = {Ausgang::Fehlgeschlagen,
                                 QStringLiteral("Das Ergebnis kann nicht gespeichert werden: ") + error};
                  }
                  // With a callback, both success and failure go to it; without one, only a
                  // failure is reported, through fehler.
                  if (antwort)
                      antwort(ausgang);
                  else if (!ok)
                      emit fehler(ausgang.text);
              });
    // Eingereiht means only that the job was handed to the worker; the outcome arrives later.
    return {Ausgang::Eingereiht, {}};
}

ResultStore::Ausgang ResultStore::speichern(verlauf::Quelle quelle, Antwort antwort) {
    const Competition &pruefung = m_console.competition();
    const bool speichert = pruefung.speichert();
    const bool zweiPhasen = pruefung.ist(JudgingMode::TwoPhases);
    ResultEntry &eintrag = m_console.entry();
    // The comma conversion is written back to the entry first, so the panel shows points even when
    // the check below refuses.
    eintrag.setTexts(ergebnis::kommaZuPunkt(eintrag.texts()));

    // A text that is not a number stops the save before anything changes.
    if (speichert) {
        // Validation and key building run only when the mode stores; in "Ohne Speichern" any text
        // passes.
        if (const QString fehler = ergebnis::pruefen(eintrag.texts(), zweiPhasen); !fehler.isEmpty())
            return {Ausgang::Ungueltig, fehler};
        QString error;
        if (!schluesselBilden(m_console, &error))
            return {Ausgang::Ungueltig, error};
        // The converted faults are part of the time now, on the timing window too.
        if (pruefung.ist(JudgingMode::TimeJumping))
            emit m_console.zeitspringenUmgerechnet(eintrag.zeit());
    }
    // The line is built after the key was formed, from the texts as they now stand.
    const QString zeile = ergebnis::statuszeile(eintrag.starter(), eintrag.texts(), zweiPhasen);
    if (!speichert) {
        // Without storing, the robot still gets its record when RoboToris is on, and the save ends
        // at once.
        if (m_console.timingSettings().roboToris)
            roboterMelden();
        emit statuszeile(zeile);
        emit speichernBeendet();
        return {Ausgang::NichtsGespeichert, {}};
    }

    // The starter is checked only on the storing path, after validation and key building.
    if (!m_console.starter().isSet())
        return {Ausgang::KeinStarter, QStringLiteral("Es ist kein Teilnehmer gewählt.")};
    const qint64 id = m_console.starter().id();
    // The texts are read again after the comma conversion and key building, so the write carries
    // them as stored.
    const ergebnis::Eingabe eingabe = ergebnis::lesen(eintrag.texts());
    // The robot's record is the entry as it is stored; it is handed over once the write committed,
    // never for a result that was not stored.
    const std::pair<QString, QStringList> roboter =
        m_console.timingSettings().roboToris ? roboterSatz() : std::pair<QString, QStringList>{};
    // The list is read right behind the write, so that what follows the store sees it at once:
    // the store goes on only when both answered.
    const Nachlesen nachlesen = m_nachlesen ? m_nachlesen() : Nachlesen{};
    // weiter finishes the save once. It runs after the write alone, or from the callback of the
    // read behind it when there is one, and gets the write's outcome either way.
    auto weiter = [this, id, zeile, antwort = std::move(antwort),
                   anwenden = nachlesen.anwenden](bool ok, const QString &error, bool gelesen) {
        if (!ok) {
            qCWarning(lcDb) << "store failed:" << error;
            const Ausgang ausgang{Ausgang::Fehlgeschlagen,
                                  QStringLiteral("Das Ergebnis kann nicht gespeichert werden: ") + error};
            if (antwort)
                antwort(ausgang);
            else
                emit fehler(ausgang.text);
            return;
        }
        emit statuszeile(zeile);
        // A row saved by hand is no longer a provisional timing result: a later scroll must
        // not write the values from before the finish over it.
        if (m_vorlaeufigID == id)
            m_vorlaeufigID = 0;
        // The read's own success goes to anwenden; without a read hook the listeners are only told
        // that the list changed.
        if (anwenden)
            anwenden(gelesen);
        else
            emit listeGeaendert();
        emit speichernBeendet();
        if (antwort)
            antwort({});
    };
    const bool lesen = bool(nachlesen.arbeit);
    // The shared pair carries the write's outcome over to the read's callback, which calls weiter
    // with it.
    auto geschrieben = std::make_shared<std::pair<bool, QString>>(false, QString());
    schreiben(
        id, ergebnis::spalten(pruefung.spalten(), zweiPhasen),
        ergebnis::bestaetigt(pruefung.wertung(), eingabe), quelle,
        [this, geschrieben, roboter, lesen, weiter](bool ok, const QString &error) {
            // The robot hears of a stored result as soon as it is stored, whatever the read
            // behind it does.
            if (ok && !roboter.second.isEmpty())
                m_console.robot().enqueue(roboter.first, roboter.second);
            *geschrieben = {ok, error};
            // Without a read, the write's own callback finishes the save.
            if (!lesen)
                weiter(ok, error, false);
        },
        roboter.first, roboter.second);
    if (lesen) {
        const DatabaseConnection &verbindung = m_console.connection();
        // The read goes to the same database name that the write used, which is empty when the
        // connection is closed.
        m_console.datenbank().lesen(verbindung.isOpen() ? verbindung.databaseName() : QString(),
                                    nachlesen.arbeit, [weiter, geschrieben](bool gelesen, const QString &) {
                                        weiter(geschrieben->first, geschrieben->second, gelesen);
                                    });
    }
    return {Ausgang::Eingereiht, {}};
}

std::pair<QString, QStringList> ResultStore::roboterSatz() {
    robot::RecordFields felder;
    felder.mode = m_console.competition().wertung();
    const QVariant kopfNr = m_console.starter().value(QStringLiteral("KOPFNR"));
    // A NULL head number is left empty here rather than shown as 0.
    felder.headNumber = kopfNr.isNull() ? QString() : QString::number(kopfNr.toInt());
    const ResultEntry &e = m_console.entry();
    felder.fault = e.fehler();
    felder.time = e.zeit();
    felder.status = e.ausgrund();
    // Phase 2 of the round marks the record as second phase.
    felder.inSecondPhase = m_console.round().phase() == 2;
    felder.fault2 = e.fehler2();
    felder.time2 = e.zeit2();
    felder.status2 = e.ausgrund2();
    const robot::RecordResult records = robot::buildRecords(felder);
    if (!records.ok()) {
        // The result is stored all the same; only the robot does not get it.
        emit statuszeile(records.error);
        // Both an error and an empty record give an empty pair, and every caller tests for it
        // through second.isEmpty().
        return {};
    }
    if (records.lines.isEmpty())
        return {};
    const Competition &pruefung = m_console.competition();
    // The target file comes from the INI's result folder and the competition and section numbers.
    return {robot::resultFilePath(robot::resultFolder(m_console.ini()), pruefung.prfNr(), pruefung.abtNr()),
            records.lines};
}

void ResultStore::roboterMelden() {
    const std::pair<QString, QStringList> satz = roboterSatz();
    if (!satz.second.isEmpty())
        m_console.robot().enqueue(satz.first, satz.second);
}

void ResultStore::vorlaeufigMerken(qint64 id) {
    // After an undo the entry holds the finish that was taken back; the row's values from
    // before the round are already kept.
    if (id == 0 || id != m_vorlaeufigID)
        m_alt = m_console.entry().texts();
    m_vorlaeufigID = id;
}

void ResultStore::vorlaeufigVergessen() {
    m_vorlaeufigID = 0;
    m_alt = ResultTexts{};
    // The three "0"s match a row with nothing stored; the key and the second phase stay empty.
    m_alt.fehler = m_alt.zeit = m_alt.ausgrund = QStringLiteral("0");
}

ResultStore::Ausgang ResultStore::zuruecknehmen(Antwort antwort) {
    // With nothing pending (id 0 or below), nothing is written and a default Ausgang is returned.
    if (m_vorlaeufigID <= 0)
        return {};
    const qint64 id = m_vorlaeufigID;
    // Copies are taken, so a new provisional store before the worker answers does not change what
    // this revert writes.
    const ResultTexts alt = m_alt;
    // Like the provisional store, the revert leaves the second-phase columns alone.
    const prf::ResultColumns spalten = ergebnis::spalten(m_console.competition().spalten(), false);
    schreiben(id, spalten, ergebnis::zurueck(ergebnis::lesen(alt)), verlauf::Quelle::Ruecknahme,
              [this, id, alt, antwort = std::move(antwort)](bool ok, const QString &error) {
                  if (!ok) {
                      qCWarning(lcDb) << "revert failed:" << error;
                      const Ausgang ausgang{
                          Ausgang::Fehlgeschlagen,
                          QStringLiteral("Das vorläufige Ergebnis kann nicht zurückgenommen werden: ") +
                              error};
                      if (antwort)
                          antwort(ausgang);
                      else
                          emit fehler(ausgang.text);
                      return;
                  }
                  // The row's own values are in the entry again while it is the current one.
                  if (id == m_console.starter().id()) {
                      ResultTexts t = m_console.entry().texts();
                      t.fehler = alt.fehler;
                      t.zeit = alt.zeit;
                      t.ausgrund = alt.ausgrund;
                      t.ergebnis = alt.ergebnis;
                      m_console.entry().setTexts(t);
                  }
                  if (antwort)
                      antwort({});
              });
    return {Ausgang::Eingereiht, {}};
}

void ResultStore::statusTaste(ergebnis::StatusTaste taste) {
    ResultEntry &eintrag = m_console.entry();
    // The jump-off flag comes from the mode. Nothing is stored here, and setTexts signals only on
    // a real change.
    eintrag.setTexts(ergebnis::nachStatusTaste(eintrag.texts(), taste,
                                               ranking::isJumpOff(m_console.competition().wertung())));
}

void ResultStore::zeileUebernehmen() {
    const CurrentStarter &starter = m_console.starter();
    ResultEntry &eintrag = m_console.entry();
    if (!starter.isSet()) {
        // A list without rows shows no starter and no result of one it no longer holds.
        eintrag.setStarter({});
        eintrag.setTexts({});
        return;
    }
    // "Ohne Speichern" takes nothing over.
    const Competition &pruefung = m_console.competition();
    // In "Ohne Speichern", both the starter and the texts keep what they held.
    if (!pruefung.speichert())
        return;
    const prf::ResultColumns &spalten = pruefung.spalten();
    auto text = [&starter](const QString &field) {
        // An empty column name in the mode gives an empty text without reading the row.
        return field.isEmpty() ? QString() : numtext::fieldText(starter.value(field));
    };
    auto statusText = [&starter](const QString &field) {
        const QVariant v = field.isEmpty() ? QVariant() : starter.value(field);
        // A missing or NULL status shows "0", the same text that vorlaeufigVergessen gives a
        // cleared status.
        return v.isNull() ? QStringLiteral("0") : QString::number(v.toInt());
    };
    // A NULL KOPFNR shows as "0" here, while roboterSatz leaves it empty.
    eintrag.setStarter({QString::number(starter.value(QStringLiteral("KOPFNR")).toInt()),
                        text(QStringLiteral("PFNAM")), text(QStringLiteral("NAME")),
                        text(QStringLiteral("VNAME")), text(QStringLiteral("TEAM"))});
    ResultTexts t = eintrag.texts();
    t.fehler = text(spalten.fehler);
    t.zeit = text(spalten.zeit);
    t.ausgrund = statusText(spalten.ausgrund);
    t.ergebnis = text(spalten.ergebnis);
    // Outside "Zwei Phasen" the second-phase texts keep whatever the entry held.
    if (pruefung.ist(JudgingMode::TwoPhases)) {
        t.fehler2 = text(spalten.fehler2);
        t.zeit2 = text(spalten.zeit2);
        t.ausgrund2 = statusText(spalten.ausgrund2);
    }
    // One setTexts for all fields gives at most one changed signal.
    eintrag.setTexts(t);
}
