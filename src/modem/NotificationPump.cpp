#include "modem/NotificationPump.h"

#include "modem/MessageHook.h"

NotificationPump::NotificationPump(Poll poll, Post post, std::function<void()> transmissionOver)
    : m_poll(std::move(poll)), m_post(std::move(post)), m_transmissionOver(std::move(transmissionOver))
{
}

uint32_t NotificationPump::MessageFor(const psk31::Event& event)
{
    switch (event.kind) {
    case psk31::Event::Kind::DataReady:
        return MSG_PSK_DATA_READY;
    case psk31::Event::Kind::Character:
        return MSG_PSK_CHAR_READY;
    case psk31::Event::Kind::Status:
        return MSG_PSK_STATUS_CHANGE;
    case psk31::Event::Kind::Imd:
        return MSG_PSK_IMD_READY;
    }
    return 0;
}

void NotificationPump::pump(Clock::time_point now, Clock::duration outputDelay)
{
    psk31::Event event;
    while (m_poll(event))
        m_queue.push_back(event);

    while (!m_queue.empty()) {
        const psk31::Event& next = m_queue.front();
        if (next.kind == psk31::Event::Kind::Status && next.wParam == 0) {
            if (!m_aborted) {
                if (!m_releaseAt)
                    m_releaseAt = now + outputDelay;
                if (now < *m_releaseAt)
                    return;  // the tail is still on its way out of the card
            }
            m_releaseAt.reset();
            m_transmissionOver();
        }
        m_post(MessageFor(next), next.wParam, next.lParam);
        m_queue.pop_front();
    }
}
