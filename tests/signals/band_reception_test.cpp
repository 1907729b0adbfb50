// The band side on its own: lines gathered per bank receiver, broken lines
// dropped, copies of one transmission merged across the main receiver and
// the bank, the station's checks on every line, and receivers forgotten
// when they go.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "band/BandReception.h"
#include "gateway/FrameRules.h"
#include "psk31/engine.h"
#include "shell/INI.h"

namespace {

// Drives a BandReception with hand-made events, while its callbacks write into the fixture's
// vectors and its clock is read from nowMs. Characters for a bank receiver go in through Take one
// at a time and a carriage return ends the line, whereas Main hands over a whole line for the main
// receiver. Results are read from heard, drops, configured and the signal table. A change to rules
// or nowMs counts from the next callback, since the lambdas read the members afresh. The last two
// tests load settings from an INI file in a temporary folder instead.
class BandReceptionTest : public ::testing::Test {
protected:
    BandReceptionTest()
    {
        BandReception::Glue glue;
        glue.rules = [this] { return rules; };
        glue.dropped = [this](LineDrop reason) { drops.push_back(reason); };
        glue.heard = [this](const HeardPacket& packet) { heard.push_back(packet); };
        glue.tune = [this](int32_t hz) { tunedTo.push_back(hz); };
        glue.configure = [this](const BandProfile& profile) { configured.push_back(profile); };
        glue.steadyMs = [this] { return nowMs; };
        band = std::make_unique<BandReception>(std::move(glue));
    }

    // Sets the fields these events share; the caller adds code, quality or reason where the kind
    // needs one.
    static BandEvent Event(BandEvent::Kind kind, uint32_t receiver, double hz = 0)
    {
        BandEvent e;
        e.kind = kind;
        e.receiver = receiver;
        e.frequencyHz = hz;
        return e;
    }
    // Sends one Character event per UTF-16 unit, all at the same frequency. Without a \r in the
    // text the line stays open, so a later call for the same receiver carries it on.
    void Characters(uint32_t receiver, double hz, const QString& text)
    {
        for (const QChar c : text) {
            BandEvent e = Event(BandEvent::Kind::Character, receiver, hz);
            e.code = c.unicode();
            band->Take(e);
        }
    }
    void Main(double hz, const QString& line)
    {
        // MainLine is given no frequency, so the main receiver's place on the band has to be set
        // first; the merging of copies depends on it.
        band->SetMainFrequency(hz);
        band->MainLine(line);
    }
    std::vector<std::string> HeardLines() const
    {
        std::vector<std::string> lines;
        for (const HeardPacket& p : heard)
            lines.push_back(p.line.toStdString());
        return lines;
    }

    // Frame check off, Only My Messages off, and the station's callsign.
    ReceivedLineRules rules{false, false, QStringLiteral("G4ABC")};
    std::vector<LineDrop> drops;
    std::vector<HeardPacket> heard;
    std::vector<int32_t> tunedTo;
    std::vector<BandProfile> configured;
    // Milliseconds, moved only by the tests, so a gap of 3 seconds takes no real time.
    int64_t nowMs = 1'000'000;
    // Being declared last it is destroyed first, so the members its callbacks refer to outlive it.
    std::unique_ptr<BandReception> band;
};

TEST_F(BandReceptionTest, EachReceiverGathersItsOwnLine)
{
    // Two stations' characters arrive interleaved, as the bank decodes them.
    const QString a = QStringLiteral("G4AAA>APRS:first\r");
    const QString b = QStringLiteral("G4BBB>APRS:second station\r");
    // Feeds one character from each line in turn. The first line is the shorter, 17 characters
    // against 26, so it ends while the second is still being gathered, and that fixes the order
    // expected in heard.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size())
            Characters(1, 700, a.mid(i, 1));
        if (i < b.size())
            Characters(2, 1600, b.mid(i, 1));
    }
    EXPECT_EQ(HeardLines(), (std::vector<std::string>{"G4AAA>APRS:first", "G4BBB>APRS:second station"}));
    for (const HeardPacket& p : heard)
        EXPECT_EQ(p.origin, HeardPacket::Origin::Air);
    // No Signal event was sent here: characters alone are enough to give a receiver its row.
    ASSERT_EQ(band->signalTable().size(), 2u);
    EXPECT_EQ(band->signalTable().Rows()[0].lastLine, QStringLiteral("G4AAA>APRS:first"));
    EXPECT_EQ(band->signalTable().Rows()[1].frequencyHz, 1600);
}

