#include "ResultStore.h"

#include "ConsoleContext.h"
#include "Schluessel.h"
#include "common/Logging.h"
#include "common/NumberText.h"
#include "console/robot/RoboToris.h"
#include "console/robot/RobotQueue.h"

using ranking::JudgingMode;

ResultStore::ResultStore(ConsoleContext &console) : QObject(&console), m_console(console) {
    vorlaeufigVergessen();
    // The entry follows the list's current row.
    connect(&console.starter(), &CurrentStarter::changed, this, &ResultStore::zeileUebernehmen);
}

bool ResultStore::schreiben(qint64 id, const prf::ResultColumns &spalten, const prf::ResultValues &werte,
                            verlauf::Quelle quelle, QString *error) {
    const bool ok = m_console.connection().run(
        [&](PrfRepository &repository, QString *e) {
            return repository.writeResult(id, spalten, werte, e, {quelle, {}});
        },
        error);
    if (ok)
        emit datenbankGeschrieben();
    else
        emit datenbankFehler(*error);
    return ok;
}

ResultStore::Ausgang ResultStore::wiederherstellen(qint64 versionId, bool davor, const QString &grund) {
    QString error;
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
    emit datenbankGeschrieben();
    emit listeGeaendert();
    return {};
}

ResultStore::Ausgang ResultStore::vorlaeufigSpeichern() {
    const qint64 id = m_console.starter().id();
    const prf::ResultColumns spalten = ergebnis::spalten(m_console.competition().spalten(), false);
    QString error;
    if (!schreiben(id, spalten, ergebnis::vorlaeufig(ergebnis::lesen(m_console.entry().texts())),
                   verlauf::Quelle::Zeitmessung, &error)) {
        qCWarning(lcDb) << "provisional store failed:" << error;
        return {Ausgang::Fehlgeschlagen,
                QStringLiteral("Das Ergebnis kann nicht gespeichert werden: ") + error};
    }
    return {};
}

ResultStore::Ausgang ResultStore::speichern(verlauf::Quelle quelle) {
    const Competition &pruefung = m_console.competition();
    const bool speichert = pruefung.speichert();
    const bool zweiPhasen = pruefung.ist(JudgingMode::TwoPhases);
    ResultEntry &eintrag = m_console.entry();
    eintrag.setTexts(ergebnis::kommaZuPunkt(eintrag.texts()));

    // A text that is not a number stops the save before anything changes.
    if (speichert) {
        if (const QString fehler = ergebnis::pruefen(eintrag.texts(), zweiPhasen); !fehler.isEmpty())
            return {Ausgang::Ungueltig, fehler};
        QString error;
        if (!schluesselBilden(m_console, &error))
            return {Ausgang::Ungueltig, error};
        // The converted faults are part of the time now, on the timing window too.
        if (pruefung.ist(JudgingMode::TimeJumping))
            emit m_console.zeitspringenUmgerechnet(eintrag.zeit());
    }
    const QString zeile = ergebnis::statuszeile(eintrag.starter(), eintrag.texts(), zweiPhasen);
    if (!speichert) {
        if (m_console.timingSettings().roboToris)
            roboterMelden();
        emit statuszeile(zeile);
        emit speichernBeendet();
        return {Ausgang::NichtsGespeichert, {}};
    }

    if (!m_console.starter().isSet())
        return {Ausgang::KeinStarter, QStringLiteral("Es ist kein Teilnehmer gewählt.")};
    const qint64 id = m_console.starter().id();
    const ergebnis::Eingabe eingabe = ergebnis::lesen(eintrag.texts());
    QString error;
    if (!schreiben(id, ergebnis::spalten(pruefung.spalten(), zweiPhasen),
                   ergebnis::bestaetigt(pruefung.wertung(), eingabe), quelle, &error)) {
        qCWarning(lcDb) << "store failed:" << error;
        return {Ausgang::Fehlgeschlagen,
                QStringLiteral("Das Ergebnis kann nicht gespeichert werden: ") + error};
    }
    // The robot hears of a result once it is in the database, never of one that was not
    // stored; what the record says is the entry as stored.
    if (m_console.timingSettings().roboToris)
        roboterMelden();
    emit statuszeile(zeile);
    // A row saved by hand is no longer a provisional timing result: a later scroll must not
    // write the values from before the finish over it.
    if (m_vorlaeufigID == id)
        m_vorlaeufigID = 0;
    emit listeGeaendert();
    emit speichernBeendet();
    return {};
}

