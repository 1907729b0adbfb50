/*
 * Wraps outgoing frames for KISS and cuts an incoming byte stream back into frames. The encoder
 * keeps nothing between calls, while the decoder holds the unfinished frame, a pending escape and
 * the discard state, so a frame or an escape pair may be split across two reads. A FEND ends the
 * current frame and clears that state for the next.
 */
#include "gateway/KissFraming.h"

Bytes KissEncodeData(std::span<const uint8_t> frame)
{
    Bytes out;
    // The 3 covers two FENDs and the command byte, the eighth is room for escapes: 80 bytes
    // reserve 93, and more than 10 escapes merely reallocate.
    out.reserve(frame.size() + frame.size() / 8 + 3);
    out.push_back(kFend);
    out.push_back(kKissData);
    for (const uint8_t b : frame) {
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(kFend);
    return out;
}

std::vector<KissFrame> KissDecoder::Take(std::span<const uint8_t> bytes)
{
    std::vector<KissFrame> frames;
    for (uint8_t b : bytes) {
        if (b == kFend) {
            if (!m_discarding && !m_frame.empty()) {
                KissFrame frame;
                frame.port = static_cast<uint8_t>(m_frame.front() >> 4);
                frame.command = static_cast<uint8_t>(m_frame.front() & 0x0F);
                frame.data.assign(m_frame.begin() + 1, m_frame.end());
                frames.push_back(std::move(frame));
            }
            m_frame.clear();
            // This also recovers from a FESC left dangling before the FEND.
            m_escaped = m_discarding = false;
            continue;
        }
        if (m_discarding)
            continue;
        if (m_escaped) {
            m_escaped = false;
            // Any other byte after FESC is a sender's mistake: keep it as sent.
            if (b == kTfend)
                b = kFend;
            else if (b == kTfesc)
                b = kFesc;
        } else if (b == kFesc) {
            m_escaped = true;
            continue;
        }
        // The command byte does not count towards the frame's length.
        if (m_frame.size() == kMaxFrame + 1) {
            ++m_tooLong;
            m_discarding = true;
            m_frame.clear();
            m_frame.shrink_to_fit();
            continue;
        }
        m_frame.push_back(b);
    }
    return frames;
}
