#include "modem_tool/bench_packets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "modem_tool/bench_runs.h"
#include "modem_tool/cer_crossing.h"
#include "simulation/aprs_traffic.h"
#include "simulation/edit_distance.h"
#include "simulation/modem_run.h"

namespace modemtool {
namespace {

// What the gateway puts ahead of its packets: carriage return, preamble
// text, carriage return.
const std::string kFraming = "\rAPRS TEST\r";
constexpr double kGapSeconds = 1.5;  // silence between single-packet transmissions
// A gateway hears its packets with minutes of band noise between them; the
// receiver must not drift off on the noise meanwhile.
constexpr double kQuietGapSeconds = 30.0;
const double kQuietSnrs[] = {-12, -10};
constexpr uint64_t kTrafficSeed = 2026;
constexpr int kDefaultSquelch = 25;  // the program's SQUELCH_LEVEL out of the box
constexpr int kLongRecordings = 4;   // of the long transmission in white noise

struct Traffic {
    std::vector<std::string> packets;
    std::string longText;  // one transmission
    std::vector<int16_t> longKeyed[kBenchModeCount];
    std::vector<int16_t> singleKeyed[kBenchModeCount];  // one per packet, silence between
    double singlePower[kBenchModeCount] = {};
};

// The results at the end are written by one worker. delivered is a sum, so a share is delivered
// over packets times recordings; cer stays NAN for single packets, where simulate does not compute
// it.
struct Point {
    int mode = 0;
    int way = 0;  // 0 long transmissions, 1 one packet each
    int channelKind = 0;
    sim::ChannelConfig channel;
    int recordings = 1;  // of the same packets, each with its own noise
    int delivered = 0;   // over all of them
    double cer = NAN;
};

// kKindNames follows this order, and the value also enters the seed in simulate: moving an entry
// changes the noise and with it the printed figures.
enum ChannelKind { kWhite, kOffset, kDrift, kModerate, kPoor, kQuiet, kKindCount };
const char* const kKindNames[kKindCount]
    = {"white noise", "+40 Hz", "drift 1 Hz/min", "CCIR moderate", "CCIR poor", "after 30 s quiet"};
const char* const kModeNames[kBenchModeCount] = {"BPSK31", "QPSK31"};

// The packet seed is fixed, so the same count gives the same packets. The long text has the
// framing once; in the other form it goes ahead of each packet.
Traffic makeTraffic(int count, double gapSeconds = kGapSeconds)
{
    Traffic t;
    t.packets = sim::aprsPackets(kTrafficSeed, count);
    t.longText = kFraming;
    for (const std::string& p : t.packets)
        t.longText += p + "\r";
    for (int m = 0; m < kBenchModeCount; ++m) {
        t.longKeyed[m] = sim::transmit(t.longText, {kBenchModes[m], kBenchCarrierHz});
        // Mean power over the keyed samples, without the silence. With the silence in, the mean
        // would come out too low and the SNR wrong: 6 s of signal and 30 s of silence would give a
        // sixth of the power, 7.8 dB less.
        double energy = 0;
        std::size_t keyedSamples = 0;
        for (const std::string& p : t.packets) {
            const std::vector<int16_t> one
                = sim::transmit(kFraming + p + "\r", {kBenchModes[m], kBenchCarrierHz});
            for (int16_t s : one)
                energy += double(s) * s;
            keyedSamples += one.size();
            t.singleKeyed[m].insert(t.singleKeyed[m].end(), one.begin(), one.end());
            t.singleKeyed[m].insert(t.singleKeyed[m].end(), std::size_t(gapSeconds * psk31::kSampleRate), 0);
        }
        t.singlePower[m] = energy / double(std::max<std::size_t>(keyedSamples, 1));
    }
    return t;
}

// The lines the gateway gathers from the receiver's events: a carriage
// return ends one; where the receiver says the signal broke off, the
// unfinished line is dropped, never completed by what comes next. Line feeds
// and backspaces are no part of a line, as in the gateway.
std::vector<std::string> gatewayLines(const sim::Reception& reception)
{
    std::vector<std::string> lines;
    std::string line;
    for (const psk31::Event& event : reception.events) {
        if (event.kind == psk31::Event::Kind::LineBroken) {
            line.clear();
        } else if (event.kind == psk31::Event::Kind::Character) {
            if (event.code == '\r') {
                lines.push_back(line);
                line.clear();
            } else if (event.code != '\n' && event.code != '\b') {
                line.push_back(char(uint8_t(event.code)));
            }
        }
    }
    return lines;
}

// Packets found letter for letter among the received lines, in order.
int countDelivered(const std::vector<std::string>& packets, const std::vector<std::string>& lines)
{
    int delivered = 0;
    std::size_t at = 0;
    for (const std::string& p : packets) {
        for (std::size_t i = at; i < lines.size(); ++i) {
            if (lines[i] == p) {
                ++delivered;
                at = i + 1;
                break;
            }
        }
    }
    return delivered;
}

void simulate(Point& point, const Traffic& traffic)
{
    sim::ChannelConfig channel = point.channel;
    const uint64_t seed = 0x5eed0000u + uint64_t(point.mode * 1000 + point.way * 100 + point.channelKind * 10)
                          + uint64_t(std::lround((channel.snrDb + 50) * 10)) * 100000u;
    const std::vector<int16_t>& keyed
        = point.way == 0 ? traffic.longKeyed[point.mode] : traffic.singleKeyed[point.mode];
    if (point.way == 1)
        channel.signalPower = traffic.singlePower[point.mode];
    // Packets as the gateway hands them on: at the program's default squelch,
    // which must not cost the weak station its first characters (its
    // callsign). The character error rate is the modem's own, squelch off.
    sim::RxSettings gateway = benchReceiver(point.mode);
    gateway.squelch = kDefaultSquelch;
    point.delivered = 0;
    std::size_t errors = 0;
    for (int r = 0; r < point.recordings; ++r) {
        channel.seed = seed + uint64_t(r);  // the other points' seeds are ten and more apart
        const sim::ChannelOutput air
            = sim::throughChannel(keyed, channel, kBenchLeadSeconds, kBenchTailSeconds);
        point.delivered
            += countDelivered(traffic.packets, gatewayLines(sim::receiveEvents(air.samples, gateway)));
        if (point.way == 0)
            errors
                += sim::editDistance(traffic.longText, sim::receive(air.samples, benchReceiver(point.mode)));
    }
    if (point.way == 0)
        point.cer = double(errors) / (double(traffic.longText.size()) * point.recordings);
}

void runPoints(std::vector<Point>& points, const Traffic& traffic, int threads)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // next++ hands out each position once, so no two workers touch the same point and no
            // lock is needed. The vector must not change size meanwhile.
            for (std::size_t i; (i = next++) < points.size();)
                simulate(points[i], traffic);
        });
    for (std::thread& w : workers)
        w.join();
}

