// Air to clients: every character the modem decodes is shown, offered to the
// capture and gathered into the received line; at each carriage return the
// line is checked and, if it passes, sent to every client. Where the modem
// says the signal is gone, the unfinished line is dropped.
#include <QPlainTextEdit>
#include <cstdio>

#include "gateway/ClientServer.h"
#include "gateway/FrameRules.h"
#include "gateway/RxWindow.h"
#include "gateway/TncServer.h"
#include "psk31/engine.h"
#include "ui/frmPSK.h"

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

void frmPSK::PskCharReady(int32_t lngAsc)
{
    // Codes are 8-bit; anything else is no character of ours.
    if (lngAsc < 0 || lngAsc > 255 || lngAsc == '\n')
        return;
    if (lngAsc == '\b') {
        RxWindowBackspace(*txtRx);
        return;
    }
    const QChar c(static_cast<char16_t>(lngAsc));
    AppendRx(QString(c));
    if (blnAutoCapture)
        cCapture.ProcessChar(c);
    if (lngAsc == '\r')
        AppendRx(QStringLiteral("\n"));
    if (const std::optional<QString> line = cRxLine.Add(lngAsc))
        CheckReceivedLine(*line);
}

void frmPSK::PskRxLineBroken(int32_t lngChannel, int32_t lngReason)
{
    if (lngChannel != 0)
        return;  // only the one receive channel gathers lines
    const QString dropped = cRxLine.Restart();
    // Said where a packet was being heard; noise gathered between
    // transmissions goes without a word.
    if (HasPacketShape(DropNoiseBeforeSource(dropped)))
        std::fprintf(stderr,
                     "sonvale: received packet cut off (%s): %lld characters dropped, not passed on\n",
                     LineBreakText(lngReason), static_cast<long long>(dropped.size()));
}

void frmPSK::AppendRx(const QString& text)
{
    RxWindowBound(*txtRx);
    RxWindowAppend(*txtRx, text);
}

void frmPSK::CheckReceivedLine(const QString& received)
{
    const QString line = DropNoiseBeforeSource(received);
    if (!HasPacketShape(line))
        return;  // text, not a packet: shown, and no drop
    if (!HasValidHeader(line)) {
        m_receivedDrops.Add(LineDrop::BadHeader, lngTick);
        return;
    }
    if (blnCheckCrc() && !FrameCheckVerifies(line)) {
        m_receivedDrops.Add(LineDrop::FrameCheck, lngTick);
        return;
    }
    const bool frameCheckVerified = HasFrameCheckShape(line) && FrameCheckVerifies(line);
    const bool frameCheckFailed = HasFrameCheckShape(line) && !frameCheckVerified;
    const QString packet = StripFrameCheck(line);
    if (!PassesInboundFilter(packet, blnOnlyMyMessages, strCallsign())) {
        m_receivedDrops.Add(LineDrop::OnlyMyMessages, lngTick);
        return;
    }
    // A client that digipeats will send it straight back.
    m_recentlyHeard.Remember(packet, lngTick);
    m_heardSinks.Deliver({packet, HeardPacket::Origin::Air, frameCheckVerified, frameCheckFailed});
}

void frmPSK::DeliverMadeHere(const QString& line)
{
    m_heardSinks.Deliver({line, HeardPacket::Origin::Capture, false});
}

void frmPSK::mnuClear_Click() { txtRx->clear(); }
