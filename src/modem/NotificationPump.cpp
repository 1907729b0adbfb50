#include "modem/NotificationPump.h"

#include <utility>

NotificationPump::NotificationPump(Poll poll, Deliver deliver, std::function<void()> transmissionOver)
    : m_poll(std::move(poll)), m_deliver(std::move(deliver)), m_transmissionOver(std::move(transmissionOver))
{
}

void NotificationPump::pump(Clock::time_point now, Clock::duration outputDelay)
{
    psk31::Event event;
    while (m_poll(event))
        m_queue.push_back(event);

    while (!m_queue.empty()) {
        const psk31::Event& next = m_queue.front();
        if (next.transmissionOver()) {
            if (!m_aborted) {
                if (!m_releaseAt)
                    m_releaseAt = now + outputDelay;
                if (now < *m_releaseAt)
                    return;  // the tail is still on its way out of the card
            }
            m_releaseAt.reset();
            m_transmissionOver();
        }
        m_deliver(next);
        m_queue.pop_front();
    }
}
