/*
 * Measures how many packets a bank of receivers gets out of made-up recordings with several
 * stations on the air, and prints it beside what single receivers get from the same audio.
 * planPoints lists the test conditions; worker threads each take a point and run simulate on it,
 * which makes the recordings, decodes them in four ways and adds the counts to the point.
 * Everything random comes from the point's seed, so a station heard alone and the same station in
 * the crowd differ by nothing but the other stations. Tables and CPU figures are printed after the
 * workers have ended.
 */
#include "modem_tool/bench_band.h"

#include <sys/resource.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "band/LineCopies.h"
#include "modem_tool/band_lines.h"
#include "modem_tool/bench_probes.h"
#include "modem_tool/bench_runs.h"
#include "psk31/band_bank.h"
#include "simulation/aprs_traffic.h"
#include "simulation/band_recording.h"
#include "simulation/edit_distance.h"

namespace modemtool {
namespace {

// What the gateway puts ahead of each packet it sends.
const std::string kFraming = "\rAPRS TEST\r";
constexpr int kPacketsPerStation = 5;
constexpr int kSquelch = 25;  // the program's default
constexpr int kStationLowHz = 400, kStationHighHz = 2600;
constexpr double kMinApartHz = 60.0;
constexpr double kLatestStartSeconds = 6.0;
constexpr double kLeastGapSeconds = 1.0, kMostGapSeconds = 6.0;
// Today's AFC scan, at the program's defaults: 50 Hz steps over 100 Hz,
// 3 s after the last signal, 2 s between steps; the AFC limit is the step.
constexpr int kScanStepHz = 50, kScanRangeHz = 100, kScanDelay1 = 3, kScanDelay2 = 2;

// The SplitMix64 generator. Its whole state is the seed, so equal seeds replay the same draws on
// any platform; adding or reordering a draw changes all that come after it.
struct Rng {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi)
    {
        // Dropping 11 of the 64 bits leaves 53, as many as a double holds exactly, so the fraction
        // lies in [0, 1).
        return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53);
    }
};

struct Station {
    int frequencyHz = 0;
    double levelDb = 0;
    double imdDb = 0;
};

// One row of the table: the conditions set by planPoints, then the counters simulate adds to. One
// worker at a time owns a point, so the counters need no lock.
struct Point {
    std::string name;
    int mode = 0;
    double snrDb = 0;
    std::vector<Station> stations;
    uint64_t seed = 1;
    int recordings = 1;
    // Results, over all its recordings.
    int sent = 0, alone = 0, tuned = 0;
    // Counts of the lines that passed the header check: a sent packet's first arrival, its
    // repeats, near copies, and the rest. The bank and the single receiver are judged by the same
    // rules.
    struct Tally {
        int once = 0, duplicates = 0, damaged = 0, falseSource = 0;
        int falseFromMain = 0;  // of falseSource, the main receiver's
    } bank, single;
    int mostSignals = 0;
};

// Stations at random carriers at least kMinApartHz apart.
std::vector<Station> randomStations(int count, Rng& rng)
{
    std::vector<Station> stations;
    // Draws that land too close are thrown away, so the count must fit the range or the loop
    // cannot end. Eight do fit: seven placed stations rule out at most 7 * 119 = 833 of the 2201
    // whole carriers.
    while (int(stations.size()) < count) {
        const int hz = int(std::lround(rng.uniform(kStationLowHz, kStationHighHz)));
        const bool apart = std::all_of(stations.begin(), stations.end(), [&](const Station& s) {
            return std::abs(s.frequencyHz - hz) >= kMinApartHz;
        });
        if (apart)
            stations.push_back({hz, 0.0, 0.0});
    }
    return stations;
}

double keyedSeconds(const std::string& text, psk31::Mode mode)
{
    // The duration is taken from the samples really made for the text, so whatever the modulation
    // adds around the characters is counted and a station does not overlap itself.
    return double(sim::transmit(text, {mode, 1000}).size()) / psk31::kSampleRate;
}

