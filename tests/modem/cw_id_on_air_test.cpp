// The CW identification as the engine really keys it: its airtime counts
// against TX_MAX_SECONDS, a text too long for the modem or for one
// transmission gives way to the callsign, and a busy channel never starves
// it. The program drives the real engine here, its audio made as fast as it
// can be computed, one tick a second on the test's clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "ClockedEngineModem.h"
#include "ModemFixture.h"
#include "modem/TxLimits.h"

namespace {

// The airtime the program reckons for an identification keyed alone is never
// less than what the engine keys, and at most the frame of reversals, ramps
// and pause it allows for more; per Morse unit the two agree.
TEST(CwIdAirtime, EstimateCoversWhatTheEngineKeys)
{
    for (const char* text : {"T", "DL1ABC", "DL1ABC/P QRV", "eeeee", "00000000000000000000", "AB#CD  EF"}) {
        SCOPED_TRACE(text);
        ClockedEngineModem engine;
        engine.SetCWIDSpeed(2);  // as every start of the card sets it
        engine.SetCWIDString(text);
        engine.StartTX(0);
        engine.SendTXCharacter(static_cast<int32_t>(psk31::TxControl::CwId), kTxControlFlag);
        engine.SendTXCharacter(static_cast<int32_t>(psk31::TxControl::EndAfterQueued), kTxControlFlag);
        bool over = false;
        while (!over && engine.now() < 300)
            engine.Run(0.01, [&] { over = true; });
        const double keyed = engine.transmissions().at(0).second - engine.transmissions().at(0).first;
        const double reckoned
            = BitsToSeconds(TransmissionOverheadBits() + CwIdBits(QString::fromLatin1(text)));
        EXPECT_GE(reckoned, keyed);
        EXPECT_LE(reckoned, keyed + 4.5);
        EXPECT_EQ(engine.cwIds().size(), 1u);
    }
}

class CwIdOnAirTest : public ModemFixture {
protected:
    static constexpr double kSecond = 1 / 86400.0;

    // A window started from the profile text on the clocked engine.
    frmPSK& StartedOnEngine(const QString& profile)
    {
        WriteProfile(profile);
        auto engine = std::make_unique<ClockedEngineModem>();
        air = engine.get();
        SetModemBackend(std::move(engine));
        frmPSK& w = MakeWindow();
        w.lngTick = 100;
        w.lngLastSignalTick = 0;  // a quiet channel
        return w;
    }

    // Runs `seconds` one tick each: what the second brings (lines from a
    // client), a second of audio, then the tick.
    void Run(frmPSK& w, int seconds, const std::function<void(int)>& eachSecond = {})
    {
        for (int s = 0; s < seconds; ++s) {
            if (eachSecond)
                eachSecond(s);
            for (int step = 0; step < 10; ++step)
                air->Run(0.1, [&] { w.PskStatusChange(0); });
            clockDays += kSecond;
            TickWithData(w);
        }
    }

    // The client lines (not the preambles) as they went on the air.
    std::vector<ClockedEngineModem::Line> ClientLines() const
    {
        std::vector<ClockedEngineModem::Line> lines;
        std::copy_if(air->lines().begin(), air->lines().end(), std::back_inserter(lines),
                     [](const ClockedEngineModem::Line& l) { return l.text.find('>') != std::string::npos; });
        return lines;
    }

    void ExpectEveryTransmissionWithin(int32_t maxSeconds) const
    {
        ASSERT_FALSE(air->transmissions().empty());
        for (const auto& [from, to] : air->transmissions())
            EXPECT_LE(to - from, maxSeconds) << "keyed at " << from << " s";
    }

