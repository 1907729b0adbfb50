#include "psk31/tx_item_queue.h"

#include <algorithm>

namespace psk31 {

TxItemQueue::TxItemQueue(std::size_t capacity) : items_(capacity) {}

std::size_t TxItemQueue::pushText(std::string_view latin1) {
    std::size_t count = 0;
    for (char ch : latin1) {
        if (items_.freeSpace() <= kControlReserve) break;
        const auto code = static_cast<uint8_t>(ch);
        // The airtime is counted before the item can be taken, so the count
        // never dips below what is really waiting.
        bitsPushed_.fetch_add(varicodeBits(code), std::memory_order_relaxed);
        items_.push(code);
        ++pushed_;
        ++count;
    }
    return count;
}

bool TxItemQueue::pushControl(TxControl code) {
    if (!items_.push(static_cast<uint16_t>(txItemOf(code)))) return false;
    ++pushed_;
    return true;
}

std::size_t TxItemQueue::textSpace() const {
    const std::size_t free = items_.freeSpace();
    return free > kControlReserve ? free - kControlReserve : 0;
}

int TxItemQueue::next() {
    int item = take();
    while (item == kTxEnd && laterEndQueued()) item = take();
    return item;
}

bool TxItemQueue::laterEndQueued() const {
    for (int i = 0; i < keptCount_; ++i)
        if (kept_[i] == kTxEnd) return true;
    return items_.anyWaiting([](uint16_t queued) { return queued == kTxEnd; });
}

int TxItemQueue::take() {
    if (keptCount_ > 0) {
        const int item = kept_[0];
        std::copy(kept_.begin() + 1, kept_.begin() + keptCount_, kept_.begin());
        --keptCount_;
        return item;
    }
    uint16_t item;
    while (items_.pop(item)) {
        ++popped_;
        taken(item);
        if (popped_ <= dropUntil_ && !isTxControlItem(item)) continue;
        return item;
    }
    return -1;
}

void TxItemQueue::taken(int item) {
    if (!isTxControlItem(item))
        bitsTaken_.fetch_add(varicodeBits(static_cast<uint8_t>(item)), std::memory_order_relaxed);
}

void TxItemQueue::dropText(uint64_t mark) {
    uint16_t item;
    while (popped_ < mark && items_.pop(item)) {
        ++popped_;
        taken(item);
        if (isTxControlItem(item)) keepControl(item);
    }
    dropUntil_ = std::max(dropUntil_, mark);
}

// What the kept codes ask for, in as few codes as ask the same: an end with
// another end behind it would be passed over anyway, so only the last end is
// kept; a run of identifications asks for one. So a clear keeps at most an
// identification, an end and an identification, however many codes it met
// (the fixed store never overflows and drops one silently).
void TxItemQueue::keepControl(uint16_t item) {
    if (item == kTxEnd) {
        const auto end = std::remove(kept_.begin(), kept_.begin() + keptCount_, static_cast<uint16_t>(kTxEnd));
        keptCount_ = static_cast<int>(end - kept_.begin());
    }
    kept_[keptCount_++] = item;
    keptCount_ = static_cast<int>(std::unique(kept_.begin(), kept_.begin() + keptCount_) - kept_.begin());
}

void TxItemQueue::dropAll(uint64_t mark) {
    uint16_t item;
    while (popped_ < mark && items_.pop(item)) {
        ++popped_;
        taken(item);
    }
    keptCount_ = 0;
    dropUntil_ = std::max(dropUntil_, mark);
}

uint64_t TxItemQueue::bitsWaiting() const {
    // Taken is read first: what is pushed meanwhile only adds.
    const uint64_t taken = bitsTaken_.load(std::memory_order_relaxed);
    const uint64_t pushed = bitsPushed_.load(std::memory_order_relaxed);
    return pushed > taken ? pushed - taken : 0;
}

void TxItemQueue::reset() { dropAll(pushed_); }

}  // namespace psk31
