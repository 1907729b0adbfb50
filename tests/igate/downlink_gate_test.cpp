// APRS-IS to the air: which lines from the network go on the air, in what
// form, and how often, on a driven clock.
#include <gtest/gtest.h>

#include "igate/DownlinkGate.h"

namespace {

const QString kLogin = QStringLiteral("N0CALL-10");

QString L(const char* text) { return QString::fromLatin1(text); }

// G4ABC-7 heard directly at t = 0; G4XYZ heard through a digipeater; G4IN
// heard as an Internet station; W1RF heard on the air too.
HeardStations Heard()
{
    // These five lines are the whole world the gate judges by; all are heard at second 0, so a
    // case's time is also the age of the hearing.
    HeardStations heard;
    NoteHeardOnAir(heard, L("G4ABC-7>APZPSK:>on the air"), 0);
    // The asterisk marks a hop already used, so this copy came from G4DIG. G4XYZ then counts as on
    // the air when it sends, yet not as directly heard when it is addressed; the first table has a
    // case for each.
    NoteHeardOnAir(heard, L("G4XYZ>APRS,G4DIG*:>digipeated"), 0);
    NoteHeardOnAir(heard, L("G4IN>APRS,TCPIP*:>from the Internet"), 0);
    NoteHeardOnAir(heard, L("W1RF>APRS:>also on the air"), 0);
    // A third-party packet: G4GW sent it, while G4NET is only the source written inside it. A
    // message to G4NET is therefore expected to be refused.
    NoteHeardOnAir(heard, L("G4GW>APRS:}G4NET>APRS,TCPIP,G4GW*:>via a gateway"), 0);
    return heard;
}

}  // namespace

// Each row gives one network line, the second it arrives and the verdict expected. The hearing
// limit is inclusive: G4ABC-7, heard at 0, can still be addressed at 1800 but not at 1801.
TEST(DownlinkGate, OnlyMessagesToStationsHeardDirectlyFromSendersNotOnTheAirGo)
{
    using R = DownlinkReason;
    const struct {
        const char* fromNetwork;
        int64_t at;
        R reason;
    } cases[] = {
        {"W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4ABC-7  :hi{1", 10, R::Sent},
        {"W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4ABC-7  :ack1", 10, R::Sent},  // acks count
        {"W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4ABC-7  :hi{1", 1800, R::Sent},
        {"W1XYZ>APRS,TCPIP*,qAC,T2TEST::G4ABC-7  :hi{1", 1801, R::AddresseeNotHeard},  // 30 minutes on
        {"W1XYZ>APRS,TCPIP*::G4NEVER  :hi", 10, R::AddresseeNotHeard},
        {"W1XYZ>APRS,TCPIP*::G4XYZ    :hi", 10, R::AddresseeNotHeard},  // only through a digipeater
        {"W1XYZ>APRS,TCPIP*::G4IN     :hi", 10, R::AddresseeNotHeard},
        {"W1XYZ>APRS,TCPIP*::G4NET    :hi", 10, R::AddresseeNotHeard},
        {"W1RF>APRS,TCPIP*::G4ABC-7  :hi", 10, R::SenderOnAir},
        {"G4XYZ>APRS,qAR,G4GW::G4ABC-7  :hi", 10, R::SenderOnAir},
        {"W1XYZ>APRS,TCPXX*,qAX,T2TEST::G4ABC-7  :hi", 10, R::NoGateInPath},
        {"W1XYZ>APRS,NOGATE::G4ABC-7  :hi", 10, R::NoGateInPath},
        {"W1XYZ>APRS,RFONLY::G4ABC-7  :hi", 10, R::NoGateInPath},
        // Not messages: the network's traffic stays on the network.
        {"W1XYZ>APRS,TCPIP*:!4903.50N/07201.75W-position", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*:>status", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*::BLN1     :bulletin", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*::NWSWARN  :weather", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*::G4ABC-7  :PARM.Volts", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*::G4ABC-7 :short field", 10, R::NotForAir},
        {"W1XYZ>APRS,TCPIP*::G4ABC-7", 10, R::NotForAir},
        {"# a comment", 10, R::NotForAir},
    };
    // One const table serves all rows, so no row can change which stations the next one finds
    // heard.
    const HeardStations heard = Heard();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fromNetwork) + " at " + std::to_string(c.at));
        DownlinkGate gate;  // fresh: no rate or duplicate history
        EXPECT_EQ(gate.Consider(L(c.fromNetwork), heard, kLogin, c.at).reason, c.reason);
    }
}

TEST(DownlinkGate, GoesOnTheAirAsThirdPartyWithTheNetworkPathDiscarded)
{
    DownlinkGate gate;
    // Everything between the destination and the payload goes: "TCPIP*,qAC,T2TEST" is replaced by
    // "TCPIP,N0CALL-10*". The result follows "}" under the gateway's own header, with source,
    // destination and text unchanged.
    const DownlinkGate::Decision d
        = gate.Consider(L("W1XYZ>APDR16,TCPIP*,qAC,T2TEST::G4ABC-7  :Meet at 5pm{AB"), Heard(), kLogin, 5);
    ASSERT_EQ(d.reason, DownlinkReason::Sent);
    EXPECT_EQ(d.airLine, L("N0CALL-10>APZPSK:}W1XYZ>APDR16,TCPIP,N0CALL-10*::G4ABC-7  :Meet at 5pm{AB"));
}

