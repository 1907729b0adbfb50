/*
 * Converts between audio files and the engine's 16-bit mono samples, with libsndfile for the files
 * and libsamplerate for the rate. Reading goes from interleaved floats through the mix to mono,
 * then the resampler, and turns to integers last, so rounding happens once. Mixing first means the
 * resampler handles a single channel. Failures leave as AudioFileError, and the file handle is
 * closed before an error in reading or writing samples is thrown.
 */
#include "modem_tool/audio_file.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "psk31/engine.h"

namespace modemtool {

// Needs at least one channel. Stereo frames 0.2, 0.6 become 0.4; samples after the last whole
// frame are dropped.
std::vector<float> mixToMono(const std::vector<float>& interleaved, int channels)
{
    if (channels == 1)
        return interleaved;
    std::vector<float> mono(interleaved.size() / std::size_t(channels));
    for (std::size_t frame = 0; frame < mono.size(); ++frame) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += interleaved[frame * std::size_t(channels) + std::size_t(c)];
        mono[frame] = sum / float(channels);
    }
    return mono;
}

std::vector<float> resample(const std::vector<float>& samples, double fromRate, double toRate)
{
    if (fromRate == toRate || samples.empty())
        return samples;
    const double ratio = toRate / fromRate;
    // Rounded up with 16 frames to spare: 44100 samples at 44100 Hz get 8016 places at 8000 Hz.
    // The real count trims it below.
    std::vector<float> out(std::size_t(std::ceil(double(samples.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = long(samples.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1))
        throw AudioFileError(std::string("cannot resample: ") + src_strerror(error));
    out.resize(std::size_t(data.output_frames_gen));
    return out;
}

std::vector<int16_t> readAudioAs8kMono(const std::string& path)
{
    // Say "no such file" plainly rather than in libsndfile's words.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        throw AudioFileError(path + ": " + std::strerror(errno));
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw AudioFileError(path + ": not an audio file this tool can read (" + sf_strerror(nullptr) + ")");
    std::vector<float> interleaved(std::size_t(info.frames) * std::size_t(info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    // Copied before sf_close, which frees the handle the text belongs to.
    const std::string error = sf_strerror(file);
    sf_close(file);
    // A file with no frames passes and gives an empty result; a file that promises frames and
    // yields none does not.
    if (read < 0 || (read == 0 && info.frames > 0))
        throw AudioFileError(path + ": cannot read samples: " + error);
    // A short read is accepted, and the unread zeros at the end are cut off.
    interleaved.resize(std::size_t(read) * std::size_t(info.channels));

    const std::vector<float> mono
        = resample(mixToMono(interleaved, info.channels), double(info.samplerate), psk31::kSampleRate);
    std::vector<int16_t> out(mono.size());
    // Full scale 1.0 becomes 32767. Resampling can overshoot it, hence the clamp before the cast.
    std::transform(mono.begin(), mono.end(), out.begin(), [](float s) {
        return int16_t(std::lround(std::clamp(s * 32767.0f, -32768.0f, 32767.0f)));
    });
    return out;
}

void writeWav8kMono(const std::string& path, const std::vector<int16_t>& samples)
{
    SF_INFO info{};
    info.samplerate = psk31::kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw AudioFileError(path + ": " + sf_strerror(nullptr));
    const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    const std::string error = sf_strerror(file);
    // sf_close stands first so that it runs even after a short write.
    if (sf_close(file) != 0 || written != sf_count_t(samples.size()))
        throw AudioFileError(path + ": cannot write: " + error);
}

}  // namespace modemtool
