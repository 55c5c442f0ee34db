/*
 * Renders one column of the current starter's row as list text through numtext::fieldText.
 */
#include "CurrentStarter.h"

#include "common/NumberText.h"

QString CurrentStarter::text(const QString &field) const {
    return numtext::fieldText(value(field));
}
