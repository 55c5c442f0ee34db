/*
 * Fills the key builder's input from the result being typed, the current starter's first-round
 * faults and time and the typed allowed time, then builds the key for the competition's judging
 * mode. On success the builder's texts are copied into the entry's texts; on failure the entry is
 * left as it was and the error is handed out.
 */
#include "Schluessel.h"

#include "ConsoleContext.h"
#include "console/ranking/ResultKey.h"

bool schluesselBilden(ConsoleContext &console, QString *error) {
    ResultEntry &entry = console.entry();
    ranking::EntryFields in;
    in.fault = entry.fehler();
    in.time = entry.zeit();
    in.status = entry.ausgrund();
    in.fault2 = entry.fehler2();
    in.time2 = entry.zeit2();
    in.status2 = entry.ausgrund2();
    const QVariant f1 = console.starter().value(QStringLiteral("FEHLER1UMLAUF"));
    const QVariant t1 = console.starter().value(QStringLiteral("ZEIT1UMLAUF"));
    // A null first-round column leaves the field as EntryFields initialises it.
    if (!f1.isNull())
        in.firstRoundFaults = f1.toDouble();
    if (!t1.isNull())
        in.firstRoundTime = t1.toDouble();
    in.allowedTime = console.timingSettings().erlaubteZeitText;
    const ranking::KeyResult r = ranking::buildKey(console.competition().wertung(), in);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    // Only texts the builder returned replace the typed ones; the others stay as they are.
    ResultTexts t = entry.texts();
    if (r.fault)
        t.fehler = *r.fault;
    if (r.time)
        t.zeit = *r.time;
    if (r.fault2)
        t.fehler2 = *r.fault2;
    if (r.time2)
        t.zeit2 = *r.time2;
    if (r.key)
        t.ergebnis = *r.key;
    entry.setTexts(t);
    return true;
}
