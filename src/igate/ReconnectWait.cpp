/*
 * Returns the stored wait and doubles it: 5, 10, 20, 40, 80, 160, 300.
 */
#include "igate/ReconnectWait.h"

#include <algorithm>

int32_t ReconnectWait::AfterLoss(int64_t heldSeconds)
{
    if (heldSeconds >= kHeldSeconds)
        m_next = kFirstSeconds;
    const int32_t wait = m_next;
    m_next = std::min(m_next * 2, kMostSeconds);
    return wait;
}