struct Recording {
    std::vector<int16_t> samples;
    std::vector<std::vector<std::string>> packets;  // per station
};

// Every station sends its packets one to a transmission, from a random
// start, with random gaps; `only` >= 0 keeps that station alone on the air
// (same noise).
Recording record(const Point& point, uint64_t seed, const std::vector<std::string>& traffic, int only)
{
    Rng rng{seed};
    const psk31::Mode mode = kBenchModes[point.mode];
    std::vector<sim::BandStation> transmissions;
    Recording out;
    for (std::size_t s = 0; s < point.stations.size(); ++s) {
        out.packets.emplace_back();
        double at = rng.uniform(0.0, kLatestStartSeconds);
        for (int p = 0; p < kPacketsPerStation; ++p) {
            // The traffic list holds five packets a station in a row: station 2 reads entries 10
            // to 14. It must be at least stations times kPacketsPerStation long.
            const std::string& packet = traffic[s * kPacketsPerStation + std::size_t(p)];
            out.packets.back().push_back(packet);
            sim::BandStation t;
            t.frequencyHz = point.stations[s].frequencyHz;
            t.levelDb = point.stations[s].levelDb;
            t.imdDb = point.stations[s].imdDb;
            t.startSeconds = at;
            // The leading carriage return ends any noise gathered before the packet, so the packet
            // starts on a line of its own. The line APRS TEST has no '>' and is dropped by the
            // header check.
            t.text = kFraming + packet + "\r";
            at += keyedSeconds(t.text, mode) + rng.uniform(kLeastGapSeconds, kMostGapSeconds);
            // The test comes after all the random draws. Skipping a station any earlier would
            // shift the draws of those behind it, and the lone recording would no longer match the
            // crowded one in timing.
            if (only < 0 || only == int(s))
                transmissions.push_back(t);
        }
    }
    sim::BandConfig config;
    config.mode = mode;
    config.snrDb = point.snrDb;
    config.tailSeconds = 3.0;
    // The noise gets its own seed, derived from the recording's, so it does not depend on `only`
    // or on how many random numbers the timing used.
    config.seed = seed ^ 0x5a5a5a5aull;
    out.samples = sim::bandRecording(transmissions, config).audio.samples;
    return out;
}

// A line that differs from a packet sent in no more than a third of its
// letters is a copy of it, damaged (a lost callsign's letters too).
bool isDamagedCopy(const std::string& line, const std::set<std::string>& sent)
{
    // Multiplying avoids rounding: a packet of 60 letters allows up to 20 edits, one of 59 letters
    // 19. An exact copy would match too, so tally looks for those first.
    for (const std::string& p : sent)
        if (sim::editDistance(line, p) * 3 <= p.size())
            return true;
    return false;
}

// The lines as the gateway passes them on (noise before the source
// dropped, a sound header), merged across receivers when `merge`, counted
// against what the stations sent.
void tally(const std::vector<HeardLine>& lines, const Recording& rec, bool merge, Point::Tally& t)
{
    // Both sets live for one recording, so a packet text that turns up again in another recording
    // is not counted as a duplicate.
    std::set<std::string> sentPackets, delivered;
    for (const auto& station : rec.packets)
        sentPackets.insert(station.begin(), station.end());
    LineCopies copies;
    for (const HeardLine& line : lines) {
        const std::string text = dropNoiseBeforeSource(line.text);
        if (!hasValidHeader(text))
            continue;  // the gateway drops it
        // Merging follows the header check, so rejected lines are not shown to the copy filter.
        // The end sample is turned into milliseconds for it.
        if (merge
            && !copies.IsNew(text, line.frequencyHz, int64_t(line.endSample) * 1000 / psk31::kSampleRate))
            continue;
        // insert reports whether the text was new to the set, which sends the first arrival to
        // `once` and later ones to `duplicates`.
        if (sentPackets.count(text))
            (delivered.insert(text).second ? t.once : t.duplicates)++;
        else if (isDamagedCopy(text, sentPackets))
            ++t.damaged;
        else {
            ++t.falseSource;
            t.falseFromMain += line.receiver == 0;
        }
    }
}

