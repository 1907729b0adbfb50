// The work done on the audio thread at 8000 Hz, whatever drives it (a sound
// card's callback or the real-time clock): receive audio comes from the card
// or from a recording, goes to the processor; transmit audio comes from the
// processor, goes to the card and/or a file. The side that has neither card
// nor file is silent (receive) or discarded (transmit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/AudioProcessor.h"
#include "audio/RxFileSource.h"
#include "audio/TxFileSink.h"

class AudioPath {
public:
    // The files may be null; they outlive the path.
    AudioPath(AudioProcessor& processor, RxFileSource* rxFile, TxFileSink* txFile);

    // count samples of card input (null: no card input; the recording or
    // silence is used instead).
    void receive(const int16_t* card, std::size_t count);
    // count samples of transmit audio into out (null: the card is not used
    // for transmit); the file gets a copy.
    void transmit(int16_t* out, std::size_t count);

private:
    static constexpr std::size_t kBlock = 256;
    AudioProcessor& m_processor;
    RxFileSource* m_rxFile;
    TxFileSink* m_txFile;
    int16_t m_scratch[kBlock] = {};
};
