#include "audio/AudioIo.h"

#include <cstdio>
#include <stdexcept>

namespace {

std::unique_ptr<RxFileSource> OpenRx(const std::string& path)
{
    if (path.empty())
        return nullptr;
    try {
        auto file = std::make_unique<RxFileSource>(path);
        file->startReading();
        return file;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + path + ": " + e.what());
    }
}

std::unique_ptr<TxFileSink> OpenTx(const std::string& path)
{
    if (path.empty())
        return nullptr;
    try {
        auto file = std::make_unique<TxFileSink>(path, TxFileSink::Clock::now());
        file->startWriting();
        return file;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot create " + path + ": " + e.what());
    }
}

}  // namespace

AudioIo::AudioIo(AudioProcessor& processor, const std::string& rxFile, const std::string& txFile)
    : m_rxFile(OpenRx(rxFile)), m_txFile(OpenTx(txFile)), m_path(processor, m_rxFile.get(), m_txFile.get())
{
}

AudioIo::~AudioIo() { stop(); }

int AudioIo::start(int device)
{
    stop();
    const bool cardIn = !m_rxFile;
    const bool cardOut = !m_txFile;
    if (cardIn || cardOut) {
        const int code = m_card.open(device, cardIn, cardOut, m_path);
        if (code == 0)
            return 0;
        if (cardIn && cardOut)
            return code;
        // The file side is a working audio path on its own.
        std::fprintf(stderr, "sonvale: sound card %d: %s; %s\n", device, m_card.errorText().c_str(),
                     cardIn ? "receiving silence" : "transmit audio goes nowhere");
    }
    m_clock.start(m_path);
    return 0;
}

void AudioIo::stop()
{
    m_card.close();
    m_clock.stop();
}
