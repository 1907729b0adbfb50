/*
 * Cleans a received line and tests it step by step; the first test that fails decides the verdict,
 * and a packet that gets through has lost its suffix.
 */
#include "gateway/ReceivedLineCheck.h"

#include "gateway/FrameRules.h"

ReceivedLineVerdict CheckReceivedLine(const QString& received, const ReceivedLineRules& rules)
{
    const QString line = DropNoiseBeforeSource(received);
    if (!HasPacketShape(line))
        return {};
    if (!HasValidHeader(line))
        return {std::nullopt, LineDrop::BadHeader};
    if (rules.checkCrc && !FrameCheckVerifies(line))
        return {std::nullopt, LineDrop::FrameCheck};
    // With checkCrc off, a line without a suffix sets neither flag, and one with a wrong suffix
    // goes on with frameCheckFailed set.
    const bool frameCheckVerified = HasFrameCheckShape(line) && FrameCheckVerifies(line);
    const bool frameCheckFailed = HasFrameCheckShape(line) && !frameCheckVerified;
    const QString packet = StripFrameCheck(line);
    if (!PassesInboundFilter(packet, rules.onlyMyMessages, rules.callsign))
        return {std::nullopt, LineDrop::OnlyMyMessages};
    return {HeardPacket{packet, HeardPacket::Origin::Air, frameCheckVerified, frameCheckFailed},
            std::nullopt};
}
