// The APRS traffic the bench measures packet delivery on: the same packets
// for the same seed, every kind present, each a well-formed monitor line.
#include "simulation/aprs_traffic.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace sim {
namespace {

// Both equal calls run in one process, so this also shows that no generator state carries over
// from one call to the next.
TEST(AprsTraffic, TheSameSeedGivesTheSamePacketsAndAnotherSeedOthers)
{
    EXPECT_EQ(aprsPackets(7, 50), aprsPackets(7, 50));
    EXPECT_NE(aprsPackets(7, 50), aprsPackets(8, 50));
}

TEST(AprsTraffic, EveryKindIsAMonitorLineOfItsShape)
{
    // Sender of three to six characters with an optional numeric suffix, then the destination and
    // a colon, anchored at the start of the line. No relay path is allowed between destination and
    // colon.
    const std::regex head(R"(^[0-9A-Z]{3,6}(-[0-9]{1,2})?>[0-9A-Z]{2,6}:)");
    // The payload patterns are searched for anywhere, so each begins with the header's colon to
    // fix its place. Mic-E begins at the > instead, because its six destination characters are
    // checked too.
    const struct {
        AprsKind kind;
        std::regex payload;
    } shapes[] = {
        {AprsKind::Position, std::regex(R"(:[!=][0-9]{4}\.[0-9]{2}[NS].[0-9]{5}\.[0-9]{2}[EW].)")},
        {AprsKind::TimestampedPosition,
         std::regex(R"(:@[0-9]{6}[z/][0-9]{4}\.[0-9]{2}[NS].[0-9]{5}\.[0-9]{2}[EW].[0-9]{3}/[0-9]{3})")},
        {AprsKind::CompressedPosition, std::regex(R"(:!.[!-{]{8}.)")},
        {AprsKind::Message, std::regex(R"(::[0-9A-Z -]{9}:.+\{[0-9]+$)")},
        {AprsKind::Ack, std::regex(R"(::[0-9A-Z -]{9}:ack[0-9]+$)")},
        {AprsKind::Reject, std::regex(R"(::[0-9A-Z -]{9}:rej[0-9]+$)")},
        {AprsKind::Status, std::regex(R"(:>)")},
        {AprsKind::Object, std::regex(R"(:;.{9}[*_][0-9]{6}[z/])")},
        {AprsKind::Item, std::regex(R"(:\)[^!_]{3,9}[!_])")},
        {AprsKind::Weather, std::regex(R"(:(_[0-9]{8}c[0-9]{3}s|@[0-9]{6}[z/].*_[0-9]{3}/[0-9]{3}g))")},
        {AprsKind::Telemetry, std::regex(R"(:T#[0-9]{3}(,[0-9]{3}){5},[01]{8}$)")},
        {AprsKind::MicE, std::regex(R"(>[0-9P-Y]{6}:[`'])")},
        {AprsKind::Bulletin, std::regex(R"(::(BLN|NWS|ALL)[0-9A-Z -]{0,6} *:)")},
    };
    // One generator serves all kinds in turn, so reordering the table changes which packets are
    // tested.
    AprsTraffic traffic(3);
    for (const auto& s : shapes) {
        for (int i = 0; i < 20; ++i) {
            const std::string packet = traffic.next(s.kind);
            SCOPED_TRACE(std::string(aprsKindName(s.kind)) + ": " + packet);
            EXPECT_TRUE(std::regex_search(packet, head));
            EXPECT_TRUE(std::regex_search(packet, s.payload));
            EXPECT_EQ(packet.find_first_of("\r\n"), std::string::npos);
        }
    }
}

TEST(AprsTraffic, AMixOfPacketsHoldsEveryKind)
{
    // Collects the character after the first colon of each packet. Messages, acks, rejects and
    // bulletins all give a colon there, so this set cannot tell them apart.
    std::set<char> types;
    for (const std::string& p : aprsPackets(11, 200))
        types.insert(p[p.find(':') + 1]);
    // Mic-E may start with a backquote or an apostrophe, and either one counts. The fixed seed
    // makes the outcome the same on every run.
    for (char type : {'!', '=', '@', ':', '>', ';', ')', '_', 'T', '`'})
        EXPECT_TRUE(types.count(type) || (type == '`' && types.count('\''))) << type;
}

}  // namespace
}  // namespace sim
