#include "modem/NotificationPump.h"

#include "modem/MessageHook.h"

NotificationPump::NotificationPump(Poll poll, Post post, std::function<void()> transmissionOver)
    : m_poll(std::move(poll)), m_post(std::move(post)), m_transmissionOver(std::move(transmissionOver))
{
}

NotificationPump::Message NotificationPump::MessageFor(const psk31::Event& event)
{
    switch (event.kind) {
        case psk31::Event::Kind::DataReady:
            return {MSG_PSK_DATA_READY, event.frequency, event.quality};
        case psk31::Event::Kind::Character:
            return {MSG_PSK_CHAR_READY, event.code, 0};
        case psk31::Event::Kind::Status:
            return {MSG_PSK_STATUS_CHANGE, event.status, 0};
        case psk31::Event::Kind::Imd:
            return {MSG_PSK_IMD_READY, event.imd, 0};  // lParam: the channel, always 0
        case psk31::Event::Kind::LineBroken:
            return {MSG_PSK_RX_LINE_BROKEN, static_cast<int32_t>(event.reason), 0};  // lParam: the channel
    }
    return {0, 0, 0};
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
        const Message message = MessageFor(next);
        m_post(message.number, message.wParam, message.lParam);
        m_queue.pop_front();
    }
}
