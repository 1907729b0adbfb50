// Copies of one transmission heard by more than one receiver: the main
// receiver and a receiver of the bank on the same station, or two bank
// receivers side by side (a strong station's sidebands). Each such line is
// to reach the clients once; the same line heard again later (a message
// retry) is a new transmission and goes through again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

class LineCopies {
public:
    static constexpr double kMaxApartHz = 100.0;
    static constexpr int64_t kWindowMs = 2000;
    // Lines kept at most, whatever arrives within the window: a bound on the
    // memory however many receivers there are.
    static constexpr std::size_t kMaxKept = 512;

    // A complete received line, as it will be delivered (noise before the source dropped, frame
    // check suffix off), from a receiver at frequencyHz, ended at nowMs (a steady clock).
    // True: deliver it. False: the same line ended within kWindowMs at a receiver within
    // kMaxApartHz, and was delivered: a copy of one transmission. Later repeats are delivered.
    bool IsNew(std::string_view line, double frequencyHz, int64_t nowMs);

    std::size_t kept() const { return delivered_.size(); }

private:
    struct Delivered {
        std::string line;
        double frequencyHz = 0;
        int64_t endedMs = 0;
    };
    void forgetBefore(int64_t ms);

    std::deque<Delivered> delivered_;  // oldest first
};
