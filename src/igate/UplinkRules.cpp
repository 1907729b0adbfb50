#include "igate/UplinkRules.h"

#include "gateway/FrameRules.h"
#include "igate/AprsPacket.h"

namespace {

// A via is a callsign, used ("*") or not.
bool IsValidVia(QString via)
{
    if (via.endsWith(QLatin1Char('*')))
        via.chop(1);
    return IsValidCallsign(via);
}

// The checks a packet passes from its start: the heard one, and the inner
// packet of a third-party one once its radio header is stripped.
UplinkDecision CheckFromStart(const QString& line, int depth)
{
    const std::optional<AprsPacket> packet = SplitAprsPacket(line);
    if (!packet)
        return {depth == 0 ? UplinkReason::BadHeader : UplinkReason::BadThirdParty, {}};
    bool sound = IsValidCallsign(packet->source) && IsValidCallsign(packet->destination);
    for (const QString& via : packet->path)
        sound = sound && IsValidVia(via);
    // The inner header of a third-party packet names the network's own
    // forms (TCPIP as a via, a gateway's call with "*"): judged by them first.
    if (depth > 0 && PathHolds(packet->path, {"TCPIP", "TCPXX"}))
        return {UplinkReason::ThirdPartyFromInternet, {}};
    if (!sound)
        return {depth == 0 ? UplinkReason::BadHeader : UplinkReason::BadThirdParty, {}};
    if (PathHoldsQConstruct(packet->path))
        return {UplinkReason::QConstructInPath, {}};
    if (PathHolds(packet->path, {"TCPIP", "TCPXX", "NOGATE", "RFONLY"}))
        return {UplinkReason::NoGateInPath, {}};
    if (packet->info.isEmpty())
        return {UplinkReason::EmptyInfo, {}};
    if (packet->info.startsWith(QLatin1Char('?')))
        return {UplinkReason::GenericQuery, {}};
    if (packet->info.startsWith(QLatin1Char('}'))) {
        // A packet carried once is fine; one wrapped again and again is
        // no APRS a gateway has to untangle.
        constexpr int kMaxWrapping = 3;
        if (depth >= kMaxWrapping)
            return {UplinkReason::BadThirdParty, {}};
        return CheckFromStart(packet->info.mid(1), depth + 1);
    }
    return {UplinkReason::Gated, line};
}

}  // namespace

UplinkDecision DecideUplink(const QString& line, FrameCheck check, bool gateUnchecked,
                            const QString& loginCall, bool transmits)
{
    if (check == FrameCheck::Failed)
        return {UplinkReason::FrameCheckFailed, {}};
    if (check == FrameCheck::Absent && !gateUnchecked)
        return {UplinkReason::NoFrameCheck, {}};
    UplinkDecision decision = CheckFromStart(line, 0);
    if (decision.reason == UplinkReason::Gated
        && WithQConstruct(decision.packet, loginCall, transmits).size() + 2 > kAprsIsMaxLineBytes)
        return {UplinkReason::TooLong, {}};
    return decision;
}

QString WithQConstruct(const QString& packet, const QString& loginCall, bool transmits)
{
    const qsizetype colon = packet.indexOf(QLatin1Char(':'), packet.indexOf(QLatin1Char('>')));
    const QString q = transmits ? QStringLiteral(",qAR,") : QStringLiteral(",qAO,");
    return packet.left(colon) + q + loginCall + packet.mid(colon);
}

uint64_t UplinkCounts::notGated() const
{
    uint64_t sum = 0;
    for (size_t i = 1; i < m_counts.size(); ++i)
        sum += m_counts[i];
    return sum;
}

QString UplinkCounts::Summary() const
{
    static const char* const kWords[] = {
        "gated",
        "whose frame check failed",
        "without a frame check",
        "with a malformed header",
        "with a q construct already",
        "with TCPIP, TCPXX, NOGATE or RFONLY",
        "asking a generic query",
        "third party from the Internet",
        "third party with a malformed inner packet",
        "without information",
        "too long for APRS-IS",
    };
    static_assert(std::size(kWords) == static_cast<size_t>(UplinkReason::Count));
    QStringList parts;
    for (size_t i = 1; i < m_counts.size(); ++i)
        if (m_counts[i] > 0)
            parts << QStringLiteral("%1 %2").arg(m_counts[i]).arg(QLatin1String(kWords[i]));
    return parts.join(QStringLiteral(", "));
}
