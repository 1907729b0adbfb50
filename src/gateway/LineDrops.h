// Why a line did not go on: a client's line that did not go on the air, or a
// line heard on the air that did not reach the clients. Counted per reason
// and said on standard error with the counts, never one line per dropped
// line: a flood of junk must not become a flood of words.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

enum class LineDrop {
    NoPacketShape,   // no ">" before a ":" (client lines only; received text is shown, not dropped)
    BadHeader,       // the address header fails HasValidHeader
    HeardOnAir,      // repeats a packet heard on the air in the last minute (client lines only)
    OnlyMyMessages,  // a message the Only My Messages filter holds back
    FrameCheck,      // the frame check suffix does not verify (received lines only)
    TxLimits,        // refused by the transmit limits (client lines only)
    TooLong,         // longer on the air than a receiving gateway takes (client lines only)
    Count
};

class LineDrops {
public:
    void Add(LineDrop reason) { ++m_counts[static_cast<size_t>(reason)]; }
    uint64_t count(LineDrop reason) const { return m_counts[static_cast<size_t>(reason)]; }
    uint64_t total() const;
    // "5 without packet shape, 1 with a malformed address header", or "".
    QString Summary() const;

private:
    std::array<uint64_t, static_cast<size_t>(LineDrop::Count)> m_counts{};
};

// Received lines dropped, said with the counts so far: the first drop at once,
// then at most once a minute while drops go on, and what was left unsaid when
// the program closes. Time is the program's tick, in seconds.
class ReceivedDropReport {
public:
    static constexpr int32_t kQuietSeconds = 60;

    void Add(LineDrop reason, int32_t now);
    void Close();
    const LineDrops& drops() const { return m_drops; }

private:
    void Say(const char* when);

    LineDrops m_drops;
    uint64_t m_said = 0;  // the total when last said
    int32_t m_saidAt = 0;
};
