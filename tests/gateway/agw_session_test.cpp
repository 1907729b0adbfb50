// The AGWPE protocol: its packets, and the requests and answers of one
// client's session, byte for byte.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gateway/TncSession.h"

namespace {

// Feeds encoded AGWPE packets to a session and checks the three things that can come of them:
// monitor lines, reply packets and counted drops. Send joins the packets into one run of bytes and
// steps the session until no work is left, so results are complete when it returns. The hooks put
// lines into a vector and decode reply bytes back into packets, so tests compare fields and not
// raw bytes. Results gather over several Send calls until a test clears them. The packet tests use
// the encoder and reader alone, without this fixture.
class AgwSessionTest : public ::testing::Test {
protected:
    AgwSessionTest() : session(Hooks(), "PSK31 channel") {}

    TncSessionHooks Hooks()
    {
        TncSessionHooks hooks;
        hooks.lineIn = [this](const std::string& line) { lines.push_back(line); };
        hooks.reply = [this](const Bytes& bytes) {
            for (AgwPacket& packet : replyReader.Take(bytes))
                replies.push_back(std::move(packet));
        };
        // Read at the time of the question, so a test can set framesWaiting after the session has
        // been built.
        hooks.framesWaiting = [this] { return framesWaiting; };
        // A fixed time lets the monitor text, which contains it, be compared exactly.
        hooks.timeOfDay = [] { return std::string("12:34:56"); };
        hooks.drops = &drops;
        return hooks;
    }

    // The client sends these packets; the session handles all of them.
    void Send(const std::vector<AgwPacket>& packets)
    {
        Bytes wire;
        for (const AgwPacket& packet : packets) {
            const Bytes bytes = EncodeAgw(packet);
            wire.insert(wire.end(), bytes.begin(), bytes.end());
        }
        session.Feed(wire);
        while (session.Step()) {
        }
    }

    static AgwPacket Request(char kind, std::string from = {}, std::string to = {}, Bytes data = {})
    {
        AgwPacket packet;
        packet.kind = kind;
        packet.callFrom = std::move(from);
        packet.callTo = std::move(to);
        packet.data = std::move(data);
        return packet;
    }

    static Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

    std::vector<std::string> lines;
    std::vector<AgwPacket> replies;
    AgwReader replyReader;
    int framesWaiting = 0;
    TncDrops drops;
    // Declared last, so the members its hooks refer to are built before it and destroyed after it.
    AgwSession session;
};

// For lines known to parse: the result is dereferenced without a test.
Ax25UiFrame Heard(const char* line) { return *MonitorLineToFrame(line); }

}  // namespace

TEST(AgwPacket, HeaderIsLittleEndianWithNulPaddedCallsigns)
{
    AgwPacket packet;
    packet.port = 1;
    packet.kind = 'V';
    packet.pid = 0xF0;
    packet.callFrom = "G4ABC-7";
    packet.callTo = "APRS";
    packet.data = Bytes(300, 'x');
    const Bytes wire = EncodeAgw(packet);
    ASSERT_EQ(wire.size(), 36u + 300u);
    const Bytes header(wire.begin(), wire.begin() + 36);
    // The port starts at byte 0, the kind is byte 4 and the pid byte 6. The callsigns fill ten
    // bytes each from 8 and 18, and the data length starts at 28: 300 is 0x012C, stored as 2C 01
    // 00 00.
    EXPECT_EQ(header,
              (Bytes{1,   0,   0,   0,   'V', 0, 0xF0, 0, 'G', '4', 'A',  'B',  'C', '-', '7', 0, 0, 0,
                     'A', 'P', 'R', 'S', 0,   0, 0,    0, 0,   0,   0x2C, 0x01, 0,   0,   0,   0, 0, 0}));
    // The reader must keep unfinished input between calls. The first 20 bytes end inside the
    // second callsign, and the next 100 bring it to byte 120, with 84 of the 300 data bytes read.
    AgwReader reader;
    // Split inside the header and inside the data.
    EXPECT_TRUE(reader.Take(std::span(wire).first(20)).empty());
    EXPECT_TRUE(reader.Take(std::span(wire).subspan(20, 100)).empty());
    const auto packets = reader.Take(std::span(wire).subspan(120));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], packet);
}

