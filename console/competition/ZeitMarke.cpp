#include "ZeitMarke.h"

#include "common/NumberText.h"

#include <cmath>

namespace zeitmarke {

QHash<qint64, double> gemesseneZeiten(const QList<verlauf::Version> &verlauf, const QString &zeitSpalte) {
    QHash<qint64, double> zeiten;
    if (zeitSpalte.isEmpty())
        return zeiten;
    const QString spalte = zeitSpalte.toUpper();
    const QString listenstand = QStringLiteral("BOOL_START");
    // Per row the measured times still in force, newest last: a provisional result written back
    // (the list moved on without a confirmation) takes its finish back; an import starts anew.
    QHash<qint64, QList<std::optional<double>>> stapel;
    for (const verlauf::Version &v : verlauf) {
        if (v.quelle == verlauf::quelleText(verlauf::Quelle::Ruecknahme)) {
            QList<std::optional<double>> &s = stapel[v.prfId];
            if (!s.isEmpty())
                s.removeLast();
            continue;
        }
        if (v.quelle == verlauf::quelleText(verlauf::Quelle::Import) || !v.nachherDa) {
            stapel.remove(v.prfId);
            continue;
        }
        if (v.quelle != verlauf::quelleText(verlauf::Quelle::Zeitmessung) || !v.vorherDa)
            continue;
        // The confirmation of a ride moves the row's list state; the provisional store keeps it.
        if (v.vorher.value(listenstand) != v.nachher.value(listenstand))
            continue;
        const QVariant zeit = v.nachher.value(spalte);
        bool ok = false;
        const double wert = zeit.toDouble(&ok);
        stapel[v.prfId].append(zeit.isNull() || !ok ? std::nullopt : std::optional<double>(wert));
    }
    for (auto it = stapel.cbegin(); it != stapel.cend(); ++it)
        if (!it.value().isEmpty() && it.value().last())
            zeiten.insert(it.key(), *it.value().last());
    return zeiten;
}

bool abweichend(std::optional<double> gespeichert, std::optional<double> gemessen) {
    if (!gespeichert || !gemessen)
        return false;
    // Hundredths stored as doubles: a hair above the tolerance is rounding, not a correction.
    return std::fabs(*gespeichert - *gemessen) > toleranz + 1e-6;
}

QString hinweis(double gespeichert, double gemessen) {
    return QStringLiteral("Zeit von Hand geändert: gemessen %1 s, gespeichert %2 s")
        .arg(QString::number(gemessen, 'f', 2), QString::number(gespeichert, 'f', 2));
}

} // namespace zeitmarke
