// The modem benchmark: character error rates of the engine's receiver over
// the simulated channel, next to an ideal receiver's on the same recordings,
// plus speed and memory, each beside its figure in targets.md. It prints
// figures; it passes or fails nothing.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "modem_tool/bench_band.h"
#include "modem_tool/bench_packets.h"
#include "modem_tool/bench_probes.h"
#include "modem_tool/bench_runs.h"
#include "modem_tool/bench_text.h"
#include "modem_tool/cer_crossing.h"
#include "modem_tool/commands.h"
#include "modem_tool/options.h"
#include "simulation/modem_run.h"

namespace modemtool {

// Compares the receiver with an ideal one and with goal figures written into the code. The
// planning functions append receptions to one shared `runs` vector and keep their indices;
// `runAll` then fills in the results, and the print functions read them back through those
// indices. So planning comes before `runAll`, and `findCrossings` comes after it but before the
// sweep table and the verdicts. `runBench` drives this sequence, measures memory and speed ahead
// of the bulk of the work, and branches off early for the band and APRS benches. Error rates are
// held as fractions and become percentages when printed.
const char* const kBenchHelp
    = "Usage: sonvale-modem bench [--quick] [--aprs] [--band [--full]]\n"
      "\n"
      "Measure the modem's receiver on a fixed English text sent through the\n"
      "simulated channel with fixed seeds, and print tables: character error\n"
      "rate (edit distance over text length) against SNR for BPSK31 and QPSK31\n"
      "next to an ideal coherent receiver, with the carrier 40 Hz off and with\n"
      "drift, through CCIR fading, beside stronger PSK31 stations and at the\n"
      "published drift tolerances; then the receive chain's speed on one core\n"
      "and the peak memory; then APRS traffic: the share of packets received\n"
      "letter for letter, many to a transmission and one per transmission, in\n"
      "noise, offset, drift and fading; and how all that compares with\n"
      "targets.md. Runs on two threads, about six minutes in full.\n"
      "\n"
      "Options:\n"
      "  --quick      a subset, about ten seconds\n"
      "  --aprs       only the APRS traffic tables\n"
      "  --band       only the whole-band tables: 2, 4 and 8 APRS stations on one\n"
      "               recording, BPSK31 and QPSK31, at -12, -9 and -6 dB, a weak\n"
      "               station beside a strong one and a strong one with bad IMD;\n"
      "               packets delivered once, duplicates, damaged and false lines,\n"
      "               beside each station heard alone and today's single receiver\n"
      "               with its AFC scan; then CPU and memory with 24 signals.\n"
      "               One recording a point, a few minutes\n"
      "  --full       with --band: three recordings a point\n"
      "  -h, --help   this text\n";

namespace {

// Shared by `runAll`, the APRS bench and the band bench. The speed figure does not depend on it,
// since that is taken on the calling thread before `runAll` starts.
constexpr int kThreads = 2;
// A fraction, so 0.01 is 1 %. The printed labels spell out "1 %" as literal text and do not follow
// this value.
constexpr double kTargetCer = 0.01;
// Indexed by the same mode number as `kBenchModes`. BPSK31 has to stay at 0, because `printFading`
// takes the differential figure from mode 0 and `planFading` asks for it on the BPSK mode alone.
const char* const kModeNames[kBenchModeCount] = {"BPSK31", "QPSK31"};

// A difference of two crossings as printed to a tenth of a dB: one that
// rounds to nothing reads 0.0, never -0.0.
double costDb(double difference) { return std::round(difference * 10.0) / 10.0 + 0.0; }

// ---- white-noise sweeps ------------------------------------------------------

enum Sweep { kOnFrequency, kOffset40, kDrift, kSweepCount };
const char* const kSweepNames[kSweepCount] = {"on freq", "+40 Hz", "drift"};
// Columns of the crossing row: the three sweeps plus the ideal receiver.
enum Column { kEngineColumn, kIdealColumn, kOffsetColumn, kDriftColumn, kColumnCount };
// In the order of `Column`, which is also the order of the cells in the sweep table, so the
// crossing row lines up under them.
const char* const kColumnNames[kColumnCount] = {"on frequency", "ideal", "+40 Hz", "drift"};

// Marks a point that was left out. Zero cannot serve, being the index of the first run.
constexpr std::size_t kNotRun = SIZE_MAX;

// Each `index` list runs parallel to `snrs`, with one entry per SNR even where nothing was run.
// `crossings` is meaningful once `findCrossings` has filled it.
struct Sweeps {
    std::vector<double> snrs;
    std::vector<std::size_t> index[kBenchModeCount][kSweepCount];  // [snr] into the runs, or kNotRun
    Crossing crossings[kBenchModeCount][kColumnCount];
};

// Expects a fresh `sweeps`, since the index lists are appended to. In full, 13 SNRs by 3 sweeps by
// 2 modes give 78 runs; the quick subset has 4 + 1 + 1 per mode, 12 in all.
void planSweeps(Sweeps& sweeps, const Workload& full, bool quick, std::vector<Run>& runs)
{
    if (quick)
        sweeps.snrs = {-14, -12, -10, -8};
    else
        for (int snr = -16; snr <= -4; ++snr)
            sweeps.snrs.push_back(snr);
    for (int m = 0; m < kBenchModeCount; ++m) {
        for (int sweep = 0; sweep < kSweepCount; ++sweep) {
            for (std::size_t s = 0; s < sweeps.snrs.size(); ++s) {
                // Pushed ahead of the skip below, so that a point left out still takes up its
                // place and position `s` keeps meaning `snrs[s]`.
                sweeps.index[m][sweep].push_back(kNotRun);
                // The quick subset runs the offset and drift sweeps at -10 dB alone. Comparing
                // doubles for equality works here because the SNRs are whole numbers.
                if (quick && sweep != kOnFrequency && sweeps.snrs[s] != -10)
                    continue;
                Run run;
                // A pointer, not a copy: the workload must outlive `runs`.
                run.workload = &full;
                run.mode = m;
                run.channel = benchChannel(sweeps.snrs[s]);
                if (sweep == kOffset40)
                    run.channel.offsetHz = 40.0;
                if (sweep == kDrift)
                    run.channel.driftHzPerMin = 1.0;
                // The ideal receiver knows the carrier, so one sweep of it is enough;
                // `findCrossings` takes the ideal column from these same on-frequency runs.
                run.withYardstick = sweep == kOnFrequency;
                // Four times the text: about 0.1 dB of chance left in a 1 %
                // point instead of 0.2. The offset and drift columns too,
                // since what they cost is the difference of two such points
                // (with one recording, the +40 Hz column's station found a few
                // seconds late or early moved QPSK31's cost by 0.3 dB).
                run.repeats = quick ? 1 : 4;
                // Taken before the push, when the size equals the position the run is about to
                // get. An index stays valid when the vector grows and moves its elements, which a
                // pointer would not.
                sweeps.index[m][sweep][s] = runs.size();
                runs.push_back(run);
            }
        }
    }
}

// Turns a fraction into a percentage without the sign: 0.0123 becomes "1.23".
std::string formatCer(double cer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 100.0 * cer);
    return text;
}

// Works out, for each mode and column, the SNR where the error rate crosses `kTargetCer`.
// `textLength` is the length of the reference text in characters.
void findCrossings(Sweeps& sweeps, const std::vector<Run>& runs, std::size_t textLength)
{
    for (int m = 0; m < kBenchModeCount; ++m) {
        for (int column = 0; column < kColumnCount; ++column) {
            // The engine and ideal columns both fall through to the on-frequency sweep; they
            // differ in which error rate is read from its runs.
            const int sweep = column == kOffsetColumn  ? kOffset40
                              : column == kDriftColumn ? kDrift
                                                       : kOnFrequency;
            std::vector<double> snrs, cers;
            for (std::size_t s = 0; s < sweeps.snrs.size(); ++s) {
                const std::size_t i = sweeps.index[m][sweep][s];
                // Dropping the point from both lists keeps `snrs` and `cers` in step. In the quick
                // subset the offset and drift columns are left with a single point.
                if (i == kNotRun)
                    continue;
                snrs.push_back(sweeps.snrs[s]);
                cers.push_back(column == kIdealColumn ? runs[i].yardstickCer : runs[i].cer);
            }
            sweeps.crossings[m][column] = snrAtCer(snrs, cers, kTargetCer, textLength);
        }
    }
}

void printSweeps(const Sweeps& sweeps, const std::vector<Run>& runs)
{
    std::printf(
        "White noise: CER %% against SNR (ideal = coherent matched filter, known carrier and timing,\n"
        "same back end; +40 Hz = carrier 40 Hz off, AFC limit 50 Hz; drift = 1 Hz/min from on "
        "frequency)\n\n");
    std::printf("SNR dB |");
    for (int m = 0; m < kBenchModeCount; ++m)
        std::printf(" %8s %8s %8s %8s |", kModeNames[m], "ideal", kSweepNames[kOffset40],
                    kSweepNames[kDrift]);
    std::printf("\n");
    for (std::size_t s = 0; s < sweeps.snrs.size(); ++s) {
        std::printf("%6.0f |", sweeps.snrs[s]);
        for (int m = 0; m < kBenchModeCount; ++m) {
            // Gives one table cell for the current SNR and mode, or a dash where the point was not
            // run. The strings it returns are temporaries that live until the end of the `printf`
            // statement, which is why `c_str()` may be passed straight in.
            auto cell = [&](int sweep, bool ideal) {
                const std::size_t i = sweeps.index[m][sweep][s];
                if (i == kNotRun)
                    return std::string("-");
                return formatCer(ideal ? runs[i].yardstickCer : runs[i].cer);
            };
            std::printf(" %8s %8s %8s %8s |", cell(kOnFrequency, false).c_str(),
                        cell(kOnFrequency, true).c_str(), cell(kOffset40, false).c_str(),
                        cell(kDrift, false).c_str());
        }
        std::printf("\n");
    }
    std::printf("1 %% at |");
    for (int m = 0; m < kBenchModeCount; ++m) {
        for (int column = 0; column < kColumnCount; ++column)
            std::printf(" %8s", formatCrossing(sweeps.crossings[m][column], false).c_str());
        std::printf(" |");
    }
    std::printf("\n\n");

    for (int m = 0; m < kBenchModeCount; ++m) {
        const Crossing* c = sweeps.crossings[m];
        std::printf("%s: 1 %% CER at %s; ideal receiver %s", kModeNames[m],
                    formatCrossing(c[kEngineColumn], true).c_str(),
                    formatCrossing(c[kIdealColumn], true).c_str());
        // An optional. The differences below are printed only when both of their crossings exist,
        // because reading an empty one is undefined.
        const auto& engine = c[kEngineColumn].snr;
        // Positive when the engine needs more signal than the ideal receiver: -11.5 against -12.3
        // dB is a margin of 0.8 dB.
        if (engine && c[kIdealColumn].snr)
            std::printf(", margin %.1f dB", *engine - *c[kIdealColumn].snr);
        // The SNR the offset sweep needs beyond the on-frequency one: crossings at -12.0 and -11.8
        // dB make a cost of 0.2 dB.
        if (engine && c[kOffsetColumn].snr)
            std::printf("; 40 Hz offset costs %.1f dB", costDb(*c[kOffsetColumn].snr - *engine));
        if (engine && c[kDriftColumn].snr)
            std::printf("; drift costs %.1f dB", costDb(*c[kDriftColumn].snr - *engine));
        std::printf("\n");
        for (int column = 0; column < kColumnCount; ++column) {
            // A relapse is an SNR where the rate is above 1 % again despite the crossing reported.
            // Listing them shows when the curve is not smooth and the single figure deserves less
            // weight.
            if (c[column].relapses.empty())
                continue;
            std::printf("  * %s: above 1 %% again at", kColumnNames[column]);
            for (double snr : c[column].relapses)
                std::printf(" %.0f", snr);
            std::printf(" dB\n");
        }
    }
    std::printf("\n");
}

// ---- fading ----------------------------------------------------------------

struct FadingPoint {
    const char* name;
    sim::FadingProfile profile;
    double snrDb;
    // Fractions, so 0.07 stands for 7.0 %. Zero or more counts as a reference, and a negative
    // value keeps the point out of the score.
    double reference[kBenchModeCount];  // the open terminal's CER in targets.md, or -1
    std::size_t index[kBenchModeCount] = {kNotRun, kNotRun};
};

// Plans both modes at each point: 18 runs in full, 2 in the quick subset. The returned points
// carry the run indices that `printFading` needs.
std::vector<FadingPoint> planFading(const Workload& full, bool quick, std::vector<Run>& runs)
{
    // (The open terminal was not measured on the good channel.)
    std::vector<FadingPoint> points = {
        {"good", sim::kCcirGood, -4, {-1, -1}},
        {"good", sim::kCcirGood, 0, {-1, -1}},
        {"good", sim::kCcirGood, 4, {-1, -1}},
        {"moderate", sim::kCcirModerate, -4, {0.07, -1}},
        {"moderate", sim::kCcirModerate, 0, {0.05, 0.047}},
        {"moderate", sim::kCcirModerate, 4, {-1, -1}},
        {"poor", sim::kCcirPoor, -4, {-1, -1}},
        {"poor", sim::kCcirPoor, 0, {0.065, -1}},
        {"poor", sim::kCcirPoor, 4, {0.023, 0.011}},
    };
    // Picks by position, so reordering the table changes what the quick subset runs. This entry
    // has a reference for both modes, which leaves two comparisons to score.
    if (quick)
        points = {points[4]};  // moderate, 0 dB
    // By reference, so that the indices end up in the points returned and not in a copy.
    for (FadingPoint& p : points) {
        for (int m = 0; m < kBenchModeCount; ++m) {
            Run run;
            run.workload = &full;
            run.mode = m;
            run.channel = benchChannel(p.snrDb);
            run.channel.fading = p.profile;
            // Differential detection is the "plain" column, which exists for BPSK31 alone.
            run.withDifferential = kBenchModes[m] == psk31::Mode::Bpsk;
            p.index[m] = runs.size();
            runs.push_back(run);
        }
    }
    return points;
}

// Returns how many points with a reference figure we match or beat, of how many.
std::pair<int, int> printFading(const std::vector<FadingPoint>& points, const std::vector<Run>& runs)
{
    std::printf(
        "CCIR fading (two-path Watterson), CER %% (ref = the open terminal's figure in targets.md;\n"
        "plain = BPSK31 differential detection with known timing and no carrier tracking, same\n"
        "recording, for scale)\n\n");
    std::printf("%-9s %6s | %8s %6s %6s | %8s %6s\n", "channel", "SNR dB", "BPSK31", "plain", "ref", "QPSK31",
                "ref");
    // With the table as it stands, `compared` reaches 6 in full and 2 in the quick subset.
    int matched = 0, compared = 0;
    for (const FadingPoint& p : points) {
        // By mode, then measured figure and reference. A point without a reference leaves its
        // second cell blank.
        std::string cells[kBenchModeCount][2];
        for (int m = 0; m < kBenchModeCount; ++m) {
            const double cer = runs[p.index[m]].cer;
            cells[m][0] = formatCer(cer);
            if (p.reference[m] >= 0) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "%.1f", 100.0 * p.reference[m]);
                cells[m][1] = ref;
                ++compared;
                // Adds one when true. The unrounded rate is compared, so 0.05004 prints as 5.00
                // and still fails to match a reference of 0.05.
                matched += cer <= p.reference[m];
            }
        }
        std::printf("%-9s %6.0f | %8s %6s %6s | %8s %6s\n", p.name, p.snrDb, cells[0][0].c_str(),
                    formatCer(runs[p.index[0]].differentialCer).c_str(), cells[0][1].c_str(),
                    cells[1][0].c_str(), cells[1][1].c_str());
    }
    std::printf("\n");
    return {matched, compared};
}

