// The modem benchmark: character error rates of the engine's receiver over
// the simulated channel, next to an ideal receiver's on the same recordings,
// plus speed and memory. It prints figures; it passes or fails nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modem/bench_text.h"
#include "modem/commands.h"
#include "modem/edit_distance.h"
#include "modem/modem_run.h"
#include "modem/options.h"
#include "modem/yardstick.h"

namespace modemtool {

const char* const kBenchHelp =
    "Usage: sonvale-modem bench [--quick]\n"
    "\n"
    "Measure the modem's receiver on a fixed English text sent through the\n"
    "simulated channel with fixed seeds, and print tables: character error\n"
    "rate (edit distance over text length) against SNR for BPSK31 and QPSK31\n"
    "next to an ideal coherent receiver, with the carrier 40 Hz off and with\n"
    "drift, through CCIR fading and beside stronger PSK31 stations; then the\n"
    "receive chain's speed on one core and the peak memory. Runs on two\n"
    "threads, about ten minutes in full.\n"
    "\n"
    "Options:\n"
    "  --quick      a subset, under a minute\n"
    "  -h, --help   this text\n";

namespace {

constexpr int kCarrierHz = 1500;
// The +40 Hz sweep stays 10 Hz inside this limit.
constexpr int kAfcLimitHz = 50;
constexpr double kLeadSeconds = 0.5;  // noise before and after: the receiver prints
constexpr double kTailSeconds = 0.5;  // what it makes of it, and that counts
constexpr double kTargetCer = 0.01;
constexpr int kThreads = 2;

// The position in this array is the mode index everywhere below: the tables take 0 for BPSK31 and
// anything else for QPSK31, so the order must stay and kModeCount must match.
const psk31::Mode kModes[] = {psk31::Mode::Bpsk, psk31::Mode::QpskUsb};
constexpr int kModeCount = 2;

// Count stays last, since it gives kSweepCount. The order is tied to kSweepNames and to the
// literal sweep numbers 0 to 2 in printSweepTable.
enum class Sweep { OnFrequency, Offset40, Drift, Count };
constexpr int kSweepCount = int(Sweep::Count);
const char* const kSweepNames[] = {"on freq", "+40 Hz", "drift"};

// A text and what each mode's transmitter makes of it.
struct Workload {
    std::string reference;
    // Keyed once per mode and then only read, so every channel distorts the same transmission.
    std::vector<int16_t> keyed[kModeCount];
    std::unique_ptr<Yardstick> yardstick[kModeCount];  // only where the tables show one

