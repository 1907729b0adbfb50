#include "ClockedEngineModem.h"

#include <algorithm>
#include <array>

#include "psk31/tx_items.h"

namespace {

// Audio is made in steps this long (10 ms): shorter than the shortest
// keying gap of the identification, longer than any zero of PSK31.
constexpr std::size_t kStep = 80;
// CW keys its gaps with no carrier at all; PSK31 never falls silent for a
// whole step. A silence after this long without one begins an identification.
constexpr double kCwGapSeconds = 0.5;

}  // namespace

void ClockedEngineModem::StartTX(int32_t mode)
{
    m_engine.startTx(mode == 1 ? psk31::Mode::QpskUsb : mode == 2 ? psk31::Mode::QpskLsb : psk31::Mode::Bpsk);
}

void ClockedEngineModem::SetCWIDString(const std::string& latin1)
{
    m_cwTexts.push_back(latin1);
    m_engine.setCwIdText(latin1);
}

void ClockedEngineModem::SendTXCharacter(int32_t code, int32_t flag)
{
    if (flag == kTxControlFlag) {
        m_engine.sendControl(static_cast<psk31::TxControl>(code));
        return;
    }
    if (m_engine.sendCharacter(code) == 1)
        Hand(static_cast<char>(code));
}

void ClockedEngineModem::SendTXString(const std::string& latin1)
{
    const std::size_t taken = m_engine.sendText(latin1);
    for (std::size_t i = 0; i < taken; ++i)
        Hand(latin1[i]);
}

void ClockedEngineModem::Hand(char c)
{
    if (m_partLine.empty())
        m_lines.push_back({std::string(), -1, m_handedBits});
    m_handedBits += psk31::varicodeBits(static_cast<uint8_t>(c));
    if (c == '\r') {
        m_lines.back().text = m_partLine;
        m_partLine.clear();
        // An empty line (between preamble carriage returns) is no line.
        if (m_lines.back().text.empty())
            m_lines.pop_back();
    } else {
        m_partLine += c;
    }
}

void ClockedEngineModem::Run(double seconds, const std::function<void()>& onEnd)
{
    RunWithEvents(seconds, [&](const psk31::Event& e) {
        if (e.transmissionOver())
            onEnd();
    });
}

void ClockedEngineModem::RunWithEvents(double seconds,
                                       const std::function<void(const psk31::Event&)>& onEvent)
{
    const auto end = m_samples + static_cast<int64_t>(seconds * psk31::kSampleRate + 0.5);
    while (m_samples < end) {
        Produce(kStep);
        psk31::Event e;
        while (m_engine.pollEvent(e))
            onEvent(e);
    }
}

void ClockedEngineModem::Produce(std::size_t count)
{
    std::array<int16_t, kStep> audio{};
    const double at = now();
    const bool keyed = m_engine.produceTx(audio.data(), count);
    m_samples += static_cast<int64_t>(count);
    if (keyed && !m_keyed)
        m_transmissions.emplace_back(at, at);
    if (keyed)
        m_transmissions.back().second = now();
    m_keyed = keyed;
    const bool silent = std::all_of(audio.begin(), audio.begin() + count, [](int16_t s) { return s == 0; });
    if (keyed && silent) {
        if (m_lastSilence < 0 || at - m_lastSilence > kCwGapSeconds)
            m_cwIds.push_back(at);
        m_lastSilence = at;
    }
    // A line begins on the air once the bits before it are out.
    const int64_t sent = m_handedBits - static_cast<int64_t>(m_engine.txBitsWaiting());
    for (; m_firstNotBegun < m_lines.size() && m_lines[m_firstNotBegun].start < sent; ++m_firstNotBegun)
        m_lines[m_firstNotBegun].began = at;
}