TEST(AgwPacket, OverLongPacketIsSkippedWholeAndTheNextOneRead)
{
    AgwPacket big;
    big.kind = 'M';
    big.data = Bytes(5000, 'x');
    AgwPacket small;
    small.kind = 'R';
    Bytes wire = EncodeAgw(big);
    const Bytes tail = EncodeAgw(small);
    wire.insert(wire.end(), tail.begin(), tail.end());
    AgwReader reader;
    std::vector<AgwPacket> packets;
    // The big packet takes 5036 bytes and the small one 36, so the last piece is 72 bytes long and
    // holds the end of the one and the whole of the other. Skipping one byte too many or too few
    // would lose the small packet.
    for (size_t at = 0; at < wire.size(); at += 1000) {
        for (AgwPacket& p :
             reader.Take(std::span(wire).subspan(at, std::min<size_t>(1000, wire.size() - at))))
            packets.push_back(std::move(p));
    }
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, 'R');
    // Counted once, although the skipped packet was spread over six pieces.
    EXPECT_EQ(reader.droppedTooLong(), 1u);
}

TEST_F(AgwSessionTest, QuestionsAboutTheTncAreAnswered)
{
    framesWaiting = 3;
    Send({Request('R'), Request('G'), Request('g'), Request('X', "G4ABC-7"), Request('X', "NOT A CALL"),
          Request('y')});
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[0].kind, 'R');
    // Each number takes four bytes, low byte first: 2005 is 0x07D5.
    EXPECT_EQ(replies[0].data, (Bytes{0xD5, 0x07, 0, 0, 127, 0, 0, 0}));  // 2005.127
    EXPECT_EQ(replies[1].kind, 'G');
    // The NUL that closes the text is part of the data. It is added separately because a string
    // built from a literal stops at the first NUL.
    EXPECT_EQ(replies[1].data, Text(std::string("1;Port1 PSK31 channel;") + '\0'));
    EXPECT_EQ(replies[2].kind, 'g');
    EXPECT_EQ(replies[2].data.size(), 12u);
    EXPECT_EQ(replies[3].kind, 'X');
    EXPECT_EQ(replies[3].callFrom, "G4ABC-7");
    // The one data byte tells whether the callsign was accepted: 1 here, and 0 for the text with
    // blanks in it.
    EXPECT_EQ(replies[3].data, Bytes{1});
    EXPECT_EQ(replies[4].data, Bytes{0});
    EXPECT_EQ(replies[5].kind, 'y');
    EXPECT_EQ(replies[5].data, (Bytes{3, 0, 0, 0}));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(drops.total(), 0u);
}

TEST_F(AgwSessionTest, FramesTheClientSendsBecomeMonitorLines)
{
    // The data of a K packet is a port byte followed by a complete AX.25 frame, so the digipeater
    // path in the expected line comes from the frame itself.
    const Bytes raw = [] {
        Bytes bytes{0x00};  // port 0, data
        const Bytes frame = EncodeAx25(*MonitorLineToFrame("G4ABC-9>APRS,WIDE1-1:!5130.00N/00010.00W>raw"));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    }();
    // The data of a V packet is a count, then ten NUL-padded bytes for each digipeater, then the
    // text: 1 + 20 + 5 bytes here. The carriage return at the end of the text is missing from the
    // expected line.
    Bytes via{2};
    for (const char* digi : {"WIDE1-1", "WIDE2-2"}) {
        Bytes field(10, 0);
        std::copy(digi, digi + std::strlen(digi), field.begin());
        via.insert(via.end(), field.begin(), field.end());
    }
    const Bytes viaText = Text(">via\r");
    via.insert(via.end(), viaText.begin(), viaText.end());

    Send({Request('K', "G4ABC-9", "APRS", raw), Request('M', "G4ABC", "APRS", Text(">unproto")),
          Request('V', "G4ABC", "APRSX", via)});
    EXPECT_EQ(lines, (std::vector<std::string>{"G4ABC-9>APRS,WIDE1-1:!5130.00N/00010.00W>raw",
                                               "G4ABC>APRS:>unproto", "G4ABC>APRSX,WIDE1-1,WIDE2-2:>via"}));
    EXPECT_TRUE(replies.empty());
}