// Where the delivered share first reaches `target` on the way up,
// interpolated between the two SNRs that straddle it.
std::optional<double> snrAtShare(const std::vector<double>& snrs, const std::vector<double>& shares,
                                 double target)
{
    for (std::size_t i = 0; i < snrs.size(); ++i) {
        if (shares[i] < target)
            continue;
        // Already there at the lowest SNR: with no point below to interpolate from, the result is
        // empty, just as for a target that is not reached.
        if (i == 0)
            return std::nullopt;
        // The lower share is under the target and the upper one is not, so the divisor is
        // positive. With 0.70 at -13 dB, 0.95 at -12 dB and a target of 0.9, t is 0.8 and the
        // result -12.2 dB.
        const double t = (target - shares[i - 1]) / (shares[i] - shares[i - 1]);
        return snrs[i - 1] + t * (snrs[i] - snrs[i - 1]);
    }
    return std::nullopt;
}

std::string formatShare(int delivered, int total)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", delivered, total);
    return text;
}

}  // namespace

PacketBenchResult runPacketBench(bool quick, int threads)
{
    const int count = quick ? 30 : 100;
    const int singleCount = quick ? 20 : 50;
    const Traffic traffic = makeTraffic(count);
    Traffic singles = makeTraffic(singleCount);

    std::vector<double> snrs;
    if (quick)
        snrs = {-15, -13, -11};
    else
        for (int snr = -16; snr <= -9; ++snr)
            snrs.push_back(snr);

    std::vector<Point> points;
    for (int m = 0; m < kBenchModeCount; ++m)
        for (int way = 0; way < 2; ++way)
            for (double snr : snrs) {
                Point p;
                p.mode = m;
                p.way = way;
                p.channelKind = kWhite;
                p.channel = benchChannel(snr);
                // The long transmissions' CER gives the 1 % point on this
                // traffic: four recordings, as the prose bench sends its text
                // four times (one recording of the 100 packets left it about
                // 0.2 dB to chance).
                p.recordings = way == 0 && !quick ? kLongRecordings : 1;
                points.push_back(p);
            }
    // The other channels at a few points each (long transmissions and single).
    struct Extra {
        ChannelKind kind;
        double snr;
    };
    const Extra extras[] = {{kOffset, -12},  {kOffset, -10}, {kDrift, -12}, {kModerate, 0},
                            {kModerate, -4}, {kPoor, 0},     {kPoor, 4}};
    for (int m = 0; m < kBenchModeCount; ++m)
        for (int way = 0; way < 2; ++way)
            for (const Extra& e : extras) {
                if (quick && (e.kind == kDrift || e.snr == -4 || e.snr == -10))
                    continue;
                Point p;
                p.mode = m;
                p.way = way;
                p.channelKind = e.kind;
                p.channel = benchChannel(e.snr);
                if (e.kind == kOffset)
                    p.channel.offsetHz = 40.0;
                if (e.kind == kDrift)
                    p.channel.driftHzPerMin = 1.0;
                if (e.kind == kModerate)
                    p.channel.fading = sim::kCcirModerate;
                if (e.kind == kPoor)
                    p.channel.fading = sim::kCcirPoor;
                points.push_back(p);
            }

    // Single packets far apart, in white noise (the full bench only).
    std::vector<Point> quietPoints;
    if (!quick)
        for (int m = 0; m < kBenchModeCount; ++m)
            for (double snr : kQuietSnrs) {
                Point p;
                p.mode = m;
                p.way = 1;
                p.channelKind = kQuiet;
                p.channel = benchChannel(snr);
                quietPoints.push_back(p);
            }

    std::vector<Point> longPoints, singlePoints;
    for (const Point& p : points)
        (p.way == 0 ? longPoints : singlePoints).push_back(p);
    std::fprintf(stderr, "sonvale-modem bench: %zu APRS receptions on %d threads ...\n",
                 points.size() + quietPoints.size(), threads);
    runPoints(longPoints, traffic, threads);
    runPoints(singlePoints, singles, threads);
    if (!quietPoints.empty())
        runPoints(quietPoints, makeTraffic(singleCount, kQuietGapSeconds), threads);
    points = longPoints;
    points.insert(points.end(), singlePoints.begin(), singlePoints.end());
    points.insert(points.end(), quietPoints.begin(), quietPoints.end());

    const int totals[2] = {count, singleCount};
    std::printf(
        "APRS traffic (%d packets of every kind in one transmission = long; %d packets each\n"
        "sent as its own transmission = single, %.1f s apart, or %.0f s apart after quiet;\n"
        "the gateway's framing ahead of each): packets received letter for letter at the\n"
        "default squelch (%d), and CER %% on the long transmission with the squelch off%s\n\n",
        count, singleCount, kGapSeconds, kQuietGapSeconds, kDefaultSquelch,
        quick ? "" : ";\nin white noise, four recordings of the long transmission a point");
    std::printf("%-15s %6s |", "channel", "SNR dB");
    for (int m = 0; m < kBenchModeCount; ++m)
        std::printf(" %12s %6s %7s |", (std::string(kModeNames[m]) + " long").c_str(), "CER", "single");
    std::printf("\n");

    PacketBenchResult result;
    auto find = [&](int m, int way, int kind, double snr) -> const Point* {
        for (const Point& p : points)
            if (p.mode == m && p.way == way && p.channelKind == kind && p.channel.snrDb == snr)
                return &p;
        return nullptr;
    };
    auto printRow = [&](int kind, double snr) {
        std::printf("%-15s %6.0f |", kKindNames[kind], snr);
        for (int m = 0; m < kBenchModeCount; ++m) {
            const Point* l = find(m, 0, kind, snr);
            const Point* s = find(m, 1, kind, snr);
            char cer[16] = "-";
            if (l)
                std::snprintf(cer, sizeof cer, "%.2f", 100.0 * l->cer);
            std::printf(" %12s %6s %7s |",
                        l ? formatShare(l->delivered, totals[0] * l->recordings).c_str() : "-", cer,
                        s ? formatShare(s->delivered, totals[1] * s->recordings).c_str() : "-");
        }
        std::printf("\n");
    };
    for (double snr : snrs)
        printRow(kWhite, snr);
    for (const Extra& e : extras)
        if (find(0, 0, e.kind, e.snr))
            printRow(e.kind, e.snr);
    for (double snr : kQuietSnrs)
        if (find(0, 1, kQuiet, snr))
            printRow(kQuiet, snr);

    std::printf("%-22s |", "90 % exact at (dB)");
    for (int m = 0; m < kBenchModeCount; ++m) {
        for (int way = 0; way < 2; ++way) {
            std::vector<double> shares;
            for (double snr : snrs) {
                const Point* p = find(m, way, kWhite, snr);
                shares.push_back(double(p->delivered) / (totals[way] * p->recordings));
            }
            result.snrFor90[m][way] = snrAtShare(snrs, shares, 0.9);
        }
        std::vector<double> cers;
        for (double snr : snrs)
            cers.push_back(find(m, 0, kWhite, snr)->cer);
        const std::size_t characters
            = traffic.longText.size() * std::size_t(find(m, 0, kWhite, snrs[0])->recordings);
        result.snrFor1PercentCer[m] = snrAtCer(snrs, cers, 0.01, characters).snr;
        auto cell = [](const std::optional<double>& v) {
            char text[16];
            if (v)
                std::snprintf(text, sizeof text, "%.1f", *v);
            else
                std::snprintf(text, sizeof text, "n/a");
            return std::string(text);
        };
        std::printf(" %12s %6s %7s |", cell(result.snrFor90[m][0]).c_str(), "",
                    cell(result.snrFor90[m][1]).c_str());
    }
    std::printf("\n%-22s |", "1 % CER at (dB)");
    for (int m = 0; m < kBenchModeCount; ++m) {
        char text[16] = "n/a";
        if (result.snrFor1PercentCer[m])
            std::snprintf(text, sizeof text, "%.1f", *result.snrFor1PercentCer[m]);
        std::printf(" %12s %6s %7s |", "", text, "");
    }
    std::printf("\n\n");
    return result;
}

}  // namespace modemtool
