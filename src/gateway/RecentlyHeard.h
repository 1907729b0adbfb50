// The packets heard on the air in the last minute. A client that digipeats
// (aprx on the KISS port does) sends each heard packet that asks for a
// digipeater (WIDEn-N) straight back with its path marked used; with the
// path cut away the copy is the very packet everyone on this channel has just
// heard, and sending it would double the traffic. The outbound path asks
// here before it queues a client line.
//
// Packets are compared as monitor lines without a frame check suffix, with
// their paths trimmed (here, so callers give lines as they have them). Time
// is the program's tick, in seconds. Bounded in
// entries: at 31 baud a minute holds a handful of packets, and past the bound
// the oldest is forgotten first.
#pragma once

#include <QString>
#include <cstdint>
#include <deque>

class RecentlyHeard {
public:
    static constexpr int32_t kWindowSeconds = 60;
    static constexpr size_t kMaxEntries = 64;

    // A packet the clients were given (without its suffix).
    void Remember(const QString& packet, int32_t now);
    // The line, path trimmed, was heard at most kWindowSeconds before now.
    bool Contains(const QString& line, int32_t now) const;
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        QString packet;
        int32_t heardAt;
    };
    void Forget(int32_t now);

    std::deque<Entry> m_entries;  // oldest first
};