TEST_F(AgwSessionTest, FramesThatCannotBeTakenAreCountedByReason)
{
    // All 90 bytes that a count of nine calls for are present, so this one is refused for its
    // addresses and not as truncated. By contrast, the row with a count of 2 brings only two of
    // its 20 bytes.
    const Bytes nineDigis = [] {
        Bytes bytes{9};
        bytes.resize(1 + 90, 0);
        return bytes;
    }();
    Send({
        Request('M', "G4ABC", "toolongcall", Text("x")),    // bad address
        Request('M', "G4ABC", "APRS", Text("two\rlines")),  // line end
        Request('V', "G4ABC", "APRS", nineDigis),           // bad address
        Request('V', "G4ABC", "APRS", Bytes{2, 'W', 'I'}),  // truncated
        Request('V', "G4ABC", "APRS", {}),                  // truncated
        Request('K', "G4ABC", "APRS", {}),                  // truncated
        Request('K', "G4ABC", "APRS", Bytes{0, 1, 2, 3}),   // truncated
        Request('H'),                                       // not offered
        Request('D', "G4ABC", "G4XYZ", Text("hello")),      // not offered
    });
    EXPECT_TRUE(lines.empty());
    // The four counts add up to the nine requests, so each request is counted under one reason.
    EXPECT_EQ(drops.count(TncDrop::BadAddress), 2u);
    EXPECT_EQ(drops.count(TncDrop::LineEnd), 1u);
    EXPECT_EQ(drops.count(TncDrop::Truncated), 4u);
    EXPECT_EQ(drops.count(TncDrop::NotOffered), 2u);
    EXPECT_TRUE(replies.empty());
}

TEST_F(AgwSessionTest, ConnectRequestIsAnsweredAsAFailedConnection)
{
    for (const char kind : {'C', 'v', 'c'}) {
        replies.clear();
        Send({Request(kind, "G4ABC", "G4XYZ-1")});
        ASSERT_EQ(replies.size(), 1u) << kind;
        EXPECT_EQ(replies[0].kind, 'd');
        // The callsigns change places in the answer: it comes from the station that was called and
        // goes to the client that asked.
        EXPECT_EQ(replies[0].callFrom, "G4XYZ-1");
        EXPECT_EQ(replies[0].callTo, "G4ABC");
        EXPECT_EQ(replies[0].data, Text(std::string("*** DISCONNECTED RETRYOUT With G4XYZ-1\r") + '\0'));
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(AgwSessionTest, HeardFramesGoOnlyToClientsThatAskedAndInTheFormTheyAskedFor)
{
    const Ax25UiFrame frame = Heard("G4XYZ-7>APRS,WIDE1-1*:>hello");
    const Bytes encoded = EncodeAx25(frame);
    EXPECT_TRUE(session.Heard(frame, encoded).empty());

    // The k and m requests are switches: each one turns its form on if it was off and off if it
    // was on.
    Send({Request('k')});  // raw frames on
    AgwReader reader;
    auto packets = reader.Take(session.Heard(frame, encoded));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, 'K');
    EXPECT_EQ(packets[0].callFrom, "G4XYZ-7");
    EXPECT_EQ(packets[0].callTo, "APRS");
    // As in the packets a client sends, a port byte stands before the raw frame.
    Bytes expectedRaw{0x00};
    expectedRaw.insert(expectedRaw.end(), encoded.begin(), encoded.end());
    EXPECT_EQ(packets[0].data, expectedRaw);

    Send({Request('k'), Request('m')});  // raw off, monitor on
    packets = reader.Take(session.Heard(frame, encoded));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].kind, 'U');
    EXPECT_EQ(packets[0].pid, 0xF0);
    // Len=6 counts the characters of ">hello" without the line ends around it, and the star of the
    // used digipeater is kept.
    EXPECT_EQ(packets[0].data,
              Text(std::string(" 1:Fm G4XYZ-7 To APRS Via WIDE1-1* <UI pid=F0 Len=6 >[12:34:56]\r>hello\r\r")
                   + '\0'));

    // Monitor is still on from the step before, so this one request makes both forms active, with
    // the raw packet first.
    Send({Request('k')});  // both
    packets = reader.Take(session.Heard(frame, encoded));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].kind, 'K');
    EXPECT_EQ(packets[1].kind, 'U');
    // Without digipeaters there is no "Via".
    packets = reader.Take(session.Heard(Heard("G4XYZ>APRS:x"), EncodeAx25(Heard("G4XYZ>APRS:x"))));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].data,
              Text(std::string(" 1:Fm G4XYZ To APRS <UI pid=F0 Len=1 >[12:34:56]\rx\r\r") + '\0'));
}