void ResultStore::roboterMelden() {
    robot::RecordFields felder;
    felder.mode = m_console.competition().wertung();
    const QVariant kopfNr = m_console.starter().value(QStringLiteral("KOPFNR"));
    felder.headNumber = kopfNr.isNull() ? QString() : QString::number(kopfNr.toInt());
    const ResultEntry &e = m_console.entry();
    felder.fault = e.fehler();
    felder.time = e.zeit();
    felder.status = e.ausgrund();
    felder.inSecondPhase = m_console.round().phase() == 2;
    felder.fault2 = e.fehler2();
    felder.time2 = e.zeit2();
    felder.status2 = e.ausgrund2();
    const robot::RecordResult records = robot::buildRecords(felder);
    if (!records.ok()) {
        // The result is stored all the same; only the robot does not get it.
        emit statuszeile(records.error);
        return;
    }
    if (!records.lines.isEmpty()) {
        const Competition &pruefung = m_console.competition();
        m_console.robot().enqueue(
            robot::resultFilePath(robot::resultFolder(m_console.ini()), pruefung.prfNr(), pruefung.abtNr()),
            records.lines);
    }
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
    m_alt.fehler = m_alt.zeit = m_alt.ausgrund = QStringLiteral("0");
}

ResultStore::Ausgang ResultStore::zuruecknehmen() {
    if (m_vorlaeufigID <= 0)
        return {};
    const prf::ResultColumns spalten = ergebnis::spalten(m_console.competition().spalten(), false);
    QString error;
    if (!schreiben(m_vorlaeufigID, spalten, ergebnis::zurueck(ergebnis::lesen(m_alt)),
                   verlauf::Quelle::Ruecknahme, &error)) {
        qCWarning(lcDb) << "revert failed:" << error;
        return {Ausgang::Fehlgeschlagen,
                QStringLiteral("Das vorläufige Ergebnis kann nicht zurückgenommen werden: ") + error};
    }
    // The row's own values are in the entry again while it is the current one.
    if (m_vorlaeufigID == m_console.starter().id()) {
        ResultTexts t = m_console.entry().texts();
        t.fehler = m_alt.fehler;
        t.zeit = m_alt.zeit;
        t.ausgrund = m_alt.ausgrund;
        t.ergebnis = m_alt.ergebnis;
        m_console.entry().setTexts(t);
    }
    return {};
}

void ResultStore::statusTaste(ergebnis::StatusTaste taste) {
    ResultEntry &eintrag = m_console.entry();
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
    if (!pruefung.speichert())
        return;
    const prf::ResultColumns &spalten = pruefung.spalten();
    auto text = [&starter](const QString &field) {
        return field.isEmpty() ? QString() : numtext::fieldText(starter.value(field));
    };
    auto statusText = [&starter](const QString &field) {
        const QVariant v = field.isEmpty() ? QVariant() : starter.value(field);
        return v.isNull() ? QStringLiteral("0") : QString::number(v.toInt());
    };
    eintrag.setStarter({QString::number(starter.value(QStringLiteral("KOPFNR")).toInt()),
                        text(QStringLiteral("PFNAM")), text(QStringLiteral("NAME")),
                        text(QStringLiteral("VNAME")), text(QStringLiteral("TEAM"))});
    ResultTexts t = eintrag.texts();
    t.fehler = text(spalten.fehler);
    t.zeit = text(spalten.zeit);
    t.ausgrund = statusText(spalten.ausgrund);
    t.ergebnis = text(spalten.ergebnis);
    if (pruefung.ist(JudgingMode::TwoPhases)) {
        t.fehler2 = text(spalten.fehler2);
        t.zeit2 = text(spalten.zeit2);
        t.ausgrund2 = statusText(spalten.ausgrund2);
    }
    eintrag.setTexts(t);
}