// ---- a stronger neighbour ------------------------------------------------------

constexpr double kInterferenceSnr = -6.0;

// One table row. `offsetHz` is how far the neighbour lies from the wanted station, and `index`
// holds one run per mode.
struct InterferencePoint {
    double levelDb, offsetHz;  // levelDb 0: the same recording without the neighbour
    std::size_t index[kBenchModeCount] = {kNotRun, kNotRun};
};

// The first point is the control: the wanted signal alone.
std::vector<InterferencePoint> planInterference(const Workload& full, bool quick, std::vector<Run>& runs)
{
    std::vector<InterferencePoint> points = {{0, 0}, {10, 60}, {20, 100}};
    // The control has to stay first even here, since `printInterference` measures the other points
    // against `points[0]`.
    if (quick)
        points = {points[0], points[2]};
    for (InterferencePoint& p : points) {
        for (int m = 0; m < kBenchModeCount; ++m) {
            Run run;
            run.workload = &full;
            run.mode = m;
            run.channel = benchChannel(kInterferenceSnr);
            // A level of 0 switches the neighbour off. The neighbour sends BPSK31 whichever mode
            // the wanted station uses.
            run.channel.interferer = {p.levelDb != 0, p.levelDb, p.offsetHz, psk31::Mode::Bpsk};
            p.index[m] = runs.size();
            runs.push_back(run);
        }
    }
    return points;
}

