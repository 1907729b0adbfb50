// What a TNC port (KISS or AGWPE) threw away, by reason. Nothing is shown
// while the program runs; the counts are written to standard error at close,
// so an operator puzzled by a client's silence has something to go on.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class TncDrop {
    TooLong,     // a frame or request longer than the port takes (2 KB)
    Truncated,   // an AX.25 frame that ends too early
    BadAddress,  // an address that is not AX.25
    NotUi,       // a frame that is not a UI frame with PID 0xF0
    LineEnd,     // a line end inside the information field
    NotAx25,     // a heard line whose addresses cannot be AX.25 (line clients only)
    NotOffered,  // a request this port does not offer (connected mode, unknown kinds)
    SlowClient,  // a client closed because it did not read what it was sent
    Count
};

class TncDrops {
public:
    void Add(TncDrop reason, uint64_t count = 1) { m_counts[static_cast<size_t>(reason)] += count; }
    uint64_t count(TncDrop reason) const { return m_counts[static_cast<size_t>(reason)]; }
    uint64_t total() const;
    // "3 frames longer than 2 KB, 1 truncated frames", or "" when nothing was dropped.
    std::string Summary() const;

private:
    std::array<uint64_t, static_cast<size_t>(TncDrop::Count)> m_counts{};
};
