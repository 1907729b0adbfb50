// Radio to APRS-IS: which heard packets a gateway may pass into the network,
// and the one change it makes on the way (the q construct naming it). The
// rules are the network's own (what its servers refuse and what its
// gateways must never pass); content is never touched.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

enum class UplinkReason {
    Gated,
    FrameCheckFailed,        // its frame check suffix did not verify: never gated
    NoFrameCheck,            // no frame check suffix, and GATE_UNCHECKED is off
    BadHeader,               // source, destination or a path call is no callsign
    QConstructInPath,        // already holds a q construct: only servers and gateways add one
    NoGateInPath,            // TCPIP, TCPXX, NOGATE or RFONLY in the header
    GenericQuery,            // data type "?": answered on the air, not by the network
    ThirdPartyFromInternet,  // third party with TCPIP or TCPXX inside: it came from the network
    BadThirdParty,           // third party whose inner packet is no packet
    EmptyInfo,               // nothing after the header
    TooLong,                 // over 512 bytes with the q construct and line end
    Count
};

struct UplinkDecision {
    UplinkReason reason = UplinkReason::Gated;
    // Gated: the packet to send, third-party header unwrapped, without q construct.
    QString packet;
};

// What the frame check said of a heard line.
enum class FrameCheck { Verified, Absent, Failed };

// The packet as heard (monitor line without its suffix). loginCall names the
// gateway in the q construct; transmits says whether it gates to the air
// (qAR) or only listens (qAO).
UplinkDecision DecideUplink(const QString& line, FrameCheck check, bool gateUnchecked,
                            const QString& loginCall, bool transmits);

// ",qAR,LOGIN" (or qAO) appended to the packet's path.
QString WithQConstruct(const QString& packet, const QString& loginCall, bool transmits);

// APRS-IS lines end CR LF and take at most this many bytes with them.
inline constexpr qsizetype kAprsIsMaxLineBytes = 512;

// Counts per reason, and "3 without a frame check, 1 generic query" for
// everything but Gated.
class UplinkCounts {
public:
    void Add(UplinkReason reason) { ++m_counts[static_cast<size_t>(reason)]; }
    uint64_t count(UplinkReason reason) const { return m_counts[static_cast<size_t>(reason)]; }
    uint64_t notGated() const;
    QString Summary() const;

private:
    std::array<uint64_t, static_cast<size_t>(UplinkReason::Count)> m_counts{};
};
