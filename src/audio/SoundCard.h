// A sound card through PortAudio. Each open starts PortAudio afresh, so a
// card plugged in since the last attempt is found, and each close shuts it
// down again; a card that vanishes while running simply stops calling back.
//
// The card runs at a rate it accepts (8000 Hz if it can, else one of the
// common rates) with one or two channels; the audio thread converts to and
// from the modem's 8000 Hz mono.
#pragma once

#include <portaudio.h>
#include <memory>
#include <string>

#include "audio/AudioPath.h"

class SoundCard {
public:
    SoundCard();
    ~SoundCard();
    SoundCard(const SoundCard&) = delete;
    SoundCard& operator=(const SoundCard&) = delete;

    // Opens a device for input and/or output and starts it, feeding path:
    // the one deviceName picks (audio/SoundDevices.h) when it is not empty,
    // else device number device (-1: the default devices). Returns 0 when
    // running, else one of the sound-card error codes
    // (audio/SoundCardErrors.h); errorText() then says what went wrong.
    int open(int device, const std::string& deviceName, bool input, bool output, AudioPath& path);
    // Stops and releases the card; harmless when nothing is open.
    void close();
    bool isOpen() const;

    // From the moment a sample is produced until it has left the card.
    double outputDelaySeconds() const;
    const std::string& errorText() const { return m_errorText; }
    // When a name picked no device or several: the devices that exist, for
    // the user to choose from (empty otherwise).
    const std::string& deviceList() const { return m_deviceList; }
    // What was opened, e.g. "6 \"pulse\" (ALSA), 48000 Hz, 2 channels,
    // rates converted (the modem runs at 8000 Hz)".
    const std::string& description() const { return m_description; }

private:
    struct Stream;
    int fail(int code, const std::string& text);

    std::unique_ptr<Stream> m_stream;
    bool m_initialized = false;
    std::string m_errorText;
    std::string m_deviceList;
    std::string m_description;
};

// Starts PortAudio without the probe noise of the libraries underneath.
// Exposed for the device-listing tests.
PaError InitializePortAudioQuietly();
