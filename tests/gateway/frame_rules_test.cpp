// The frame rules both directions share, without sockets or widgets.
#include <gtest/gtest.h>
#include <zlib.h>
#include <string_view>

#include "gateway/FrameRules.h"

namespace {

// Expected verdicts for one raw line. The three are independent: a line can be for the station
// without being a message, because IsForStation does not ask for an arrow.
struct RuleCase {
    const char* line;
    bool message;
    bool fromStation;
    bool forStation;
};

// Station G4ABC-1, base callsign G4ABC.
TEST(FrameRules, WorkedExampleAndEdgeCases)
{
    const QString station = QStringLiteral("G4ABC-1");
    // Traced for the first row: the first "::" follows the ">", so it is a message; the source
    // G4ABC-9 reduces to G4ABC, the station's own base; the text after "::" holds G4XYZ-5 and not
    // G4ABC, so it is not for the station. The row without an arrow is not from the station,
    // although it starts with its callsign.
    const RuleCase cases[] = {
        {"G4ABC-9>APRS::G4XYZ-5  :hello", true, true, false},
        {"G4XYZ>APRS::G4ABC-7  :hi", true, false, true},
        {"G4XYZ>APRS::G4ABCD   :hi", true, false, true},  // plain substring: a longer callsign matches
        {"G4XYZ>APRS:>status", false, false, false},
        {"G4X::Y>APRS::G4ABC :hi", false, false, true},  // first "::" before the ">": no message
        {"G4ABC>APRS:single colon", false, true, false},
        {"G4ABC::G4ABC no arrow", false, false, true},
        {"g4abc>APRS::G4XYZ :hi", true, false, false},  // callsigns compare case-sensitively
        {"G4ABC>APRS::g4abc :hi", true, true, false},
    };
    for (const RuleCase& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        // The expectations below print only "line" and the verdict, so the trace names the row.
        // EXPECT rather than ASSERT lets the remaining rows run after a failure.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsAprsMessage(line), c.message);
        EXPECT_EQ(IsFromStation(line, station), c.fromStation);
        EXPECT_EQ(IsForStation(line, station), c.forStation);
    }
}

TEST(FrameRules, BaseCallsignIgnoresTheSsidOnBothSides)
{
    // G4ABCD and G4AB fail because the bases must be equal, unlike the substring search in
    // IsForStation. G4ABC-1-2 shows that the cut is at the first dash: a cut at the last one would
    // leave G4ABC-1, which does not match.
    struct Case {
        const char* source;
        const char* station;
        bool from;
    } const cases[] = {
        {"G4ABC", "G4ABC-3", true}, {"G4ABC-12", "G4ABC", true}, {"G4ABC", "G4ABC", true},
        {"G4ABCD", "G4ABC", false}, {"G4AB", "G4ABC", false},    {"G4ABC-1-2", "G4ABC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.station);
        const QString line = QString::fromLatin1(c.source) + QStringLiteral(">APRS::G4XYZ-5  :hi");
        EXPECT_EQ(IsFromStation(line, QString::fromLatin1(c.station)), c.from);
    }
    // A station callsign without an SSID is its own base, so the search for the addressee works
    // with it unchanged.
    EXPECT_TRUE(IsForStation(QStringLiteral("G4XYZ>APRS::G4ABC :x"), QStringLiteral("G4ABC")));
}

TEST(FrameRules, PacketShapeNeedsTheColonAfterTheArrow)
{
    EXPECT_TRUE(HasPacketShape(QStringLiteral("G4ABC>APRS:")));
    EXPECT_TRUE(HasPacketShape(QStringLiteral(">:")));
    // An arrow and a colon are both present here, but no colon follows the arrow. Order decides,
    // while the text around the two characters may even be empty, as in the row ">:" above.
    EXPECT_FALSE(HasPacketShape(QStringLiteral("G4ABC:hello>there")));
    EXPECT_FALSE(HasPacketShape(QStringLiteral("G4ABC>APRS hello")));
    EXPECT_FALSE(HasPacketShape(QStringLiteral("hello: world")));
    EXPECT_FALSE(HasPacketShape(QString()));
    EXPECT_FALSE(HasPacketShape(QStringLiteral("   ")));
}

// Lines as they come from noise or a confused client beside real packets.
TEST(FrameRules, HeaderNeedsTwoCallsignsAndPrintableCharactersBeforeTheColon)
{
    using namespace std::string_view_literals;
    // Views carry their length, which the rows with an embedded NUL need. As a plain C string the
    // NUL row would end after G4ABC and fail for want of an arrow, not because of the NUL. The
    // nine-character limit counts the dash and SSID: ABCDEFG-1 is nine and passes, ABCDEFGH-1 is
    // ten and fails. G4ABC-123 is also nine, but its SSID is longer than two.
    const struct {
        std::string_view line;
        bool valid;
    } cases[] = {
        {"G4ABC>APRS:>status", true},
        {"G4ABC-12>APY300:@231313z", true},
        {"g4abc-7>aprs:either case", true},
        {"A>B:", true},
        {"APRS12345>APRS:nine characters", true},
        {"ABCDEFG-1>APRS:nine with the SSID", true},
        {"G4ABC>APRS-AB:letters in the SSID", true},
        {"G4ABC>APRS,WIDE2-2,qAR,G4XYZ*:a path", true},
        {"G4ABC>APRS*:destination ends at the asterisk", true},
        {"G4ABC>G4XYZ>APRS:destination ends at a second arrow", true},
        {"G4ABC>APRS:\x01\t\xff\0 the information field is not checked"sv, true},
        {">APY300:@231313z0619.91S/", false},  // the source lost in noise
        {"G4ABC>:>no destination", false},
        {"G4ABC>,WIDE1-1:>empty destination", false},
        {"APRS123456>APRS:ten characters", false},
        {"ABCDEFGH-1>APRS:ten with the SSID", false},
        {"G4ABC->APRS:dash without SSID", false},
        {"G4ABC-123>APRS:three-character SSID", false},
        {"-1>APRS:SSID without callsign", false},
        {"G4ABC-1-2>APRS:two dashes", false},
        {"G4 ABC>APRS:blank in the source", false},
        {"G4ABC>AP RS:blank in the destination", false},
        {"G4AB_C>APRS:not a letter or digit", false},
        {"G4ABC\0>APRS:NUL"sv, false},
        {"G4ABC>APRS,WIDE\x01:control byte in the path", false},
        {"G4ABC>APRS,W\xe9:8-bit byte in the path", false},
        {"G4ABC>APRS,WIDE 1:blank in the path", false},
        {"G4ABC>APRS no colon", false},
        {"G4ABC:x>y", false},
    };
    for (const auto& c : cases) {
        // The explicit size keeps characters after a NUL, and Latin-1 turns bytes such as 0xE9
        // into one character each, so the rule sees exactly the bytes of the row.
        const QString line = QString::fromLatin1(c.line.data(), static_cast<qsizetype>(c.line.size()));
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(HasValidHeader(line), c.valid);
    }
}

// The receiver makes a stray character or blank of the idle in front of a
// station that does not start with a line break.
TEST(FrameRules, NoiseBeforeTheSourceCallsignGoesUpToTheLastBlankBeforeTheArrow)
{
    // Only blanks before the first arrow count: in "t  e G4QQQ>APRS:x y>z" the cut falls after the
    // "e", not at the blank before "y>z". A blank directly before the arrow leaves an empty
    // source, a line the header rule then rejects.
    const struct {
        const char* received;
        const char* kept;
    } cases[] = {
        {" G4QQQ>APRS::N0CALL-1 :ping{21", "G4QQQ>APRS::N0CALL-1 :ping{21"},
        {"e G4QQQ>APRS:x", "G4QQQ>APRS:x"},
        {"t  e G4QQQ>APRS:x y>z", "G4QQQ>APRS:x y>z"},  // blanks after the arrow stay
        {"eG4QQQ>APRS:x", "eG4QQQ>APRS:x"},             // joined: cannot be told apart
        {"G4QQQ>APRS:a b", "G4QQQ>APRS:a b"},
        {"no arrow here", "no arrow here"},
        {" >APRS:x", ">APRS:x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropNoiseBeforeSource(QString::fromLatin1(c.received)), QString::fromLatin1(c.kept))
            << c.received;
}

TEST(FrameRules, CrcIsZlibCrc32OverLatin1Bytes)
{
    // The published check value of CRC-32/ISO-HDLC, read as a signed number.
    EXPECT_EQ(CrcCalc(QStringLiteral("123456789")), static_cast<int32_t>(0xCBF43926u));
    // One byte per character, not UTF-8.
    const unsigned char eAcute = 0xE9;
    // In UTF-8 this character would be the two bytes C3 A9 and give another CRC, so both ends must
    // use Latin-1 to agree.
    EXPECT_EQ(CrcCalc(QString(QChar(0xE9))), static_cast<int32_t>(crc32(0L, &eAcute, 1)));
    // With no bytes the CRC keeps its start value 0, which is why a bare "^0000" verifies in the
    // suffix test.
    EXPECT_EQ(CrcCalc(QString()), 0);
}

TEST(FrameRules, CrcDigitsAreTheLow16BitsInFourUpperCaseDigits)
{
    // CrcCalc returns a signed number, so negative values are ordinary input. -1 is 0xFFFFFFFF and
    // gives FFFF; INT32_MIN is 0x80000000, whose low half is 0000. Small values are padded: 31
    // becomes 001F.
    const struct {
        int32_t crc;
        const char* digits;
    } cases[] = {
        {0, "0000"}, {31, "001F"}, {0x12345, "2345"}, {-1, "FFFF"}, {0xABCD, "ABCD"}, {INT32_MIN, "0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrcDigits(c.crc).toStdString(), c.digits) << c.crc;
}

TEST(FrameRules, SuffixAddsVerifiesAndStrips)
{
    // Reference digits from an independent CRC-32 implementation.
    EXPECT_EQ(FrameCheckSuffix(QStringLiteral("G4ABC>APRS:test")).toStdString(), "^7779");
    // The CRC covers the text before the caret, without a line end. These digits are the ones the
    // first row below must verify with.
    EXPECT_EQ(FrameCheckSuffix(QStringLiteral("G4XYZ>APRS:>hi")).toStdString(), "^BEF2");

    // Stripping goes by position alone: a caret fifth from the end takes the last five characters
    // away, whether or not the digits verify or are even hexadecimal, as with "^zz99". A stripped
    // line is therefore no proof of a good check; call FrameCheckVerifies on the unstripped line
    // first.
    const struct {
        const char* line;
        bool verifies;
        const char* stripped;
    } cases[] = {
        {"G4XYZ>APRS:>hi^BEF2", true, "G4XYZ>APRS:>hi"},
        {"G4XYZ>APRS:>hi^bef2", false, "G4XYZ>APRS:>hi"},  // lower-case digits never verify
        {"G4XYZ>APRS:>hi^0A1F", false, "G4XYZ>APRS:>hi"},
        {"G4ABC>APRS:hello^zz99", false, "G4ABC>APRS:hello"},
        {"G4XYZ>APRS:>hi", false, "G4XYZ>APRS:>hi"},
        {"G4XYZ>APRS:>hi^BEF", false, "G4XYZ>APRS:>hi^BEF"},  // "^" not fifth from the end
        {"^0000", true, ""},                                  // CRC of nothing is 0
        {"x0000", false, "x0000"},
        {"0000", false, "0000"},  // shorter than a suffix
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(FrameCheckVerifies(line), c.verifies);
        EXPECT_EQ(StripFrameCheck(line).toStdString(), c.stripped);
    }
}

TEST(FrameRules, OnlyMyMessagesFiltersMessagesInEachDirection)
{
    const QString station = QStringLiteral("G4ABC-1");
    // A message needs the station as sender to go out and as addressee to come in. G4ABC to
    // G4ABC-2 has the same base on both sides and passes both ways, while the row between two
    // other stations passes neither.
    const struct {
        const char* line;
        bool outbound;  // passes client to air
        bool inbound;   // passes air to clients
    } cases[] = {
        {"G4ABC-9>APRS::G4XYZ-5  :from us", true, false},
        {"G4XYZ>APRS::G4ABC-7  :to us", false, true},
        {"G4XYZ>APRS::G4QQQ    :neither", false, false},
        {"G4ABC>APRS::G4ABC-2  :both", true, true},
        {"G4XYZ>APRS:!5100.00N/00010.00W-position", true, true},  // no message: always passes
        {"G4XYZ>APRS:>status", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(PassesOutboundFilter(line, true, station), c.outbound);
        EXPECT_EQ(PassesInboundFilter(line, true, station), c.inbound);
        // With the switch off, even the message between two other stations passes in both
        // directions.
        EXPECT_TRUE(PassesOutboundFilter(line, false, station));
        EXPECT_TRUE(PassesInboundFilter(line, false, station));
    }
}

}  // namespace
