// The queue between the control thread, which queues text and control codes,
// and the transmitter on the audio thread, which takes one item at a time.
//
// Threads: the producer side (push*, textSpace, mark) belongs to the control
// thread, the consumer side (next, drop*) to the audio thread; bitsWaiting()
// may be read from either. reset() may be called only while no consumer runs.
//
// Positions: every item pushed gets the next position; mark() is the
// position the next item will get. Clear and abort travel to the audio thread
// as commands carrying the mark taken when they were given, so they drop
// exactly what was queued before them, never what came after.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "psk31/spsc_queue.h"
#include "psk31/tx_items.h"

namespace psk31 {

class TxItemQueue final : public TxSource {
public:
    // Control codes always find room: text stops this far short of a full queue.
    static constexpr std::size_t kControlReserve = 16;

    explicit TxItemQueue(std::size_t capacity);

    // ---- producer (control thread) ------------------------------------------
    // Queues as many characters as fit; returns how many.
    std::size_t pushText(std::string_view latin1);
    // False only when even the reserve is used up.
    bool pushControl(TxControl code);
    std::size_t textSpace() const;
    uint64_t mark() const { return pushed_; }

    // ---- consumer (audio thread) --------------------------------------------
    // The next item, -1 when none waits. An end request is passed over when
    // another end is queued behind it: text and a second end queued before
    // the first end was reached extend the one transmission, and only the
    // last end closes it.
    int next() override;
    // Clear: text queued before `mark` is dropped; control codes stay, in order
    // (a run of identifications as one, and only the last end).
    void dropText(uint64_t mark);
    // Abort: everything queued before `mark` is dropped.
    void dropAll(uint64_t mark);

    // Either thread: airtime of the characters queued and not yet taken, in
    // bits (Varicode word and gap each).
    uint64_t bitsWaiting() const;
    // Either thread: airtime of every character ever queued, and of those
    // taken (sent, being sent or dropped). In queue order, so a character
    // ends at the same count on both.
    uint64_t bitsPushed() const { return bitsPushed_.load(std::memory_order_relaxed); }
    uint64_t bitsTaken() const { return bitsTaken_.load(std::memory_order_relaxed); }

    // Forgets every item. Only while the consumer is stopped.
    void reset();

private:
    int take();
    bool laterEndQueued() const;
    void taken(int item);
    void keepControl(uint16_t item);

    SpscQueue<uint16_t> items_;
    uint64_t pushed_ = 0;                  // producer: items ever queued
    std::atomic<uint64_t> bitsPushed_{0};  // producer: their airtime
    uint64_t popped_ = 0;                  // consumer: items ever taken off items_
    uint64_t dropUntil_ = 0;               // consumer: text up to here is skipped
    std::atomic<uint64_t> bitsTaken_{0};   // consumer: airtime sent or dropped
    std::array<uint16_t, 4> kept_{};       // control codes a clear held back (at most 3)
    int keptCount_ = 0;
};

}  // namespace psk31
