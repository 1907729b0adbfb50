// Client to air: each complete client line from any port has its path cut
// away, is filtered, protected and queued, and the queue is offered to the
// modem at once; a busy channel leaves it for the next tick.
#include "gateway/FrameRules.h"
#include "gateway/PathTrim.h"
#include "ui/frmPSK.h"

void frmPSK::TrimAndSend(const QString& line)
{
    if (const auto trimmed = TrimPath(line))
        SendLine(*trimmed);
}

void frmPSK::SendLine(QString strL)
{
    if (!PassesOutboundFilter(strL, blnOnlyMyMessages, strCallsign()))
        return;
    // The suffix covers the line as it goes on the air, never the line end.
    if (blnAddCrc())
        strL += FrameCheckSuffix(strL);
    // A line that would make too much wait is refused whole (and said so).
    if (AddToTxQueue(strL + QLatin1Char('\r')))
        FlushTxQueue();
}
