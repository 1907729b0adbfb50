// APRS-IS to the air: of everything the network sends, only a message to a
// station heard directly on the air in the last 30 minutes and not on the
// Internet, from a sender not heard on the air, goes out, and after it that
// sender's next position report (so the station can see where the message
// came from). It goes as a third-party packet naming the network and the
// gateway, within a duplicate window and a rate limit: a PSK31 channel
// carries about three packets a minute, and the network must not fill it.
// Time is in seconds on the gateway's clock, so tests drive it.
#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>

#include "igate/HeardStations.h"

enum class DownlinkReason {
    Sent,
    NotForAir,          // not a message (nor a courtesy position): the network's traffic stays there
    NoGateInPath,       // qAX, TCPXX, NOGATE or RFONLY in its header
    AddresseeNotHeard,  // the addressee was not heard directly on the air in the last 30 minutes
    AddresseeOnInternet,
    SenderOnAir,  // the sender is heard on the air: the station hears it itself
    Duplicate,    // the same packet went out in the last 60 s
    RateLimited,  // 6 a minute or 20 in five minutes already went out
    Count
};

// A message in the network's sense: data type ":", an addressee field of
// nine characters and ":", not telemetry definitions nor a bulletin or
// announcement addressee. Acknowledgements and rejections count.
bool IsGatewayMessage(const QString& info);
// The addressee of such a message, without its filling blanks.
QString MessageAddressee(const QString& info);
// A position report's data type (! = / @ ' `).
bool IsPositionReport(const QString& info);
// LOGIN>APZPSK:}SRC>DEST,TCPIP,LOGIN*:info
QString ThirdPartyForAir(const QString& loginCall, const QString& source, const QString& destination,
                         const QString& info);

class DownlinkGate {
public:
    static constexpr int64_t kDuplicateSeconds = 60;
    static constexpr size_t kDuplicateEntries = 50;
    static constexpr size_t kPerMinute = 6;
    static constexpr size_t kPerFiveMinutes = 20;
    static constexpr int64_t kCourtesySeconds = 30 * 60;
    static constexpr qsizetype kMaxCourtesy = 256;

    struct Decision {
        DownlinkReason reason = DownlinkReason::NotForAir;
        QString airLine;  // Sent: the line to put on the air
    };

    // A line from APRS-IS (no comment line).
    Decision Consider(const QString& line, const HeardStations& heard, const QString& loginCall, int64_t now);

private:
    bool IsDuplicate(const QString& key, int64_t now);
    bool RateLimited(int64_t now);

    std::deque<std::pair<QString, int64_t>> m_recent;  // sent: key and time, oldest first
    std::deque<int64_t> m_sentTimes;                   // the last kPerFiveMinutes sent
    QHash<QString, int64_t> m_courtesy;                // senders owed their next position
};

class DownlinkCounts {
public:
    void Add(DownlinkReason reason) { ++m_counts[static_cast<size_t>(reason)]; }
    uint64_t count(DownlinkReason reason) const { return m_counts[static_cast<size_t>(reason)]; }
    // The messages held back, by reason ("2 to stations not heard, 1 over the rate limit").
    QString HeldSummary() const;

private:
    std::array<uint64_t, static_cast<size_t>(DownlinkReason::Count)> m_counts{};
};
