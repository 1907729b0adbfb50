// Air to clients: every character the modem decodes is shown, offered to the
// capture and gathered into the received line; at each carriage return the
// line is checked and, if it passes, sent to every client.
#include <QPlainTextEdit>

#include "gateway/ClientServer.h"
#include "gateway/FrameRules.h"
#include "gateway/RxWindow.h"
#include "gateway/TncServer.h"
#include "ui/frmPSK.h"

namespace {

constexpr qsizetype kMaxRxLine = 300;  // no packet on this channel is longer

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
    if (lngAsc == '\r') {
        AppendRx(QStringLiteral("\n"));
        CheckReceivedLine(strRxLine);
        strRxLine.clear();
        return;
    }
    strRxLine += c;
    // An over-long line is noise: start afresh with the next character.
    if (strRxLine.size() > kMaxRxLine)
        strRxLine.clear();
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
    const QString packet = StripFrameCheck(line);
    if (!PassesInboundFilter(packet, blnOnlyMyMessages, strCallsign())) {
        m_receivedDrops.Add(LineDrop::OnlyMyMessages, lngTick);
        return;
    }
    // A client that digipeats will send it straight back.
    m_recentlyHeard.Remember(packet, lngTick);
    SendToAllClients(packet + QLatin1Char('\r'));
}

void frmPSK::SendToAllClients(const QString& text)
{
    m_server->SendToAllClients(text);
    m_kissServer->SendToAll(text);
    m_agwServer->SendToAll(text);
}

void frmPSK::mnuClear_Click() { txtRx->clear(); }
