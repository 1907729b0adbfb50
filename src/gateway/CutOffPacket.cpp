/*
 * Puts a broken-off line on standard error if it already looked like a packet, with the receiver
 * and the cause in words. FrameRules decides what counts as a packet, so other text leaves no
 * trace here.
 */
#include "gateway/CutOffPacket.h"

#include <cstdio>

#include "gateway/FrameRules.h"
#include "psk31/engine.h"

namespace {

const char* LineBreakText(int32_t reason)
{
    switch (static_cast<psk31::LineBreak>(reason)) {
        case psk31::LineBreak::SquelchClosed:
            return "the squelch closed";
        case psk31::LineBreak::SignalStopped:
            return "the signal stopped";
        case psk31::LineBreak::Retuned:
            return "the receiver was retuned";
        case psk31::LineBreak::AudioStopped:
            return "the sound card stopped";
    }
    return "the signal was lost";
}

}  // namespace

void SayIfPacketCutOff(const QString& dropped, int32_t reason, const QString& where)
{
    // Noise goes first, because a stray ":" in it would come before the ">" and hide a real
    // packet.
    if (!HasPacketShape(DropNoiseBeforeSource(dropped)))
        return;
    std::fprintf(stderr, "sonvale: received packet cut off%s (%s): %lld characters dropped, not passed on\n",
                 qPrintable(where), LineBreakText(reason), static_cast<long long>(dropped.size()));
}