    ClockedEngineModem* air = nullptr;
};

// A CW text the modem would cut, or whose Morse alone outlasts a
// transmission, is not keyed: the callsign is, within TX_MAX_SECONDS, and
// the lines queued behind it go out whole. Standard error says why once.
TEST_F(CwIdOnAirTest, OverlongCwTextGivesWayToTheCallsignWithinTheLimit)
{
    const struct {
        const char* name;
        QString text;
        const char* said;
    } cases[] = {
        {"more than the modem keys", QStringLiteral("DL1ABC QTH JO62QM ").repeated(12).left(200),
         "sonvale: CWID_TEXT not used: its 200 characters are more than the modem's 127; the CW "
         "identification sends the station callsign DL1ABC alone\n"},
        {"more Morse than a transmission holds", QString(100, QLatin1Char('0')),
         "sonvale: CWID_TEXT not used: its Morse takes 134.0 s, more than one transmission of [LIMITS] "
         "TX_MAX_SECONDS = 60 holds; the CW identification sends the station callsign DL1ABC alone\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        frmPSK& w
            = StartedOnEngine(QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nCWID_TEXT=%1\nCWID_INTERVAL=29\n"
                                             "[LIMITS]\nTX_MAX_SECONDS=60\n"
                                             // no ports: another program may hold them, and say so here
                                             "[SERVER]\nPORT=0\n[KISS]\nPORT=0\n[AGW]\nPORT=0\n")
                                  .arg(c.text));
        // The identification goes at the first check; three lines come
        // while it is on the air.
        Run(w, 12);
        for (const char* line : {"DL1ABC-9>APRS:one", "DL1ABC-9>APRS:two", "DL1ABC-9>APRS:three"})
            w.SendLine(QString::fromLatin1(line));
        Run(w, 120);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(air->cwTexts(), std::vector<std::string>{"DL1ABC"});
        ExpectEveryTransmissionWithin(60);
        const auto lines = ClientLines();
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& line : lines)
            EXPECT_GE(line.began, 0) << line.text;
        CloseWindow();
    }
}

// One identification a minute on a channel a client keeps busy with a line
// every two seconds: each goes out at the latest right after the line on the
// air when it falls due, ahead of every line still waiting, and in a
// transmission of its own where the one on the air has no room for it.
TEST_F(CwIdOnAirTest, BusyChannelNeverStarvesTheIdentification)
{
    for (int32_t maxSeconds : {900, 60}) {
        SCOPED_TRACE(maxSeconds);
        frmPSK& w
            = StartedOnEngine(QStringLiteral("[SETUP]\nCALLSIGN=DL1ABC\nCWID_TEXT=DL1ABC\nCWID_INTERVAL=1\n"
                                             "[LIMITS]\nTX_MAX_SECONDS=%1\n")
                                  .arg(maxSeconds));
        // Short lines, so that the channel stays busy but the queue does not
        // grow: 'z' is the longest letter.
        const double lineSeconds = BitsToSeconds(AirtimeBits(QStringLiteral("T>E:z\r")));
        ASSERT_LT(lineSeconds, 2.0);
        ::testing::internal::CaptureStderr();
        int sent = 0;
        Run(w, 320, [&](int s) {
            if (s % 2 == 0)
                w.SendLine(QStringLiteral("T>E:") + QChar(u'a' + sent++ % 26));
        });
        Run(w, 120);  // the lines still waiting go out
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "");  // nothing refused, nothing aborted

        const auto lines = ClientLines();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(sent));
        for (const auto& line : lines)
            ASSERT_GE(line.began, 0) << line.text;
        ExpectEveryTransmissionWithin(maxSeconds);

        const std::vector<double>& ids = air->cwIds();
        ASSERT_GE(ids.size(), 5u);
        // Due at once after start: before the second line.
        EXPECT_LT(ids[0], lines.at(1).began);
        // While lines keep coming; on a quiet channel the next check, every
        // ten ticks, sends it.
        for (std::size_t i = 1; i < ids.size() && ids[i - 1] + 60 < 320; ++i) {
            const double due = ids[i - 1] + 60;
            EXPECT_GT(ids[i], due - 1) << "identification " << i;
            // The line on the air when it fell due, then the end of a full
            // transmission and the new one's reversals at the most.
            EXPECT_LT(ids[i], due + lineSeconds + 5) << "identification " << i;
            for (const auto& line : lines)
                EXPECT_FALSE(line.began > due + 1 && line.began < ids[i])
                    << line.text << " at " << line.began << " s went ahead of identification " << i << " at "
                    << ids[i] << " s";
        }
        EXPECT_GT(ids.back(), 320);
        CloseWindow();
    }
}

}  // namespace
