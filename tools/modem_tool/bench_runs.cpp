/*
 * Simulates receptions and turns the decoding errors into character error rates. A workload holds
 * a text and its keyed audio per mode, made once and shared by the runs that point to it. For each
 * repeat, a run sends that audio through its channel with a new seed, decodes it and adds up the
 * edit distances to the text. A pool of threads works through the list of runs, and each result is
 * written into its own run, so the order in which they finish does not matter.
 */
#include "modem_tool/bench_runs.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "simulation/edit_distance.h"
#include "simulation/modem_run.h"

namespace modemtool {
namespace {

// Seeds follow from what a run simulates, so a point keeps its noise whether
// it runs in the quick subset or the full table.
uint64_t seedFor(int mode, const sim::ChannelConfig& c)
{
    // The key holds rounded values, so settings that print alike share a seed: -10.04 dB and -10.0
    // dB both become -10.0. The yardstick flags and the repeat count are left out and do not alter
    // the noise. Changing this format changes the noise of the benchmark's points.
    char key[160];
    std::snprintf(key, sizeof key, "%d|%.1f|%.1f|%.2f|%.2f|%.2f|%d|%.1f|%.1f", mode, c.snrDb, c.offsetHz,
                  c.driftHzPerMin, c.fading.spreadHz, c.fading.delayMs, c.interferer.enabled,
                  c.interferer.levelDb, c.interferer.offsetHz);
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const char* p = key; *p; ++p)
        hash = (hash ^ uint8_t(*p)) * 0x100000001b3ULL;
    return hash;
}

void simulate(Run& run)
{
    const std::string& reference = run.workload->reference;
    const std::vector<int16_t>& keyed = run.workload->keyed[run.mode];
    const sim::RxSettings rx = benchReceiver(run.mode);
    const uint64_t seed = seedFor(run.mode, run.channel);
    std::size_t errors = 0, yardstickErrors = 0, differentialErrors = 0;
    // Index of the first signal sample after the leading noise. The yardstick is told this
    // position; the engine's receiver gets the whole recording without it.
    const auto start = std::size_t(kBenchLeadSeconds * psk31::kSampleRate);
    // Null when the workload was built without yardsticks, so a run that asks for the yardstick or
    // the differential detector needs a workload built with them.
    const Yardstick* yardstick = run.workload->yardstick[run.mode].get();
    for (int repeat = 0; repeat < run.repeats; ++repeat) {
        // Repeats use consecutive seeds, and the run's channel keeps the last one afterwards.
        run.channel.seed = seed + uint64_t(repeat);
        const sim::ChannelOutput air
            = sim::throughChannel(keyed, run.channel, kBenchLeadSeconds, kBenchTailSeconds);
        errors += sim::editDistance(reference, sim::receive(air.samples, rx));
        if (run.withYardstick)
            yardstickErrors += sim::editDistance(reference, yardstick->receive(air.samples, start));
        if (run.withDifferential)
            differentialErrors
                += sim::editDistance(reference, yardstick->receiveDifferential(air.samples, start));
    }
    // Errors are pooled over the repeats: 3 and 1 errors in two passes of a 1000-character text
    // give 4/2000, or 0.2 %. Extra characters count as errors too, so a CER can exceed 1. Rates
    // that were not asked for stay NAN.
    const double characters = double(reference.size()) * run.repeats;
    run.cer = double(errors) / characters;
    if (run.withYardstick)
        run.yardstickCer = double(yardstickErrors) / characters;
    if (run.withDifferential)
        run.differentialCer = double(differentialErrors) / characters;
}

}  // namespace

Workload::Workload(std::string_view text, bool withYardstick) : reference(text)
{
    for (int m = 0; m < kBenchModeCount; ++m) {
        keyed[m] = sim::transmit(reference, {kBenchModes[m], kBenchCarrierHz});
        // The yardstick is built from the keyed audio, so the transmission has to be made first.
        if (withYardstick)
            yardstick[m] = std::make_unique<Yardstick>(keyed[m], kBenchModes[m], kBenchCarrierHz);
    }
}

sim::ChannelConfig benchChannel(double snrDb)
{
    sim::ChannelConfig c;
    c.snrDb = snrDb;
    c.carrierHz = kBenchCarrierHz;
    return c;
}

sim::RxSettings benchReceiver(int mode)
{
    sim::RxSettings rx;
    rx.mode = kBenchModes[mode];
    rx.frequencyHz = kBenchCarrierHz;
    rx.afcLimitHz = kBenchAfcLimitHz;
    rx.squelch = 0;
    return rx;
}

void runAll(std::vector<Run>& runs, int threads)
{
    // Runs differ a lot in length, so each thread takes the next one free.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one thread, so no two threads write the same
        // run. The vector must not be resized until the threads are joined. With a thread count of
        // 0 no worker starts and the CERs stay NAN.
        for (std::size_t i = next++; i < runs.size(); i = next++)
            simulate(runs[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
}

}  // namespace modemtool