TEST_F(BandReceptionTest, ABrokenLineIsDroppedAndSaidWhereItWasAPacket)
{
    const struct {
        const char* name;
        QString before;
        bool said;
    } cases[] = {
        {"a packet cut off", QStringLiteral("G4AAA>APRS:cut"), true},
        {"noise between transmissions", QStringLiteral("e t ee"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        testing::internal::CaptureStderr();
        Characters(3, 1150, c.before);
        // This event carries 0 Hz, so the 1150 Hz in the message has to come from the characters
        // fed before it.
        BandEvent broken = Event(BandEvent::Kind::LineBroken, 3);
        broken.reason = static_cast<int32_t>(psk31::LineBreak::SignalStopped);
        band->Take(broken);
        const std::string said = testing::internal::GetCapturedStderr();
        // What follows on the receiver is a line of its own, not the tail of the cut one.
        Characters(3, 1150, QStringLiteral("rest\rG4BBB>APRS:whole\r"));
        // "rest" ends as a line that is no packet and goes no further. Had the cut text stayed in
        // the receiver, "G4AAA>APRS:cutrest" would have been heard as well.
        EXPECT_EQ(HeardLines(), std::vector<std::string>{"G4BBB>APRS:whole"});
        // The count is of what was gathered before the break: G4AAA>APRS:cut has 14 characters.
        EXPECT_EQ(said, c.said ? "sonvale: received packet cut off at 1150 Hz (the signal stopped): "
                                 "14 characters dropped, not passed on\n"
                               : "");
    }
}

TEST_F(BandReceptionTest, CopiesOfOneTransmissionReachTheClientsOnce)
{
    const QString line = QStringLiteral("G4AAA>APRS:>copy");
    // Two equal lines count as one transmission only if they are close in both frequency and time
    // and come from different receivers. 62 Hz and 900 ms apart gives one delivery; 150 Hz apart
    // gives two even after 100 ms, and 3 Hz apart gives two after 3000 ms. A repeat on the same
    // receiver after 1500 ms is delivered again, as that receiver has heard it sent twice.
    const struct {
        const char* name;
        uint32_t firstReceiver;  // 0: the main one
        double firstHz;
        uint32_t secondReceiver;
        double secondHz;
        int64_t apartMs;
        size_t delivered;
    } cases[] = {
        {"main, then the bank on the same station", 0, 1000, 4, 1003, 300, 1},
        {"the bank, then main", 4, 1003, 0, 1000, 300, 1},
        {"two bank receivers, a sideband", 5, 1000, 6, 1062, 900, 1},
        {"another station 150 Hz away sends the same", 5, 1000, 6, 1150, 100, 2},
        {"a retry 3 s later", 0, 1000, 4, 1003, 3000, 2},
        {"one receiver, the same short line twice", 0, 1000, 0, 1000, 1500, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        nowMs += 10'000;  // apart from the case before
        // The two paths end a line differently: the main receiver's comes whole, while a bank
        // receiver's needs the \r.
        const auto hear = [&](uint32_t receiver, double hz) {
            if (receiver == 0)
                Main(hz, line);
            else
                Characters(receiver, hz, line + QLatin1Char('\r'));
        };
        hear(c.firstReceiver, c.firstHz);
        nowMs += c.apartMs;
        hear(c.secondReceiver, c.secondHz);
        EXPECT_EQ(heard.size(), c.delivered);
    }
}

TEST_F(BandReceptionTest, BankLinesTakeTheStationsChecks)
{
    const QString good = QStringLiteral("G4AAA>APRS:>ok");
    // Worked out from the very text it will follow, so good + suffix passes the check without a
    // fixed value written here.
    const QString suffix = FrameCheckSuffix(good);
    const struct {
        const char* name;
        QString received;
        ReceivedLineRules rules;
        // Empty means nothing may reach heard. With drop empty too, as for "hello there", the line
        // goes without a reason being reported.
        std::optional<std::string> delivered;
        std::optional<LineDrop> drop;
        // Compared only when a line is delivered.
        bool verified;
    } cases[] = {
        {"noise before the source goes", QStringLiteral("e t ") + good, {}, good.toStdString(), {}, false},
        {"a verifying suffix is stripped", good + suffix, {true, false, {}}, good.toStdString(), {}, true},
        {"a bad suffix with the check on",
         good + QStringLiteral("^0000"),
         {true, false, {}},
         {},
         LineDrop::FrameCheck,
         false},
        {"no suffix with the check on", good, {true, false, {}}, {}, LineDrop::FrameCheck, false},
        {"a malformed header", QString::fromLatin1("G4AAA>AP\x01RS:x"), {}, {}, LineDrop::BadHeader, false},
        {"a message for another station under Only My Messages",
         QStringLiteral("G4AAA>APRS::G4XYZ    :hi{1"),
         {false, true, QStringLiteral("G4ABC")},
         {},
         LineDrop::OnlyMyMessages,
         false},
        {"text, not a packet", QStringLiteral("hello there"), {}, {}, {}, false},
    };
    uint32_t receiver = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        drops.clear();
        // Has to be set before the \r goes in, because the checks ask the glue for the rules in
        // force at that time.
        rules = c.rules;
        nowMs += 10'000;  // no copy of the case before
        // Each case takes a receiver of its own, starting at 11, so nothing gathered in one can
        // run into the next.
        Characters(++receiver, 900, c.received + QLatin1Char('\r'));
        if (c.delivered) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].line.toStdString(), *c.delivered);
            EXPECT_EQ(heard[0].frameCheckVerified, c.verified);
        } else {
            EXPECT_TRUE(heard.empty());
        }
        // The whole list is compared, so a reason given twice, or one given for a delivered line,
        // fails too.
        EXPECT_EQ(drops, c.drop ? std::vector<LineDrop>{*c.drop} : std::vector<LineDrop>{});
    }
}

