// A modem backend that makes up what a receiver would show: a noise floor,
// two PSK31 signals (one of them starting part-way through), a locked
// receiver's phase vectors and no overload. Deterministic, so every run of
// the benchmark and the screenshot sees the same data. The frames are made
// up front, so handing one over costs what a real modem's copy would.
#pragma once

#include <array>
#include <random>

#include "modem/ModemFunctions.h"

class SyntheticModem final : public InertModem {
public:
    SyntheticModem();

    int32_t StartSoundCard(Hwnd, int32_t, int32_t) override { return 0; }
    int32_t GetFFTData(int32_t* data, int32_t first, int32_t last) override;
    void GetVectorData(int32_t* data, int32_t channel) override;

private:
    static constexpr std::size_t kFrames = 64;
    std::array<std::array<int32_t, 1024>, kFrames> m_spectra{};
    std::array<std::array<int32_t, 16>, kFrames> m_vectors{};
    std::size_t m_spectrumFrame = 0;
    std::size_t m_vectorFrame = 0;
};
