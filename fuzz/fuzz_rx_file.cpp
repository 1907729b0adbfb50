// A file given with --rx-file: arbitrary bytes as a recording. Whatever the
// file holds, it is refused with a reason or played: converted to 8000 Hz
// without undefined behaviour (a float file may hold NaN and infinities), and
// read to its end, never stalling with the rest of the file unread while the
// receiver hears silence.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/RxFileSource.h"

#include "fuzz_check.h"

namespace {

// The input goes to a file of this process's own, removed at exit, since the
// program opens recordings by name.
struct Recording {
    std::string path;
    Recording()
    {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(folder) + "/sonvale-fuzz-rx-" + std::to_string(getpid()) + ".wav";
    }
    ~Recording() { std::remove(path.c_str()); }
};

const std::string& RecordingPath()
{
    static const Recording recording;
    return recording.path;
}

bool WriteRecording(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(RecordingPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Reader passes over a file of a few seconds at most; a longer file (a small
// compressed file may announce hours) is followed this far only.
constexpr int kMaxPasses = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteRecording(data, size))
        return 0;
    std::unique_ptr<RxFileSource> source;
    try {
        source = std::make_unique<RxFileSource>(RecordingPath());
    } catch (const std::runtime_error& refused) {
        Check(refused.what()[0] != '\0', "a refused file is refused with a reason");
        return 0;
    }
    Check(source->fileRate() >= 1 && source->fileChannels() >= 1, "a file played has a rate and channels");
    std::vector<int16_t> drained;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const bool more = source->fillAhead();
        Check(!more || source->queued() > 0, "a pass that has not reached the end of the file queues audio");
        // Take what the pass queued, as the audio thread does.
        drained.resize(source->queued());
        source->read(drained.data(), drained.size());
        if (!more)
            break;
    }
    return 0;
}
