#pragma once

#include "common/Database.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

// The settings file "parcoura-live.ini" of the live results server in its home folder:
//
//   [Datenbank]  Pfad, User, Password      as in vistrel.INI
//   [Web]        Adresse, Port             where phones and graphics reach the server
//                Exportverzeichnis         folder that receives the pages and JSON files
//   [Netz]       Adresse, Port             where the display broadcast is heard
//                Weiterleiten              "127.0.0.1:45501, ...": each datagram passed on as it came
//
// The server only reads the file. A value it cannot use is named, with what it uses instead.
struct LiveSettings {
    QString pfad;
    db::Login login;
    QHostAddress webAdresse{QHostAddress::AnyIPv4};
    quint16 webPort = 8080;
    QString exportVerzeichnis;
    QHostAddress netzAdresse{QHostAddress::AnyIPv4};
    quint16 netzPort = 45500;
    struct Target {
        QHostAddress address;
        quint16 port = 0;
        bool operator==(const Target &) const = default;
    };
    QList<Target> weiterleiten;

    static QString fileIn(const QString &homeDir);
    // Reads the file; every value it cannot use adds a German line to *problems.
    static LiveSettings read(const IniFile &ini, const QString &homeDir, QStringList *problems);
};
