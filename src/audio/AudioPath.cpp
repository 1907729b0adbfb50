/*
 * Moves audio between the processor and the card or files, in blocks of at most 256 samples
 * wherever the scratch buffer may be needed. Receive and transmit share that buffer, so they must
 * not run at the same time.
 */
#include "audio/AudioPath.h"

#include <algorithm>

AudioPath::AudioPath(AudioProcessor& processor, RxFileSource* rxFile, TxFileSink* txFile)
    : m_processor(processor), m_rxFile(rxFile), m_txFile(txFile)
{
}

void AudioPath::receive(const int16_t* card, std::size_t count)
{
    // A recording takes precedence over card input, which is then ignored.
    if (card && !m_rxFile) {
        m_processor.processRx(card, count);
        return;
    }
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(kBlock, count - done);
        if (m_rxFile)
            m_rxFile->read(m_scratch, n);
        else
            std::fill(m_scratch, m_scratch + n, int16_t{0});
        m_processor.processRx(m_scratch, n);
        done += n;
    }
}

void AudioPath::transmit(int16_t* out, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        // For example, 600 samples go as 256, 256 and 88.
        const std::size_t n = std::min(kBlock, count - done);
        int16_t* block = out ? out + done : m_scratch;
        m_processor.produceTx(block, n);
        if (m_txFile)
            m_txFile->write(block, n);
        done += n;
    }
}
