// The locator capture fed received characters. Whatever the channel
// decodes, the capture never grows, stays in one of its three states, and
// every frame it hands the clients is CALL>APZPSK:[LOCATOR] with a home call
// and a real locator, a line the gateway passes as it is.
//
// Two bytes the modem never hands the capture (the program drops line feeds
// and takes backspaces itself) stand for the world around it here: a line
// feed lets a minute pass, a backspace is a retune.
#include <QString>
#include <cstdint>

#include "capture/Utils.h"
#include "capture/clsCapture.h"
#include "gateway/FrameRules.h"
#include "gateway/PathTrim.h"

#include "fuzz_check.h"
#include "fuzz_stream.h"

namespace {

constexpr double kMinute = 1.0 / 24 / 60;
// The word being gathered and the call held are a dozen characters each.
constexpr std::size_t kCaptureHeapBound = 1024;

void CheckFrame(const QString& frame)
{
    const QString head = QStringLiteral(">") + QLatin1String(kCaptureDestination) + QStringLiteral(":[");
    const qsizetype arrow = frame.indexOf(head);
    Check(arrow > 0 && frame.endsWith(QLatin1Char(']')), "a frame is CALL>APZPSK:[LOCATOR]");
    const QString call = frame.left(arrow);
    const QString locator = frame.mid(arrow + head.size(), frame.size() - arrow - head.size() - 1);
    Check(call.size() >= 2 && call.size() <= 7, "the call is a home call's length");
    for (const QChar c : call)
        Check(IsCallChar(c) && c != QLatin1Char('/'),
              "the call is the home call, without a prefix or suffix");
    Check(IsLocator(locator), "the locator is a Maidenhead locator");
    Check(HasPacketShape(frame), "the clients get a packet");
    Check(DropNoiseBeforeSource(frame) == frame, "nothing of the frame counts as noise");
    Check(TrimPath(frame) == frame, "the frame has no path to trim");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double now = 45000.5;
    clsCapture capture([&now] { return now; });
    int frames = 0;
    QObject::connect(&capture, &clsCapture::GotLocator, [&frames](const QString& frame) {
        ++frames;
        CheckFrame(frame);
    });
    const std::size_t heapIdle = LiveHeapBytes();
    // Sent four times over: a channel of noise for as long as it lasts.
    for (int pass = 0; pass < 4; ++pass) {
        for (std::size_t i = 0; i < size; ++i) {
            const uint8_t b = data[i];
            if (b == '\n')
                now += kMinute;
            else if (b == '\b')
                capture.Clear();
            else
                capture.ProcessChar(QChar(static_cast<char16_t>(b)));
            Check(capture.intState() >= 0 && capture.intState() <= 2, "the capture is in one of its states");
        }
        Check(LiveHeapBytes() <= heapIdle + kCaptureHeapBound, "the capture does not grow");
    }
    return 0;
}
