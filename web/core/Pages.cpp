#include "Pages.h"

#include "LiveJson.h"

#include <QFile>

namespace live::pages {

namespace {

QByteArray resource(const QString &name) {
    QFile file(QStringLiteral(":/web/") + name);
    // The files are built into the program; a missing one is a broken build.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Seitenvorlage %s fehlt im Programm", qPrintable(name));
    return file.readAll();
}

// The template cut at its two places, once: a value that happens to read like a place holder
// is never replaced.
struct Template {
    QByteArray beforeConfig, beforeState, after;
};

Template cut(const QByteArray &text) {
    const QByteArray config = "@@CONFIG@@", state = "@@STATE@@";
    const qsizetype c = text.indexOf(config);
    const qsizetype s = text.indexOf(state, c + config.size());
    Template t;
    t.beforeConfig = text.left(c);
    t.beforeState = text.mid(c + config.size(), s - c - config.size());
    t.after = text.mid(s + state.size());
    return t;
}

const Template &templateOf(Page which) {
    static const Template index = cut(resource(QStringLiteral("index.html")));
    static const Template overlay = cut(resource(QStringLiteral("overlay.html")));
    return which == Page::Index ? index : overlay;
}

} // namespace

QByteArray page(Page which, Source source, const QByteArray &stateJson) {
    const Template &t = templateOf(which);
    const QByteArray config = source == Source::Export ? QByteArray("{\"static\":true,\"pollMs\":2000}")
                                                       : QByteArray("{\"static\":false,\"pollMs\":1000}");
    return t.beforeConfig + config + t.beforeState + scriptSafe(stateJson) + t.after;
}

QByteArray script() {
    static const QByteArray bytes = resource(QStringLiteral("live.js"));
    return bytes;
}

QByteArray styleSheet() {
    static const QByteArray bytes = resource(QStringLiteral("live.css"));
    return bytes;
}

} // namespace live::pages
