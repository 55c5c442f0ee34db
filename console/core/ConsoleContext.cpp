#include "ConsoleContext.h"
#include "DatabaseWorker.h"

#include "common/IniFile.h"
#include "common/Logging.h"
#include "common/ThreadScheduling.h"
#include "console/robot/RobotQueue.h"

#include <QDir>
#include <QFileInfo>

ConsoleContext::ConsoleContext(const QString &homeDir, Clock &clock)
    : m_home(QDir(homeDir).absolutePath()), m_clock(clock),
      m_ini(std::make_unique<IniFile>(QDir(m_home).filePath(QStringLiteral("parcoura.ini")))),
      m_connection(QStringLiteral("parcoura-main")) {
    // The thread that builds the console runs the timing: the step of a serial impulse, the
    // clock, the keys. Woken, it must not wait behind a background thread (a backup, the
    // journal's writer) for the rest of that thread's time slice. The threads it starts later
    // inherit the slice; each keeps its nice value, so the backup and the writers still yield.
    scheduling::kurzeZeitscheibe();
    // Results the robot has not taken yet are kept in the home folder and go on after a restart.
    m_robot =
        std::make_unique<RobotQueue>(homeFile(QFileInfo(RobotQueue::defaultQueueFile()).fileName()), clock);
    m_datenbank = std::make_unique<DatabaseWorker>(QStringLiteral("parcoura-worker"));
    m_datenbank->setLogin(db::loginFrom(*m_ini));
    // While the database hangs, what waits is in the file at every moment: a process killed
    // then loses nothing; the next start writes it, and a write that did commit is not written
    // twice (its history row carries its mark).
    m_datenbank->setSichern([this](const QList<Schreibauftrag> &wartend) { wartendeBehalten(wartend); });
    // What the last run could not write goes first.
    nachtragen();
    // The store takes each new row into the entry before the round looks at the starter.
    m_store = new ResultStore(*this);
    m_round = new Round(*this);
    // The starter's outputs come after the round has let go of a finish of the starter before
    // (a reset announces its own values first).
    connect(&m_starter, &CurrentStarter::changed, this, [this] {
        if (m_starter.isSet())
            m_hub.announceStarter({m_starter.kopfNr(), m_starter.pferd(), m_starter.reiter(),
                                   m_starter.verein(), m_starter.nation()});
    });
}

ConsoleContext::~ConsoleContext() {
    if (!m_datenbankBeendet)
        datenbankBeenden(5000);
}

void ConsoleContext::datenbankMelden(const QString &text) {
    m_datenbankMeldung = text;
    emit datenbankMeldung(text);
}

void ConsoleContext::nachtragen() {
    QString error;
    const QList<Schreibauftrag> alt = DatabaseWorker::ausDatei(wartendeDatei(), &error);
    if (!error.isEmpty())
        datenbankMelden(error);
    m_ausLetzterSitzung = alt;
    m_nachtragOffen = int(alt.size());
    for (const Schreibauftrag &auftrag : alt) {
        m_datenbank->schreiben(auftrag, [this, auftrag](bool ok, const QString &e) {
            if (ok) {
                ++m_nachgetragen;
                // The robot was never told of a result whose answer did not come.
                if (!auftrag.roboterZeilen.isEmpty())
                    m_robot->enqueue(auftrag.roboterDatei, auftrag.roboterZeilen);
            } else {
                m_nichtNachgetragen << auftrag;
                m_nachtragFehler = e;
            }
            if (--m_nachtragOffen > 0)
                return;
            // The file keeps only what could not be written, and what waits now.
            m_datenbank->wartendeSichern();
            QString text;
            if (m_nachgetragen > 0)
                text = m_nachgetragen == 1
                           ? QStringLiteral("1 Ergebnis aus der letzten Sitzung nachgetragen.")
                           : QStringLiteral("%1 Ergebnisse aus der letzten Sitzung nachgetragen.")
                                 .arg(m_nachgetragen);
            if (!m_nichtNachgetragen.isEmpty())
                text +=
                    QStringLiteral(" %1 aus der letzten Sitzung können nicht nachgetragen werden (%2); sie "
                                   "bleiben für den nächsten Start.")
                        .arg(m_nichtNachgetragen.size() == 1
                                 ? QStringLiteral("1 Ergebnis")
                                 : QStringLiteral("%1 Ergebnisse").arg(m_nichtNachgetragen.size()),
                             m_nachtragFehler);
            if (!m_dateiFehler.isEmpty())
                text += u' ' + m_dateiFehler;
            datenbankMelden(text.trimmed());
        });
    }
}

bool ConsoleContext::wartendeBehalten(const QList<Schreibauftrag> &wartend) {
    QList<Schreibauftrag> behalten = m_nichtNachgetragen;
    // A write given without a database would fail again: nothing to keep.
    for (const Schreibauftrag &a : wartend)
        if (!a.datenbank.isEmpty())
            behalten << a;
    m_dateiFehler.clear();
    if (DatabaseWorker::inDatei(behalten, wartendeDatei(), &m_dateiFehler))
        return true;
    qCWarning(lcDb) << m_dateiFehler;
    datenbankMelden(m_dateiFehler);
    return false;
}

bool ConsoleContext::datenbankBeenden(int ms) {
    if (m_datenbankBeendet)
        return m_datenbankFrei;
    m_datenbankBeendet = true;
    QList<Schreibauftrag> rest;
    m_datenbankFrei = m_datenbank->beenden(ms, &rest);
    wartendeBehalten(rest);
    return m_datenbankFrei;
}

bool ConsoleContext::datenbankAntwortet(QString *error) const {
    if (!m_datenbank->haengtGerade())
        return true;
    if (error)
        *error = datenbankHaengtText(m_datenbank->haengtSeit()) +
                 QStringLiteral(". Versuchen Sie es wieder, sobald sie antwortet.");
    return false;
}

QString ConsoleContext::wartendeDatei() const {
    return homeFile(QStringLiteral("datenbank-warteschlange.json"));
}

QString ConsoleContext::homeFile(const QString &relative) const {
    return QDir(m_home).filePath(relative);
}

void ConsoleContext::setTimingSettings(const TimingSettings &settings) {
    m_timingSettings = settings;
    emit timingSettingsChanged();
}