// The main receiver alone, as the program runs it today: the AFC scan
// steps around `centreHz` once the band has been quiet for a while.
std::vector<HeardLine> receiveScanning(const std::vector<int16_t>& samples, psk31::Mode mode, int centreHz)
{
    psk31::Engine engine;
    engine.setRxMode(mode);
    engine.setRxFrequency(centreHz);
    engine.setAfcLimit(kScanStepHz);
    engine.setSquelch(kSquelch, 0);
    // With a range of 100 and steps of 50 this gives 3 positions with the centre at index 1. A
    // range below one step would give -1, raised to 0, and the scan below is then skipped, which
    // also keeps its modulo from dividing by zero.
    const int positions = std::max(2 * (kScanRangeHz / kScanStepHz) - 1, 0);
    const int centre = (positions - 1) / 2;
    int index = centre;
    long tick = 0, lastSignal = 0, lastScan = 0;
    std::vector<HeardLine> lines;
    BandLines gather;
    std::size_t at = 0;
    auto drain = [&] {
        psk31::Event event;
        while (engine.pollEvent(event)) {
            // Just data at or above the squelch level holds the scan off; weaker data lets the
            // quiet time run on.
            if (event.kind == psk31::Event::Kind::DataReady && event.quality >= kSquelch)
                lastSignal = tick;
            gather.add(event, at, lines);
        }
    };
    // Each pass is one second of audio, so `tick` counts seconds of the recording, not of the
    // clock on the wall.
    for (; at < samples.size(); at += psk31::kSampleRate) {
        engine.processRx(samples.data() + at, std::min<std::size_t>(psk31::kSampleRate, samples.size() - at));
        drain();
        ++tick;
        if (positions > 0 && tick - lastSignal >= kScanDelay1 && tick - lastScan >= kScanDelay2) {
            // The offset is read before the index moves on. On a band quiet from the start, tick 3
            // sets the centre itself, tick 5 goes 50 Hz up and tick 7 goes 50 Hz down. The index
            // is kept when a signal stops the scan, which later resumes at the next position.
            const int offset = index - centre;
            index = (index + 1) % positions;
            engine.setRxFrequency(std::clamp(centreHz + kScanStepHz * offset, 100, 2900));
            lastScan = tick;
        }
    }
    at = samples.size();
    engine.flushRx();
    engine.processRx(nullptr, 0);
    drain();
    return lines;
}

// Decodes with one receiver set on the station's own carrier and counts how many of its packets
// came through whole. This is the yardstick for the bank, so neither the header check nor the
// merging is applied.
int countTuned(const std::vector<int16_t>& samples, psk31::Mode mode, const Station& station,
               const std::vector<std::string>& packets)
{
    sim::RxSettings rx;
    rx.mode = mode;
    rx.frequencyHz = station.frequencyHz;
    rx.afcLimitHz = kScanStepHz;
    rx.squelch = kSquelch;
    BandLines gather;
    std::vector<HeardLine> lines;
    for (const psk31::Event& e : sim::receiveEvents(samples, rx).events)
        gather.add(e, 0, lines);
    // A set, so a packet heard twice counts once.
    std::set<std::string> got;
    for (const HeardLine& l : lines)
        got.insert(dropNoiseBeforeSource(l.text));
    int n = 0;
    for (const std::string& p : packets)
        n += int(got.count(p));
    return n;
}

