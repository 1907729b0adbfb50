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
        case psk31::Event::Kind::Sent:
            return {MSG_PSK_TX_CHAR_SENT, event.code, static_cast<int32_t>(event.end)};  // lParam wraps
    }
    return {0, 0, 0};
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
        const Message message = MessageFor(next.event);
        m_post(message.number, message.wParam, message.lParam);
        m_queue.pop_front();
    }
}
