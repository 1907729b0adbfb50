// The [IGATE] values the gateway can use, and what it makes of them.
#include <gtest/gtest.h>

#include "igate/IgateSettings.h"

// The problem functions return an empty text for a value that can be used, so isEmpty() means
// accepted throughout this test.
TEST(IgateSettings, ServerIsHostAndPortAndTheLoginDefaultsToTheBaseCallsignWithTen)
{
    const struct {
        const char* server;
        bool usable;
        // A null host marks a row whose server is refused; its host and port are then not
        // compared. The empty server is accepted and gives an empty host and port 0.
        const char* host;
        quint16 port;
    } cases[] = {
        {"", true, "", 0},
        {"rotate.aprs2.net:14580", true, "rotate.aprs2.net", 14580},
        {"192.0.2.1:10152", true, "192.0.2.1", 10152},
        {"[2001:db8::1]:14580", true, "2001:db8::1", 14580},
        {"rotate.aprs2.net", false, nullptr, 0},
        {":14580", false, nullptr, 0},
        {"host:0", false, nullptr, 0},
        {"host:65536", false, nullptr, 0},
        {"ho st:14580", false, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        IgateSettings s;
        s.server = QString::fromLatin1(c.server);
        EXPECT_EQ(IgateServerProblem(s.server).isEmpty(), c.usable);
        if (c.host) {
            EXPECT_EQ(s.host(), QString::fromLatin1(c.host));
            EXPECT_EQ(s.port(), c.port);
        }
    }
    IgateSettings s;
    // With no login set, the call is put in capitals and its SSID replaced: g4abc-1 becomes
    // G4ABC-10.
    EXPECT_EQ(s.LoginCall(QStringLiteral("g4abc-1")), QStringLiteral("G4ABC-10"));
    EXPECT_EQ(s.PasscodeSent(), QStringLiteral("-1"));
    // A login that is set is used whole, with its own SSID.
    s.login = QStringLiteral("G4ABC-5");
    EXPECT_EQ(s.LoginCall(QStringLiteral("G4ABC-1")), QStringLiteral("G4ABC-5"));
    EXPECT_FALSE(IgateLoginProblem(QStringLiteral("G4ABC-123")).isEmpty());
    // One past 32767, the largest 15-bit number.
    EXPECT_FALSE(IgatePasscodeProblem(QStringLiteral("32768")).isEmpty());
    EXPECT_TRUE(IgatePasscodeProblem(QStringLiteral("-1")).isEmpty());
    EXPECT_FALSE(BeaconIntervalProblem(QStringLiteral("9")).isEmpty());
    EXPECT_TRUE(BeaconIntervalProblem(QStringLiteral("1440")).isEmpty());
    // The upper limit is inclusive: 1440 passes and 1441 does not.
    EXPECT_FALSE(BeaconIntervalProblem(QStringLiteral("1441")).isEmpty());
}
