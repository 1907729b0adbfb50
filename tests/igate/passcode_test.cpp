// The APRS-IS passcode: the vectors checked against two other implementations.
#include <gtest/gtest.h>

#include "igate/AprsIsPasscode.h"

TEST(AprsIsPasscode, MatchesTheNetworksHashIgnoringCaseAndSsid)
{
    const struct {
        const char* call;
        int32_t passcode;
    } cases[] = {
        {"N0CALL", 13023},
        {"n0call", 13023},
        {"N0CALL-9", 13023},
        {"N0CALL-15", 13023},
        {"N0CAL", 12947},  // odd length: the last character alone
        {"NOCALL", 12960},
        {"TEST", 29939},
        {"N0CALLXYZW", AprsIsPasscode(QStringLiteral("N0CALLXYZ"))},  // nine characters at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(AprsIsPasscode(QString::fromLatin1(c.call)), c.passcode);
    }
}
