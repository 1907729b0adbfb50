// Delivery of the engine's events to the main window: order, values, and the
// end of a transmission held back until its last sample has left the card.
#include <gtest/gtest.h>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "modem/MessageHook.h"
#include "modem/NotificationPump.h"

namespace {

using namespace std::chrono_literals;
using psk31::Event;

// A message as the window sees it: "2024(1500,30)".
std::string Seen(const psk31::Event& e)
{
    const ModemMessage m = ModemMessageFor(e);
    return std::to_string(m.number) + "(" + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + ")";
}

struct PumpRig {
    std::deque<psk31::Event> engine;  // events the engine has queued
    std::vector<std::string> log;     // what the window and the PTT saw, in order
    NotificationPump pump{[this](psk31::Event& e) {
                              if (engine.empty())
                                  return false;
                              e = engine.front();
                              engine.pop_front();
                              return true;
                          },
                          [this](const psk31::Event& e) { log.push_back(Seen(e)); },
                          [this] { log.push_back("unkey"); }};
    NotificationPump::Clock::time_point t0 = NotificationPump::Clock::now();
};

}  // namespace

TEST(NotificationPump, PassesEveryEventInOrderWithItsValues)
{
    PumpRig rig;
    rig.engine = {Event::dataReady(1500, 30), Event::character(65),
                  Event::imdReading(-12),     Event::lineBroken(psk31::LineBreak::SignalStopped),
                  Event::character(13),       Event::statusChange(1)};
    rig.pump.pump(rig.t0, 200ms);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"2024(1500,30)", "2025(65,0)", "2027(-12,0)", "2028(2,0)",
                                                 "2025(13,0)", "2026(1,0)"}));
}

// The engine has made its last sample, but the card still holds the output
// delay's worth: the program hears of the end, and PTT drops, only after it.
TEST(NotificationPump, EndOfTransmissionWaitsForTheCardAndEverythingWaitsBehindIt)
{
    PumpRig rig;
    rig.pump.transmissionStarted();
    rig.engine = {Event::dataReady(1000, 5), Event::statusChange(0), Event::dataReady(1001, 6)};
    rig.pump.pump(rig.t0, 200ms);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"2024(1000,5)"}));

    rig.engine = {Event::character(66)};
    rig.pump.pump(rig.t0 + 150ms, 200ms);
    EXPECT_EQ(rig.log.size(), 1u) << "still inside the output delay";

    rig.pump.pump(rig.t0 + 200ms, 200ms);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"2024(1000,5)", "unkey", "2026(0,0)", "2024(1001,6)", "2025(66,0)"}));
}

TEST(NotificationPump, AnAbortedTransmissionEndsWithoutWaiting)
{
    PumpRig rig;
    rig.pump.transmissionStarted();
    rig.engine = {Event::statusChange(0)};
    rig.pump.pump(rig.t0, 200ms);  // a normal end, held
    rig.pump.transmissionAborted();
    rig.pump.pump(rig.t0 + 1ms, 200ms);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"unkey", "2026(0,0)"}));
}

// A character the engine has sent is shown when the card has played it, not
// when its samples were made: it waits for the output delay like the end,
// and what follows waits behind it. After an abort nothing waits.
TEST(NotificationPump, SentCharacterWaitsUntilTheCardHasPlayedIt)
{
    PumpRig rig;
    rig.pump.transmissionStarted();
    rig.engine = {Event::sent('A', 40), Event::dataReady(1000, 5)};
    rig.pump.pump(rig.t0, 200ms);
    rig.engine = {Event::sent('B', 0)};
    rig.pump.pump(rig.t0 + 199ms, 200ms);
    EXPECT_TRUE(rig.log.empty());
    rig.pump.pump(rig.t0 + 200ms, 200ms);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"2029(65,40)", "2024(1000,5)"}));
    rig.pump.transmissionAborted();
    rig.pump.pump(rig.t0 + 201ms, 200ms);
    EXPECT_EQ(rig.log.back(), "2029(66,0)");
}
