// Reading and writing the tool's audio files. The engine works on 8000 Hz,
// 16-bit mono, so every file is brought to that on the way in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace modemtool {

// A file that cannot be opened, read or written; the message names it.
struct AudioFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Any file libsndfile reads, at any rate and with any number of channels:
// channels mixed to mono, resampled to 8000 Hz, scaled to 16-bit.
std::vector<int16_t> readAudioAs8kMono(const std::string& path);

// 8000 Hz, mono, 16-bit PCM WAV.
void writeWav8kMono(const std::string& path, const std::vector<int16_t>& samples);

// Mix interleaved frames down to one channel (the mean of the channels).
std::vector<float> mixToMono(const std::vector<float>& interleaved, int channels);

// Change the sample rate of a mono stream (libsamplerate, sinc interpolation).
std::vector<float> resample(const std::vector<float>& samples, double fromRate, double toRate);

}  // namespace modemtool
