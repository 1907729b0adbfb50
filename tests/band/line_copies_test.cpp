#include "band/LineCopies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kPacket[] = "N0CALL-9>APRS,WIDE1-1:!4903.50N/07201.75W-Test";

struct Heard {
    const char* line;
    double hz;
    int64_t ms;
    bool delivered;
};

struct Case {
    const char* name;
    std::vector<Heard> heard;
};

// Each case: lines in the order their receivers ended them, and whether each
// goes to the clients.
const Case kCases[] = {
    {"one line is delivered", {{kPacket, 1000, 0, true}}},
    {"main and bank on one station merge", {{kPacket, 1000, 0, true}, {kPacket, 1000.4, 30, false}}},
    {"a sideband's copy 47 Hz off merges", {{kPacket, 1500, 0, true}, {kPacket, 1547, 900, false}}},
    {"100 Hz apart still merges", {{kPacket, 1500, 0, true}, {kPacket, 1600, 10, false}}},
    {"two stations further apart are two packets", {{kPacket, 1500, 0, true}, {kPacket, 1601, 10, true}}},
    {"2 s later still a copy", {{kPacket, 1500, 0, true}, {kPacket, 1500, 2000, false}}},
    {"a repeat after the window goes through", {{kPacket, 1500, 0, true}, {kPacket, 1500, 2001, true}}},
    {"another line from the same receiver is new",
     {{kPacket, 1500, 0, true}, {"N0CALL-9>APRS:>on air", 1500, 5, true}}},
    // The copy merged at 1500 ms does not stretch the window: the retry at
    // 2500 ms is 2.5 s after the delivered line.
    {"a merged copy does not hold back a repeat",
     {{kPacket, 1500, 0, true}, {kPacket, 1520, 1500, false}, {kPacket, 1500, 2500, true}}},
    // Lines that differ by one letter are different packets (a damaged copy
    // goes on to the frame checks, which are not this class's business).
    {"a damaged copy is no copy",
     {{kPacket, 1500, 0, true}, {"N0CALL-9>APRS,WIDE1-1:!4903.50N/07201.75W-Tesu", 1500, 5, true}}},
};

TEST(LineCopies, DeliversEachTransmissionOnce)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LineCopies copies;
        for (std::size_t i = 0; i < c.heard.size(); ++i)
            EXPECT_EQ(copies.IsNew(c.heard[i].line, c.heard[i].hz, c.heard[i].ms), c.heard[i].delivered)
                << "line " << i;
    }
}

TEST(LineCopies, KeepsOnlyTheWindowAndABoundedNumber)
{
    LineCopies copies;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(copies.IsNew("LINE" + std::to_string(i), 1000, i * 1000));
    EXPECT_LE(copies.kept(), 3u);  // 7000, 8000, 9000 ms

    // A flood of different lines within one window: memory stays bounded,
    // and the newest are still recognised.
    for (int i = 0; i < 5000; ++i)
        EXPECT_TRUE(copies.IsNew("FLOOD" + std::to_string(i), 1000, 20000));
    EXPECT_EQ(copies.kept(), LineCopies::kMaxKept);
    EXPECT_FALSE(copies.IsNew("FLOOD4999", 1000, 20001));
}

}  // namespace
