#pragma once

#include "LiveModel.h"

#include <QByteArray>
#include <QJsonObject>

// The texts the live results server sends: the whole state (the page's first load, the
// WebSocket after each list change, /api/state.json and the export folder), the live values
// alone (the WebSocket at every datagram), the heartbeat, and the array that vMix reads. All of
// it is UTF-8 JSON; every text from the database or the broadcast travels as a JSON string and
// nowhere else.
namespace live {

// The parts of the state as JSON objects (the tests read them; Feed joins them).
QJsonObject liveObject(const Model &model);
QJsonObject listsObject(const Model &model);
QJsonObject statusObject(const Model &model);
// vMix's data source: an array of one object of flat texts.
QByteArray vmixJson(const Model &model, const Moment &now);

// Builds the messages, keeping the JSON of each part until that part changes: the lists of a
// big competition are written once per change however many clients ask.
class Feed {
public:
    explicit Feed(const Model &model) : m_model(model) {}

    // {"type":"state","revision":..,"generated":..,"stand":..,"live":{..},"status":{..},
    //  "competition":{..},"startList":[..],"ranking":[..],"listsAt":..}
    QByteArray state(const Moment &now);
    // The same without the lists: "type":"live".
    QByteArray live(const Moment &now);
    // "type":"hb": the server is there and this is its revision.
    QByteArray heartbeat(const Moment &now);

private:
    QByteArray head(const char *type, const Moment &now) const;
    const QByteArray &liveFragment();
    const QByteArray &listsFragment();
    const QByteArray &statusFragment();

    const Model &m_model;
    qint64 m_liveAt = -1, m_liveListsAt = -1, m_listsAt = -1, m_statusAt = -1;
    QByteArray m_live, m_lists, m_status;
};

// "14:03:22": the venue's clock, as every page prints it.
QString standText(const QDateTime &wall);

// JSON to be placed inside <script type="application/json">: the characters that could end the
// element or start markup (<, >, &) and the two line separators that old script engines take
// for line ends are written as \u escapes, which JSON reads back as the same characters.
QByteArray scriptSafe(const QByteArray &json);

} // namespace live
