#include "LineEvents.h"

LineEvents::LineEvents(std::function<void(const SerialEvent &)> deliver, QObject *parent)
    : QObject(parent), m_deliver(std::move(deliver)) {}

void LineEvents::post(QList<SerialEvent> events) {
    if (events.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Two threads stamp independently; the queue stays in stamp order whichever of them
        // gets here first.
        for (auto &event : events) {
            auto at = m_queue.end();
            while (at != m_queue.begin() && std::prev(at)->stampNs > event.stampNs)
                --at;
            m_queue.insert(at, std::move(event));
        }
    }
    for (qsizetype i = 0; i < events.size(); ++i)
        QMetaObject::invokeMethod(this, &LineEvents::deliverNext, Qt::QueuedConnection);
}

void LineEvents::clear() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

void LineEvents::deliverNext() {
    if (m_delivering) {
        // A handler is processing window messages; this event waits until it has returned.
        ++m_deferred;
        return;
    }
    SerialEvent event;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return;
        event = std::move(m_queue.front());
        m_queue.pop_front();
    }
    m_delivering = true;
    m_deliver(event);
    m_delivering = false;
    for (; m_deferred > 0; --m_deferred)
        QMetaObject::invokeMethod(this, &LineEvents::deliverNext, Qt::QueuedConnection);
}
