/*
 * Keeps, for each call, the last time it was noted in each of three ways, and answers questions by
 * comparing that time with the window. NoteHeardOnAir feeds the table from received lines; the
 * notes go through Entry, which makes room before it adds a call. Queries change nothing, so stale
 * entries stay until a full table needs space.
 */
#include "igate/HeardStations.h"

#include <algorithm>

#include "igate/AprsPacket.h"

int64_t HeardStations::Times::latest() const { return std::max({direct, onAir, internet}); }

HeardStations::Times& HeardStations::Entry(const QString& call, int64_t now)
{
    // A call already in the table never causes a removal. For a new one in a full table, stale
    // entries go first, and the single oldest goes only if that freed nothing.
    if (!m_stations.contains(call) && m_stations.size() >= kMaxStations) {
        for (auto it = m_stations.begin(); it != m_stations.end();)
            it = Recent(it->latest(), now) ? std::next(it) : m_stations.erase(it);
        if (m_stations.size() >= kMaxStations) {
            auto oldest
                = std::min_element(m_stations.begin(), m_stations.end(),
                                   [](const Times& a, const Times& b) { return a.latest() < b.latest(); });
            m_stations.erase(oldest);
        }
    }
    // Creates the entry when absent, with all three times at "never".
    return m_stations[call];
}

void HeardStations::HeardDirect(const QString& call, int64_t now)
{
    Times& times = Entry(call, now);
    times.direct = now;
    times.onAir = now;
}

void HeardStations::HeardOnAir(const QString& call, int64_t now) { Entry(call, now).onAir = now; }

void HeardStations::HeardOnInternet(const QString& call, int64_t now) { Entry(call, now).internet = now; }

bool HeardStations::DirectlyHeard(const QString& call, int64_t now) const
{
    const auto it = m_stations.constFind(call);
    // Heard at 1000, a station still counts at 2800 but not at 2801.
    return it != m_stations.cend() && Recent(it->direct, now);
}

bool HeardStations::HeardOnAirAtAll(const QString& call, int64_t now) const
{
    const auto it = m_stations.constFind(call);
    return it != m_stations.cend() && Recent(it->onAir, now);
}

bool HeardStations::OnInternet(const QString& call, int64_t now) const
{
    const auto it = m_stations.constFind(call);
    return it != m_stations.cend() && Recent(it->internet, now);
}

void NoteHeardOnAir(HeardStations& heard, const QString& line, int64_t now)
{
    const std::optional<AprsPacket> packet = SplitAprsPacket(line);
    if (!packet)
        return;
    // The return keeps a packet with an Internet header from also counting as heard on the air.
    if (PathHolds(packet->path, {"TCPIP", "TCPXX"})) {
        heard.HeardOnInternet(packet->source, now);
        return;
    }
    // One "*" anywhere in the path is enough: the packet was relayed, so its source was not heard
    // directly.
    const bool digipeated = std::any_of(packet->path.cbegin(), packet->path.cend(),
                                        [](const QString& via) { return via.endsWith(QLatin1Char('*')); });
    if (digipeated)
        heard.HeardOnAir(packet->source, now);
    else
        heard.HeardDirect(packet->source, now);
    // Another gateway's third-party packet: its sender is on the air only
    // through that gateway, or on the Internet.
    if (packet->info.startsWith(QLatin1Char('}'))) {
        // Without its "}", the rest is a packet line of its own. The outer source, noted above, is
        // the gateway that sent it.
        const std::optional<AprsPacket> inner = SplitAprsPacket(packet->info.mid(1));
        if (!inner)
            return;
        if (PathHolds(inner->path, {"TCPIP", "TCPXX"}))
            heard.HeardOnInternet(inner->source, now);
        else
            heard.HeardOnAir(inner->source, now);
    }
}
