/*
 * Passes samples through a power-of-two buffer using two running totals: write() advances m_head,
 * read() advances m_tail, and their difference is the fill level. The totals are not wrapped to
 * the buffer size; the mask picks the slot, so with 8 slots position 10 lands in slot 2.
 */
#include "audio/SampleRing.h"

#include <algorithm>
#include <bit>

SampleRing::SampleRing(std::size_t capacity)
    : m_buffer(std::make_unique<int16_t[]>(std::bit_ceil(std::max<std::size_t>(capacity, 2)))),
      m_mask(std::bit_ceil(std::max<std::size_t>(capacity, 2)) - 1)
{
}

std::size_t SampleRing::available() const
{
    return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire);
}

std::size_t SampleRing::write(const int16_t* samples, std::size_t count)
{
    const std::size_t head = m_head.load(std::memory_order_relaxed);
    const std::size_t tail = m_tail.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, capacity() - (head - tail));
    for (std::size_t i = 0; i < n; ++i)
        m_buffer[(head + i) & m_mask] = samples ? samples[i] : 0;
    // Release publishes the samples stored above: a reader that acquires this head also sees them.
    m_head.store(head + n, std::memory_order_release);
    return n;
}

std::size_t SampleRing::writeSilence(std::size_t count) { return write(nullptr, count); }

std::size_t SampleRing::read(int16_t* out, std::size_t count)
{
    const std::size_t tail = m_tail.load(std::memory_order_relaxed);
    const std::size_t head = m_head.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, head - tail);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = m_buffer[(tail + i) & m_mask];
    // Stored after the copy, so the writer cannot reuse these slots too early.
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}