// A neighbour may cost nothing beyond what the noise alone costs (with three
// characters of slack for chance).
constexpr double kNeighbourSlack = 0.001;

// Returns how many cases did as well as without the neighbour, of how many.
std::pair<int, int> printInterference(const std::vector<InterferencePoint>& points,
                                      const std::vector<Run>& runs)
{
    std::printf(
        "A stronger BPSK31 station beside the wanted one (wanted at %.0f dB SNR), CER %% (ref: "
        "error-free)\n\n",
        kInterferenceSnr);
    std::printf("%-22s | %8s | %8s\n", "interferer", kModeNames[0], kModeNames[1]);
    int clean = 0, cases = 0;
    for (const InterferencePoint& p : points) {
        char name[64];
        if (p.levelDb == 0)
            std::snprintf(name, sizeof name, "none");
        else
            std::snprintf(name, sizeof name, "+%.0f dB, %.0f Hz away", p.levelDb, p.offsetHz);
        std::printf("%-22s | %8s | %8s\n", name, formatCer(runs[p.index[0]].cer).c_str(),
                    formatCer(runs[p.index[1]].cer).c_str());
        // The control gets its row in the table but is not scored, as it would be compared with
        // itself.
        if (p.levelDb == 0)
            continue;
        // `cases` advances together with `m`, so each mode counts as a case: 4 in full, 2 in the
        // quick subset. With a control rate of 0.0200 the limit is 0.0210, so 0.0205 passes and
        // 0.0215 does not.
        for (int m = 0; m < kBenchModeCount; ++m, ++cases)
            clean += runs[p.index[m]].cer <= runs[points[0].index[m]].cer + kNeighbourSlack;
    }
    std::printf("\n");
    return {clean, cases};
}

