// AX.25 UI frames and monitor lines, both ways.
#include <gtest/gtest.h>

#include "gateway/Ax25Frame.h"

namespace {

// Seven address bytes: the callsign shifted left, padded with shifted blanks.
Bytes Address(std::string_view call, uint8_t ssidByte)
{
    Bytes out;
    // A blank becomes 0x40 and 'A' (0x41) becomes 0x82, so the low bit stays clear in all six
    // bytes. A shorter callsign gets blanks up to six, and a longer one is cut there.
    for (size_t i = 0; i < 6; ++i)
        out.push_back(static_cast<uint8_t>((i < call.size() ? call[i] : ' ') << 1));
    // The caller gives the seventh byte ready made: the SSID sits in bits 1 to 4 and bit 0 marks
    // the last address. SSID 7 gives 0x60 | 7 << 1 = 0x6E, and 0xE3 is 0x80 | 0x60 | 1 << 1 | 1.
    out.push_back(ssidByte);
    return out;
}

// Parts go out in the order given, which is the order on the wire: destination first, then source,
// although a monitor line names the source first.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A UI frame G4ABC-7>APRS,WIDE1-1*:hi built by hand from the bit layout.
const Bytes kHandBuilt = Join({Address("APRS", 0xE0),   // C bit, reserved bits, SSID 0
                               Address("G4ABC", 0x6E),  // reserved bits, SSID 7
                               Address("WIDE1", 0xE3),  // H bit, SSID 1, last address
                               {0x03, 0xF0, 'h', 'i'}});

}  // namespace

// Both directions are held against the same hand-built bytes. A round trip alone would not notice
// a wrong bit that the encoder and the decoder agree on.
TEST(Ax25Frame, EncodesTheAddressFieldBitForBit)
{
    const auto frame = MonitorLineToFrame("G4ABC-7>APRS,WIDE1-1*:hi");
    ASSERT_TRUE(frame);
    EXPECT_EQ(EncodeAx25(*frame), kHandBuilt);
    const Ax25Decoded decoded = DecodeAx25(kHandBuilt);
    ASSERT_TRUE(decoded.frame);
    EXPECT_EQ(FrameToMonitorLine(*decoded.frame), "G4ABC-7>APRS,WIDE1-1*:hi");
}

