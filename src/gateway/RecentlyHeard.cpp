/*
 * Keeps trimmed packets with their ticks and answers whether a line matches a recent one. Both
 * sides go through TrimPath, so copies that differ only in their path compare equal.
 */
#include "gateway/RecentlyHeard.h"

#include <algorithm>

#include "gateway/PathTrim.h"

void RecentlyHeard::Remember(const QString& packet, int32_t now)
{
    const std::optional<QString> trimmed = TrimPath(packet);
    if (!trimmed)
        return;
    Forget(now);
    if (m_entries.size() == kMaxEntries)
        m_entries.pop_front();
    m_entries.push_back({*trimmed, now});
}

bool RecentlyHeard::Contains(const QString& line, int32_t now) const
{
    const std::optional<QString> trimmed = TrimPath(line);
    // This const search removes nothing, so it tests the age itself: a packet heard at 100 matches
    // up to and including 160.
    return trimmed && std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
               return now - e.heardAt <= kWindowSeconds && e.packet == *trimmed;
           });
}

void RecentlyHeard::Forget(int32_t now)
{
    while (!m_entries.empty() && now - m_entries.front().heardAt > kWindowSeconds)
        m_entries.pop_front();
}