TEST_F(BandReceptionTest, GoneReceiversAreForgotten)
{
    // Weeks of stations coming and going: what is held stays with the live ones.
    for (uint32_t receiver = 1; receiver <= 5000; ++receiver) {
        // Spreads the receivers over 300 to 2699 Hz: number 1 is at 301, 2400 at 300 and 5000 at
        // 500. Frequencies come round again, so it is the receiver number that tells one from
        // another.
        BandEvent signal = Event(BandEvent::Kind::Signal, receiver, 300 + receiver % 2400);
        signal.quality = 60;
        band->Take(signal);
        Characters(receiver, 300 + receiver % 2400, QStringLiteral("G4AAA>APRS:half"));
        // Sent with a half line still open, so the event has to clear the gathered text as well as
        // the row in the table.
        band->Take(Event(BandEvent::Kind::SignalGone, receiver));
    }
    EXPECT_EQ(band->receiversHeld(), 0u);
    EXPECT_EQ(band->signalTable().size(), 0u);
    EXPECT_TRUE(heard.empty());  // nothing a gone receiver held went on
}

TEST_F(BandReceptionTest, ReceiversWhoseRetirementNeverCameDoNotPileUp)
{
    // None of these is sent a SignalGone, so only the cap can keep the number down.
    for (uint32_t receiver = 1; receiver <= 1000; ++receiver) {
        BandEvent signal = Event(BandEvent::Kind::Signal, receiver, 1000);
        band->Take(signal);
        Characters(receiver, 1000, QStringLiteral("G4AAA>APRS:half"));
    }
    EXPECT_EQ(band->receiversHeld(), BandReception::kMaxReceiversHeld);
    EXPECT_EQ(band->signalTable().size(), BandReception::kMaxReceiversHeld);
    // The newest are the ones kept, and they still work.
    Characters(1000, 1000, QStringLiteral("\r"));
    // The lone \r completes the half line from the loop, which shows that receiver 1000 kept its
    // text while older ones were let go.
    EXPECT_EQ(HeardLines(), std::vector<std::string>{"G4AAA>APRS:half"});
}

TEST_F(BandReceptionTest, TheMainReceiversEventsAreNotTheBanks)
{
    // Receiver 0 is the main one, whose lines come in through MainLine. Gathering its characters
    // here as well would take the same line in twice.
    Characters(0, 1000, QStringLiteral("G4AAA>APRS:main\r"));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(band->signalTable().size(), 0u);
}

