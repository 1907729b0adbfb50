// Writes the seed corpus of the protocol, capture and recording targets:
// a handful of well-formed inputs each, made with the program's own encoders
// and libsndfile, so every seed is what a real client or recording sends.
//
//   build-fuzz/fuzz/fuzz_make_seeds fuzz/corpus
//
// The files are committed; run this again only to change them.
#include <sndfile.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "gateway/AgwPacket.h"
#include "gateway/Ax25Frame.h"
#include "gateway/KissFraming.h"

namespace fs = std::filesystem;

namespace {

// Creates the folder if it is missing and replaces a file of the same name, so a rerun overwrites
// its own seeds but leaves other files in the folder alone.
void Write(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The parsed frame is dereferenced unchecked, so line must be one that MonitorLineToFrame accepts.
Bytes Frame(const std::string& line) { return EncodeAx25(*MonitorLineToFrame(line)); }

// Each inner brace list is one part, so raw bytes such as {kFend} can stand beside encoded frames.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stream targets' two leading bytes: reads of 2^readPower bytes, sent
// once.
Bytes Stream(uint8_t readPower, const Bytes& bytes) { return Concat({{readPower, 0}, bytes}); }

// KissSeeds and AgwSeeds pick lines by index (4 is the one with bytes to escape) and Ax25Seeds
// numbers its files by it, so append new lines rather than reorder these.
const std::vector<std::string> kLines = {
    "G4ABC>APRS:!5130.00N/00010.00W-test",
    "G4ABC-9>APZPSK,WIDE1-1*,WIDE2-1:>on the air",
    "PA3XYZ-15>APRS,D1,D2,D3,D4,D5,D6,D7,D8:",
    "N0CALL>APRS::G4ABC    :hello{001",
    "G4ABC>APRS:bytes \xC0\xDB\xDC\xDD\x01 for the escapes",
};

// Each line is stored twice, as an encoded frame and as plain text, to give the target both forms.
void Ax25Seeds(const fs::path& folder)
{
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        Write(folder, "frame" + std::to_string(i), Frame(kLines[i]));
        Write(folder, "line" + std::to_string(i), Text(kLines[i]));
    }
}

Bytes Kiss(const std::string& line) { return KissEncodeData(Frame(line)); }

void KissSeeds(const fs::path& folder)
{
    Write(folder, "one-frame", Stream(16, Kiss(kLines[0])));
    // Reads of 2^0 = 1 byte split each two-byte KISS escape across two reads.
    Write(folder, "escapes-byte-by-byte", Stream(0, Kiss(kLines[4])));
    // A client that opens every frame with a FEND, and sets its TX delay.
    Write(folder, "parameters-and-frames",
          Stream(5, Concat({{kFend, 0x01, 50, kFend}, {kFend}, Kiss(kLines[1]), Kiss(kLines[2])})));
    Bytes otherPort = Kiss(kLines[3]);
    // Byte 0 is the opening FEND and byte 1 the KISS type: high half port 1, low half 0 for data.
    otherPort[1] = 0x10;
    Write(folder, "port-one", Stream(3, otherPort));
    Bytes truncated = Frame(kLines[0]);
    // Ten bytes end inside the source address, as two AX.25 addresses need 14. The whole frame
    // sent after it shows whether the session carries on.
    truncated.resize(10);
    Write(folder, "truncated", Stream(4, Concat({KissEncodeData(truncated), Kiss(kLines[0])})));
    Write(folder, "line-end-inside", Stream(6, Kiss("G4ABC>APRS:two\rlines")));
}

Bytes Agw(char kind, const std::string& from = "", const std::string& to = "", const Bytes& data = {})
{
    AgwPacket p;
    p.kind = kind;
    p.callFrom = from;
    p.callTo = to;
    p.pid = kind == 'M' || kind == 'V' ? kPidNoLayer3 : 0;
    p.data = data;
    return EncodeAgw(p);
}

// Lays out the data of a V request: a count byte, one fixed-width field per digipeater, then the
// text. Two digipeaters and ">status" make 1 + 2 * kAgwCallLength + 7 bytes.
Bytes Via(std::initializer_list<std::string> digipeaters, const std::string& info)
{
    Bytes data{static_cast<uint8_t>(digipeaters.size())};
    for (const std::string& d : digipeaters) {
        Bytes field(kAgwCallLength, 0);
        // The copy is bounded by the name alone, so a digipeater must not be longer than
        // kAgwCallLength; the rest of the field stays zero.
        std::copy(d.begin(), d.end(), field.begin());
        data.insert(data.end(), field.begin(), field.end());
    }
    data.insert(data.end(), info.begin(), info.end());
    return data;
}

void AgwSeeds(const fs::path& folder)
{
    // What a map client asks on connecting.
    Write(folder, "hello",
          Stream(16, Concat({Agw('R'), Agw('G'), Agw('g'), Agw('X', "G4ABC-9"), Agw('m'), Agw('k')})));
    Write(folder, "unproto", Stream(16, Agw('M', "G4ABC-9", "APRS", Text("!5130.00N/00010.00W-test\r"))));
    Write(folder, "unproto-via",
          Stream(2, Agw('V', "G4ABC", "APZPSK", Via({"WIDE1-1", "WIDE2-2"}, ">status"))));
    // A zero byte goes ahead of the AX.25 frame in the K data.
    Write(folder, "raw-frame", Stream(16, Agw('K', "G4ABC", "APRS", Concat({{0}, Frame(kLines[1])}))));
    Write(folder, "queue-and-connect", Stream(0, Concat({Agw('y'), Agw('C', "G4ABC", "N0CALL"), Agw('x')})));
    Bytes tooLong = Agw('M', "G4ABC", "APRS", Bytes(16, 'x'));
    // The length is little-endian at offset 28. Its low byte is already 0x10 for the 16 data
    // bytes, so this makes 0x1010 = 4112, far more than what follows.
    tooLong[28 + 1] = 0x10;  // announces 4 KB and more
    Write(folder, "too-long", Stream(8, Concat({tooLong, Agw('R')})));
}

// These are bare text without the two leading bytes that Stream adds.
void CaptureSeeds(const fs::path& folder)
{
    Write(folder, "call-then-locator", Text("CQ CQ DE G4ABC G4ABC PSE K\rNAME JOHN QTH IO91WM\r"));
    Write(folder, "portable-lower-case", Text("cq de pa3xyz/p pa3xyz/p jo22 k "));
    // Minutes pass (line feeds) before the locator; a retune (backspace) between.
    Write(folder, "late-locator", Text("DE G4ABC\n\n\n\n\n\n IO91 DE N0CALL\b JO01AA."));
    // The space after \xE9 also ends the escape; a hex digit such as the "a" directly behind it
    // would be read as part of the number.
    Write(folder, "noise", Text("e t\xE9 ai DEE DE, DE.K1ABC,FN42 ~~ G4ABC-9 DE G4ABC-9 IO91"));
}

// A second of a 1000 Hz tone, shortened to fit the fuzz targets' 8 KB.
void WriteRecording(const fs::path& path, int format, int rate, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // With no handle to ask, sf_strerror(nullptr) gives the reason the last open failed. Only
        // this seed is then skipped.
        std::fprintf(stderr, "make_seeds: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return;
    }
    // Samples are interleaved, with the same value in every channel, peaking at half of full
    // scale. At 8000 Hz a cycle takes 8 frames.
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate)));
    // The count is in frames, not samples: 400 stereo frames are 800 floats.
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

void RecordingSeeds(const fs::path& folder)
{
    // sf_open does not create folders, and these seeds do not pass through Write.
    fs::create_directories(folder);
    WriteRecording(folder / "8000-mono-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 2000);
    WriteRecording(folder / "44100-stereo-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, 400);
    WriteRecording(folder / "11025-mono-u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 1, 3000);
    // A rate below 8000 Hz makes RxFileSource stretch the audio, here by 8000 / 6000, and 1200
    // frames of 3 bytes are 3600 bytes of audio.
    WriteRecording(folder / "6000-mono-24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 6000, 1, 1200);
    WriteRecording(folder / "8000-mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 4000);
    WriteRecording(folder / "48000-mono-ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 48000, 1, 3000);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    // Each subfolder bears the name of the fuzz target it feeds.
    Ax25Seeds(corpus / "fuzz_ax25");
    KissSeeds(corpus / "fuzz_kiss");
    AgwSeeds(corpus / "fuzz_agw");
    CaptureSeeds(corpus / "fuzz_capture");
    RecordingSeeds(corpus / "fuzz_rx_file");
    return 0;
}
