/*
 * Opens the optional recordings once, then runs the audio path from either the sound card or the
 * real-time clock. start() asks the card only for the directions no file covers, and falls back to
 * the clock when at least one file exists. The path holds raw pointers to the files, so they are
 * opened before it and outlive it.
 */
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
        // Rethrown with the path, so the message names the file that failed.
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

// Ends the callbacks and the clock thread before the path and files they use are destroyed.
AudioIo::~AudioIo() { stop(); }

int AudioIo::start(int device, const std::string& deviceName)
{
    // A restart must first release the card or clock, so that two drivers never feed the path at
    // once.
    stop();
    const bool cardIn = !m_rxFile;
    const bool cardOut = !m_txFile;
    if (cardIn || cardOut) {
        const int code = m_card.open(device, deviceName, cardIn, cardOut, m_path);
        if (code == 0) {
            // After a success the next failure is reported again, even with the same text.
            m_lastReport.clear();
            std::fprintf(stderr, "sonvale: sound card %s\n", m_card.description().c_str());
            return 0;
        }
        if (!m_card.deviceList().empty()) {
            // Only a changed error text prints the device list, so repeated retries stay quiet.
            if (m_card.errorText() != m_lastReport)
                std::fprintf(
                    stderr,
                    "sonvale: sound card: %s ([AUDIO] DEVICE in the profile); the sound devices are:\n%s",
                    m_card.errorText().c_str(), m_card.deviceList().c_str());
            m_lastReport = m_card.errorText();
        }
        if (cardIn && cardOut)
            return code;
        // The file side is a working audio path on its own.
        std::fprintf(stderr, "sonvale: sound card %s: %s; %s\n",
                     deviceName.empty() ? std::to_string(device).c_str() : ("\"" + deviceName + "\"").c_str(),
                     m_card.errorText().c_str(),
                     cardIn ? "receiving silence" : "transmit audio goes nowhere");
    }
    // Reached with both files given, or with one file and a card that failed to open.
    m_clock.start(m_path);
    return 0;
}

void AudioIo::stop()
{
    m_card.close();
    m_clock.stop();
}