// ---- drift at the published tolerances ---------------------------------------

// Drift at these rates would carry a long text out of the AFC range, so this
// test sends a short excerpt several times, the carrier swept through the set
// frequency, next to the same without drift.
constexpr double kDriftSnr = -8.0;
// The excerpt is short, so it is sent several times to gather enough characters for a steady error
// rate.
constexpr int kDriftRepeats = 4;
// In mode order, BPSK31 first.
constexpr double kDriftRates[kBenchModeCount] = {60.0, 20.0};  // Hz/min

// Indices into the runs, by mode: the drifting reception and its twin without drift.
struct DriftTolerance {
    std::size_t drifting[kBenchModeCount];
    std::size_t steady[kBenchModeCount];
};

// Adds four runs, a drifting and a steady one per mode, in the quick subset as well. `excerpt` is
// kept by pointer and must outlive the runs.
DriftTolerance planDriftTolerance(const Workload& excerpt, std::vector<Run>& runs)
{
    DriftTolerance plan{};
    for (int m = 0; m < kBenchModeCount; ++m) {
        for (bool drifting : {true, false}) {
            Run run;
            run.workload = &excerpt;
            run.mode = m;
            run.repeats = kDriftRepeats;
            run.channel = benchChannel(kDriftSnr);
            if (drifting) {
                // Hz/min over 60 is Hz per second, times the duration with the lead-in noise
                // counted. At 60 Hz/min, 30 s in total sweeps 30 Hz; starting at -15 Hz then ends
                // the excerpt at +15 Hz, passing the set frequency midway. Without the starting
                // offset the whole sweep would lie on one side and use up the AFC range sooner.
                const double sweptHz = kDriftRates[m] / 60.0 * (excerpt.seconds() + kBenchLeadSeconds);
                run.channel.driftHzPerMin = kDriftRates[m];
                run.channel.offsetHz = -sweptHz / 2.0;
            }
            (drifting ? plan.drifting : plan.steady)[m] = runs.size();
            runs.push_back(run);
        }
    }
    return plan;
}

