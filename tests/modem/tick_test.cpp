// The once-a-second tick: watchdog, flush, CW identification and scan.
#include "ModemFixture.h"

namespace {

using Ticks = std::vector<int32_t>;

// Ticks are run by hand, never by waiting for the timer. TickWithData also reports data, which
// keeps the watchdog quiet, and TicksCalling returns the ticks on which a given call was made. Its
// number is the tick to run up to, not a count of ticks.
class TickTest : public ModemFixture {
protected:
    // A quiet channel with the scan off and a CW identification every 29
    // minutes, none sent yet.
    frmPSK& Quiet()
    {
        frmPSK& w = Started();
        w.blnScan = false;
        w.setStrCwidText(QStringLiteral("DL1ABC"));
        w.setLngCwIdMins(29);
        // Clock values and intervals are in days, so 29 minutes are 29 / 1440.
        w.dblCwIdInterval = 29 / 1440.0;
        w.datLastCwId = 0;
        // Far enough back for the channel to count as clear from the very first tick.
        w.lngLastSignalTick = -100;
        modem->clear();
        return w;
    }
    static constexpr double kMinute = 1 / 1440.0;
    static constexpr double kSecond = kMinute / 60;
};

TEST_F(TickTest, WatchdogRestartsAfterMoreThanTenTicksWithoutData)
{
    struct Case {
        const char* name;
        int32_t startResult;  // for the restarts
        bool withData;
        Ticks restarts;
    };
    // At tick 10 the silence is 10, which is not yet more than ten; at 11 the card is restarted
    // and the count begins again from 11, giving 22 and 33. A failed restart resets it just the
    // same, so both rows agree.
    const Case cases[] = {
        {"card went quiet", 0, false, {11, 22, 33}},
        {"card keeps failing", 21, false, {11, 22, 33}},
        {"data every second", 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmPSK& w = Started();
        modem->startResult = c.startResult;
        EXPECT_EQ(TicksCalling(w, 33, "fnStartSoundCard", c.withData), c.restarts);
        CloseWindow();
    }
}

TEST_F(TickTest, RestartTickRunsNothingElse)
{
    frmPSK& w = Quiet();
    w.blnScan = true;         // a scan step would be due,
    w.intCwIdCheck = 9;       // and so would the CW check,
    w.lngLastDataTick = -10;  // but the modem has been silent for 11 ticks.
    w.lngTick = 0;
    w.strTxQueue = QStringLiteral("A>B:x\r");

    // The tick is advanced before the check: 1 - (-10) = 11, just over the limit.
    w.Timer1_Timer();

    EXPECT_EQ(modem->matching("fnStartSoundCard").size(), 1u);
    EXPECT_TRUE(modem->matching("fnSetRXFrequency").empty());
    EXPECT_TRUE(modem->matching("fnSendTX").empty());
    EXPECT_TRUE(modem->matching("fnSetCWIDString").empty());
    // The CW counter is not advanced either, so that check is put off to the next tick, not lost.
    EXPECT_EQ(w.intCwIdCheck, 9);
}

TEST_F(TickTest, QueuedTextIsFlushedByTheTick)
{
    frmPSK& w = Quiet();
    w.strTxQueue = QStringLiteral("A>B:x\r");
    TickWithData(w);
    EXPECT_EQ(modem->matching("fnSendTXString").size(), 1u);
}

TEST_F(TickTest, CwIdGoesOutOnTickTenThenOnlyAfterTheInterval)
{
    frmPSK& w = Quiet();
    // The interval is looked at only on every tenth tick. With datLastCwId at 0 the first look, at
    // tick 10, already finds it due.
    EXPECT_EQ(TicksCalling(w, 10, "fnSetCWIDString", true), Ticks{10});
    EXPECT_DOUBLE_EQ(w.datLastCwId, clockDays);
    EXPECT_EQ(modem->calls,
              (std::vector<std::string>{"fnSetCWIDString(\"DL1ABC\")", "fnStartTX(0)",
                                        "fnSendTXCharacter(2, -1)", "fnSendTXCharacter(1, -1)"}));
    // The fake modem does not end a transmission by itself; status 0 does that here.
    w.PskStatusChange(0);

    const double sent = clockDays;
    // The clock stands still unless a test moves it. One second either side of the limit keeps
    // rounding in the day fractions from deciding the result.
    clockDays = sent + 29 * kMinute - kSecond;  // not yet
    EXPECT_EQ(TicksCalling(w, 29, "fnSetCWIDString", true), Ticks{});
    clockDays = sent + 29 * kMinute + kSecond;  // due at the next check
    // The interval has passed by tick 29, but the next look is at 30. That sending renews
    // datLastCwId, so the look at 40 finds nothing due.
    EXPECT_EQ(TicksCalling(w, 40, "fnSetCWIDString", true), Ticks{30});
}

TEST_F(TickTest, CwIdRefusedOnABusyChannelIsTriedTenTicksLater)
{
    frmPSK& w = Quiet();
    TicksCalling(w, 9, "fnSetCWIDString", true);
    // At the check 10 - 9 = 1, less than the two quiet ticks needed.
    w.lngLastSignalTick = 9;  // a signal heard just before the check
    EXPECT_EQ(TicksCalling(w, 19, "fnSetCWIDString", true), Ticks{});
    // A refusal does not count as sent, so the identification stays due. The ten-tick counter
    // starts again all the same, hence tick 20 and not 11.
    EXPECT_DOUBLE_EQ(w.datLastCwId, 0);
    EXPECT_EQ(TicksCalling(w, 20, "fnSetCWIDString", true), Ticks{20});
}

TEST_F(TickTest, ClockSetBackDelaysTheNextCwId)
{
    frmPSK& w = Quiet();
    TicksCalling(w, 10, "fnSetCWIDString", true);
    w.PskStatusChange(0);
    const double sent = clockDays;
    // Elapsed time is the clock minus datLastCwId: first -60 minutes, then 28, both below 29. Only
    // the reading of 30 minutes makes the identification due.
    clockDays = sent - 60 * kMinute;  // the clock goes back an hour
    EXPECT_EQ(TicksCalling(w, 20, "fnSetCWIDString", true), Ticks{});
    clockDays = sent + 28 * kMinute;  // 88 minutes of real time later
    EXPECT_EQ(TicksCalling(w, 30, "fnSetCWIDString", true), Ticks{});
    clockDays = sent + 30 * kMinute;
    EXPECT_EQ(TicksCalling(w, 40, "fnSetCWIDString", true), Ticks{40});
}

class ScanTest : public TickTest {
protected:
    // Scan on around 1200 Hz, quiet channel, delays 3 and 2, no CW.
    frmPSK& Scanning(int16_t range)
    {
        frmPSK& w = Started();
        w.setStrCwidText(QString());
        w.lngRxFrequency = 1200;
        w.intScanStepSize = 50;
        w.setIntScanRange(range);
        w.setIntScanDelay1(3);
        w.setIntScanDelay2(2);
        // Works out the count and the centre from range and step, so both must be set before it.
        w.ResetScan();
        w.blnScan = true;
        // With every reference tick at 0, the tick numbers in the tests are also the ticks
        // elapsed.
        w.lngTick = w.lngLastSignalTick = w.lngLastScanTick = 0;
        w.lngLastDataTick = 0;
        modem->clear();
        return w;
    }
    // The frequencies the modem was tuned to, tick by tick, up to lastTick.
    std::vector<std::pair<int32_t, std::string>> Retunes(frmPSK& w, int32_t lastTick)
    {
        std::vector<std::pair<int32_t, std::string>> out;
        while (w.lngTick < lastTick) {
            // Cleared before each tick so that a match belongs to that tick alone.
            modem->clear();
            TickWithData(w);
            for (const std::string& call : modem->matching("fnSetRXFrequency"))
                out.emplace_back(w.lngTick, call);
        }
        return out;
    }
};

TEST_F(ScanTest, DefaultsVisitCentreAboveBelowEveryTwoTicks)
{
    frmPSK& w = Scanning(100);
    // A step needs 3 ticks since the last signal and 2 since the last step. Tick 2 meets only the
    // second, so the first step is at 3 and the others follow at 5, 7 and 9. Range 100 gives
    // offsets 0, 1, -1, 0, times 50 Hz.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {3, "fnSetRXFrequency(1200, 50, 0)"},
        {5, "fnSetRXFrequency(1250, 50, 0)"},
        {7, "fnSetRXFrequency(1150, 50, 0)"},
        {9, "fnSetRXFrequency(1200, 50, 0)"},
    };
    EXPECT_EQ(Retunes(w, 10), expected);
    EXPECT_EQ(w.lngRxFrequency, 1200);  // the centre itself never moves
}

TEST_F(ScanTest, RangeBelowTheStepStaysOnTheCentre)
{
    for (int16_t range : {30, 0}) {
        frmPSK& w = Scanning(range);
        EXPECT_EQ(w.intScanCount, 0);
        const auto retunes = Retunes(w, 7);
        // Without positions the steps still fall due at ticks 3, 5 and 7, each with offset 0.
        ASSERT_EQ(retunes.size(), 3u) << range;
        for (const auto& [tick, call] : retunes)
            EXPECT_EQ(call, "fnSetRXFrequency(1200, 50, 0)") << range << " tick " << tick;
        CloseWindow();
    }
}

TEST_F(ScanTest, SignalHoldsTheScanForDelay1Ticks)
{
    frmPSK& w = Scanning(100);
    w.lngLastSignalTick = 4;  // as a data notification at squelch level would
    w.lngTick = 4;
    w.lngLastScanTick = 4;
    // At tick 6 two ticks have passed since the last step but also only two since the signal; 4 +
    // 3 = 7 is the first that satisfies both.
    EXPECT_EQ(Retunes(w, 7).size(), 1u);  // at tick 7, not before
    EXPECT_EQ(w.lngLastScanTick, 7);
}

TEST_F(ScanTest, TransmittingPausesRetunesButKeepsTheScanClock)
{
    frmPSK& w = Scanning(100);
    w.blnTransmitting = true;
    EXPECT_TRUE(Retunes(w, 6).empty());
    // The steps at ticks 3 and 5 fell due and moved the clock without tuning, so the next is at 7.
    EXPECT_EQ(w.lngLastScanTick, 5);
    w.blnTransmitting = false;
    // The first retune is the centre, which shows that the skipped steps did not use up positions.
    EXPECT_EQ(Retunes(w, 7),
              (std::vector<std::pair<int32_t, std::string>>{{7, "fnSetRXFrequency(1200, 50, 0)"}}));
}

}  // namespace
