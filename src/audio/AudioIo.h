// The program's audio: a sound card, recordings standing in for its input or
// output, and whatever drives the audio path when no card runs. The files
// live for the whole run (across restarts of the card); the card and the
// real-time clock only between start() and stop().
//
//   --rx-file  --tx-file  card opened for   without a card
//   no         no         input + output    start fails with the card's code
//   yes        no         output            clock: transmit audio discarded
//   no         yes        input             clock: receive silence
//   yes        yes        nothing           clock
#pragma once

#include <memory>
#include <string>

#include "audio/AudioPath.h"
#include "audio/RealTimeClock.h"
#include "audio/SoundCard.h"

class AudioIo {
public:
    // Empty paths: no file. Throws std::runtime_error naming the file that
    // cannot be opened or created.
    AudioIo(AudioProcessor& processor, const std::string& rxFile, const std::string& txFile);
    ~AudioIo();

    // Starts the audio on the sound device deviceName picks when it is not
    // empty, else on device number device (-1: the default). Returns 0 when
    // audio runs, else a sound-card error code 10..33.
    //
    // Standard error gets one line for each card opened (which, at what rate
    // and channel count, whether rates are converted), and, when a name picks
    // no device or several, the name and the devices there are: once, not
    // again at each retry until something else happens.
    int start(int device, const std::string& deviceName = {});
    // Stops the audio; harmless when stopped.
    void stop();
    bool running() const { return m_card.isOpen() || m_clock.running(); }

    // From the moment a transmit sample is produced until it has left the
    // card (0 when it only goes to the file or nowhere).
    double outputDelaySeconds() const { return m_card.outputDelaySeconds(); }

private:
    std::unique_ptr<RxFileSource> m_rxFile;
    std::unique_ptr<TxFileSink> m_txFile;
    AudioPath m_path;
    SoundCard m_card;
    RealTimeClock m_clock;
    std::string m_lastReport;  // the device-name failure last reported, not to repeat it
};
