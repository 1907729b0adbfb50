// Client to air: each complete client line from any port has its path cut
// away, is filtered, protected and queued, and the queue is offered to the
// modem at once; a busy channel leaves it for the next tick. A line that goes
// no further is given back with the reason, for the port to count.
#include "gateway/FrameRules.h"
#include "gateway/PathTrim.h"
#include "gateway/ReceivedLine.h"
#include "ui/frmPSK.h"

namespace {

// Data type ":": an APRS message, acknowledgement or rejection. Its sender
// repeats it until it is acknowledged, and every repeat must go out.
bool IsMessageDataType(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    return colon >= 0 && colon + 1 < line.size() && line.at(colon + 1) == QLatin1Char(':');
}

}  // namespace

std::optional<LineDrop> frmPSK::TrimAndSend(const QString& line)
{
    const std::optional<QString> trimmed = TrimPath(line);
    if (!trimmed)
        return LineDrop::NoPacketShape;
    if (!HasValidHeader(line))
        return LineDrop::BadHeader;
    if (!IsMessageDataType(*trimmed) && m_recentlyHeard.Contains(*trimmed, lngTick))
        return LineDrop::HeardOnAir;
    return SendLine(*trimmed);
}

std::optional<LineDrop> frmPSK::SendLine(QString strL)
{
    if (!PassesOutboundFilter(strL, blnOnlyMyMessages, strCallsign()))
        return LineDrop::OnlyMyMessages;
    // The suffix covers the line as it goes on the air, never the line end.
    if (blnAddCrc())
        strL += FrameCheckSuffix(strL);
    // A receiver takes a line as noise once it grows past this: on the air
    // the line would only cost airtime and never arrive. (An APRS packet,
    // AX.25's 256-byte information field and all, is well inside it.)
    if (strL.size() > ReceivedLine::kMaxLength)
        return LineDrop::TooLong;
    // A line that would make too much wait is refused whole (and said so).
    if (!AddToTxQueue(strL + QLatin1Char('\r')))
        return LineDrop::TxLimits;
    FlushTxQueue();
    return std::nullopt;
}