void simulate(Point& point)
{
    const psk31::Mode mode = kBenchModes[point.mode];
    for (int r = 0; r < point.recordings; ++r) {
        // Points lie 100 apart in seed. Since 7919 shares no factor with 100, two points cannot
        // meet on the same recording seed below 100 recordings each.
        const uint64_t seed = point.seed + uint64_t(r) * 7919u;
        const std::vector<std::string> traffic
            = sim::aprsPackets(seed, int(point.stations.size()) * kPacketsPerStation);
        const Recording rec = record(point, seed, traffic, -1);
        for (const auto& p : rec.packets)
            point.sent += int(p.size());
        // Each station costs one more recording and two decodes, so the work for a point grows
        // faster than its number of stations. The packet lists of `rec` serve for both, since
        // record fills them in for all stations even when one is on the air.
        for (std::size_t s = 0; s < point.stations.size(); ++s) {
            const Recording alone = record(point, seed, traffic, int(s));
            point.alone += countTuned(alone.samples, mode, point.stations[s], rec.packets[s]);
            point.tuned += countTuned(rec.samples, mode, point.stations[s], rec.packets[s]);
        }
        // The program as it will run: the main receiver where the operator
        // tuned it (the first station) and the bank, one list of lines.
        const BandReception band = receiveBand(rec.samples, mode, psk31::BandSettings{}, kSquelch, true,
                                               point.stations[0].frequencyHz, kScanStepHz);
        tally(band.lines, rec, true, point.bank);
        point.mostSignals = std::max(point.mostSignals, band.mostSignals);
        // A single receiver has no other receiver's copies to merge, so its repeats show up as
        // duplicates.
        tally(receiveScanning(rec.samples, mode, point.stations[0].frequencyHz), rec, false, point.single);
    }
}

// Makes 13 points a mode: three station counts at three noise levels, then two fixed pairs of a
// weak and a strong station at two levels.
std::vector<Point> planPoints(int recordings)
{
    std::vector<Point> points;
    const char* const modeNames[kBenchModeCount] = {"BPSK31", "QPSK31"};
    uint64_t seed = 4000;
    for (int m = 0; m < kBenchModeCount; ++m)
        for (int count : {2, 4, 8})
            for (double snr : {-12.0, -9.0, -6.0}) {
                Point p;
                p.mode = m;
                p.snrDb = snr;
                // The running seed is raised and stored in one step, so the first point gets 4100.
                // Inserting a point changes the seeds, and so the results, of those after it.
                p.seed = seed += 100;
                Rng rng{p.seed};
                p.stations = randomStations(count, rng);
                p.recordings = recordings;
                p.name = std::string(modeNames[m]) + " " + std::to_string(count) + " stations";
                points.push_back(p);
            }
    for (int m = 0; m < kBenchModeCount; ++m)
        for (double snr : {-9.0, -6.0}) {
            Point p;
            p.mode = m;
            p.snrDb = snr;
            p.seed = seed += 100;
            p.recordings = recordings;
            // The weak one first: the main receiver is tuned to it.
            p.stations = {{1560, 0.0, 0.0}, {1500, 10.0, 0.0}};
            p.name = std::string(modeNames[m]) + " weak, 60 Hz beside +10 dB";
            points.push_back(p);
            // The same object is changed and pushed a second time; mode, SNR and recordings carry
            // over, but the seed must be renewed.
            p.seed = seed += 100;
            p.stations = {{1120, 0.0, 0.0}, {1000, 10.0, -20.0}};
            p.name = std::string(modeNames[m]) + " +10 dB with IMD -20 dB, weak 120 Hz off";
            points.push_back(p);
        }
    return points;
}

