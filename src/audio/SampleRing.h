// A fixed-size queue of 16-bit samples between exactly one writing thread and
// one reading thread. Neither side ever blocks or allocates, so the audio
// thread can use it to talk to the file threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class SampleRing {
public:
    // capacity is rounded up to a power of two.
    explicit SampleRing(std::size_t capacity);

    std::size_t capacity() const { return m_mask + 1; }
    // Samples waiting to be read (reader side) / room to write (writer side).
    std::size_t available() const;
    std::size_t space() const { return capacity() - available(); }

    // Writer: appends up to count samples; returns how many fitted.
    std::size_t write(const int16_t* samples, std::size_t count);
    // Writer: appends count zero samples (as many as fit).
    std::size_t writeSilence(std::size_t count);
    // Reader: takes up to count samples; returns how many were taken.
    std::size_t read(int16_t* out, std::size_t count);

private:
    std::unique_ptr<int16_t[]> m_buffer;
    std::size_t m_mask;
    std::atomic<std::size_t> m_head{0};  // total written
    std::atomic<std::size_t> m_tail{0};  // total read
};