TEST_F(BandReceptionTest, TheProfilesBandSectionIsReadCheckedAndWrittenWithDefaults)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/sonvale.INI");
    // A new profile gets every key with its default.
    band->Load(ini);
    // Read from the file and not from profile(), to show that Load wrote the defaults out.
    EXPECT_EQ(IniReadRaw(ini, QStringLiteral("BAND"), QStringLiteral("DECODE_ALL"), {}),
              QStringLiteral("TRUE"));
    EXPECT_EQ(IniReadRaw(ini, QStringLiteral("BAND"), QStringLiteral("LOW_HZ"), {}), QStringLiteral("300"));
    EXPECT_EQ(IniReadRaw(ini, QStringLiteral("BAND"), QStringLiteral("HIGH_HZ"), {}), QStringLiteral("2700"));
    EXPECT_EQ(IniReadRaw(ini, QStringLiteral("BAND"), QStringLiteral("MAX_SIGNALS"), {}),
              QStringLiteral("24"));
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0], BandProfile{});

    // A value outside its own range puts only that key back to its default: LOW_HZ = 50 gives 300.
    // Where each value is in range but the two are too close, both go back: HIGH_HZ = 350 with the
    // default low of 300 leaves 50 Hz, less than the 100 needed, so 300 to 2700 is used.
    const struct {
        const char* key;
        const char* value;
        // In order: decode all, low edge in Hz, high edge in Hz, most signals.
        BandProfile expected;
        const char* said;  // empty: nothing
    } cases[] = {
        {"DECODE_ALL", "FALSE", {false, 300, 2700, 24}, ""},
        {"DECODE_ALL", "off", {false, 300, 2700, 24}, ""},
        {"DECODE_ALL",
         "maybe",
         {true, 300, 2700, 24},
         "sonvale: [BAND] DECODE_ALL = maybe is not TRUE or FALSE: TRUE used\n"},
        {"LOW_HZ", "500", {true, 500, 2700, 24}, ""},
        {"LOW_HZ", "50", {true, 300, 2700, 24}, "sonvale: [BAND] LOW_HZ = 50 is not 100 to 3900: 300 used\n"},
        {"HIGH_HZ",
         "4000",
         {true, 300, 2700, 24},
         "sonvale: [BAND] HIGH_HZ = 4000 is not 100 to 3900: 2700 used\n"},
        {"HIGH_HZ",
         "350",
         {true, 300, 2700, 24},
         "sonvale: [BAND] LOW_HZ = 300 and HIGH_HZ = 350 leave less than 100 Hz between them: 300 to 2700 "
         "used\n"},
        {"MAX_SIGNALS", "8", {true, 300, 2700, 8}, ""},
        {"MAX_SIGNALS",
         "0",
         {true, 300, 2700, 24},
         "sonvale: [BAND] MAX_SIGNALS = 0 is not 1 to 48: 24 used\n"},
        {"MAX_SIGNALS",
         "lots",
         {true, 300, 2700, 24},
         "sonvale: [BAND] MAX_SIGNALS = lots is not 1 to 48: 24 used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // With the file gone, only the key under test is set and the other three take their
        // defaults.
        QFile::remove(ini);
        IniWriteString(ini, QStringLiteral("BAND"), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        // A new object for each case, so that what one has already reported cannot silence the
        // next. The last two members of its glue stay empty, as loading a profile does without
        // them.
        BandReception fresh(BandReception::Glue{[] { return ReceivedLineRules{}; },
                                                [](LineDrop) {},
                                                [](const HeardPacket&) {},
                                                [](int32_t) {},
                                                [&](const BandProfile& p) { configured.push_back(p); },
                                                {},
                                                {}});
        testing::internal::CaptureStderr();
        fresh.Load(ini);
        fresh.Load(ini);  // a bad value is said once, however often it is read
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(fresh.profile(), c.expected);
        // The file keeps what it has.
        EXPECT_EQ(IniReadRaw(ini, QStringLiteral("BAND"), QString::fromLatin1(c.key), {}).toStdString(),
                  c.value);
    }
}

TEST_F(BandReceptionTest, TheBankIsGivenItsSettingsAtStartAndWhenTheyChange)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/sonvale.INI");
    band->Load(ini);
    // The first call writes the defaults and configures the bank; this one finds the same settings
    // and must not configure it again, so the count stays at 1.
    band->Load(ini);
    EXPECT_EQ(configured.size(), 1u);
    IniWriteString(ini, QStringLiteral("BAND"), QStringLiteral("DECODE_ALL"), QStringLiteral("FALSE"));
    band->Load(ini);
    // An assertion that stops the test, because configured[1] is read next.
    ASSERT_EQ(configured.size(), 2u);
    EXPECT_FALSE(configured[1].decodeAll);
}

}  // namespace
