#pragma once

#include "bench/support/Pty.h"
#include "console/line/SerialLine.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

// Opens the line on the pseudo-terminal's end as a timing line is opened (2400 baud, bytes);
// a benchmark without its line ends here.
inline void oeffnen(SerialLine &line, const Pty &pty) {
    if (!line.open({QString::fromLocal8Bit(pty.name), 2400, LineFraming::Bytes})) {
        std::fprintf(stderr, "%s\n", qPrintable(line.errorText()));
        std::exit(1);
    }
}

} // namespace bench
