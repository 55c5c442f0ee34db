/*
 * Defines the program's logging categories, each showing only warnings and worse by default. It
 * also turns the INI file's logging rules into the line form QLoggingCategory::setFilterRules
 * takes.
 */
#include "Logging.h"

#include "IniFile.h"

Q_LOGGING_CATEGORY(lcSerial, "parcoura.serial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDb, "parcoura.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTiming, "parcoura.timing", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "parcoura.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVistrelDb, "vistrel.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVistrelNet, "vistrel.net", QtWarningMsg)

namespace logging {

QString iniRules(const IniFile &ini) {
    QString rules =
        ini.readString(QStringLiteral("Protokoll"), QStringLiteral("Regeln"), QString()).trimmed();
    // "a.debug=true;b.debug=true" becomes two lines, one rule each.
    rules.replace(u';', u'\n');
    return rules;
}

void applyIniRules(const IniFile &ini) {
    const QString rules = iniRules(ini);
    // Without rules nothing is set, so Qt's defaults and the environment stay in force.
    if (!rules.isEmpty())
        QLoggingCategory::setFilterRules(rules);
}

} // namespace logging