// CPU time of the calling thread alone: time spent waiting or used by other threads is left out,
// so it must be read on the thread that does the decoding.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// 24 stations 100 Hz apart keying all the time: the bank's CPU time per
// second of audio, beside the main receiver's alone, and what the bank's
// receivers add to the engine's memory.
void printCpu()
{
    std::vector<sim::BandStation> stations;
    const std::vector<std::string> traffic = sim::aprsPackets(99, 24 * 3);
    for (int s = 0; s < 24; ++s) {
        sim::BandStation st;
        // Carriers run from 350 to 2650 Hz. The main receiver's 1450 Hz below is the carrier of
        // station 11, so it has a signal to decode.
        st.frequencyHz = 350 + 100 * s;
        st.startSeconds = 0.1 * s;
        for (int p = 0; p < 3; ++p)
            st.text += kFraming + traffic[std::size_t(s * 3 + p)] + "\r";
        stations.push_back(st);
    }
    for (int m = 0; m < kBenchModeCount; ++m) {
        sim::BandConfig config;
        config.mode = kBenchModes[m];
        config.snrDb = -6;
        // The recording is made before the clock is read, so its cost does not enter either
        // figure.
        const std::vector<int16_t> samples = sim::bandRecording(stations, config).audio.samples;
        const double seconds = double(samples.size()) / psk31::kSampleRate;
        double before = threadCpuSeconds();
        sim::RxSettings rx;
        rx.mode = kBenchModes[m];
        rx.frequencyHz = 1450;
        sim::receive(samples, rx);
        const double single = threadCpuSeconds() - before;
        before = threadCpuSeconds();
        // This run decodes with the main receiver as well, so its figure is the total and not an
        // addition to the first one.
        const BandReception band
            = receiveBand(samples, kBenchModes[m], psk31::BandSettings{}, kSquelch, true, 1450, 50);
        const double whole = threadCpuSeconds() - before;
        std::printf(
            "  %s, %.0f s of audio: main receiver alone %.3f %% of one core; with the bank (%d signals at "
            "once at most) %.2f %%\n",
            m == 0 ? "BPSK31" : "QPSK31", seconds, 100.0 * single / seconds, band.mostSignals,
            100.0 * whole / seconds);
    }
    // The receivers hold no heap memory of any size: their own size is
    // what the bank costs.
    const double receiver = double(sizeof(psk31::ReceiverBank::Slot)) / (1024.0 * 1024.0);
    // The bank itself: its audio history, the finder, the carrier fix and
    // their FFT buffers (FFTW's own, outside the object).
    const double fftBytes = 16.0 * (2.0 * psk31::CarrierFix::kFftSize + psk31::BandFinder::kSize / 2 + 1)
                            + 8.0 * psk31::BandFinder::kSize;
    // Of the buffer bytes, 16 is an FFTW complex number of two doubles and 8 a single double; a
    // real transform of kSize values gives kSize / 2 + 1 complex ones.
    const double bank = (double(sizeof(psk31::ReceiverBank)) + fftBytes) / (1024.0 * 1024.0);
    std::printf(
        "  memory: %.2f MB a receiver, %.1f MB for 24, %.2f MB for the bank itself (audio history, signal\n"
        "  finder, carrier fix), all made when the bank is first turned on; this process peaked at %.0f MB\n",
        receiver, 24 * receiver, bank, peakMegabytes());
}

}  // namespace

