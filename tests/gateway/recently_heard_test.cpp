// The memory of packets heard on the air, which keeps a digipeating client's
// copies off the air.
#include <gtest/gtest.h>

#include "gateway/RecentlyHeard.h"

// The minute includes its last second: a packet heard at 100 is still known at 160 and no longer
// at 161. The cases at 120 lie well inside it, so there only the text, the SSID or the destination
// makes the difference.
TEST(RecentlyHeard, RemembersAMinuteAndComparesLinesWithTheirPathsTrimmed)
{
    RecentlyHeard heard;
    // Remembered with a path, yet the first case finds it without one and the second with another:
    // both sides are trimmed before they are compared.
    heard.Remember(QStringLiteral("G4XYZ-9>APRS,WIDE2-2:!5130.00N/00010.00W>heard"), 100);
    const struct {
        const char* line;
        int32_t now;
        bool contained;
    } cases[] = {
        {"G4XYZ-9>APRS:!5130.00N/00010.00W>heard", 100, true},
        {"G4XYZ-9>APRS,G4ABC*,WIDE2-1:!5130.00N/00010.00W>heard", 160, true},  // digipeated
        {"G4XYZ-9>APRS,G4ABC*,WIDE2-1:!5130.00N/00010.00W>heard", 161, false},
        {"G4XYZ-9>APRS:!5130.00N/00010.00W>heard again", 120, false},
        {"G4XYZ-8>APRS:!5130.00N/00010.00W>heard", 120, false},
        {"G4XYZ-9>APZ:!5130.00N/00010.00W>heard", 120, false},
        {"no packet shape", 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.now));
        EXPECT_EQ(heard.Contains(QString::fromLatin1(c.line), c.now), c.contained);
    }
}

TEST(RecentlyHeard, HoldsAtMostItsBoundForgettingTheOldestFirst)
{
    RecentlyHeard heard;
    const auto packet = [](size_t i) { return QStringLiteral("G4XYZ>APRS:>%1").arg(i); };
    // The "<=" remembers one packet more than the bound. All carry the same time, so only their
    // order can decide that packet 0 goes.
    for (size_t i = 0; i <= RecentlyHeard::kMaxEntries; ++i)
        heard.Remember(packet(i), 100);
    EXPECT_EQ(heard.size(), RecentlyHeard::kMaxEntries);
    EXPECT_FALSE(heard.Contains(packet(0), 100));
    EXPECT_TRUE(heard.Contains(packet(1), 100));
    EXPECT_TRUE(heard.Contains(packet(RecentlyHeard::kMaxEntries), 100));
    // What is older than a minute goes when the next packet is heard.
    heard.Remember(packet(0), 161);
    // At 161 the others are 61 seconds old, so only the packet just heard is left.
    EXPECT_EQ(heard.size(), 1u);
}
