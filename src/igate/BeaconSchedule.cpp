#include "igate/BeaconSchedule.h"

void BeaconSchedule::Start(int64_t first, int64_t intervalSeconds)
{
    m_next = first;
    m_interval = intervalSeconds;
}

void BeaconSchedule::SetInterval(int64_t intervalSeconds)
{
    if (m_next)
        *m_next += intervalSeconds - m_interval;
    m_interval = intervalSeconds;
}

bool BeaconSchedule::TakeDue(int64_t now)
{
    if (!m_next || now < *m_next)
        return false;
    // A clock that jumped far ahead (a suspended machine) gives one beacon, not a burst.
    m_next = now + m_interval;
    return true;
}
