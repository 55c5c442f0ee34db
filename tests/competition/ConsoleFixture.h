#pragma once

#include "common/Clock.h"
#include "common/IniFile.h"
#include "console/Console.h"
#include "console/competition/StartListModel.h"
#include "console/competition/TfrmStart.h"
#include "console/core/DatabaseWorker.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// A console on a fresh home folder (with the shipped grid layouts) whose INI file points at a
// fresh test database.
struct ConsoleFixture {
    TestDatabase database;
    QTemporaryDir home;
    ManualClock clock;
    std::unique_ptr<Console> console;

    // homeReady runs on the home folder before the console starts in it.
    explicit ConsoleFixture(int competition = 1, int section = 0,
                            const std::function<void(const QDir &)> &homeReady = {}) {
        const QDir shipped(QStringLiteral(PARCOURA_SOURCE_DIR "/home"));
        for (const QString &name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), home.filePath(name));
        IniFile ini(home.filePath(QStringLiteral("parcoura.ini")));
        ini.writeString(QStringLiteral("Datenbank"), QStringLiteral("FileName"), database.path());
        ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("PRF"), competition);
        ini.writeInteger(QStringLiteral("Torisprf"), QStringLiteral("ABT"), section);
        if (homeReady)
            homeReady(QDir(home.path()));
        console = std::make_unique<Console>(home.path(), clock);
        console->createWindows();
    }
    TfrmStart *start() const { return console->frmStart; }
    // The console's queued database work done and its answers taken (the list read again after
    // a store), as it is a moment later at a show.
    bool warten() const { return console->datenbank().abwarten(30'000); }
    QList<qint64> listedIds() const {
        warten();
        QList<qint64> ids;
        for (int r = 0; r < start()->rowCount(); ++r)
            ids << start()->IBQueryStart->value(r, QStringLiteral("ID")).toLongLong();
        return ids;
    }
    QVariantMap row(qint64 id) {
        warten();
        const auto rows = database.rows(QStringLiteral("select * from PRF where ID = :id"), {{"id", id}});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }
    // Makes the row with this ID the current row of the list.
    bool select(qint64 id) {
        const int r = listedIds().indexOf(id);
        if (r < 0)
            return false;
        start()->setCurrentRow(r);
        return start()->currentId() == id;
    }
};
