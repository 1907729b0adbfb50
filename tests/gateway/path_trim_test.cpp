// Cutting the digipeater path out of client lines.
#include <gtest/gtest.h>

#include "gateway/PathTrim.h"

namespace {

TEST(PathTrim, CutsOnlyBetweenTheArrowAndTheColon)
{
    const struct {
        const char* line;
        const char* queued;  // nullptr: dropped
    } cases[] = {
        {"G4ABC>APRS,WIDE2-2,qAR,G4XYZ:!51.0N/000.1W-hi", "G4ABC>APRS:!51.0N/000.1W-hi"},
        {"G4ABC>APRS,G4XYZ*,WIDE2-1:>on air", "G4ABC>APRS:>on air"},
        {"G4ABC>APRS*:>on air", "G4ABC>APRS:>on air"},
        {"G4ABC>G4XYZ>APRS:>on air", "G4ABC>G4XYZ:>on air"},
        {"G4ABC>APRS:hello, world*", "G4ABC>APRS:hello, world*"},
        {"G4ABC>APRS:a>b,c*d:e", "G4ABC>APRS:a>b,c*d:e"},  // markers after the colon never trim
        {"G4ABC>APRS*,WIDE:x", "G4ABC>APRS:x"},            // comma rule takes the asterisk with it
        {"G4ABC>AP*RS>X:x", "G4ABC>AP:x"},                 // asterisk rule, then nothing left to cut
        {"G4ABC>APRS>X,Y:x", "G4ABC>APRS:x"},
        {"G4ABC>APRS:", "G4ABC>APRS:"},
        {"G4ABC,X>APRS:x", "G4ABC,X>APRS:x"},  // the source is never touched
        {"G4ABC:hello>there", nullptr},
        {"G4ABC>APRS hello", nullptr},
        {"", nullptr},
        {"     ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto trimmed = TrimPath(QString::fromLatin1(c.line));
        if (c.queued == nullptr) {
            EXPECT_FALSE(trimmed.has_value());
        } else {
            ASSERT_TRUE(trimmed.has_value());
            EXPECT_EQ(trimmed->toStdString(), c.queued);
        }
    }
}

}  // namespace
