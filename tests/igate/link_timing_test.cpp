// The reconnect wait and the beacon's schedule, on a driven clock.
#include <gtest/gtest.h>

#include "igate/BeaconSchedule.h"
#include "igate/ReconnectWait.h"

TEST(ReconnectWait, DoublesFromFiveSecondsToFiveMinutesAndStartsAgainAfterALinkHeldFiveMinutes)
{
    ReconnectWait wait;
    const int32_t failing[] = {5, 10, 20, 40, 80, 160, 300, 300};
    for (int32_t expected : failing)
        EXPECT_EQ(wait.AfterLoss(0), expected);
    EXPECT_EQ(wait.AfterLoss(299), 300);  // a link that held under five minutes
    EXPECT_EQ(wait.AfterLoss(300), 5);
    EXPECT_EQ(wait.AfterLoss(12), 10);
}

TEST(BeaconSchedule, FirstSoonThenEveryIntervalAndOneAfterAClockJump)
{
    BeaconSchedule beacon;
    EXPECT_FALSE(beacon.TakeDue(0));  // not started: none
    beacon.Start(10, 1800);
    EXPECT_FALSE(beacon.TakeDue(9));
    EXPECT_TRUE(beacon.TakeDue(10));
    EXPECT_FALSE(beacon.TakeDue(11));
    EXPECT_FALSE(beacon.TakeDue(1809));
    EXPECT_TRUE(beacon.TakeDue(1810));
    EXPECT_TRUE(beacon.TakeDue(100000));  // a suspended machine wakes: one, not dozens
    EXPECT_FALSE(beacon.TakeDue(100001));
    beacon.SetInterval(600);  // shortened: the next comes sooner
    EXPECT_TRUE(beacon.TakeDue(100600));
    beacon.Stop();
    EXPECT_FALSE(beacon.TakeDue(200000));
}
