#pragma once

#include <QString>
#include <QtGlobal>

// The row written by the last finish and not yet confirmed, and what it held before: a scroll
// to another row writes these values back, a confirmation or a reset forgets them.
struct Vorlaeufig {
    qint64 vorlaeufigID = 0;
    QString altFehler = QStringLiteral("0"), altZeit = QStringLiteral("0"), altAusgrund = QStringLiteral("0"),
            altErgebnis;
    void vergessen() { *this = Vorlaeufig{}; }
};
