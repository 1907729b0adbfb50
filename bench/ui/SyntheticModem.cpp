/*
 * Fills a ring of spectrum and phase-vector frames in the constructor, then replays it. GetFFTData
 * and GetVectorData each copy out the current frame and step their own index, wrapping after the
 * last. The two indices advance separately, so the rings stay in step only while both methods are
 * called equally often.
 */
#include "SyntheticModem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHzPerBin = 4000.0 / 1024;

// A PSK31 signal's spectrum: a hump about 60 Hz wide with its two sidebands.
double Signal(double hz, double centreHz, double peak)
{
    const double d = (hz - centreHz) / 16.0;
    // At the centre the two humps sum to about 1.21, so the cap at 1 gives the signal a flat top
    // at peak.
    const double sidebands = std::exp(-0.5 * (d - 1) * (d - 1)) + std::exp(-0.5 * (d + 1) * (d + 1));
    return peak * std::min(1.0, sidebands);
}

}  // namespace

SyntheticModem::SyntheticModem()
{
    // The fixed seed makes runs repeat; adding, removing or reordering a draw changes all values
    // after it.
    std::mt19937 random(31);
    std::normal_distribution<double> noise(40.0, 12.0);
    std::uniform_real_distribution<double> flicker(0.75, 1.0);
    std::normal_distribution<double> scatter(0.0, 0.18);
    for (std::size_t n = 0; n < kFrames; ++n) {
        const double strong = 210.0 * flicker(random);
        const double weak = n >= 24 ? 140.0 * flicker(random) : 0.0;  // a second station comes on
        for (std::size_t i = 0; i < 1024; ++i) {
            const double hz = static_cast<double>(i) * kHzPerBin;
            // Noise falls off above the receiver's audio passband.
            const double floor = noise(random) * (hz < 2800 ? 1.0 : 0.5);
            const double v = floor + Signal(hz, 1000.0, strong) + Signal(hz, 1750.0, weak);
            // The noise can fall below zero, so it is clamped before truncation.
            m_spectra[n][i] = static_cast<int32_t>(std::max(0.0, v));
        }
        // A locked BPSK receiver: points near 0 and 180 degrees with some scatter.
        for (std::size_t k = 0; k < 8; ++k) {
            const double phase = (k % 2 ? std::numbers::pi : 0.0) + scatter(random);
            const double length = 850.0 + 100.0 * scatter(random);
            m_vectors[n][2 * k] = static_cast<int32_t>(length * std::cos(phase));
            m_vectors[n][2 * k + 1] = static_cast<int32_t>(length * std::sin(phase));
        }
    }
}

int32_t SyntheticModem::GetFFTData(int32_t* data, int32_t first, int32_t last)
{
    const auto& frame = m_spectra[m_spectrumFrame];
    m_spectrumFrame = (m_spectrumFrame + 1) % kFrames;
    // Both ends are inclusive; entries past bin 1023 are left untouched in data.
    for (int32_t i = first; i <= last && i < 1024; ++i)
        data[i - first] = frame[static_cast<std::size_t>(i)];
    return 0;
}

// The caller's buffer must hold 16 values, eight x, y pairs; the channel is ignored.
void SyntheticModem::GetVectorData(int32_t* data, int32_t)
{
    const auto& frame = m_vectors[m_vectorFrame];
    m_vectorFrame = (m_vectorFrame + 1) % kFrames;
    std::copy(frame.begin(), frame.end(), data);
}
