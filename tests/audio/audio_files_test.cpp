// Recordings standing in for the sound card: the receive file is converted
// to the modem's format; the transmit file keeps the run's timeline and stays
// readable while it grows.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "audio/RxFileSource.h"
#include "audio/TxFileSink.h"

namespace {

using namespace std::chrono_literals;

// A folder of its own for each test, removed with everything in it (this
// layer's tests build without Qt, as the layer does).
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sonvale-audio-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string filePath(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

void WriteWav(const std::string& path, int rate, int channels, const std::vector<float>& interleaved)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(file);
}

std::vector<int16_t> ReadWav(const std::string& path, SF_INFO& info)
{
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<int16_t> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return samples;
}

int Peak(const std::vector<int16_t>& s, std::size_t from, std::size_t to)
{
    int peak = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

}  // namespace

// A stereo 44.1 kHz recording with the tone on the left only: one second of
// it becomes one second of 8000 Hz mono at half the level, then silence.
TEST(RxFileSource, ConvertsAnyRateAndChannelsThenFallsSilent)
{
    TempDir dir;
    const std::string path = dir.filePath("in.wav");
    std::vector<float> stereo;
    for (int i = 0; i < 44100; ++i) {
        stereo.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 44100.0)));
        stereo.push_back(0.0f);
    }
    WriteWav(path, 44100, 2, stereo);

    RxFileSource source(path);
    EXPECT_FALSE(source.fillAhead()) << "one second fits the read-ahead queue";
    std::vector<int16_t> got(16000);
    for (std::size_t at = 0; at < got.size(); at += 250)
        source.read(got.data() + at, 250);

    int crossings = 0;
    for (std::size_t i = 2001; i < 6000; ++i)
        crossings += got[i - 1] < 0 && got[i] >= 0;
    EXPECT_NEAR(crossings, 500, 2) << "1000 Hz over half a second";
    EXPECT_NEAR(Peak(got, 1000, 7000), 0.25 * 32768, 400);
    EXPECT_EQ(Peak(got, 8100, got.size()), 0) << "silence after the end";
}

TEST(RxFileSource, RefusesAFileThatIsNotAudio)
{
    TempDir dir;
    const std::string path = dir.filePath("notes.wav");
    std::ofstream(path) << "not a recording\n";
    EXPECT_THROW(RxFileSource{path}, std::runtime_error);
    EXPECT_THROW(RxFileSource{dir.filePath("missing.wav")}, std::runtime_error);
}

// Audio, then a stretch with no audio path running (a card restart), then
// audio again: the file holds them at their places in time, and its header
// is valid after every pass of the writer, before it is closed.
TEST(TxFileSink, KeepsTheTimelineAcrossGapsAndAValidHeaderWhileGrowing)
{
    TempDir dir;
    const std::string path = dir.filePath("out.wav");
    const auto t0 = TxFileSink::Clock::now();
    std::vector<int16_t> tone(800, 1000);
    {
        TxFileSink sink(path, t0);
        sink.write(tone.data(), tone.size());  // 0.0 .. 0.1 s
        sink.flush(t0 + 100ms);
        sink.flush(t0 + 400ms);  // quiet for less than the idle gap: nothing added
        EXPECT_EQ(sink.framesWritten(), 800);
        sink.flush(t0 + 2000ms);  // no audio for 1.9 s: silence up to 2.0 s
        EXPECT_EQ(sink.framesWritten(), 16000);

        SF_INFO info;
        const auto sofar = ReadWav(path, info);
        EXPECT_EQ(info.samplerate, 8000);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(info.frames, 16000) << "the header must describe what is on disk";

        sink.write(tone.data(), tone.size());  // the card is back: 2.0 .. 2.1 s
        sink.flush(t0 + 2100ms);
        EXPECT_EQ(sink.framesWritten(), 16800);
    }
    SF_INFO info;
    const auto all = ReadWav(path, info);
    ASSERT_EQ(all.size(), 16800u);
    EXPECT_EQ(Peak(all, 0, 800), 1000);
    EXPECT_EQ(Peak(all, 800, 16000), 0);
    EXPECT_EQ(Peak(all, 16000, 16800), 1000);
}