// Text goes to a frame, to bytes, and back again. The two columns differ where two spellings have
// the same bytes: "APRS-0" comes back as "APRS", and "G4XYZ*,WIDE1*" keeps only the last "*".
TEST(Ax25Frame, MonitorLinesSurviveTheRoundTripThroughBytes)
{
    struct Case {
        const char* line;
        const char* back;  // the line the bytes give back
    } cases[] = {
        {"G4ABC>APRS:!5130.00N/00010.00W-test", "G4ABC>APRS:!5130.00N/00010.00W-test"},
        {"G4ABC-15>APRS-0:x", "G4ABC-15>APRS:x"},  // SSID 15 and SSID 0
        {"G4ABC>APRS-15:x", "G4ABC>APRS-15:x"},
        {"G4ABC>APRS,G4XYZ*,WIDE2-1:>on air", "G4ABC>APRS,G4XYZ*,WIDE2-1:>on air"},
        // "*" marks the last repeater; those before it have repeated too.
        {"G4ABC>APRS,G4XYZ,WIDE1*,WIDE2-1:x", "G4ABC>APRS,G4XYZ,WIDE1*,WIDE2-1:x"},
        {"G4ABC>APRS,G4XYZ*,WIDE1*:x", "G4ABC>APRS,G4XYZ,WIDE1*:x"},
        {"A>B,C,D,E,F,G,H,I,J:eight digipeaters", "A>B,C,D,E,F,G,H,I,J:eight digipeaters"},
        {"G4ABC>APRS:", "G4ABC>APRS:"},
        {"G4ABC>APRS::G4XYZ    :hi, there>*{1", "G4ABC>APRS::G4XYZ    :hi, there>*{1"},
        {"G4ABC>APRS:caf\xe9 \x01\xff", "G4ABC>APRS:caf\xe9 \x01\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto frame = MonitorLineToFrame(c.line);
        ASSERT_TRUE(frame);
        const Ax25Decoded decoded = DecodeAx25(EncodeAx25(*frame));
        ASSERT_EQ(decoded.error, Ax25Error::None);
        ASSERT_TRUE(decoded.frame);
        EXPECT_EQ(FrameToMonitorLine(*decoded.frame), c.back);
    }
}

// Eight digipeaters pass in the test above and the nine here, C to K, do not, so the two tests
// together fix the limit.
TEST(Ax25Frame, LinesWhoseAddressesCannotBeAx25GiveNoFrame)
{
    const char* lines[] = {
        "G4ABCDE>APRS:x",   // callsign of seven characters
        "g4abc>APRS:x",     // lower case
        "G4ABC-16>APRS:x",  // SSID above 15
        "G4ABC-1A>APRS:x",
        "G4ABC->APRS:x",
        "G4ABC>APRS,qAR,G4XYZ:x",         // an internet server's q construct
        "G4ABC>APRS,WIDE1-1,TCPIPGW*:x",  // seven characters
        "G4A C>APRS:x",
        "G4ABC*>APRS:x",  // "*" only on digipeaters
        "G4ABC>APRS*:x",
        "G4ABC>G4XYZ>APRS:x",
        ">APRS:x",
        "G4ABC>:x",
        "G4ABC>APRS,,G4XYZ:x",
        "A>B,C,D,E,F,G,H,I,J,K:nine digipeaters",
        "G4ABC:hello>there",  // no ">" before the ":"
        "G4ABC>APRS hello",
        "",
    };
    for (const char* line : lines)
        EXPECT_FALSE(MonitorLineToFrame(line)) << line;
}

TEST(Ax25Frame, FramesFromClientsAreRefusedForTheRightReason)
{
    // The end bit in 0x61 closes the address field after 14 bytes. With 0x60, in the next
    // constant, the decoder must look for a third address and runs out of bytes.
    const Bytes twoAddresses = Join({Address("APRS", 0xE0), Address("G4ABC", 0x61)});
    const Bytes sourceNotLast = Join({Address("APRS", 0xE0), Address("G4ABC", 0x60)});
    // Destination, source and nine digipeaters, 77 bytes with no end bit among them. The expected
    // reason is still BadAddress and not Truncated.
    Bytes elevenAddresses;
    for (int i = 0; i < 11; ++i)
        elevenAddresses = Join({elevenAddresses, Address("WIDE", 0x60)});
    elevenAddresses = Join({elevenAddresses, {0x03, 0xF0}});

    // The control byte is judged before a missing PID: SABM ends after 0x3F and is NotUi, while a
    // UI control byte 0x03 with nothing after it is Truncated.
    struct Case {
        const char* name;
        Bytes bytes;
        Ax25Error error;
    } cases[] = {
        {"empty", {}, Ax25Error::Truncated},
        {"inside the first address", Bytes(kHandBuilt.begin(), kHandBuilt.begin() + 5), Ax25Error::Truncated},
        {"address field never ends", sourceNotLast, Ax25Error::Truncated},
        {"no control byte", twoAddresses, Ax25Error::Truncated},
        {"no PID", Join({twoAddresses, {0x03}}), Ax25Error::Truncated},
        {"one address only", Join({Address("APRS", 0xE1), {0x03, 0xF0}}), Ax25Error::BadAddress},
        {"lower case", Join({Address("aprs", 0xE0), Address("G4ABC", 0x61), {0x03, 0xF0}}),
         Ax25Error::BadAddress},
        {"blank callsign", Join({Address("", 0xE0), Address("G4ABC", 0x61), {0x03, 0xF0}}),
         Ax25Error::BadAddress},
        {"character after padding", Join({Address("AP RS", 0xE0), Address("G4ABC", 0x61), {0x03, 0xF0}}),
         Ax25Error::BadAddress},
        {"end bit inside a callsign",
         Join({Bytes{0x82, 0xA1, 0xA4, 0xA6, 0x40, 0x40, 0xE0}, Address("G4ABC", 0x61), {0x03, 0xF0}}),
         Ax25Error::BadAddress},
        {"more than eight digipeaters", elevenAddresses, Ax25Error::BadAddress},
        {"I frame", Join({twoAddresses, {0x00, 0xF0, 'x'}}), Ax25Error::NotUi},
        {"SABM", Join({twoAddresses, {0x3F}}), Ax25Error::NotUi},
        {"UI frame for NET/ROM", Join({twoAddresses, {0x03, 0xCF, 'x'}}), Ax25Error::NotUi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ax25Decoded decoded = DecodeAx25(c.bytes);
        EXPECT_FALSE(decoded.frame);
        EXPECT_EQ(decoded.error, c.error);
    }
    // The poll bit does not make a UI frame anything else.
    const Ax25Decoded polled = DecodeAx25(Join({twoAddresses, {0x13, 0xF0, 'x'}}));
    // The control byte 0x13 is 0x03 with the poll bit 0x10 added, and the monitor line does not
    // show it.
    ASSERT_TRUE(polled.frame);
    EXPECT_EQ(FrameToMonitorLine(*polled.frame), "G4ABC>APRS:x");
}

TEST(Ax25Frame, InfoIsOneLineOrNothing)
{
    struct Case {
        const char* info;
        bool fits;
        const char* kept;
    } cases[] = {
        {"hello", true, "hello"}, {"hello\r", true, "hello"},     {"hello\r\n", true, "hello"},
        {"", true, ""},           {"two\rlines", false, nullptr}, {"two\nlines", false, nullptr},
    };
    for (const Case& c : cases) {
        // FitInfoToOneLine() edits its argument, so each case needs a string of its own.
        std::string info = c.info;
        EXPECT_EQ(FitInfoToOneLine(info), c.fits) << c.info;
        // A refused text has no expected remainder: kept is null there, and a std::string must not
        // be compared with a null pointer.
        if (c.fits) {
            EXPECT_EQ(info, c.kept);
        }
    }
}
