/*
 * Keeps the home folder in one function-local static that starts as the working directory until
 * set() stores an absolute path. dir() and file() read it, and fromArguments() picks the folder to
 * pass to set().
 */
#include "Home.h"

#include <QDir>
#include <QStringList>

namespace {
QString &folder() {
    static QString f = QDir::currentPath();
    return f;
}
} // namespace

namespace home {

void set(const QString &f) {
    folder() = QDir(f).absolutePath();
}
QString dir() {
    return folder();
}
QString file(const QString &relative) {
    return QDir(folder()).filePath(relative);
}

QString fromArguments(const QStringList &arguments, const QString &applicationDir) {
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home") && i + 1 < arguments.size())
            return arguments[i + 1];
        // mid(7) skips the seven characters of "--home=". "--home" as the last argument has no
        // value and is passed over.
        if (arguments[i].startsWith(QLatin1String("--home=")))
            return arguments[i].mid(7);
    }
    return applicationDir;
}

} // namespace home
