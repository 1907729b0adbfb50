// How far the transmit window is on the air, on the modem's count of
// airtime handed over: a count that wraps, word that comes late, and a
// window cut to its tail.
#include <gtest/gtest.h>

#include "modem/TxWindowProgress.h"

TEST(TxWindowProgress, CountsTheCharactersOutAcrossTheWrapOfTheCount)
{
    TxWindowProgress p;
    for (uint32_t end : {0xFFFFFFF0u, 0xFFFFFFFAu, 0x4u, 0x10u})
        p.Typed(end);
    EXPECT_EQ(p.SentCount(), 0) << "nothing said sent yet";
    p.SentUpTo(0xFFFFFFFAu);
    EXPECT_EQ(p.SentCount(), 2);
    p.SentUpTo(0x4u);
    EXPECT_EQ(p.SentCount(), 3);
    p.SentUpTo(0xFFFFFFF0u);  // late word of an earlier character
    EXPECT_EQ(p.SentCount(), 3);
}

TEST(TxWindowProgress, FollowsBackspacesAndTheWindowCutToItsTail)
{
    TxWindowProgress p;
    for (uint32_t end : {10u, 20u, 30u, 40u, 50u})
        p.Typed(end);
    p.SentUpTo(30);
    EXPECT_EQ(p.SentCount(), 3);
    p.Erased();  // 50
    p.Erased();  // 40
    p.Erased();  // 30, which was out
    EXPECT_EQ(p.SentCount(), 2);
    p.Typed(60);
    EXPECT_EQ(p.SentCount(), 2);
    p.Fit(2);  // the window kept its last two: 20 and 60
    EXPECT_EQ(p.SentCount(), 1);
    p.Fit(0);
    p.Erased();  // in an empty window
    EXPECT_EQ(p.SentCount(), 0);
}