void printDriftTolerance(const DriftTolerance& plan, const Workload& excerpt, const std::vector<Run>& runs)
{
    // Dividing by 120 converts from minutes to seconds and halves in one step: 60 Hz/min over a 20
    // s excerpt gives 10 Hz.
    const double halfSweep = kDriftRates[0] / 120.0 * excerpt.seconds();
    std::printf(
        "Drift tolerance (targets.md: good decoders hold 60 Hz/min BPSK31, 20 Hz/min QPSK31): a\n"
        "%zu-character excerpt sent %d times at %.0f dB SNR, the carrier swept through the set\n"
        "frequency (BPSK31 from %.0f Hz below to %.0f Hz above), CER %%\n\n",
        excerpt.reference.size(), kDriftRepeats, kDriftSnr, halfSweep, halfSweep);
    std::printf("%-7s %-10s | %8s | %13s\n", "mode", "drift", "CER", "without drift");
    for (int m = 0; m < kBenchModeCount; ++m)
        std::printf("%-7s %3.0f Hz/min | %8s | %13s\n", kModeNames[m], kDriftRates[m],
                    formatCer(runs[plan.drifting[m]].cer).c_str(),
                    formatCer(runs[plan.steady[m]].cer).c_str());
    std::printf("\n");
}

// ---- against targets.md --------------------------------------------------------

