// The band's noise floor, from the seconds without a clear signal: a floor
// read too high would break lines inside a signal's fades.
#include <gtest/gtest.h>

#include "psk31/noise_floor.h"

namespace psk31 {
namespace {

void addSecond(NoiseFloor& floor, float power, bool clearSignal = false)
{
    for (int i = 0; i < NoiseFloor::kSymbolsPerSecond; ++i)
        floor.add(power, clearSignal);
}

TEST(NoiseFloor, FollowsQuietSecondsDownAtOnceAndUpSlowly)
{
    NoiseFloor floor;
    addSecond(floor, 5.0f, true);  // a signal: no noise to go by yet
    EXPECT_FALSE(floor.known());
    addSecond(floor, 0.0f);  // a muted input neither
    EXPECT_FALSE(floor.known());
    addSecond(floor, 1.0f);
    ASSERT_TRUE(floor.known());
    EXPECT_FLOAT_EQ(floor.level(), 1.0f);
    addSecond(floor, 2.0f);  // a little louder: followed by a percent
    EXPECT_FLOAT_EQ(floor.level(), 1.01f);
    addSecond(floor, 40.0f);  // a faded signal read as unclear: no noise
    EXPECT_FLOAT_EQ(floor.level(), 1.01f);
    addSecond(floor, 0.51f);  // quieter: half the way down at once
    EXPECT_FLOAT_EQ(floor.level(), 0.76f);
    floor.reset();
    EXPECT_FALSE(floor.known());
}

}  // namespace
}  // namespace psk31
