#pragma once

#include <QLoggingCategory>

class IniFile;

// Logging categories, off but for warnings unless switched on, so that a problem at a show can
// be traced afterwards: QT_LOGGING_RULES="parcoura.serial.debug=true" in the environment, or the
// same rules in the INI file (section "Protokoll", key "Regeln", rules separated by ";").
Q_DECLARE_LOGGING_CATEGORY(lcSerial)     // parcoura.serial
Q_DECLARE_LOGGING_CATEGORY(lcDb)         // parcoura.db
Q_DECLARE_LOGGING_CATEGORY(lcTiming)     // parcoura.timing
Q_DECLARE_LOGGING_CATEGORY(lcNet)        // parcoura.net
Q_DECLARE_LOGGING_CATEGORY(lcVistrelDb)  // vistrel.db
Q_DECLARE_LOGGING_CATEGORY(lcVistrelNet) // vistrel.net

namespace logging {

// The rules of the INI file, in the form of QT_LOGGING_RULES with ";" between rules; empty
// when none are set.
QString iniRules(const IniFile &ini);
// Applies the INI file's rules; rules from the environment are applied by Qt after these and
// win where both name a category.
void applyIniRules(const IniFile &ini);

} // namespace logging