// The steps share one gate and depend on their order, because a sent message is what entitles its
// sender to one position.
TEST(DownlinkGate, TheSendersNextPositionFollowsAMessageOnceAndNoOtherPosition)
{
    DownlinkGate gate;
    const HeardStations heard = Heard();
    const QString position = L("W1XYZ>APRS,TCPIP*:!4903.50N/07201.75W-here");
    // The same position that goes at second 4 is refused here, as no message from W1XYZ has gone
    // yet.
    EXPECT_EQ(gate.Consider(position, heard, kLogin, 1).reason, DownlinkReason::NotForAir);
    ASSERT_EQ(gate.Consider(L("W1XYZ>APRS,TCPIP*::G4ABC-7  :hi{1"), heard, kLogin, 2).reason,
              DownlinkReason::Sent);
    // Another sender's position is refused and must not use up the one owed to W1XYZ.
    EXPECT_EQ(gate.Consider(L("W2OTH>APRS,TCPIP*:!4903.50N/07201.75W-other"), heard, kLogin, 3).reason,
              DownlinkReason::NotForAir);
    const DownlinkGate::Decision d = gate.Consider(position, heard, kLogin, 4);
    EXPECT_EQ(d.reason, DownlinkReason::Sent);
    EXPECT_EQ(d.airLine, L("N0CALL-10>APZPSK:}W1XYZ>APRS,TCPIP,N0CALL-10*:!4903.50N/07201.75W-here"));
    // Second 100 is 96 seconds after the position went, so the minute for duplicates is over; it
    // is refused because the single position has been used.
    EXPECT_EQ(gate.Consider(position, heard, kLogin, 100).reason, DownlinkReason::NotForAir);
}

TEST(DownlinkGate, ADuplicateWithinAMinuteStaysOffTheAirButAMessageRetryGoes)
{
    DownlinkGate gate;
    const HeardStations heard = Heard();
    const QString message = L("W1XYZ>APRS,TCPIP*::G4ABC-7  :hi{1");
    const QString position = L("W1XYZ>APRS,TCPIP*:!4903.50N/07201.75W-here");
    // Only the path and two trailing blanks differ from the position above, and neither may make
    // it a new packet.
    const QString samePositionOtherPath = L("W1XYZ>APRS,TCPIP*,qAC,T2OTHER:!4903.50N/07201.75W-here  ");
    ASSERT_EQ(gate.Consider(message, heard, kLogin, 0).reason, DownlinkReason::Sent);
    ASSERT_EQ(gate.Consider(position, heard, kLogin, 1).reason, DownlinkReason::Sent);
    // The retry of the message goes; its position owed once more.
    ASSERT_EQ(gate.Consider(message, heard, kLogin, 20).reason, DownlinkReason::Sent);
    // A position is owed since the retry at 20, so the refusal comes from the copy sent at 1, 59
    // seconds earlier.
    EXPECT_EQ(gate.Consider(samePositionOtherPath, heard, kLogin, 60).reason, DownlinkReason::Duplicate);
    // This renews the owed position, so the last check rests on the duplicate time alone: 61 - 1
    // is a full minute.
    ASSERT_EQ(gate.Consider(message, heard, kLogin, 61).reason, DownlinkReason::Sent);
    EXPECT_EQ(gate.Consider(position, heard, kLogin, 61).reason, DownlinkReason::Sent);  // a minute on
}

TEST(DownlinkGate, AtMostSixAMinuteAndTwentyInFiveMinutesGoOnTheAir)
{
    DownlinkGate gate;
    const HeardStations heard = Heard();
    // The number i makes each message text different, so that only the rate limits can hold one
    // back.
    auto send = [&](int i, int64_t at) {
        return gate.Consider(L("W1XYZ>APRS,TCPIP*::G4ABC-7  :hi{%1").arg(i), heard, kLogin, at).reason;
    };
    int i = 0;
    // Six in the first minute, the seventh held back.
    for (; i < 6; ++i)
        EXPECT_EQ(send(i, i), DownlinkReason::Sent) << i;
    // The sends at 0 to 5 all lie within the last 60 seconds. This refused line must not take a
    // place itself, or the next one at 60 would be held back too.
    EXPECT_EQ(send(i++, 59), DownlinkReason::RateLimited);
    EXPECT_EQ(send(i++, 60), DownlinkReason::Sent);  // the first has left the minute
    // Six more a minute: the twentieth within five minutes is the last.
    int64_t at = 60;
    // Six from the first minute and the one at 60.
    int sent = 7;
    // One attempt a second: those at 61 to 65 go, then 120 to 125, then 180 and 181, which makes 7
    // + 5 + 6 + 2 = 20. From there the five-minute limit holds back the rest up to 299.
    while (at < 299) {
        ++at;
        if (send(i++, at) == DownlinkReason::Sent)
            ++sent;
    }
    EXPECT_EQ(sent, 20);
    EXPECT_EQ(send(i++, 299), DownlinkReason::RateLimited);
    EXPECT_EQ(send(i++, 300), DownlinkReason::Sent);  // the one at 0 is five minutes old
}

TEST(HeardStations, StaysBoundedUnderAFloodOfMadeUpCalls)
{
    HeardStations heard;
    // The index is both the call and the time, so every station is new and later than the one
    // before.
    for (int i = 0; i < 3 * HeardStations::kMaxStations; ++i)
        heard.HeardDirect(QStringLiteral("G%1").arg(i), i);
    EXPECT_LE(heard.size(), HeardStations::kMaxStations);
    // The bound must be kept by dropping others: the latest station still has to be found one
    // second after it was heard.
    EXPECT_TRUE(heard.DirectlyHeard(QStringLiteral("G%1").arg(3 * HeardStations::kMaxStations - 1),
                                    3 * HeardStations::kMaxStations));
}
