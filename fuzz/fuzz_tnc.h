// What every network TNC session owes the gateway, whatever its client sends:
// each line it hands on is one monitor line that AX.25 can carry (so it is
// heard back the same), and it keeps no more than its bounded buffers.
#pragma once

#include <cstddef>
#include <string>

#include "gateway/Ax25Frame.h"
#include "gateway/TncDrops.h"

#include "fuzz_check.h"

// The longest line a session can make of a 2 KB frame or request: nine
// addresses of "CALL-NN*," and the information field.
inline constexpr std::size_t kLongestSessionLine = 10 * 11 + 2048;

// The longest line the program hears from the air (longer ones are noise to
// its receive path, frmPSK_Inbound.cpp): what a session is handed to give
// its client. A client's own frame may make a line seven times as long.
inline constexpr std::size_t kLongestHeardLine = 300;

// What a session may hold once it has handled all it was sent: a frame or
// request being gathered (2 KB, its vector's doubling making it 4 KB), the
// empty queue and the session itself, with room to spare; a session that
// kept what it should drop passes it within a few repetitions of the input.
inline constexpr std::size_t kSessionHeapBound = 32 * 1024;

// Checks a line a session handed on for the air; returns its frame.
inline Ax25UiFrame CheckSessionLine(const std::string& line)
{
    Check(line.size() <= kLongestSessionLine, "a line from a session is bounded");
    Check(line.find_first_of("\r\n") == std::string::npos, "a line from a session is one line");
    const auto frame = MonitorLineToFrame(line);
    Check(frame.has_value(), "a line from a session can be carried by AX.25");
    Check(FrameToMonitorLine(*frame) == line, "a line from a session is written as AX.25 writes it");
    return *frame;
}

// Frames refused for what they hold (not for their length).
inline uint64_t RefusedFrames(const TncDrops& drops)
{
    return drops.count(TncDrop::Truncated) + drops.count(TncDrop::BadAddress) + drops.count(TncDrop::NotUi)
           + drops.count(TncDrop::LineEnd);
}