// Needs at least one thread, since the points are simulated by the workers alone. Rows are printed
// in the planned order, whichever worker finished first.
void runBandBench(int recordings, int threads)
{
    std::vector<Point> points = planPoints(recordings);
    std::fprintf(stderr, "sonvale-modem bench --band: %zu points, %d recording(s) each, on %d threads ...\n",
                 points.size(), recordings, threads);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker, and the vector keeps its size
            // meanwhile, so the workers write to separate points. Each worker ends on its first
            // index past the end.
            for (std::size_t i; (i = next++) < points.size();)
                simulate(points[i]);
        });
    // Joining makes the results visible to this thread, and leaves the processor free of the
    // workers before printCpu takes its times.
    for (std::thread& w : workers)
        w.join();

    std::printf(
        "Whole band: APRS stations at random carriers %g Hz or more apart in %d..%d Hz, %d packets each,\n"
        "one to a transmission (\"\\rAPRS TEST\\r\" first), overlapping; white noise, SNR of a 0 dB station "
        "in\n"
        "3000 Hz; squelch %d. %d recording(s) a point.\n"
        "alone = each station on its own recording (same noise), a receiver tuned to it; tuned = a receiver\n"
        "tuned to each station on the recording of them all (AFC limit %d Hz).\n"
        "bank = the main receiver on the first station and the bank (300..2700 Hz, 24 signals), lines "
        "merged\n"
        "as the clients get them: once = packets delivered exactly once, dup = delivered again, dmgd = a\n"
        "damaged copy of a sent packet, false = a sound header that is no copy of anything sent; max = bank\n"
        "receivers at once. single = today's receiver on the first station with its AFC scan (%d Hz steps\n"
        "over %d Hz).\n\n",
        kMinApartHz, kStationLowHz, kStationHighHz, kPacketsPerStation, kSquelch, recordings, kScanStepHz,
        kScanStepHz, kScanRangeHz);
    std::printf("%-44s %4s | %4s %5s %5s | %4s %3s %4s %5s %3s | %6s %3s %4s %5s\n", "", "SNR", "sent",
                "alone", "tuned", "once", "dup", "dmgd", "false", "max", "single", "dup", "dmgd", "false");
    Point::Tally bankSum, singleSum;
    int sentSum = 0, aloneSum = 0, tunedSum = 0, worstShortfall = 0;
    for (const Point& p : points) {
        std::printf("%-44s %4.0f | %4d %5d %5d | %4d %3d %4d %5d %3d | %6d %3d %4d %5d\n", p.name.c_str(),
                    p.snrDb, p.sent, p.alone, p.tuned, p.bank.once, p.bank.duplicates, p.bank.damaged,
                    p.bank.falseSource, p.mostSignals, p.single.once, p.single.duplicates, p.single.damaged,
                    p.single.falseSource);
        sentSum += p.sent;
        aloneSum += p.alone;
        tunedSum += p.tuned;
        bankSum.once += p.bank.once;
        bankSum.duplicates += p.bank.duplicates;
        bankSum.damaged += p.bank.damaged;
        bankSum.falseSource += p.bank.falseSource;
        bankSum.falseFromMain += p.bank.falseFromMain;
        singleSum.once += p.single.once;
        singleSum.duplicates += p.single.duplicates;
        singleSum.damaged += p.single.damaged;
        singleSum.falseSource += p.single.falseSource;
        // The bank is held against the better of the two yardsticks: with 48 tuned, 50 alone and
        // 47 delivered the shortfall is 3. Starting from 0, it does not go negative where the bank
        // did better.
        worstShortfall = std::max(worstShortfall, std::max(p.tuned, p.alone) - p.bank.once);
    }
    // The columns must match the rows above; the SNR and the most signals at once have no
    // meaningful sum and stay blank.
    std::printf("%-44s %4s | %4d %5d %5d | %4d %3d %4d %5d %3s | %6d %3d %4d %5d\n", "all", "", sentSum,
                aloneSum, tunedSum, bankSum.once, bankSum.duplicates, bankSum.damaged, bankSum.falseSource,
                "", singleSum.once, singleSum.duplicates, singleSum.damaged, singleSum.falseSource);
    auto share = [](int n, int of) { return of ? 100.0 * n / of : 0.0; };
    std::printf(
        "\nThe bank delivered %d packets once: %.1f %% of what a receiver tuned to each station got (%d),\n",
        bankSum.once, share(bankSum.once, tunedSum), tunedSum);
    std::printf("%.1f %% of what each got alone on the air (%d); most short of either at one point: %d.\n",
                share(bankSum.once, aloneSum), aloneSum, worstShortfall);
    std::printf(
        "Today's single receiver: %d. Duplicates %d; false lines %d, %d of them the main receiver's\n",
        singleSum.once, bankSum.duplicates, bankSum.falseSource, bankSum.falseFromMain);
    std::printf(
        "(goal: the bank's receivers none, no duplicate, within one packet in 20 of each station "
        "alone).\n\n");
    std::printf(
        "CPU and memory, 24 stations 100 Hz apart keying at once, -6 dB (goal: under 3 %% of one core):\n");
    printCpu();
}

}  // namespace modemtool
