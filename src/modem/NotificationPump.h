// Carries the engine's events to the main window, in order, on the UI thread.
// The pump knows only the engine's events: what they become on the window's
// side (the modem's messages) is its deliverer's business.
//
// The audio thread never posts anything itself (posting allocates); the UI
// thread drains the engine's event queue every few milliseconds instead.
// What the engine says of the transmit audio it has made is passed on only
// once that audio has left the sound card: a character sent (2029) and the
// end of a transmission (status 0) wait for the card's output delay, and
// every event after them waits behind them. PTT drops at the end's moment
// too. An aborted transmission has no tail to wait for.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include "psk31/engine.h"

class NotificationPump {
public:
    using Clock = std::chrono::steady_clock;
    using Poll = std::function<bool(psk31::Event&)>;
    using Deliver = std::function<void(const psk31::Event&)>;

    NotificationPump(Poll poll, Deliver deliver, std::function<void()> transmissionOver);

    // Drains the engine and passes on what is due at time now.
    void pump(Clock::time_point now, Clock::duration outputDelay);

    void transmissionStarted() { m_aborted = false; }
    // Abort or card stopped: the end of the current transmission is passed on
    // at the next pump without waiting.
    void transmissionAborted() { m_aborted = true; }

private:
    Poll m_poll;
    Deliver m_deliver;
    std::function<void()> m_transmissionOver;
    struct Waiting {
        psk31::Event event;
        Clock::time_point due;  // when it may be passed on
    };
    std::deque<Waiting> m_queue;
    bool m_aborted = false;
};
