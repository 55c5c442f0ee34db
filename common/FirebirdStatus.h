#pragma once

#include <QString>
#include <ibase.h>

namespace db {

// The engine's texts of a status vector of the client library's own calls, joined by blanks.
QString statusText(const ISC_STATUS *status);

} // namespace db
