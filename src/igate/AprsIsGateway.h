// The APRS-IS gateway: one more taker of heard packets. What is heard on the
// air and passes the network's gating rules goes up to APRS-IS; with TO_RF,
// messages from the network to stations heard here go on the air through
// the transmit queue; the station's own beacon goes to either or both.
// Nothing from APRS-IS reaches the clients.
//
// Time comes from the clock hook in seconds, and Tick() runs once a second
// (its own timer in the program, the test's hand in tests), so the beacon,
// the rate limit and the duplicate window are tested on a driven clock.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gateway/LineDrops.h"
#include "gateway/PacketSinks.h"
#include "igate/BeaconSchedule.h"
#include "igate/DownlinkGate.h"
#include "igate/HeardStations.h"
#include "igate/IgateSettings.h"
#include "igate/UplinkRules.h"

class AprsIsLink;

class AprsIsGateway : public QObject, public PacketSink {
    Q_OBJECT
public:
    static constexpr int64_t kFirstRfBeaconSeconds = 10;  // after start: the card and queue are up
    static constexpr int64_t kFirstIsBeaconSeconds = 2;   // after the login line
    static constexpr int64_t kReportSeconds = 600;        // counts said at most this often

    struct Hooks {
        std::function<QString()> iniName;
        std::function<QString()> stationCallsign;
        // A line to the air through the transmit queue; the reason when refused.
        std::function<std::optional<LineDrop>(const QString&)> sendToAir;
        std::function<int64_t()> now;             // seconds; a monotonic clock when not set
        std::function<void(const QString&)> say;  // standard error when not set
        bool ownTimer = true;                     // false: the test calls Tick()
    };

    explicit AprsIsGateway(Hooks hooks, QObject* parent = nullptr);
    ~AprsIsGateway() override;

    // Reads [IGATE] and [BEACON] and starts what they ask for.
    void Start();
    // Says what is left unsaid and closes the link.
    void Stop();
    // New settings (the dialog's): written to the profile and applied; the
    // link is made afresh only when where or how it logs in changed.
    void Apply(const IgateSettings& settings);
    const IgateSettings& settings() const { return m_settings; }

    void Deliver(const HeardPacket& packet) override;
    void Tick();

    // For the window: one line of state, and the counts.
    QString StatusText() const;
    const UplinkCounts& uplinkCounts() const { return m_up; }
    const DownlinkCounts& downlinkCounts() const { return m_down; }
    uint64_t gatedUp() const { return m_up.count(UplinkReason::Gated); }
    uint64_t sentToAir() const { return m_sentToAir; }
    AprsIsLink* link() const { return m_link.get(); }
    QString LoginCall() const;

private:
    void StartLink();
    bool LinkWanted(QString* why) const;
    bool CanGate() const;
    QString LoginLine() const;
    void FromServer(const QString& line);
    void LoggedIn();
    void SendBeacons(int64_t now);
    void IsBeaconAfterLogin();
    void Report(bool closing);
    int64_t Now() const;
    void Say(const QString& text) const;

    Hooks m_hooks;
    IgateSettings m_settings;
    std::unique_ptr<AprsIsLink> m_link;
    QTimer m_timer;
    HeardStations m_heard;
    DownlinkGate m_downlink;
    UplinkCounts m_up;
    DownlinkCounts m_down;
    BeaconSchedule m_rfBeacon;
    BeaconSchedule m_isBeacon;
    std::optional<int64_t> m_lastIsBeacon;
    uint64_t m_notGatedLinkDown = 0;
    uint64_t m_notGatedReceiveOnly = 0;
    uint64_t m_sentToAir = 0;
    uint64_t m_airRefused = 0;
    uint64_t m_rateSaid = 0;
    QString m_reported;  // the counts as last said
    int64_t m_reportedAt = 0;
    QString m_waitingSaid;  // why the link waits, as last said
    bool m_started = false;
};