const char* verdict(bool ok) { return ok ? "meets" : "MISSES"; }

// Whether 1 % CER is reached at `goalDb` or lower; unknown when the sweep
// does not show it.
const char* crossingVerdict(const Crossing& c, double goalDb)
{
    // A crossing inside the sweep decides the matter directly, on the unrounded value.
    if (c.snr)
        return verdict(*c.snr <= goalDb);
    // No crossing because the rate was already under 1 % at the low end. The true point lies at or
    // below `edge`, so an edge at or below the goal proves it met: -16 against -13 does, while -14
    // against -14.5 proves nothing.
    if (c.measured && c.belowSweep && c.edge <= goalDb)
        return "meets";
    // The opposite case: 1 % was not reached by the top of the sweep, so the true point lies above
    // `edge`. If that edge is at or above the goal, the goal is missed for certain.
    if (c.measured && !c.belowSweep && c.edge >= goalDb)
        return "MISSES";
    return "unknown";
}

// Sets the results beside their goals. The pairs are (passed, compared) as returned by the print
// functions, and `speed` must point to one value per mode.
void printTargets(const Sweeps& sweeps, std::pair<int, int> fading, std::pair<int, int> interference,
                  const double* speed, double streamingMegabytes)
{
    const double goals[kBenchModeCount] = {-13.0, -14.5};
    // Printed for comparison; no verdict depends on it.
    const double openTerminal[kBenchModeCount] = {-11.3, -8.8};
    std::printf("Against targets.md:\n");
    for (int m = 0; m < kBenchModeCount; ++m) {
        const Crossing* c = sweeps.crossings[m];
        std::printf("  %s 1 %% CER: ours %s, goal %.1f dB or lower (%s); open terminal %.1f dB\n",
                    kModeNames[m], formatCrossing(c[kEngineColumn], true).c_str(), goals[m],
                    crossingVerdict(c[kEngineColumn], goals[m]), openTerminal[m]);
        if (c[kEngineColumn].snr && c[kOffsetColumn].snr) {
            // The verdict uses the exact cost and the print a rounded one, so a cost of 0.52 dB
            // reads 0.5 and still misses.
            const double cost = *c[kOffsetColumn].snr - *c[kEngineColumn].snr;
            std::printf("  %s carrier 40 Hz off costs %.1f dB, at most 0.5 dB (%s)\n", kModeNames[m],
                        costDb(cost), verdict(cost <= 0.5));
        }
    }
    std::printf(
        "  fading: no worse than the open terminal at %d of %d points (%s; clearly better is the aim)\n",
        fading.first, fading.second, verdict(fading.first == fading.second));
    std::printf("  stronger neighbour: costs nothing (within 0.1 %%) in %d of %d cases (%s)\n",
                interference.first, interference.second, verdict(interference.first == interference.second));
    // The slower of the two modes has to reach the goal.
    std::printf("  speed: at least 1000x real time on one core (%s)\n",
                verdict(std::min(speed[0], speed[1]) >= 1000.0));
    // Given without a verdict, because the goal is for the whole program and the figure covers the
    // modem's part.
    std::printf("  memory: the whole program under 100 MB; the modem's part is %.1f MB\n",
                streamingMegabytes);
}

