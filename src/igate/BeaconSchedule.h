// When the station's own beacon is due: first soon after it can go (the
// program started, or the gateway logged in), then every INTERVAL minutes.
// Time is in seconds on the gateway's clock.
#pragma once

#include <cstdint>
#include <optional>

class BeaconSchedule {
public:
    // The first beacon at `first`, then every intervalSeconds.
    void Start(int64_t first, int64_t intervalSeconds);
    void Stop() { m_next.reset(); }
    void SetInterval(int64_t intervalSeconds);
    // True once when a beacon is due; the next is then an interval later.
    bool TakeDue(int64_t now);
    std::optional<int64_t> next() const { return m_next; }

private:
    std::optional<int64_t> m_next;
    int64_t m_interval = 0;
};
