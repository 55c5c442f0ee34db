/*
 * Builds the event texts shared by every kind of line, each naming the device or the splitter's
 * line limit.
 */
#include "Line.h"

Line::Line(QObject *parent) : QObject(parent) {
    // Events cross from the line's threads to the owner's thread by queued calls.
    qRegisterMetaType<SerialEvent>();
}

Line::~Line() = default;

QString Line::lostText(const QString &device) {
    return QStringLiteral("Die Verbindung zur Schnittstelle %1 ist unterbrochen. "
                          "Die Schnittstelle wurde geschlossen.")
        .arg(device);
}

QString Line::outputDroppedText(const QString &device) {
    return QStringLiteral("Schnittstelle %1: Ausgabe verworfen, die Gegenstelle nimmt nichts an.")
        .arg(device);
}

// The limit comes from LineSplitter::maxLine, so the text follows any change to the splitter.
QString Line::lineTooLongText() {
    return QStringLiteral("Zeile des Zeitmessgeräts ohne Zeilenende länger als %1 Zeichen: verworfen.")
        .arg(LineSplitter::maxLine);
}
