#include "ConsoleContext.h"
#include "DatabaseWorker.h"

#include "common/IniFile.h"
#include "console/robot/RobotQueue.h"

#include <QDir>
#include <QFileInfo>

ConsoleContext::ConsoleContext(const QString &homeDir, Clock &clock)
    : m_home(QDir(homeDir).absolutePath()), m_clock(clock),
      m_ini(std::make_unique<IniFile>(QDir(m_home).filePath(QStringLiteral("parcoura.ini")))),
      m_connection(QStringLiteral("parcoura-main")) {
    // Results the robot has not taken yet are kept in the home folder and go on after a restart.
    m_robot =
        std::make_unique<RobotQueue>(homeFile(QFileInfo(RobotQueue::defaultQueueFile()).fileName()), clock);
    m_datenbank = std::make_unique<DatabaseWorker>(QStringLiteral("parcoura-worker"));
    m_datenbank->setLogin(db::loginFrom(*m_ini));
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

ConsoleContext::~ConsoleContext() = default;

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