// The APRS goals: 1 % CER where prose has it, and 90 % of packets exact
// within 1 dB of that. The points to a hundredth: rounded to a tenth, a
// point a hair above its goal read as the goal itself, and still missed.
void printPacketTargets(const PacketBenchResult& r)
{
    // The same goals as in `printTargets`, held separately: a change to one needs the same change
    // in the other.
    const double goals[kBenchModeCount] = {-13.0, -14.5};
    for (int m = 0; m < kBenchModeCount; ++m) {
        const auto& cer = r.snrFor1PercentCer[m];
        if (cer)
            std::printf("  %s APRS traffic 1 %% CER: ours %.2f dB, goal %.1f dB or lower (%s)\n",
                        kModeNames[m], *cer, goals[m], verdict(*cer <= goals[m]));
        else
            std::printf("  %s APRS traffic 1 %% CER: not crossed inside the sweep\n", kModeNames[m]);
        // 0 is the long transmission and 1 the single packets, the order in which `runPacketBench`
        // fills `snrFor90`.
        for (int way = 0; way < 2; ++way) {
            const auto& p90 = r.snrFor90[m][way];
            // One dB of allowance on the character goal: -12.0 dB for BPSK31 and -13.5 dB for
            // QPSK31.
            const double limit = goals[m] + 1.0;
            if (p90)
                std::printf("  %s 90 %% of packets exact (%s): %.2f dB, goal %.1f dB or lower (%s)\n",
                            kModeNames[m], way == 0 ? "long transmissions" : "one packet each", *p90, limit,
                            verdict(*p90 <= limit));
            else
                std::printf("  %s 90 %% of packets exact (%s): not reached inside the sweep\n", kModeNames[m],
                            way == 0 ? "long transmissions" : "one packet each");
        }
    }
}

}  // namespace

