/*
 * Sets up what every window shares: the home path made absolute, the INI file parcoura.ini in it,
 * and the round, built last because it is given this object.
 */
#include "ConsoleBase.h"

#include "common/IniFile.h"

#include <QDir>

ConsoleBase::ConsoleBase(const QString &homeDir, Clock &clock)
    : m_home(QDir(homeDir).absolutePath()), m_clock(clock),
      m_ini(std::make_unique<IniFile>(QDir(m_home).filePath(QStringLiteral("parcoura.ini")))) {
    m_round = new Round(*this);
}

ConsoleBase::~ConsoleBase() = default;

QString ConsoleBase::homeFile(const QString &relative) const {
    return QDir(m_home).filePath(relative);
}

void ConsoleBase::setTimingSettings(const TimingSettings &settings) {
    m_timingSettings = settings;
    // Emitted even when the settings are unchanged.
    emit timingSettingsChanged();
}
