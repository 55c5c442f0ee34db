#pragma once

#include <QByteArray>
#include <QString>

// Telegrams of the Praeniteo scoreboard: the board line's letter, the value, a carriage return.
namespace praeniteo {

// One blank clears the line; any other text goes out as its whole part (0 when not a number).
QByteArray fehler(const QString &line, const QString &value);
QByteArray zeit(const QString &line, const QString &value);
QByteArray kopfNr(const QString &line, const QString &value);
// first and second in the order the caller passes them: ticking "Rank" passes rank then faults,
// a change of the rank passes faults then rank.
QByteArray fehlerRang(const QString &line, const QString &first, const QString &second);
// Always on line A: rank in two places and a dash, then the head number in three.
QByteArray kopfNrRang(const QString &kopfNr, const QString &rank);
// position 0 to 255.
QByteArray helligkeit(int position);
QByteArray helligkeitAuto();

} // namespace praeniteo
