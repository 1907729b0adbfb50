// KISS framing: escapes, frames split across reads, over-long frames.
#include <gtest/gtest.h>

#include "gateway/KissFraming.h"

namespace {

std::vector<KissFrame> TakeAll(KissDecoder& decoder, const Bytes& bytes) { return decoder.Take(bytes); }

// The same bytes handed over one at a time.
std::vector<KissFrame> TakeByteByByte(KissDecoder& decoder, const Bytes& bytes)
{
    // Frames are gathered across calls, because a frame comes out only with the byte that
    // completes it; most calls return an empty list.
    std::vector<KissFrame> frames;
    for (const uint8_t b : bytes) {
        for (KissFrame& frame : decoder.Take(std::span(&b, 1)))
            frames.push_back(std::move(frame));
    }
    return frames;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(KissFraming, BothEscapesAreWrittenAndReadBack)
{
    const Bytes frame = {'a', kFend, 'b', kFesc, 'c', kTfend, kTfesc};
    const Bytes wire = KissEncodeData(frame);
    // The 0x00 after the opening FEND is port 0 with the data command. FEND and FESC inside the
    // data each become two bytes, while TFEND and TFESC go out as they are, since they mean
    // something special only right after a FESC.
    EXPECT_EQ(wire, (Bytes{kFend, 0x00, 'a', kFesc, kTfend, 'b', kFesc, kTfesc, 'c', kTfend, kTfesc, kFend}));
    // Both ways of feeding must agree, so the decoder has to keep its escape and frame state
    // between calls.
    for (auto take : {TakeAll, TakeByteByByte}) {
        KissDecoder decoder;
        const auto frames = take(decoder, wire);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], (KissFrame{0, kKissData, frame}));
    }
}

TEST(KissFraming, FramesArePortCommandAndDataWhereverTheReadsSplitThem)
{
    // Leading FENDs, empty frames, commands on other ports, an escape
    // mistake (FESC followed by an ordinary byte keeps that byte).
    const Bytes wire = {kFend, kFend, 0x00, 'o', 'n',   'e',  kFend, kFend, 0x10,  'p',  kFend, 0x01,
                        30,    kFend, 0x06, 'h', kFend, 0x00, kFesc, 'x',   kFend, 0x00, 't'};
    // The byte after a FEND holds the port in its high half and the command in its low half: 0x10
    // reads as port 1, command 0, and 0x06 as port 0, command 6. The trailing 0x00, 't' is not
    // listed, as no FEND has closed it yet.
    const std::vector<KissFrame> expected = {
        {0, 0, {'o', 'n', 'e'}}, {1, 0, {'p'}}, {0, 1, {30}}, {0, 6, {'h'}}, {0, 0, {'x'}},
    };
    for (auto take : {TakeAll, TakeByteByByte}) {
        KissDecoder decoder;
        EXPECT_EQ(take(decoder, wire), expected);
        // The unfinished frame waits for its FEND.
        EXPECT_EQ(decoder.Take(Bytes{'w', 'o', kFend}), (std::vector<KissFrame>{{0, 0, {'t', 'w', 'o'}}}));
        EXPECT_EQ(decoder.droppedTooLong(), 0u);
    }
}

TEST(KissFraming, FrameLongerThanTwoKilobytesIsDroppedUpToItsNextFend)
{
    const Bytes longest = Bytes(KissDecoder::kMaxFrame, 'a');
    const Bytes threeKb = Bytes(3 * 1024, 'b');
    // Escaped bytes count once: 2048 escaped FENDs still fit.
    const Bytes escapedFends = Bytes(KissDecoder::kMaxFrame, kFend);
    // Frames that fit and frames that don't alternate, so each drop must end at its own FEND and
    // leave the next frame whole. The command byte is not part of the limit: kMaxFrame data bytes
    // pass and one more fails.
    const Bytes wire = Concat(Concat(Concat(KissEncodeData(longest), KissEncodeData(threeKb)),
                                     KissEncodeData(Bytes(KissDecoder::kMaxFrame + 1, 'c'))),
                              Concat(KissEncodeData(escapedFends), KissEncodeData(Bytes{'o', 'k'})));
    for (auto take : {TakeAll, TakeByteByByte}) {
        KissDecoder decoder;
        const auto frames = take(decoder, wire);
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].data, longest);
        EXPECT_EQ(frames[1].data, escapedFends);
        EXPECT_EQ(frames[2].data, (Bytes{'o', 'k'}));
        EXPECT_EQ(decoder.droppedTooLong(), 2u);
    }
}

TEST(KissFraming, EndlessFrameHoldsNoMoreThanTheLimit)
{
    KissDecoder decoder;
    const Bytes chunk(64 * 1024, 'z');
    for (int i = 0; i < 64; ++i)  // 4 MB without a FEND
        EXPECT_TRUE(decoder.Take(chunk).empty());
    // The drop is counted once per frame, not per call, and already before the closing FEND has
    // come.
    EXPECT_EQ(decoder.droppedTooLong(), 1u);
    // The first FEND ends the over-long frame and the second opens the new one; the empty frame
    // between them yields nothing.
    const auto frames = decoder.Take(Concat(Bytes{kFend}, KissEncodeData(Bytes{'y'})));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, Bytes{'y'});
}
