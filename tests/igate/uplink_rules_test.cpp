// Radio to APRS-IS: every gating rule, the third-party unwrapping and the q
// construct, as a table of heard lines.
#include <gtest/gtest.h>

#include "igate/UplinkRules.h"

namespace {

const QString kLogin = QStringLiteral("N0CALL-10");

}  // namespace

TEST(UplinkRules, GatesWhatTheNetworkTakesAndNothingElse)
{
    using R = UplinkReason;
    const struct {
        const char* heard;
        FrameCheck check;
        bool gateUnchecked;
        R reason;
        const char* sent;  // with the q construct; only for Gated
    } cases[] = {
        {"AE5PL>APRS,WIDE1*:payload", FrameCheck::Verified, false, R::Gated,
         "AE5PL>APRS,WIDE1*,qAR,N0CALL-10:payload"},
        {"G4XYZ-9>APZPSK:!5130.00N/00010.00W-hi", FrameCheck::Verified, false, R::Gated,
         "G4XYZ-9>APZPSK,qAR,N0CALL-10:!5130.00N/00010.00W-hi"},
        // Content is left alone: colons, trailing blanks, 8-bit bytes, a leftover WIDE2-1.
        {"G4XYZ>APRS,WIDE2-1::G4ABC    :a:b  \xe9", FrameCheck::Verified, false, R::Gated,
         "G4XYZ>APRS,WIDE2-1,qAR,N0CALL-10::G4ABC    :a:b  \xe9"},
        // The frame check: a PSK31 line has no other.
        {"G4XYZ>APRS:>status", FrameCheck::Absent, false, R::NoFrameCheck, nullptr},
        {"G4XYZ>APRS:>status", FrameCheck::Absent, true, R::Gated, "G4XYZ>APRS,qAR,N0CALL-10:>status"},
        {"G4XYZ>APRS:>status", FrameCheck::Failed, true, R::FrameCheckFailed, nullptr},
        // Words that keep a packet off the network, anywhere in the header.
        {"G4XYZ>APRS,TCPIP*:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4XYZ>APRS,TCPXX*:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4XYZ>APRS,NOGATE:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4XYZ>APRS,WIDE1*,RFONLY:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4XYZ>APRS,qAR,G4GW:>x", FrameCheck::Verified, false, R::QConstructInPath, nullptr},
        // Generic queries are for the stations in range.
        {"G4XYZ>APRS:?APRS?", FrameCheck::Verified, false, R::GenericQuery, nullptr},
        {"G4XYZ>APRS:", FrameCheck::Verified, false, R::EmptyInfo, nullptr},
        // Calls the network would refuse.
        {"G4XYZ-123>APRS:>x", FrameCheck::Verified, false, R::BadHeader, nullptr},
        {"G4XYZ>APRS,WI DE:>x", FrameCheck::Verified, false, R::BadHeader, nullptr},
        {"G4XYZ>APRS,:>x", FrameCheck::Verified, false, R::BadHeader, nullptr},
        // Third party: the radio header goes, the inner packet is judged from its start.
        {"G4GW>APRS:}W1XYZ>APDR16,G4GW*:>inner", FrameCheck::Verified, false, R::Gated,
         "W1XYZ>APDR16,G4GW*,qAR,N0CALL-10:>inner"},
        {"G4GW>APRS:}W1XYZ>APDR16,TCPIP,G4GW*::N0CALL-9 :hi{1", FrameCheck::Verified, false,
         R::ThirdPartyFromInternet, nullptr},
        {"G4GW>APRS:}W1XYZ>APDR16,TCPXX,G4GW*::N0CALL-9 :hi", FrameCheck::Verified, false,
         R::ThirdPartyFromInternet, nullptr},
        {"G4GW>APRS:}W1XYZ>APRS,NOGATE:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4GW>APRS:}W1XYZ>APRS:?APRS?", FrameCheck::Verified, false, R::GenericQuery, nullptr},
        {"G4GW>APRS:}no packet at all", FrameCheck::Verified, false, R::BadThirdParty, nullptr},
        {"G4GW>APRS:}bad call>APRS:>x", FrameCheck::Verified, false, R::BadThirdParty, nullptr},
        {"G4GW>APRS,NOGATE:}W1XYZ>APRS:>x", FrameCheck::Verified, false, R::NoGateInPath, nullptr},
        {"G4GW>APRS:}G4GX>APRS:}W1XYZ>APRS,WIDE1*:>twice", FrameCheck::Verified, false, R::Gated,
         "W1XYZ>APRS,WIDE1*,qAR,N0CALL-10:>twice"},
    };
    for (const auto& c : cases) {
        const QString heard = QString::fromLatin1(c.heard);
        SCOPED_TRACE(c.heard);
        const UplinkDecision d = DecideUplink(heard, c.check, c.gateUnchecked, kLogin, true);
        EXPECT_EQ(d.reason, c.reason);
        if (c.sent) {
            EXPECT_EQ(WithQConstruct(d.packet, kLogin, true), QString::fromLatin1(c.sent));
        }
    }
}

TEST(UplinkRules, AGatewayThatDoesNotTransmitSaysQaoAndAnOverlongLineIsDroppedWhole)
{
    EXPECT_EQ(WithQConstruct(QStringLiteral("G4XYZ>APRS:>x:y"), kLogin, false),
              QStringLiteral("G4XYZ>APRS,qAO,N0CALL-10:>x:y"));
    // 512 bytes with the q construct and CR LF pass; one more does not.
    const QString head = QStringLiteral("G4XYZ>APRS:>");
    const qsizetype fits = 512 - 2 - head.size() - QStringLiteral(",qAR,N0CALL-10").size();
    EXPECT_EQ(DecideUplink(head + QString(fits, QLatin1Char('a')), FrameCheck::Verified, false, kLogin, true)
                  .reason,
              UplinkReason::Gated);
    EXPECT_EQ(
        DecideUplink(head + QString(fits + 1, QLatin1Char('a')), FrameCheck::Verified, false, kLogin, true)
            .reason,
        UplinkReason::TooLong);
}

TEST(UplinkRules, CountsSayEachReasonNotGated)
{
    UplinkCounts counts;
    counts.Add(UplinkReason::Gated);
    counts.Add(UplinkReason::NoFrameCheck);
    counts.Add(UplinkReason::NoFrameCheck);
    counts.Add(UplinkReason::GenericQuery);
    EXPECT_EQ(counts.notGated(), 3u);
    EXPECT_EQ(counts.Summary(), QStringLiteral("2 without a frame check, 1 asking a generic query"));
}
