// A client's byte stream through the line buffer, the path trimming and the
// frame rules, as the gateway takes it. Whatever a client sends, lines stay
// bounded, a trimmed line keeps its source and payload (and a sound address
// header), and a frame check suffix the gateway adds always verifies and
// strips back to the line.
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gateway/ClientLineBuffer.h"
#include "gateway/FrameRules.h"
#include "gateway/PathTrim.h"

#include "fuzz_check.h"

namespace {

void CheckLine(const QString& line)
{
    Check(line.size() <= ClientLineBuffer::kMaxLineLength, "a line is bounded");
    Check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')),
          "no line end inside a line");
    const std::optional<QString> trimmed = TrimPath(line);
    Check(trimmed.has_value() == HasPacketShape(line), "only shaped lines are trimmed");
    if (!trimmed)
        return;
    Check(HasPacketShape(*trimmed), "a trimmed line keeps its shape");
    const qsizetype arrow = line.indexOf(QLatin1Char('>'));
    Check(trimmed->left(arrow + 1) == line.left(arrow + 1), "the source stays");
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    Check(trimmed->endsWith(line.mid(colon)), "the payload stays");
    Check(trimmed->size() <= line.size(), "trimming never lengthens");
    if (HasValidHeader(line))
        Check(HasValidHeader(*trimmed), "trimming keeps a sound header sound");

    IsAprsMessage(*trimmed);
    IsFromStation(*trimmed, QStringLiteral("G4ABC-1"));
    IsForStation(*trimmed, QStringLiteral("G4ABC-1"));
    PassesOutboundFilter(*trimmed, true, QStringLiteral("G4ABC"));
    const QString onAir = *trimmed + FrameCheckSuffix(*trimmed);
    Check(FrameCheckVerifies(onAir), "the suffix verifies");
    Check(StripFrameCheck(onAir) == *trimmed, "the suffix strips back to the line");
    // What the far gateway hears, noise in front or not, reaches its clients.
    const QString heard = DropNoiseBeforeSource(QStringLiteral(" ") + onAir);
    if (!trimmed->left(arrow).contains(QLatin1Char(' ')))
        Check(heard == onAir, "a blank of noise in front of the source goes");
    PassesInboundFilter(StripFrameCheck(heard), true, QStringLiteral("G4ABC"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the stream is cut into reads, as TCP may.
    const std::size_t step = 1 + data[0] % 64;
    ClientLineBuffer buffer;
    for (std::size_t at = 1; at < size; at += step) {
        const std::size_t n = std::min(step, size - at);
        for (const QString& line :
             buffer.Take(QByteArrayView(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n))))
            CheckLine(line);
        Check(buffer.pending() <= ClientLineBuffer::kMaxLineLength, "the unfinished line is bounded");
    }
    return 0;
}
