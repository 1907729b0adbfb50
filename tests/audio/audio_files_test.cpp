// Recordings standing in for the sound card: the receive file is converted
// to the modem's format; the transmit file keeps the run's timeline and stays
// readable while it grows.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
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

// A float recording can hold values no sound card gives: NaN, infinities,
// numbers far past full scale. They are heard as a card would clip them (a
// NaN as silence), without a gap in what plays around them: a NaN inside the
// rate converter's filter would turn everything it reaches into NaN, which
// has no 16-bit value.
TEST(RxFileSource, SamplesNoCardGivesAreClippedAndTheRecordingPlaysOn)
{
    TempDir dir;
    const std::string path = dir.filePath("float.wav");
    std::vector<float> tone;
    for (int i = 0; i < 2 * 11025; ++i)
        tone.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * i / 11025.0)));
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f, -3e38f};
    std::copy(std::begin(bad), std::end(bad), tone.begin() + 5000);
    SF_INFO info{};
    info.samplerate = 11025;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);

    RxFileSource source(path);
    EXPECT_FALSE(source.fillAhead());
    std::vector<int16_t> got(16000);
    source.read(got.data(), got.size());
    EXPECT_NEAR(Peak(got, 1000, 3000), 0.5 * 32768, 400) << "before the bad samples";
    EXPECT_NEAR(Peak(got, 5000, 15000), 0.5 * 32768, 400) << "after them: the tone plays on";
    // Through them too: a click, no gap (the tone is zero at most one sample
    // in four).
    int longestSilence = 0;
    for (std::size_t i = 1000, run = 0; i < 15000; ++i) {
        run = got[i] == 0 ? run + 1 : 0;
        longestSilence = std::max(longestSilence, static_cast<int>(run));
    }
    EXPECT_LE(longestSilence, 1);
}

// However slow or fast the recording's rate, it is played to its end at
// its length in time, or refused at the start with the reason: a very slow
// one once stalled for good, its pieces too big for the queue once
// stretched, and the receiver heard silence with nothing said.
TEST(RxFileSource, EveryRateIsPlayedToTheEndOrRefusedWithTheReason)
{
    const struct {
        int rate;
        bool played;
    } cases[] = {{32, true},    {100, true},     {250, true}, {2000, true},
                 {96000, true}, {2048000, true}, {31, false}, {2048001, false}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.filePath("in.wav");
        const int frames = std::max(c.rate, 100) * 2;  // two seconds (one for the slowest)
        WriteWav(path, c.rate, 1, std::vector<float>(static_cast<std::size_t>(frames), 0.25f));
        if (!c.played) {
            try {
                RxFileSource source(path);
                ADD_FAILURE() << c.rate << " Hz is played";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "its rate of " + std::to_string(c.rate) + " Hz cannot be converted to 8000 Hz");
            }
            continue;
        }
        RxFileSource source(path);
        std::size_t samples = 0;
        std::vector<int16_t> block;
        for (int pass = 0; pass < 100; ++pass) {
            const bool more = source.fillAhead();
            samples += source.queued();
            block.resize(source.queued());
            source.read(block.data(), block.size());
            if (!more)
                break;
        }
        const double seconds = static_cast<double>(frames) / c.rate;
        EXPECT_NEAR(static_cast<double>(samples), seconds * 8000, 0.01 * seconds * 8000 + 300)
            << c.rate << " Hz";
    }
}

TEST(RxFileSource, RefusesAFileThatIsNotAudio)
{
    TempDir dir;
    const std::string path = dir.filePath("notes.wav");
    std::ofstream(path) << "not a recording\n";
    EXPECT_THROW(RxFileSource{path}, std::runtime_error);
    EXPECT_THROW(RxFileSource{dir.filePath("missing.wav")}, std::runtime_error);
}

// The running program's arrangement: the read-ahead thread decodes while
// the audio thread takes what is ready. Ten seconds wrap the two-second
// queue several times, and the audio thread gets the very samples a single
// thread would have decoded, in order, none twice and none lost.
TEST(RxFileSource, TheReadAheadThreadHandsTheAudioThreadTheWholeRecordingInOrder)
{
    TempDir dir;
    const std::string path = dir.filePath("in.wav");
    std::vector<float> stereo;
    for (int i = 0; i < 10 * 44100; ++i) {
        const auto t = static_cast<double>(i) / 44100.0;
        stereo.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * (500 + 50 * t) * t)));
        stereo.push_back(0.1f);
    }
    WriteWav(path, 44100, 2, stereo);

    std::vector<int16_t> alone;
    {
        RxFileSource source(path);
        std::vector<int16_t> block(4000);
        for (bool more = true; more;) {
            more = source.fillAhead();
            block.resize(source.queued());
            source.read(block.data(), block.size());
            alone.insert(alone.end(), block.begin(), block.end());
        }
    }
    ASSERT_GT(alone.size(), 79000u);

    RxFileSource source(path);
    source.startReading();
    std::vector<int16_t> threaded, block;
    while (threaded.size() < alone.size()) {
        block.resize(std::min(source.queued(), alone.size() - threaded.size()));
        source.read(block.data(), block.size());
        threaded.insert(threaded.end(), block.begin(), block.end());
    }
    EXPECT_TRUE(threaded == alone);
    EXPECT_EQ(source.queued(), 0u) << "nothing after the end";
}

// The writer thread moves to disk what the audio thread queues, while it
// queues it: all of it, in order. (A stall of the test may add silence at its
// place in the timeline; the audio holds no zeros, so what is not silence
// must be exactly the audio.)
TEST(TxFileSink, TheWriterThreadTakesEverySampleTheAudioThreadQueues)
{
    TempDir dir;
    const std::string path = dir.filePath("out.wav");
    std::vector<int16_t> sent;
    {
        TxFileSink sink(path, TxFileSink::Clock::now());
        sink.startWriting();
        std::vector<int16_t> block(80);
        for (int b = 0; b < 300; ++b) {  // three seconds, less than the queue holds
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<int16_t>(1 + (b * 80 + static_cast<int>(i)) % 20000);
            sink.write(block.data(), block.size());
            sent.insert(sent.end(), block.begin(), block.end());
        }
        EXPECT_EQ(sink.droppedSamples(), 0u);
    }
    SF_INFO info;
    std::vector<int16_t> file = ReadWav(path, info);
    std::erase(file, int16_t{0});
    EXPECT_TRUE(file == sent) << file.size() << " samples of audio in the file, " << sent.size() << " sent";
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
