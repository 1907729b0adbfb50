// How long the gateway waits before it connects again: 5 s after the first
// loss, doubling to 5 minutes while connections keep failing, and 5 s again
// once a link has held 5 minutes. A server that is down is not hammered, and
// a link that drops now and then comes back at once.
#pragma once

#include <cstdint>

class ReconnectWait {
public:
    static constexpr int32_t kFirstSeconds = 5;
    static constexpr int32_t kMostSeconds = 300;
    static constexpr int64_t kHeldSeconds = 300;

    // The link (or the attempt) ended after heldSeconds connected: the wait
    // before the next attempt.
    int32_t AfterLoss(int64_t heldSeconds);

private:
    int32_t m_next = kFirstSeconds;
};
