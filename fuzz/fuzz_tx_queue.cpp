// The transmit item queue driven by arbitrary sequences of queued text,
// control codes, clears, aborts and takes. The airtime it reports always
// equals the airtime of the characters still waiting, and nothing queued
// after a clear or abort is lost.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "psk31/tx_item_queue.h"

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace psk31;
    TxItemQueue queue(64);
    // A model of what waits: item, position.
    std::deque<std::pair<int, uint64_t>> model;
    uint64_t position = 0;
    auto modelBits = [&] {
        uint64_t bits = 0;
        for (const auto& [item, at] : model)
            if (!isTxControlItem(item))
                bits += static_cast<uint64_t>(varicodeBits(static_cast<uint8_t>(item)));
        return bits;
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i] % 6;
        const uint8_t arg = data[i + 1];
        switch (op) {
            case 0: {
                const std::string text(1 + arg % 8, static_cast<char>(arg));
                const std::size_t taken = queue.pushText(text);
                for (std::size_t k = 0; k < taken; ++k)
                    model.push_back({arg, position++});
                break;
            }
            case 1:
                if (queue.pushControl(arg & 1 ? TxControl::CwId : TxControl::EndAfterQueued))
                    model.push_back({arg & 1 ? kTxCwId : kTxEnd, position++});
                break;
            case 2: {  // clear
                const uint64_t mark = queue.mark();
                queue.dropText(mark);
                // Kept: the control codes before the mark, as few as ask the same
                // (only the last end, a run of identifications as one), then
                // everything after the mark.
                std::deque<std::pair<int, uint64_t>> kept;
                for (const auto& entry : model) {
                    if (entry.second >= mark) {
                        kept.push_back(entry);
                        continue;
                    }
                    if (!isTxControlItem(entry.first))
                        continue;
                    if (entry.first == kTxEnd)
                        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                                  [](const auto& e) { return e.first == kTxEnd; }),
                                   kept.end());
                    kept.push_back(entry);
                    kept.erase(std::unique(kept.begin(), kept.end(),
                                           [](const auto& a, const auto& b) { return a.first == b.first; }),
                               kept.end());
                }
                model = kept;
                break;
            }
            case 3: {  // abort
                const uint64_t mark = queue.mark();
                queue.dropAll(mark);
                model.clear();
                break;
            }
            default: {  // take
                const int item = queue.next();
                Check(item >= -1 && item < kTxControlBase + 3, "items are characters or known codes");
                if (item < 0) {
                    Check(model.empty(), "nothing is taken only when nothing waits");
                    break;
                }
                // An end with another end behind it is passed over.
                Check(!model.empty(), "a taken item was queued");
                auto front = model.front();
                model.pop_front();
                auto laterEnd = [&] {
                    return std::any_of(model.begin(), model.end(),
                                       [](const auto& e) { return e.first == kTxEnd; });
                };
                while (front.first == kTxEnd && laterEnd()) {
                    front = model.front();
                    model.pop_front();
                }
                Check(front.first == item, "items come out in the order queued");
                break;
            }
        }
        Check(queue.bitsWaiting() == modelBits(), "the airtime waiting is the airtime of the text waiting");
    }
    return 0;
}
