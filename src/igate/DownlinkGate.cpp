/*
 * Runs a network line through a chain of refusals in which the first match decides; only a line
 * that passes them all is wrapped for the air and recorded. Consider drives this: it classifies
 * the information field, asks the heard list about addressee and sender, then applies the
 * duplicate window and the rate limit. Each message sent books a courtesy for its sender, and the
 * next position sent from that sender uses it up. The queues are in time order only while the
 * caller's clock does not go back.
 */
#include "igate/DownlinkGate.h"

#include "capture/Utils.h"
#include "igate/AprsPacket.h"

namespace {

constexpr qsizetype kAddresseeWidth = 9;

// Trailing blanks, CR and LF make no new packet.
QString DuplicateKey(const QString& source, const QString& destination, const QString& info)
{
    QString body = info;
    while (!body.isEmpty()
           && (body.back() == QLatin1Char(' ') || body.back() == QLatin1Char('\r')
               || body.back() == QLatin1Char('\n')))
        body.chop(1);
    return source + QLatin1Char('>') + destination + QLatin1Char(':') + body;
}

}  // namespace

bool IsGatewayMessage(const QString& info)
{
    // Eleven characters are the least that hold ":", the nine of the addressee and ":" at index
    // 10, so the later at() stays in range.
    if (info.size() < 11 || info.at(0) != QLatin1Char(':')
        || info.at(kAddresseeWidth + 1) != QLatin1Char(':'))
        return false;
    const QString text = info.mid(kAddresseeWidth + 2);
    for (const char* telemetry : {"PARM.", "UNIT.", "EQNS.", "BITS."})
        if (text.startsWith(QLatin1String(telemetry)))
            return false;
    const QString addressee = MessageAddressee(info);
    for (const char* group : {"BLN", "NWS", "SKY", "CWA", "BOM"})
        if (addressee.startsWith(QLatin1String(group)))
            return false;
    return !addressee.isEmpty();
}

QString MessageAddressee(const QString& info)
{
    QString addressee = info.mid(1, kAddresseeWidth);
    while (addressee.endsWith(QLatin1Char(' ')))
        addressee.chop(1);
    return addressee;
}

bool IsPositionReport(const QString& info)
{
    return !info.isEmpty() && QStringLiteral("!=/@'`").contains(info.at(0));
}

QString ThirdPartyForAir(const QString& loginCall, const QString& source, const QString& destination,
                         const QString& info)
{
    // One arg call with all values fills the places in a single pass, so a "%1" inside the
    // received info goes out as it came.
    return QStringLiteral("%1>%2:}%3>%4,TCPIP,%1*:%5")
        .arg(loginCall, QLatin1String(kCaptureDestination), source, destination, info);
}

DownlinkGate::Decision DownlinkGate::Consider(const QString& line, const HeardStations& heard,
                                              const QString& loginCall, int64_t now)
{
    const std::optional<AprsPacket> packet = SplitAprsPacket(line);
    if (!packet)
        return {DownlinkReason::NotForAir, {}};
    const bool message = IsGatewayMessage(packet->info);
    bool courtesy = false;
    if (!message) {
        // Looked up only for a line that is no message; the promise lapses once more than 30
        // minutes have passed since the sender's last message went out.
        const auto owed = m_courtesy.constFind(packet->source);
        courtesy
            = owed != m_courtesy.cend() && now - *owed <= kCourtesySeconds && IsPositionReport(packet->info);
        if (!courtesy)
            return {DownlinkReason::NotForAir, {}};
    }
    if (PathHolds(packet->path, {"qAX", "TCPXX", "NOGATE", "RFONLY"}))
        return {DownlinkReason::NoGateInPath, {}};
    if (message) {
        const QString addressee = MessageAddressee(packet->info);
        // Calls are compared whole: having heard N0CALL-7 does not make N0CALL an addressee heard.
        if (!heard.DirectlyHeard(addressee, now))
            return {DownlinkReason::AddresseeNotHeard, {}};
        if (heard.OnInternet(addressee, now))
            return {DownlinkReason::AddresseeOnInternet, {}};
    }
    if (heard.HeardOnAirAtAll(packet->source, now))
        return {DownlinkReason::SenderOnAir, {}};
    // A message's sender repeats it until it is acknowledged; every repeat
    // must get its chance.
    const QString key = DuplicateKey(packet->source, packet->destination, packet->info);
    if (!message && IsDuplicate(key, now))
        return {DownlinkReason::Duplicate, {}};
    if (RateLimited(now))
        return {DownlinkReason::RateLimited, {}};

    // Nothing is recorded before this point, so a refused packet uses up neither the rate limit
    // nor the courtesy.
    m_sentTimes.push_back(now);
    if (m_sentTimes.size() > kPerFiveMinutes)
        m_sentTimes.pop_front();
    m_recent.emplace_back(key, now);
    if (m_recent.size() > kDuplicateEntries)
        m_recent.pop_front();
    if (message) {
        if (m_courtesy.size() >= kMaxCourtesy)
            m_courtesy.clear();  // a flood of senders: the oldest promises go first, all at once
        // Inserting again for the same sender replaces the time, so a repeated message renews the
        // 30 minutes.
        m_courtesy.insert(packet->source, now);
    } else {
        m_courtesy.remove(packet->source);  // its next position only, never more
    }
    return {DownlinkReason::Sent,
            ThirdPartyForAir(loginCall, packet->source, packet->destination, packet->info)};
}

bool DownlinkGate::IsDuplicate(const QString& key, int64_t now)
{
    // Oldest entries stand in front, so expiry can stop at the first fresh one. An entry exactly
    // 60 s old is already gone.
    while (!m_recent.empty() && now - m_recent.front().second >= kDuplicateSeconds)
        m_recent.pop_front();
    for (const auto& [sent, at] : m_recent)
        if (sent == key)
            return true;
    return false;
}

bool DownlinkGate::RateLimited(int64_t now)
{
    size_t lastMinute = 0;
    size_t lastFive = 0;
    // With packets sent at 0, 10, 20, 30, 40 and 50, a seventh at 59 is refused; at 60 the first
    // no longer counts and it passes.
    for (int64_t at : m_sentTimes) {
        if (now - at < 60)
            ++lastMinute;
        if (now - at < 300)
            ++lastFive;
    }
    return lastMinute >= kPerMinute || lastFive >= kPerFiveMinutes;
}

QString DownlinkCounts::HeldSummary() const
{
    // Indexed by DownlinkReason, so the order must follow the enum; the assertion below checks
    // only the number of entries.
    static const char* const kWords[] = {
        "sent",
        "not for the air",
        "with qAX, TCPXX, NOGATE or RFONLY",
        "to stations not heard directly on the air",
        "to stations on the Internet",
        "from senders heard on the air",
        "duplicates",
        "over the rate limit",
    };
    static_assert(std::size(kWords) == static_cast<size_t>(DownlinkReason::Count));
    QStringList parts;
    // Starts past "sent" and "not for the air", which are no held-back messages.
    for (size_t i = 2; i < m_counts.size(); ++i)
        if (m_counts[i] > 0)
            parts << QStringLiteral("%1 %2").arg(m_counts[i]).arg(QLatin1String(kWords[i]));
    return parts.join(QStringLiteral(", "));
}
