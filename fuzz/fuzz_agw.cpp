// The AGWPE protocol from a network TNC client: the packet reader and the
// session behind the socket. Whatever the client sends and however the reads
// cut it: no packet's data passes the limit and each encodes back to itself,
// every answer is whole AGWPE packets, every frame sent ('K', 'M', 'V')
// becomes a line or a counted drop, each line (of a length heard from the
// air) is heard back as the frame it stands for, and the session never grows.
#include <cstdint>
#include <span>
#include <string>

#include "gateway/AgwPacket.h"
#include "gateway/TncSession.h"

#include "fuzz_check.h"
#include "fuzz_stream.h"
#include "fuzz_tnc.h"

namespace {

// Bytes that must be exactly a run of whole packets; returns them.
std::vector<AgwPacket> WholePackets(const Bytes& bytes)
{
    AgwReader reader;
    const std::vector<AgwPacket> packets = reader.Take(bytes);
    Bytes again;
    for (const AgwPacket& p : packets) {
        const Bytes one = EncodeAgw(p);
        again.insert(again.end(), one.begin(), one.end());
    }
    Check(again == bytes, "the session sends whole AGWPE packets");
    return packets;
}

bool SendsFrame(char kind) { return kind == 'K' || kind == 'M' || kind == 'V'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClientStream stream;
    if (!ClientStream::From(data, size, stream))
        return 0;

    // What the session should make of the stream, packet by packet.
    AgwReader reference;
    uint64_t framesSent = 0;

    const std::size_t heapBefore = LiveHeapBytes();
    TncDrops drops;
    uint64_t lines = 0;
    AgwSession* self = nullptr;
    TncSessionHooks hooks;
    hooks.lineIn = [&](const std::string& line) {
        ++lines;
        const Ax25UiFrame frame = CheckSessionLine(line);
        if (line.size() > kLongestHeardLine)
            return;
        // Heard from the air, the line reaches the client in each form it
        // asked for, as whole packets.
        const Bytes encoded = EncodeAx25(frame);
        const std::vector<AgwPacket> heard = WholePackets(self->Heard(frame, encoded));
        Check(heard.size() == std::size_t{self->wantsRawFrames()} + std::size_t{self->wantsMonitorFrames()},
              "a line is heard once in each form asked for");
        for (const AgwPacket& p : heard) {
            Check(p.data.size() <= 2 * AgwReader::kMaxData, "a heard packet is bounded");
            if (p.kind == 'K') {
                Check(!p.data.empty() && Bytes(p.data.begin() + 1, p.data.end()) == encoded,
                      "a raw frame heard is the frame");
            }
        }
    };
    constexpr int kFramesWaiting = 3;
    hooks.reply = [](const Bytes& bytes) {
        for (const AgwPacket& p : WholePackets(bytes)) {
            Check(p.data.size() <= AgwReader::kMaxData, "an answer is bounded");
            if (p.kind == 'y')
                Check(p.data == Bytes{kFramesWaiting, 0, 0, 0}, "the frames waiting are told as they are");
        }
    };
    hooks.framesWaiting = [] { return kFramesWaiting; };
    hooks.timeOfDay = [] { return std::string("12:34:56"); };
    hooks.drops = &drops;
    {
        AgwSession session(hooks, "PSK31 channel (Sonvale)");
        self = &session;
        for (int r = 0; r < stream.repeats; ++r) {
            stream.SendOnce([&](std::span<const uint8_t> read) {
                for (const AgwPacket& p : reference.Take(read)) {
                    Check(p.data.size() <= AgwReader::kMaxData, "no packet's data passes the limit");
                    Check(p.callFrom.size() <= kAgwCallLength && p.callTo.size() <= kAgwCallLength,
                          "a call field is ten bytes at most");
                    AgwReader again;
                    const std::vector<AgwPacket> back = again.Take(EncodeAgw(p));
                    Check(back.size() == 1 && back[0] == p, "a packet encodes back to itself");
                    framesSent += SendsFrame(p.kind);
                }
                session.Feed(read);
                while (session.Step()) {
                }
                Check(LiveHeapBytes() <= heapBefore + kSessionHeapBound, "the session does not grow");
            });
        }
    }
    Check(drops.count(TncDrop::TooLong) == reference.droppedTooLong(), "every over-long packet is counted");
    Check(lines + RefusedFrames(drops) == framesSent, "every frame sent becomes a line or a counted drop");
    return 0;
}
