#pragma once

#include <QByteArray>
#include <QChar>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The tournament software's files in tests: fixtures written by python3-dbf (an independent
// writer), and the same library reading our results back.
namespace dbffixtures {

// The ready codes of the SBEREIT field.
inline const QString ready = QString(QChar(0x11));
inline const QString out = QString(QChar(0x12));

inline QString dataFile(const QString &name) {
    return QDir(qEnvironmentVariable("PARCOURA_TESTDATA")).filePath(name);
}

inline QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fixture copied under the given name into a folder of the test, since an export writes
// into it.
inline QString copyFixture(const QTemporaryDir &dir, const QString &fixture, const QString &as) {
    const QString target = dir.filePath(as);
    QFile::remove(target);
    if (!QFile::copy(dataFile(fixture), target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}
inline QString copyFixture(const QTemporaryDir &dir, const QString &name) {
    return copyFixture(dir, name, name);
}

// The table as python3-dbf reads it (tests/data/dump_dbf.py): one object per record.
inline QJsonArray readBack(const QString &path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {dataFile(QStringLiteral("dump_dbf.py")), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "python3-dbf failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().value(u"records").toArray();
}

} // namespace dbffixtures
