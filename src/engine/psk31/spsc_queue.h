// Single-producer single-consumer ring of fixed capacity, lock-free. The
// storage is allocated once, in the constructor; push and pop never allocate.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace psk31 {

template <typename T>
class SpscQueue {
public:
    explicit SpscQueue(std::size_t capacity) : slots_(capacity + 1) {}

    std::size_t capacity() const { return slots_.size() - 1; }
    // Producer side.
    bool push(const T& item) {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t next = w + 1 == slots_.size() ? 0 : w + 1;
        if (next == read_.load(std::memory_order_acquire)) return false;
        slots_[w] = item;
        write_.store(next, std::memory_order_release);
        return true;
    }
    std::size_t freeSpace() const {
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t r = read_.load(std::memory_order_acquire);
        return capacity() - (w >= r ? w - r : w + slots_.size() - r);
    }
    // Consumer side.
    bool pop(T& item) {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) return false;
        item = slots_[r];
        read_.store(r + 1 == slots_.size() ? 0 : r + 1, std::memory_order_release);
        return true;
    }
    // Consumer side: whether any waiting item satisfies pred (oldest first).
    template <typename Pred>
    bool anyWaiting(Pred pred) const {
        std::size_t r = read_.load(std::memory_order_relaxed);
        const std::size_t w = write_.load(std::memory_order_acquire);
        for (; r != w; r = r + 1 == slots_.size() ? 0 : r + 1)
            if (pred(slots_[r])) return true;
        return false;
    }
    // Consumer side: how many items are waiting.
    std::size_t size() const {
        const std::size_t r = read_.load(std::memory_order_relaxed);
        const std::size_t w = write_.load(std::memory_order_acquire);
        return w >= r ? w - r : w + slots_.size() - r;
    }

private:
    std::vector<T> slots_;
    alignas(64) std::atomic<std::size_t> write_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};

}  // namespace psk31
