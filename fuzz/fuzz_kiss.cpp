// KISS from a network TNC client: the framing and the session behind the
// socket. Whatever the client sends and however the reads cut it: escaping
// round-trips, no frame is longer than the limit, every data frame on port 0
// becomes a line or a counted drop, each line (of a length heard from the
// air) is heard back as the frame it came from, and the session never grows.
#include <cstdint>
#include <span>
#include <string>

#include "gateway/KissFraming.h"
#include "gateway/TncSession.h"

#include "fuzz_check.h"
#include "fuzz_stream.h"
#include "fuzz_tnc.h"

namespace {

std::vector<KissFrame> TakeInReads(KissDecoder& decoder, std::span<const uint8_t> wire, std::size_t readSize)
{
    std::vector<KissFrame> frames;
    for (std::size_t at = 0; at < wire.size(); at += readSize)
        for (KissFrame& f : decoder.Take(wire.subspan(at, std::min(readSize, wire.size() - at))))
            frames.push_back(std::move(f));
    return frames;
}

// Any bytes, escaped, come back whole: or, past the limit, not at all and counted.
void CheckEscaping(std::span<const uint8_t> bytes, std::size_t readSize)
{
    KissDecoder decoder;
    const std::vector<KissFrame> frames = TakeInReads(decoder, KissEncodeData(bytes), readSize);
    if (bytes.size() <= KissDecoder::kMaxFrame) {
        Check(frames.size() == 1 && frames[0] == KissFrame{0, kKissData, Bytes(bytes.begin(), bytes.end())},
              "escaping and unescaping give back the bytes");
        Check(decoder.droppedTooLong() == 0, "a frame within the limit is not dropped");
    } else {
        Check(frames.empty() && decoder.droppedTooLong() == 1,
              "a frame past the limit is dropped and counted");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientStream stream;
    if (!ClientStream::From(data, size, stream))
        return 0;
    CheckEscaping(stream.bytes, stream.readSize);

    // What the session should make of the stream, frame by frame.
    KissDecoder reference;
    uint64_t dataFrames = 0;

    const std::size_t heapBefore = LiveHeapBytes();
    TncDrops drops;
    uint64_t lines = 0;
    KissSession* self = nullptr;
    TncSessionHooks hooks;
    hooks.lineIn = [&](const std::string& line) {
        ++lines;
        const Ax25UiFrame frame = CheckSessionLine(line);
        if (line.size() > kLongestHeardLine)
            return;
        // Heard from the air, the line reaches the client as the frame it
        // sent (less what a monitor line cannot show).
        const Bytes encoded = EncodeAx25(frame);
        KissDecoder client;
        const std::vector<KissFrame> heard = client.Take(self->Heard(frame, encoded));
        Check(heard.size() == 1 && heard[0] == KissFrame{0, kKissData, encoded},
              "a line is heard back as one data frame");
        Check(heard[0].data.size() <= KissDecoder::kMaxFrame, "a heard frame is within the limit");
    };
    hooks.reply = [](const Bytes&) { Check(false, "KISS never answers"); };
    hooks.framesWaiting = [] { return 0; };
    hooks.timeOfDay = [] { return std::string("12:34:56"); };
    hooks.drops = &drops;
    {
        KissSession session(hooks);
        self = &session;
        for (int r = 0; r < stream.repeats; ++r) {
            stream.SendOnce([&](std::span<const uint8_t> read) {
                for (const KissFrame& frame : reference.Take(read)) {
                    Check(frame.data.size() <= KissDecoder::kMaxFrame, "no frame is longer than the limit");
                    dataFrames += frame.port == 0 && frame.command == kKissData;
                    if (frame.command == kKissData) {
                        KissDecoder again;
                        const std::vector<KissFrame> back = again.Take(KissEncodeData(frame.data));
                        Check(back.size() == 1 && back[0].data == frame.data, "a frame's data escapes back");
                    }
                }
                session.Feed(read);
                while (session.Step()) {
                }
                Check(LiveHeapBytes() <= heapBefore + kSessionHeapBound, "the session does not grow");
            });
        }
    }
    Check(drops.count(TncDrop::TooLong) == reference.droppedTooLong(), "every over-long frame is counted");
    Check(lines + RefusedFrames(drops) == dataFrames, "every data frame becomes a line or a counted drop");
    Check(drops.total() == drops.count(TncDrop::TooLong) + RefusedFrames(drops), "no other drops");
    return 0;
}
