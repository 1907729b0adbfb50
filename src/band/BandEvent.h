// What the receiver bank says of one of its receivers, as the modem layer
// hands it to the band side (the main receiver's events take the window
// messages instead). Receivers are numbered from 1 and a number is never
// used twice in a run.
#pragma once

#include <cstdint>

struct BandEvent {
    enum class Kind {
        Signal,      // where the receiver is and how good its signal is (at least once a second)
        Character,   // one decoded character
        LineBroken,  // the signal the line came of is gone: the unfinished line is no packet
        SignalGone,  // the receiver is retired; nothing more comes of it
    };
    Kind kind = Kind::Signal;
    uint32_t receiver = 0;
    double frequencyHz = 0;  // Signal, Character: the receiver's carrier
    int32_t quality = 0;     // Signal: 0..100, the main receiver's scale
    int32_t code = 0;        // Character
    int32_t reason = 0;      // LineBroken: why, a psk31::LineBreak
};
