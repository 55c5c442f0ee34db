#pragma once

#include "console/line/Line.h"

#include <QList>
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

// The hand-over of a line's events from the threads that stamp them to the thread that owns the
// line: post() may be called from any thread, and the owner's thread gets the events through the
// deliver function one at a time, in the order of their stamps (two threads stamp independently,
// so an event can be posted after a later one), never inside the handling of the previous one,
// not even when that handler processes pending window messages.
class LineEvents : public QObject {
    Q_OBJECT
public:
    explicit LineEvents(std::function<void(const SerialEvent &)> deliver, QObject *parent = nullptr);

    void post(QList<SerialEvent> events);
    // Events not yet delivered are dropped.
    void clear();

private:
    Q_INVOKABLE void deliverNext();

    std::function<void(const SerialEvent &)> m_deliver;
    std::mutex m_mutex;
    std::deque<SerialEvent> m_queue;
    bool m_delivering = false;
    int m_deferred = 0;
};
