#include "modem/NotificationPump.h"

#include <utility>

NotificationPump::NotificationPump(Poll poll, Deliver deliver, std::function<void()> transmissionOver)
    : m_poll(std::move(poll)), m_deliver(std::move(deliver)), m_transmissionOver(std::move(transmissionOver))
{
}

void NotificationPump::pump(Clock::time_point now, Clock::duration outputDelay)
{
    psk31::Event event;
    while (m_poll(event)) {
        // The engine has made the audio it speaks of; the card plays it
        // outputDelay later.
        const bool ofAudioMade = event.transmissionOver() || event.kind == psk31::Event::Kind::Sent;
        m_queue.push_back({event, ofAudioMade ? now + outputDelay : now});
    }

    while (!m_queue.empty()) {
        const Waiting& next = m_queue.front();
        if (!m_aborted && now < next.due)
            return;  // still on its way out of the card
        if (next.event.transmissionOver())
            m_transmissionOver();
        m_deliver(next.event);
        m_queue.pop_front();
    }
}
