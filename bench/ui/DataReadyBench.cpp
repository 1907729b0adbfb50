// How long one data notification's display update takes at the design size.
// The modem posts several a second; each must leave the UI thread free.
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

#include "SyntheticModem.h"
#include "UiBench.h"
#include "ui/PictureBox.h"
#include "ui/frmPSK.h"

int RunDataReadyBench(int updates)
{
    QTemporaryDir dir;
    AppEnvironment env;
    env.programFolder = dir.path();
    env.exeBaseName = QStringLiteral("sonvale");
    SetModemBackend(std::make_unique<SyntheticModem>());
    frmPSK w(env);
    w.FitWaterfall();
    w.lngSquelchLevel = 25;
    w.blnLockTx = true;  // the longest path: the transmit frequency follows too

    for (int i = 0; i < 200; ++i)  // warm caches and fonts
        w.PskDataReady(70, 1000 + i % 7);

    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(updates));
    for (int i = 0; i < updates; ++i) {
        const int32_t hz = 1000 + (i % 15) - 7;  // AFC wander moves the marker
        const auto start = Clock::now();
        w.PskDataReady(60 + i % 20, hz);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    const double mean
        = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
    std::printf(
        "PskDataReady, waterfall %dx%d, %d updates: mean %.1f us, median %.1f us, "
        "99th percentile %.1f us, worst %.1f us (budget 1000 us)\n",
        w.picWFall->interiorWidth(), w.picWFall->interiorHeight(), updates, mean, sorted[sorted.size() / 2],
        sorted[sorted.size() * 99 / 100], sorted.back());
    SetModemBackend(nullptr);
    return 0;
}
