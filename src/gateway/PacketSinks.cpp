/*
 * Keeps borrowed sink pointers on a list without duplicates, so a sink added twice still gets each
 * packet once.
 */
#include "gateway/PacketSinks.h"

#include <algorithm>

void PacketSinks::Add(PacketSink& sink)
{
    if (std::find(m_sinks.begin(), m_sinks.end(), &sink) == m_sinks.end())
        m_sinks.push_back(&sink);
}

void PacketSinks::Remove(PacketSink& sink) { std::erase(m_sinks, &sink); }

void PacketSinks::Deliver(const HeardPacket& packet) const
{
    for (PacketSink* sink : m_sinks)
        sink->Deliver(packet);
}