    // The yardstick is built from the keyed samples, so each mode has to be transmitted before its
    // yardstick is made.
    Workload(std::string_view text, bool withYardstick) : reference(text)
    {
        for (int m = 0; m < kModeCount; ++m) {
            keyed[m] = transmit(reference, {kModes[m], kCarrierHz});
            if (withYardstick)
                yardstick[m] = std::make_unique<Yardstick>(keyed[m], kModes[m], kCarrierHz);
        }
    }
    // Taken from the first mode's recording and used for both modes.
    double seconds() const { return double(keyed[0].size()) / psk31::kSampleRate; }
};

// One simulated reception: a channel, a receiver, a CER.
struct Run {
    // Not owned: the workload must outlive the run, which runBench ensures by holding both
    // workloads until it returns.
    const Workload* workload = nullptr;
    int mode = 0;  // index into kModes
    psk31::ChannelConfig channel;
    bool withYardstick = false;
    int repeats = 1;  // recordings with different noise, one CER over all
    // Both rates stay NAN until simulate fills them in; the second stays so when no yardstick is
    // asked for.
    double cer = NAN;
    double yardstickCer = NAN;
};

// Seeds follow from what a run simulates, so a point keeps its noise whether
// it runs in the quick subset or the full table.
uint64_t seedFor(int mode, const psk31::ChannelConfig& c)
{
    // The key is text with fixed decimals, so the seed depends on the rounded values: two SNRs
    // that differ by less than the one printed decimal can share their noise. A new channel
    // setting needs a place in the key if it is to change the seed.
    char key[160];
    std::snprintf(key, sizeof key, "%d|%.1f|%.1f|%.2f|%.2f|%.2f|%d|%.1f|%.1f", mode, c.snrDb, c.offsetHz,
                  c.driftHzPerMin, c.fading.spreadHz, c.fading.delayMs, c.interferer.enabled,
                  c.interferer.levelDb, c.interferer.offsetHz);
    uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
    for (const char* p = key; *p; ++p)
        hash = (hash ^ uint8_t(*p)) * 0x100000001b3ULL;
    return hash;
}

// Sets only SNR and carrier; the rest keeps the defaults of ChannelConfig, and callers add offset,
// drift, fading or an interferer on top.
psk31::ChannelConfig channelFor(double snrDb)
{
    psk31::ChannelConfig c;
    c.snrDb = snrDb;
    c.carrierHz = kCarrierHz;
    return c;
}

// Adds the edit distances of all repeats and divides once by all characters sent: 15 errors over
// two repeats of a 1000-character text are 15 / 2000 = 0.75 %. Inserted characters count as
// errors, so the rate can pass 100 %. It writes only to its own run, which lets runAll call it
// from several threads for different runs.
void simulate(Run& run)
{
    const std::string& reference = run.workload->reference;
    const std::vector<int16_t>& keyed = run.workload->keyed[run.mode];
    RxSettings rx;
    rx.mode = kModes[run.mode];
    rx.frequencyHz = kCarrierHz;
    rx.afcLimitHz = kAfcLimitHz;
    rx.squelch = 0;
    const uint64_t seed = seedFor(run.mode, run.channel);
    std::size_t errors = 0, yardstickErrors = 0;
    for (int repeat = 0; repeat < run.repeats; ++repeat) {
        // Repeat 0 uses the plain seed, so the single reception of the quick subset hears the same
        // noise as the first of two in the full bench.
        run.channel.seed = seed + uint64_t(repeat);
        const ChannelOutput air = throughChannel(keyed, run.channel, kLeadSeconds, kTailSeconds);
        errors += editDistance(reference, receive(air.samples, rx));
        if (run.withYardstick) {
            // The yardstick is told the sample where the signal begins, 0.5 s into the recording;
            // the engine above gets the samples without that hint.
            const std::size_t start = std::size_t(kLeadSeconds * psk31::kSampleRate);
            yardstickErrors += editDistance(reference, run.workload->yardstick[run.mode]->receive(air.samples, start));
        }
    }
    const double characters = double(reference.size()) * run.repeats;
    run.cer = double(errors) / characters;
    if (run.withYardstick)
        run.yardstickCer = double(yardstickErrors) / characters;
}

void runAll(std::vector<Run>& runs)
{
    // The shared counter hands each index to exactly one thread, and a thread fetches the next as
    // soon as it is free, so long runs do not hold up the rest. The vector must not grow
    // meanwhile, as the workers hold references into it. Seeds come from the run and not from the
    // thread, so the noise is the same whichever thread takes it.
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < runs.size(); i = next++)
            simulate(runs[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back(worker);
    // The workers use the counter and the runs by reference, so they must end before this function
    // returns.
    for (auto& t : pool)
        t.join();
}

// CPU time of the calling thread alone, so waiting for a core does not count. Only the difference
// of two calls on the same thread means anything.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A high-water mark that never falls: a reading covers everything the process did before it, so
// the place of each call decides what it measures. Child processes are not included.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Peak memory of a receiver working as the program's does: transmitter,
// channel and receiver block by block, nothing stored. Measured in a child
// forked before the bench holds any recordings, so their memory is not in it.
double streamingReceiverMegabytes(const std::string& text)
{
    // The child sends its figure back through this pipe as one raw double. Any failure on the way
    // gives NAN, and the bench goes on without the figure.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return NAN;
    const pid_t child = fork();
    if (child < 0)
        return NAN;
    if (child == 0) {
        close(pipeEnds[0]);
        psk31::Engine tx, rx;
        tx.setTxFrequency(kCarrierHz);
        tx.startTx(psk31::Mode::Bpsk);
        tx.sendText(text);
        tx.sendControl(1);
        rx.setRxFrequency(kCarrierHz);
        rx.setAfcLimit(kAfcLimitHz);
        rx.setSquelch(0, 0);
        psk31::ChannelConfig config = channelFor(-10.0);
        // Has to be set before the channel is built from this configuration.
        config.signalPower = 0.5 * psk31::kTxPeak * psk31::kTxPeak;  // near enough for a memory figure
        psk31::Channel channel(config);
        // The root of the expected power is the RMS level, so this gain brings the output to an
        // RMS of 3000, about an eleventh of the 16-bit range, which leaves room for noise peaks.
        const double gain = 3000.0 / std::sqrt(channel.expectedPower());
        // The same two buffers serve every block, so the length of the text does not add to them.
        std::vector<int16_t> block(1024);
        std::vector<float> air(block.size());
        for (bool over = false; !over;) {
            tx.produceTx(block.data(), block.size());
            std::copy(block.begin(), block.end(), air.begin());
            channel.process(air.data(), air.size());
            // Clamped before the cast, because converting a value outside the range of int16_t is
            // undefined.
            for (std::size_t i = 0; i < air.size(); ++i)
                block[i] = int16_t(std::clamp(std::round(gain * air[i]), -32768.0, 32767.0));
            rx.processRx(block.data(), block.size());
            psk31::Event event;
            // The received events are taken and dropped; only the memory used is of interest here.
            while (rx.pollEvent(event)) {
            }
            // The loop over blocks ends with the transmitter's Status event whose wParam is 0.
            // `over ||` keeps that finding while the remaining events are drained.
            while (tx.pollEvent(event))
                over = over || (event.kind == psk31::Event::Kind::Status && event.wParam == 0);
        }
        // Must be read in the child, as RUSAGE_SELF covers only the calling process.
        const double megabytes = peakMegabytes();
        [[maybe_unused]] const auto written = write(pipeEnds[1], &megabytes, sizeof megabytes);
        // _exit leaves without flushing stdio or running exit handlers; a plain exit could print
        // output buffered by the parent a second time.
        _exit(0);
    }
    // Closed before the read: while the parent held a write end itself, a child that died without
    // writing would leave the read waiting forever instead of returning 0.
    close(pipeEnds[1]);
    double megabytes = NAN;
    // End of file, a short read and an error all differ from the full size and end up as NAN.
    if (read(pipeEnds[0], &megabytes, sizeof megabytes) != sizeof megabytes)
        megabytes = NAN;
    close(pipeEnds[0]);
    // Collects the child so that it does not remain as a zombie.
    waitpid(child, nullptr, 0);
    return megabytes;
}

// The SNR where the CER first falls through 1 % on the way up, interpolated
// on log CER between the two points that straddle it. A CER of 0 counts as
// half an error, so the logarithm stays finite. Without a crossing the CER
// stays on one side over the whole sweep, and `edge` says where. Points above
// the crossing that climb over 1 % again (lost lock, a slow start) are listed.
struct Crossing {
    // Empty when the sweep has no crossing; then belowSweep and edge describe the result.
    std::optional<double> snr;
    bool belowSweep = false;  // under 1 % everywhere: the crossing lies below `edge`
    double edge = 0.0;
    // False only in a default-made Crossing, for a column without points; it prints as "-".
    bool measured = false;
    std::vector<double> relapses;
};

// Needs rising SNRs, one CER for each, and at least one point, since back() on an empty vector is
// undefined; printSweepTable checks that before calling.
Crossing snrAtTarget(const std::vector<double>& snrs, const std::vector<double>& cers, std::size_t textLength)
{
    // For a text of 1000 characters the floor is 0.0005, so an error-free point enters the
    // interpolation as 0.05 %.
    const double floor = 0.5 / double(textLength);
    auto logCer = [&](double c) { return std::log10(std::max(c, floor)); };
    Crossing c;
    c.measured = true;
    std::size_t i = 0;
    // A CER of exactly 1 % counts as reached and ends the search.
    while (i < snrs.size() && cers[i] > kTargetCer)
        ++i;
    // Never down to 1 %: belowSweep stays false and the highest SNR becomes the edge, as in ">-4".
    if (i == snrs.size()) {
        c.edge = snrs.back();
        return c;
    }
    // Already at or under 1 % at the lowest SNR, so there is no point before it to interpolate
    // from.
    if (i == 0) {
        c.belowSweep = true;
        c.edge = snrs.front();
    } else {
        // With 4 % at -12 dB and 0.25 % at -11 dB, 1 % lies halfway on the log scale: t = 0.602 /
        // 1.204 = 0.5, which gives -11.5 dB. The point before is above 1 % and this one is not, so
        // the divisor is not zero.
        const double t = (logCer(cers[i - 1]) - std::log10(kTargetCer)) / (logCer(cers[i - 1]) - logCer(cers[i]));
        c.snr = snrs[i - 1] + t * (snrs[i] - snrs[i - 1]);
    }
    // Starts at the crossing point itself, which is not above the target and so is never listed.
    for (; i < snrs.size(); ++i)
        if (cers[i] > kTargetCer)
            c.relapses.push_back(snrs[i]);
    return c;
}

// "-12.3", "<-16", ">-4" for the table; with " dB" and words for sentences.
std::string formatDb(const Crossing& c, bool sentence = true)
{
    char text[48];
    // Comes first, because an unmeasured crossing would otherwise print its default edge of 0 as a
    // result.
    if (!c.measured)
        return "-";
    if (c.snr)
        std::snprintf(text, sizeof text, sentence ? "%.1f dB" : "%.1f", *c.snr);
    else if (sentence)
        std::snprintf(text, sizeof text, "%s %.0f dB", c.belowSweep ? "below" : "above", c.edge);
    else
        std::snprintf(text, sizeof text, "%s%.0f", c.belowSweep ? "<" : ">", c.edge);
    std::string out = text;
    // The star sends the reader to the list below the table. Sentences go without it, as the list
    // follows them directly.
    if (!sentence && !c.relapses.empty())
        out += "*";
    return out;
}

// Takes a fraction and prints per cent without the sign: 0.0123 becomes "1.23".
std::string formatCer(double cer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 100.0 * cer);
    return text;
}

// Prints the sweep and also fills `crossings`, which runBench needs later for the verdicts. An
// index of SIZE_MAX marks a point that was not simulated. The runs must have been through runAll,
// or the cells show NAN.
void printSweepTable(const std::vector<double>& snrs, const std::vector<Run>& runs,
                     const std::vector<std::vector<std::vector<std::size_t>>>& index,  // [mode][sweep][snr]
                     std::size_t textLength, std::vector<std::vector<Crossing>>& crossings)
{
    std::printf("White noise: CER %% against SNR (ideal = coherent matched filter, known carrier and timing,\n"
                "same back end; +40 Hz = carrier 40 Hz off, AFC limit 50 Hz; drift = 1 Hz/min from on frequency)\n\n");
    std::printf("SNR dB |");
    for (int m = 0; m < kModeCount; ++m)
        std::printf(" %8s %8s %8s %8s |", m == 0 ? "BPSK31" : "QPSK31", "ideal", kSweepNames[1], kSweepNames[2]);
    std::printf("\n");
    for (std::size_t s = 0; s < snrs.size(); ++s) {
        std::printf("%6.0f |", snrs[s]);
        for (int m = 0; m < kModeCount; ++m) {
            auto cell = [&](int sweep, bool ideal) {
                const std::size_t i = index[m][sweep][s];
                if (i == SIZE_MAX)
                    return std::string("-");
                return formatCer(ideal ? runs[i].yardstickCer : runs[i].cer);
            };
            // The strings returned by cell live until the end of the whole printf statement, so
            // their c_str() pointers hold for the call.
            std::printf(" %8s %8s %8s %8s |", cell(0, false).c_str(), cell(0, true).c_str(), cell(1, false).c_str(),
                        cell(2, false).c_str());
        }
        std::printf("\n");
    }

    // 1 % crossings: [mode][0 engine, 1 ideal, 2 offset, 3 drift]
    crossings.assign(kModeCount, std::vector<Crossing>(4));
    for (int m = 0; m < kModeCount; ++m) {
        for (int column = 0; column < 4; ++column) {
            // Columns 0 and 1 read the same on-frequency runs, once for the engine and once for
            // the yardstick; column 2 maps to sweep 1 and column 3 to sweep 2.
            const int sweep = column == 0 || column == 1 ? 0 : column - 1;
            // Gaps are left out, so the interpolation joins neighbouring measured points. In the
            // quick subset the offset and drift columns have the -10 dB point alone and can only
            // show "<-10" or ">-10".
            std::vector<double> x, y;
            for (std::size_t s = 0; s < snrs.size(); ++s) {
                const std::size_t i = index[m][sweep][s];
                if (i == SIZE_MAX)
                    continue;
                x.push_back(snrs[s]);
                y.push_back(column == 1 ? runs[i].yardstickCer : runs[i].cer);
            }
            if (!x.empty())
                crossings[m][column] = snrAtTarget(x, y, textLength);
        }
    }
    std::printf("1 %% at |");
    for (int m = 0; m < kModeCount; ++m)
        std::printf(" %8s %8s %8s %8s |", formatDb(crossings[m][0], false).c_str(),
                    formatDb(crossings[m][1], false).c_str(), formatDb(crossings[m][2], false).c_str(),
                    formatDb(crossings[m][3], false).c_str());
    std::printf("\n\n");
    for (int m = 0; m < kModeCount; ++m) {
        const auto& c = crossings[m];
        std::printf("%s: 1 %% CER at %s; ideal receiver %s", m == 0 ? "BPSK31" : "QPSK31",
                    formatDb(c[0]).c_str(), formatDb(c[1]).c_str());
        // Differences are printed only where both crossings exist, since reading an empty optional
        // is undefined. A positive margin is the extra SNR the engine needs: -11.5 against -12.5
        // dB is 1.0 dB.
        if (c[0].snr && c[1].snr)
            std::printf(", margin %.1f dB", *c[0].snr - *c[1].snr);
        if (c[0].snr && c[2].snr)
            std::printf("; 40 Hz offset costs %.1f dB", *c[2].snr - *c[0].snr);
        if (c[0].snr && c[3].snr)
            std::printf("; drift costs %.1f dB", *c[3].snr - *c[0].snr);
        std::printf("\n");
        for (int column = 0; column < 4; ++column) {
            if (c[column].relapses.empty())
                continue;
            static const char* const names[] = {"on frequency", "ideal", "+40 Hz", "drift"};
            std::printf("  * %s: above 1 %% again at", names[column]);
            for (double snr : c[column].relapses)
                std::printf(" %.0f", snr);
            std::printf(" dB\n");
        }
    }
    std::printf("\n");
}

}  // namespace

// Runs in a fixed order: child process for the streaming memory, workloads, plan, speed, all
// receptions, tables, verdicts. The plan only appends to `runs` and notes positions; runAll fills
// in the rates, and the tables find them through those positions. A missed target changes the
// printed word but not the return value.
int runBench(const std::vector<std::string>& args)
{
    const ParsedArgs parsed = parseArgs(args, {{"quick", false}});
    if (parsed.help) {
        std::cout << kBenchHelp;
        return 0;
    }
    if (!parsed.positional.empty())
        throw UsageError("bench takes no file names");
    const bool quick = parsed.has("quick");
    const auto started = std::chrono::steady_clock::now();

    // Also comes before runAll starts its threads, so the fork copies a process with one thread.
    const double streamingMegabytes = streamingReceiverMegabytes(std::string(kBenchText));
    // Only this workload has yardsticks, so a run with withYardstick set must point to it;
    // simulate uses the pointer without a check.
    const Workload full(kBenchText, true);
    const std::string& reference = full.reference;
    // Drift at the published tolerances would carry a long text out of the
    // AFC range, so that test sends a short excerpt several times.
    const Workload excerpt(kBenchText.substr(0, kBenchText.find(" The name")), false);

    // ---- the plan -----------------------------------------------------------
    std::vector<double> snrs;
    // Each quick point is also a point of the full table, so it gets the same seed there.
    if (quick)
        snrs = {-14, -12, -10, -8};
    else
        for (int s = -16; s <= -4; ++s)
            snrs.push_back(s);

    std::vector<Run> runs;
    // Filled with SIZE_MAX, so points the quick subset skips stay marked as not simulated.
    std::vector<std::vector<std::vector<std::size_t>>> sweepIndex(
        kModeCount, std::vector<std::vector<std::size_t>>(kSweepCount, std::vector<std::size_t>(snrs.size(), SIZE_MAX)));
    for (int m = 0; m < kModeCount; ++m) {
        for (int sweep = 0; sweep < kSweepCount; ++sweep) {
            for (std::size_t s = 0; s < snrs.size(); ++s) {
                // The exact comparison works because the SNRs are whole numbers, which a double
                // holds exactly.
                if (quick && sweep != 0 && snrs[s] != -10)
                    continue;
                Run run;
                run.workload = &full;
            run.mode = m;
                run.channel = channelFor(snrs[s]);
                if (Sweep(sweep) == Sweep::Offset40)
                    run.channel.offsetHz = 40.0;
                if (Sweep(sweep) == Sweep::Drift)
                    run.channel.driftHzPerMin = 1.0;
                run.withYardstick = Sweep(sweep) == Sweep::OnFrequency;
                // The headline figure gets twice the text.
                run.repeats = run.withYardstick && !quick ? 2 : 1;
                // The position is noted before the push. Positions stay right when the vector
                // grows, where pointers to its elements would not.
                sweepIndex[m][sweep][s] = runs.size();
                runs.push_back(run);
            }
        }
    }

    struct FadingPoint {
        const char* name;
        psk31::FadingProfile profile;
        double snrDb;
        // Printed as they stand and never compared; an empty string leaves the column blank.
        const char* reference[kModeCount];  // the open terminal's CER where measured
    };
    std::vector<FadingPoint> fadingPoints = {
        {"moderate", psk31::kCcirModerate, -4, {"7", ""}},  {"moderate", psk31::kCcirModerate, 0, {"5", "4.7"}},
        {"moderate", psk31::kCcirModerate, 4, {"", ""}},    {"poor", psk31::kCcirPoor, -4, {"", ""}},
        {"poor", psk31::kCcirPoor, 0, {"6.5", ""}},         {"poor", psk31::kCcirPoor, 4, {"2.3", "1.1"}},
    };
    // Keeps the moderate channel at 0 dB. The braced list copies the element before the vector is
    // overwritten.
    if (quick)
        fadingPoints = {fadingPoints[1]};
    // Two entries for each point, BPSK31 then QPSK31, so the table finds them at 2 * p and 2 * p +
    // 1. The interference index has the same layout.
    std::vector<std::size_t> fadingIndex;
    for (const FadingPoint& p : fadingPoints) {
        for (int m = 0; m < kModeCount; ++m) {
            Run run;
            run.workload = &full;
            run.mode = m;
            run.channel = channelFor(p.snrDb);
            run.channel.fading = p.profile;
            fadingIndex.push_back(runs.size());
            runs.push_back(run);
        }
    }

    struct InterferencePoint {
        double levelDb, offsetHz;
    };
    std::vector<InterferencePoint> interference = {{10, 60}, {20, 100}};
    if (quick)
        interference = {{20, 100}};
    constexpr double kInterferenceSnr = -6.0;
    std::vector<std::size_t> interferenceIndex;
    for (const InterferencePoint& p : interference) {
        for (int m = 0; m < kModeCount; ++m) {
            Run run;
            run.workload = &full;
            run.mode = m;
            run.channel = channelFor(kInterferenceSnr);
            // The interferer sends BPSK31 beside wanted signals of both modes.
            run.channel.interferer = {true, p.levelDb, p.offsetHz, psk31::Mode::Bpsk};
            interferenceIndex.push_back(runs.size());
            runs.push_back(run);
        }
    }

    // Drift at the published tolerances, swept through the set frequency.
    constexpr double kDriftSnr = -8.0;
    constexpr int kDriftRepeats = 4;
    const double driftRates[kModeCount] = {60.0, 20.0};  // Hz/min
    std::vector<std::size_t> driftIndex;  // [mode][with drift, without]
    for (int m = 0; m < kModeCount; ++m) {
        // True comes first, so for each mode the even entry is the drifting run and the odd one
        // its baseline at the same SNR, as the drift table expects.
        for (bool drifting : {true, false}) {
            Run run;
            run.workload = &excerpt;
            run.mode = m;
            run.repeats = kDriftRepeats;
            run.channel = channelFor(kDriftSnr);
            if (drifting) {
                run.channel.driftHzPerMin = driftRates[m];
                // Starts half the sweep below the set frequency, so the error stays as small as it
                // can on both sides. At 60 Hz/min, 1 Hz a second, an excerpt of 29.5 s plus 0.5 s
                // lead starts at -15 Hz.
                run.channel.offsetHz = -driftRates[m] / 60.0 * (excerpt.seconds() + kLeadSeconds) / 2.0;
            }
            driftIndex.push_back(runs.size());
            runs.push_back(run);
        }
    }

    // ---- speed and memory first, while the process holds little ------------
    double speed[kModeCount];
    for (int m = 0; m < kModeCount; ++m) {
        psk31::ChannelConfig c = channelFor(-10.0);
        c.seed = 1;
        const ChannelOutput air = throughChannel(full.keyed[m], c, kLeadSeconds, kTailSeconds);
        RxSettings rx;
        rx.mode = kModes[m];
        rx.frequencyHz = kCarrierHz;
        rx.afcLimitHz = kAfcLimitHz;
        // Only the receiver is timed; the recording is finished before the clock is read.
        const double before = threadCpuSeconds();
        receive(air.samples, rx);
        const double cpu = threadCpuSeconds() - before;
        // Seconds of audio per second of CPU time: a 100 s recording received in 0.05 s is 2000x.
        speed[m] = double(air.samples.size()) / psk31::kSampleRate / cpu;
    }
    // Read before runAll, whose recordings on two threads could raise the peak for good.
    const double receiveMegabytes = peakMegabytes();

    // Progress goes to stderr, so redirected output holds the tables alone. The full plan has 78
    // sweep, 12 fading, 4 interference and 4 drift runs, 98 in all; the quick one has 20.
    std::fprintf(stderr, "bench: %zu receptions of %.0f s each on %d threads ...\n", runs.size(),
                 full.seconds(), kThreads);
    runAll(runs);

    // ---- the tables ---------------------------------------------------------
    std::printf("Sonvale modem benchmark%s: %zu-character English text per point (%s), fixed seeds,\n"
                "carrier %d Hz, AFC limit %d Hz, squelch off. SNR = signal power / noise power in 3000 Hz,\n"
                "noise white over 0..4000 Hz. CER = edit distance / text length, in %%, counting whatever\n"
                "the receiver prints in the %.1f s of noise before and after the signal.\n\n",
                quick ? " (quick subset)" : "", reference.size(),
                quick ? "once" : "twice, with different noise, in the on-frequency and ideal columns", kCarrierHz,
                kAfcLimitHz, kLeadSeconds);

    std::vector<std::vector<Crossing>> crossings;
    printSweepTable(snrs, runs, sweepIndex, reference.size(), crossings);

    std::printf("CCIR fading (two-path Watterson), CER %% (ref = the open terminal's figure in targets.md)\n\n");
    std::printf("%-9s %6s | %8s %6s | %8s %6s\n", "channel", "SNR dB", "BPSK31", "ref", "QPSK31", "ref");
    for (std::size_t p = 0; p < fadingPoints.size(); ++p) {
        const FadingPoint& f = fadingPoints[p];
        // Needs exactly two modes per point, the BPSK31 entry first.
        std::printf("%-9s %6.0f | %8s %6s | %8s %6s\n", f.name, f.snrDb, formatCer(runs[fadingIndex[2 * p]].cer).c_str(),
                    f.reference[0], formatCer(runs[fadingIndex[2 * p + 1]].cer).c_str(), f.reference[1]);
    }
    std::printf("\n");

    std::printf("A stronger BPSK31 station beside the wanted one (wanted at %.0f dB SNR), CER %% (ref: 0)\n\n",
                kInterferenceSnr);
    std::printf("%-22s | %8s | %8s\n", "interferer", "BPSK31", "QPSK31");
    for (std::size_t p = 0; p < interference.size(); ++p) {
        char name[64];
        std::snprintf(name, sizeof name, "+%.0f dB, %.0f Hz away", interference[p].levelDb, interference[p].offsetHz);
        std::printf("%-22s | %8s | %8s\n", name, formatCer(runs[interferenceIndex[2 * p]].cer).c_str(),
                    formatCer(runs[interferenceIndex[2 * p + 1]].cer).c_str());
    }
    std::printf("\n");

    std::printf("Drift tolerance (targets.md: good decoders hold 60 Hz/min BPSK31, 20 Hz/min QPSK31): a\n"
                "%zu-character excerpt sent %d times at %.0f dB SNR, the carrier swept through the set\n"
                "frequency (from %.0f Hz below to %.0f Hz above for BPSK31), CER %%\n\n",
                excerpt.reference.size(), kDriftRepeats, kDriftSnr, driftRates[0] / 120.0 * excerpt.seconds(),
                driftRates[0] / 120.0 * excerpt.seconds());
    std::printf("%-7s %-10s | %8s | %13s\n", "mode", "drift", "CER", "without drift");
    for (int m = 0; m < kModeCount; ++m)
        std::printf("%-7s %3.0f Hz/min | %8s | %13s\n", m == 0 ? "BPSK31" : "QPSK31", driftRates[m],
                    formatCer(runs[driftIndex[2 * m]].cer).c_str(), formatCer(runs[driftIndex[2 * m + 1]].cer).c_str());
    std::printf("\n");

    std::printf("Receive chain speed (one core, thread CPU time, -10 dB recording): BPSK31 %.0fx, QPSK31 %.0fx real time\n",
                speed[0], speed[1]);
    std::printf("Peak memory (ru_maxrss): %.1f MB for a streaming transmitter + channel + receiver process,\n"
                "%.0f MB after the speed runs (engines + recordings in memory), %.0f MB for the whole bench\n\n",
                streamingMegabytes, receiveMegabytes, peakMegabytes());

    // ---- against the targets ------------------------------------------------
    auto verdict = [](bool ok) { return ok ? "meets" : "MISSES"; };
    std::printf("Against targets.md:\n");
    // In the order of kModes. A lower SNR is better, so a goal is met at or below its figure.
    const double goals[kModeCount] = {-13.0, -13.5};
    const double openTerminal[kModeCount] = {-11.3, -8.8};
    for (int m = 0; m < kModeCount; ++m) {
        const auto& c = crossings[m];
        std::printf("  %s 1 %% CER: ours %s, goal %.1f dB or lower (%s), open terminal %.1f dB\n",
                    m == 0 ? "BPSK31" : "QPSK31", formatDb(c[0]).c_str(), goals[m],
                    c[0].snr ? verdict(*c[0].snr <= goals[m]) : "unknown", openTerminal[m]);
        // Compares two crossings of the engine, so it needs both; without them the line is left
        // out.
        if (c[0].snr && c[2].snr)
            std::printf("  %s 40 Hz offset costs %.1f dB, at most 0.5 dB allowed (%s)\n", m == 0 ? "BPSK31" : "QPSK31",
                        *c[2].snr - *c[0].snr, verdict(*c[2].snr - *c[0].snr <= 0.5));
    }
    std::printf("  fading: compare the table with the ref column (ours no worse, clearly better wanted)\n");
    std::printf("  interference: error-free wanted\n");
    // The slower mode decides.
    std::printf("  speed: at least 1000x real time (%s)\n", verdict(std::min(speed[0], speed[1]) >= 1000.0));
    std::printf("  memory: the running program under 100 MB\n");

    // steady_clock does not jump when the system time is set during the run.
    const double minutes =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
    std::printf("\n(%zu receptions, %.1f minutes wall clock)\n", runs.size(), minutes);
    return 0;
}

}  // namespace modemtool
