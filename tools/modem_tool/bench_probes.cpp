/*
 * Measures how fast the receive chain runs and how much memory it needs. Speed comes from timing
 * one complete receive call with the calling thread's CPU clock. Memory comes from a forked child
 * that passes a text through transmitter, channel and receiver in small blocks, then sends its own
 * peak back to the parent through a pipe. The child is needed because a process's peak never falls
 * again, so whatever the parent had used earlier would hide the figure.
 */
#include "modem_tool/bench_probes.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "psk31/engine.h"
#include "simulation/channel.h"

namespace modemtool {
namespace {

// The clock counts the calling thread alone, so both readings must be taken on the thread that
// does the work.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Transmitter -> channel (-10 dB) -> receiver, 1024 samples at a time,
// until the transmitter is done.
void streamThroughReceiver(const std::string& text, const sim::RxSettings& settings)
{
    psk31::Engine tx, rx;
    tx.setTxFrequency(settings.frequencyHz);
    tx.startTx(settings.mode);
    tx.sendText(text);
    // The loop below ends on a transmission-over event, so the end is requested here, once the
    // text is queued.
    tx.sendControl(psk31::TxControl::EndAfterQueued);
    rx.setRxMode(settings.mode);
    rx.setRxFrequency(settings.frequencyHz);
    rx.setAfcLimit(settings.afcLimitHz);
    rx.setSquelch(settings.squelch, 0);

    sim::ChannelConfig config;
    config.snrDb = -10.0;
    config.carrierHz = settings.frequencyHz;
    // A sine of peak A has mean power A²/2, hence the factor 0.5.
    config.signalPower = 0.5 * psk31::kTxPeak * psk31::kTxPeak;  // near enough for a memory figure
    sim::Channel channel(config);
    // Brings the expected RMS of signal plus noise to 3000, about 20.8 dB below 16-bit full scale.
    // The clamp below catches rarer peaks, which would not fit the cast to int16_t.
    const double gain = 3000.0 / std::sqrt(channel.expectedPower());

    std::vector<int16_t> block(1024);
    std::vector<float> air(block.size());
    for (bool over = false; !over;) {
        tx.produceTx(block.data(), block.size());
        std::copy(block.begin(), block.end(), air.begin());
        channel.process(air.data(), air.size());
        for (std::size_t i = 0; i < air.size(); ++i)
            block[i] = int16_t(std::clamp(std::round(gain * air[i]), -32768.0, 32767.0));
        rx.processRx(block.data(), block.size());
        psk31::Event event;
        // Received events are taken out and dropped after each block, so they cannot pile up and
        // count as receiver memory.
        while (rx.pollEvent(event)) {
        }
        // The whole queue is emptied even after the end is seen; the or keeps a later event from
        // resetting the flag.
        while (tx.pollEvent(event))
            over = over || (event.transmissionOver());
    }
}

}  // namespace

double receiveSpeed(const std::vector<int16_t>& samples, const sim::RxSettings& rx)
{
    const double before = threadCpuSeconds();
    sim::receive(samples, rx);
    const double cpu = threadCpuSeconds() - before;
    // Seconds of audio over seconds of CPU: 60 s of samples received in 0.5 s gives 120.
    return double(samples.size()) / psk31::kSampleRate / cpu;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

double streamingReceiverMegabytes(const std::string& text, const sim::RxSettings& rx)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return NAN;
    const pid_t child = fork();
    if (child < 0)
        return NAN;
    if (child == 0) {
        close(pipeEnds[0]);
        streamThroughReceiver(text, rx);
        const double megabytes = peakMegabytes();
        [[maybe_unused]] const auto written = write(pipeEnds[1], &megabytes, sizeof megabytes);
        // Leaves without flushing stdio or running exit handlers, so output the parent had
        // buffered before the fork is not printed twice.
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early makes the read below return end
    // of file instead of blocking forever.
    close(pipeEnds[1]);
    double megabytes = NAN;
    // A short or failed read gives NAN, not a partly filled number.
    if (read(pipeEnds[0], &megabytes, sizeof megabytes) != sizeof megabytes)
        megabytes = NAN;
    close(pipeEnds[0]);
    // Reaps the child, which would otherwise stay behind as a zombie.
    waitpid(child, nullptr, 0);
    return megabytes;
}

}  // namespace modemtool
