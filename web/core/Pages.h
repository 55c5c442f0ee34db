#pragma once

#include <QByteArray>
#include <QString>

// The files the live results server serves and exports: the page for phones, the overlay for a
// video mixer, their script and style sheet. The two pages carry the state they were made with,
// so that they show it at once, before the first message of the server.
namespace live::pages {

enum class Page { Index, Overlay };

// Where the page reads its data: from this server (WebSocket, polling as fallback) or from the
// files of the export folder (polling only).
enum class Source { Server, Export };

QByteArray page(Page which, Source source, const QByteArray &stateJson);
QByteArray script();
QByteArray styleSheet();

} // namespace live::pages
