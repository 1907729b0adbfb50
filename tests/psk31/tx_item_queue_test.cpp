// The transmit item queue: what the transmitter takes after a sequence of
// queued text, control codes, clears and aborts, and the airtime it reports.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "psk31/tx_item_queue.h"

namespace psk31::testing {
namespace {

// Runs steps against a queue the way the engine drives it, and spells out
// the items the transmitter took: characters as themselves, '|' for an end
// request, '#' for a CW identification.
//   "text:XY"  the control thread queues text
//   "end", "cw" it queues a control code
//   "clear", "abort"  it gives the command; the audio thread carries it out,
//                     with the mark of that moment, before it next takes
//   "take:N"   the transmitter takes N items (fewer if the queue runs dry)
// Whatever is still queued after the last step is taken to the end.
std::string RunSteps(const std::vector<std::string>& steps)
{
    TxItemQueue queue(64);
    std::vector<std::pair<bool, uint64_t>> commands;  // (abort?, mark)
    std::string taken;
    auto runCommands = [&] {
        for (const auto& [abort, mark] : commands)
            abort ? queue.dropAll(mark) : queue.dropText(mark);
        commands.clear();
    };
    auto take = [&](int n) {
        runCommands();
        for (int i = 0; i < n; ++i) {
            const int item = queue.next();
            if (item < 0)
                return;
            taken += item == kTxEnd ? '|' : item == kTxCwId ? '#' : static_cast<char>(item);
        }
    };
    for (const std::string& step : steps) {
        if (step.rfind("text:", 0) == 0)
            queue.pushText(step.substr(5));
        else if (step == "end")
            queue.pushControl(TxControl::EndAfterQueued);
        else if (step == "cw")
            queue.pushControl(TxControl::CwId);
        else if (step == "clear")
            commands.push_back({false, queue.mark()});
        else if (step == "abort")
            commands.push_back({true, queue.mark()});
        else if (step.rfind("take:", 0) == 0)
            take(std::stoi(step.substr(5)));
        else
            ADD_FAILURE() << "unknown step " << step;
    }
    take(1000);
    return taken;
}

struct Case {
    const char* name;
    std::vector<std::string> steps;
    const char* taken;
};

TEST(TxItemQueue, CommandSequencesTable)
{
    const Case cases[] = {
        {"one line and its end", {"text:AB", "end"}, "AB|"},
        {"second line before the first end is reached joins the transmission",
         {"text:A", "end", "text:B", "end"},
         "AB|"},
        {"second line after the first end was taken gets its own transmission",
         {"text:A", "end", "take:2", "text:B", "end"},
         "A|B|"},
        {"second line queued while the first is on the air joins it",
         {"text:AB", "end", "take:1", "text:C", "end"},
         "ABC|"},
        {"an end with nothing behind it is never passed over", {"text:A", "end", "end"}, "A|"},
        {"a CW identification stays between its text and the end",
         {"text:A", "cw", "end", "text:B", "end"},
         "A#B|"},
        {"clear drops the text queued before it and keeps the end", {"text:AB", "end", "clear"}, "|"},
        {"clear keeps text queued after it was given, even before it is carried out",
         {"text:A", "clear", "text:B"},
         "B"},
        {"clear then a new line: the kept end is passed over for the later one",
         {"text:AB", "end", "clear", "text:C", "end"},
         "C|"},
        {"abort drops text and control codes", {"text:A", "cw", "end", "abort"}, ""},
        {"abort keeps what was queued after it", {"text:A", "end", "abort", "text:B", "end"}, "B|"},
        {"abort after part of a line went out drops the rest", {"text:ABC", "end", "take:1", "abort"}, "A"},
        {"two clears in a row drop nothing more than their text",
         {"text:A", "end", "clear", "cw", "clear", "end"},
         "#|"},
        {"clear keeps one identification for a run of them and only the last end",
         {"text:A", "cw", "cw", "end", "cw", "end", "clear"},
         "#|"},
        {"clear over more control codes than the reserve still keeps the end",
         {"text:A", "end", "cw", "cw", "cw", "cw", "cw", "cw", "cw",     "cw",  "cw",   "cw",
          "cw",     "cw",  "cw", "cw", "cw", "cw", "cw", "cw", "text:B", "end", "clear"},
         "#|"},
        {"an end before an identification stays before it", {"text:A", "end", "cw", "clear"}, "|#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSteps(c.steps), c.taken) << c.name;
}

TEST(TxItemQueue, TextStopsShortOfFullSoControlCodesStillFit)
{
    TxItemQueue queue(TxItemQueue::kControlReserve + 4);
    EXPECT_EQ(queue.textSpace(), 4u);
    EXPECT_EQ(queue.pushText("ABCDEF"), 4u);
    EXPECT_EQ(queue.textSpace(), 0u);
    EXPECT_EQ(queue.pushText("G"), 0u);
    EXPECT_TRUE(queue.pushControl(TxControl::EndAfterQueued));
}

// Airtime is each character's Varicode word plus its two-bit gap: 'e' is
// "11" (4 bits with the gap), 'A' is "1111101" (9), a carriage return
// "11111" (7).
TEST(TxItemQueue, BitsWaitingCountsWhatIsQueuedUntilItIsTakenOrDropped)
{
    TxItemQueue queue(64);
    queue.pushText("eA\r");
    queue.pushControl(TxControl::EndAfterQueued);
    EXPECT_EQ(queue.bitsWaiting(), 4u + 9u + 7u);
    EXPECT_EQ(queue.next(), 'e');
    EXPECT_EQ(queue.bitsWaiting(), 9u + 7u);
    queue.dropText(queue.mark());
    EXPECT_EQ(queue.bitsWaiting(), 0u);
    EXPECT_EQ(queue.next(), kTxEnd);
    queue.pushText("ee");
    queue.reset();
    EXPECT_EQ(queue.bitsWaiting(), 0u);
    EXPECT_EQ(queue.next(), -1);
}

}  // namespace
}  // namespace psk31::testing
