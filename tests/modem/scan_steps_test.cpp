// The AFC scan positions as plain arithmetic.
#include <gtest/gtest.h>
#include <vector>

#include "modem/ScanSteps.h"

namespace {

TEST(ScanSteps, OffsetsRunUpFromTheCentreThenWrapToTheBottom)
{
    struct Case {
        int16_t range, step;
        int16_t count, centre;
        std::vector<int32_t> offsets;
    };
    // With q = range / step in whole numbers, the rows with q of at least 1 have 2q - 1 positions
    // and centre q - 1. 200/50 gives q = 4, so 7 positions around index 3: the offsets run 0, 1,
    // 2, 3, then index 0 gives -3.
    const Case cases[] = {
        {100, 50, 3, 1, {0, 1, -1, 0, 1}},
        {200, 50, 7, 3, {0, 1, 2, 3, -3, -2, -1, 0}},
        {149, 50, 3, 1, {0, 1, -1, 0}},  // q truncates
        {50, 50, 1, 0, {0, 0, 0}},
        {30, 50, 0, 0, {0, 0, 0}},  // range below the step: no positions
        {0, 50, 0, 0, {0, 0}},
        {100, 0, 0, 0, {0, 0}},  // a zero step divides nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << "/" << c.step);
        ScanPositions scan = ResetScan(c.range, c.step);
        EXPECT_EQ(scan.intScanCount, c.count);
        EXPECT_EQ(scan.intScanCentre, c.centre);
        EXPECT_EQ(scan.intScanIndex, c.centre);
        std::vector<int32_t> offsets;
        // NextScanOffset moves the index on as it answers, so the offsets must be drawn in order
        // from the same object.
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            offsets.push_back(NextScanOffset(scan));
        EXPECT_EQ(offsets, c.offsets);
    }
}

TEST(ScanSteps, NoPositionsLeavesTheIndexAlone)
{
    // Index 5 would show both a reset to 0 and a stray increment.
    ScanPositions scan{0, 0, 5};
    EXPECT_EQ(NextScanOffset(scan), 0);
    EXPECT_EQ(scan.intScanIndex, 5);
}

TEST(ScanSteps, FrequencyStaysInsideTheTunableBand)
{
    struct Case {
        int32_t centre;
        int16_t step;
        int32_t offset;
        int32_t hz;
    };
    // The sum is held to 100..2900: 120 - 50 = 70 gives 100. In the last row 50 * 3276 = 163800 on
    // top of the largest int32_t would overflow a 32-bit sum before the limit applied.
    const Case cases[] = {
        {1200, 50, 1, 1250}, {1200, 50, -1, 1150}, {120, 50, -1, 100}, {2880, 50, 1, 2900},
        {100, 50, 0, 100},   {2900, 10, 0, 2900},  {50, 10, 0, 100},   {2147483647, 50, 3276, 2900},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanFrequency(c.centre, c.step, c.offset), c.hz) << c.centre << " " << c.offset;
}

}  // namespace
