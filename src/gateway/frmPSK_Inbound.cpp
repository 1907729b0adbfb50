// Air to clients: every character the modem decodes is shown, offered to the
// capture and gathered into the received line; at each carriage return the
// line is checked and, if it passes, sent to every client. Where the modem
// says the signal is gone, the unfinished line is dropped.
#include <QPlainTextEdit>

#include "band/BandReception.h"
#include "gateway/CutOffPacket.h"
#include "gateway/RxWindow.h"
#include "ui/frmPSK.h"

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
    // Through the same checks and copy merge as the bank's lines.
    if (const std::optional<QString> line = cRxLine.Add(lngAsc))
        m_band->MainLine(*line);
}

void frmPSK::PskRxLineBroken(int32_t lngChannel, int32_t lngReason)
{
    if (lngChannel != 0)
        return;  // only the one receive channel gathers lines
    SayIfPacketCutOff(cRxLine.Restart(), lngReason);
}

void frmPSK::AppendRx(const QString& text)
{
    RxWindowBound(*txtRx);
    RxWindowAppend(*txtRx, text);
}

void frmPSK::DeliverMadeHere(const QString& line)
{
    m_heardSinks.Deliver({line, HeardPacket::Origin::Capture, false});
}

void frmPSK::mnuClear_Click() { txtRx->clear(); }
