// How far the transmit window's text is on the air. The window is handed to
// the modem whole at the TX click and then key by key while transmitting,
// Backspace being a character of its own that takes the last one back. Each
// character handed is noted with where it ends on the modem's count of
// airtime handed over (fnGetTXBitsHanded); the modem says where each
// character it sends ends on the same count, and so how far the window has
// gone out. The count wraps at 2^32 bits (over four years of airtime):
// ends are compared by their difference.
//
// The window and the notes agree character for character from its start
// as long as the operator types at its end. Where the window changes
// otherwise (a paste, a selection typed over, its cut to the tail) the
// notes are fitted to its length: the marking may then be off by what
// changed, but it is never longer than the window and never grows without
// bound.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <optional>

class TxWindowProgress {
public:
    void Clear();
    // A character of the window handed over, ending at end.
    void Typed(uint32_t end);
    // A Backspace handed over: the window's last character goes.
    void Erased();
    // The window now holds length characters: notes for more go, from the
    // front (which is where the window is cut).
    void Fit(qsizetype length);
    // A character ending at end is on the air, and so is all before it.
    void SentUpTo(uint32_t end);
    // How many of the window's first characters are on the air.
    qsizetype SentCount() const;

private:
    std::deque<uint32_t> m_ends;  // where each character ends, rising
    std::optional<uint32_t> m_sentUpTo;
};