int runBench(const std::vector<std::string>& args)
{
    const ParsedArgs parsed
        = parseArgs(args, {{"quick", false}, {"aprs", false}, {"band", false}, {"full", false}});
    // Answered ahead of the checks below, so asking for help together with a misplaced option
    // still prints the text.
    if (parsed.help) {
        std::cout << kBenchHelp;
        return 0;
    }
    if (!parsed.positional.empty())
        throw UsageError("bench takes no file names");
    const bool quick = parsed.has("quick");
    // Started before the memory and speed measurements, so the minutes printed at the end include
    // them and the APRS bench.
    const auto started = std::chrono::steady_clock::now();
    if (parsed.has("full") && !parsed.has("band"))
        throw UsageError("--full goes with --band");
    // Takes precedence over `--aprs`, and `--quick` has no effect on it.
    if (parsed.has("band")) {
        runBandBench(parsed.has("full") ? 3 : 1, kThreads);
        return 0;
    }
    if (parsed.has("aprs")) {
        printPacketTargets(runPacketBench(quick, kThreads));
        return 0;
    }

    // Memory first, while this process holds nothing big.
    const double streamingMegabytes = streamingReceiverMegabytes(std::string(kBenchText), benchReceiver(0));

    // Both workloads are declared before `runs` and live to the end of the function, as the runs
    // point to them.
    const Workload full(kBenchText, true);
    // The excerpt is the text up to this phrase. Should the phrase disappear from the text, `find`
    // returns `npos` and `substr` yields the whole of it, making the drift sweep far wider.
    const Workload excerpt(kBenchText.substr(0, kBenchText.find(" The name")), false);

    std::vector<Run> runs;
    Sweeps sweeps;
    // The planners may be called in a different order, since each records the positions it gets,
    // but they must all be done before `runAll`.
    planSweeps(sweeps, full, quick, runs);
    const std::vector<FadingPoint> fading = planFading(full, quick, runs);
    const std::vector<InterferencePoint> interference = planInterference(full, quick, runs);
    const DriftTolerance driftTolerance = planDriftTolerance(excerpt, runs);

    // Measured before the worker threads exist, so the bench's own receptions do not compete for
    // the processor or its caches.
    double speed[kBenchModeCount];
    for (int m = 0; m < kBenchModeCount; ++m) {
        sim::ChannelConfig channel = benchChannel(-10.0);
        // Fixed, so that repeated benches time the same recording.
        channel.seed = 1;
        const sim::ChannelOutput air
            = sim::throughChannel(full.keyed[m], channel, kBenchLeadSeconds, kBenchTailSeconds);
        // The recording is made beforehand; its samples are what goes into the timed reception.
        speed[m] = receiveSpeed(air.samples, benchReceiver(m));
    }

    // Goes to stderr, so redirecting stdout saves the tables without the progress note.
    std::fprintf(stderr, "sonvale-modem bench: %zu receptions on %d threads ...\n", runs.size(), kThreads);
    runAll(runs, kThreads);
    findCrossings(sweeps, runs, full.reference.size());

    std::printf(
        "Sonvale modem benchmark%s: a %zu-character English text per point, fixed seeds,\n"
        "carrier %d Hz, AFC limit %d Hz, squelch off.%s\n"
        "SNR = signal power / noise power in 3000 Hz, noise white over 0..4000 Hz.\n"
        "CER = edit distance / text length, in %%, counting whatever the receiver prints\n"
        "in the %.1f s of noise before and after the signal.\n\n",
        quick ? " (quick subset)" : "", full.reference.size(), kBenchCarrierHz, kBenchAfcLimitHz,
        quick ? "" : " The white-noise table sends it 4 times a point.", kBenchLeadSeconds);
    printSweeps(sweeps, runs);
    // The scores are kept because `printTargets` needs them after the remaining tables.
    const auto fadingScore = printFading(fading, runs);
    const auto interferenceScore = printInterference(interference, runs);
    printDriftTolerance(driftTolerance, excerpt, runs);
    std::printf(
        "Receive chain speed (one core, thread CPU time, -10 dB recording): %s %.0fx, %s %.0fx real time\n",
        kModeNames[0], speed[0], kModeNames[1], speed[1]);
    // `ru_maxrss` is a high-water mark that does not come down again. That is why the streaming
    // figure was taken first, and why the bench's own peak is read here, before the APRS bench can
    // raise it.
    std::printf(
        "Peak memory (ru_maxrss): %.1f MB for a process streaming transmitter, channel and receiver;\n"
        "%.0f MB for this whole bench (recordings held in memory)\n\n",
        streamingMegabytes, peakMegabytes());
    const PacketBenchResult packets = runPacketBench(quick, kThreads);
    printTargets(sweeps, fadingScore, interferenceScore, speed, streamingMegabytes);
    printPacketTargets(packets);

    const double minutes
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
    // Counts the planned runs, with repeats of one run not counted separately and APRS receptions
    // left out: 106 in full, 22 in the quick subset.
    std::printf("\n(%zu receptions, %.1f minutes wall clock)\n", runs.size(), minutes);
    return 0;
}

}  // namespace modemtool
