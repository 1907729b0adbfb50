// The program's PSK31 engine behind the modem functions, with no sound card:
// its transmit audio is made only when the test says, as fast as it can be
// computed, so minutes of airtime take milliseconds. It notes what went on
// the air when: each transmission, each CW identification and the moment
// each line handed over began.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modem/ModemFunctions.h"
#include "psk31/engine.h"

class ClockedEngineModem final : public InertModem {
public:
    // Times in seconds of audio since the modem was made.
    struct Line {
        std::string text;   // without its carriage return
        double began = -1;  // -1: not yet on the air
        int64_t start = 0;  // airtime handed over before it, in bits
    };

    int32_t StartSoundCard(Hwnd, int32_t, int32_t) override { return 0; }
    void StartTX(int32_t mode) override;
    void StopTX() override { m_engine.stopTx(); }
    void AbortTX() override { m_engine.abortTx(); }
    void SetCWIDString(const std::string& latin1) override;
    void SendTXCharacter(int32_t code, int32_t flag) override;
    void SendTXString(const std::string& latin1) override;
    void ClearTXBuffer() override { m_engine.clearTx(); }
    void SetCWIDSpeed(int32_t speed) override { m_engine.setCwIdSpeed(speed); }
    int32_t GetTXBufferSpace() override { return static_cast<int32_t>(m_engine.txSpaceAvailable()); }
    int32_t GetTXBitsRemaining() override { return static_cast<int32_t>(m_engine.txBitsWaiting()); }
    uint32_t GetTXBitsHanded() override { return static_cast<uint32_t>(m_engine.txBitsHanded()); }

    // Makes `seconds` of transmit audio; onEnd runs where the engine reports
    // a transmission over (status 0).
    void Run(double seconds, const std::function<void()>& onEnd);
    // The same, with every event the engine reports, in order, each right
    // after the 10 ms of audio that brought it (so after the audio it
    // speaks of: no card delays it here).
    void RunWithEvents(double seconds, const std::function<void(const psk31::Event&)>& onEvent);
    double now() const { return static_cast<double>(m_samples) / psk31::kSampleRate; }

    const std::vector<std::pair<double, double>>& transmissions() const { return m_transmissions; }
    const std::vector<double>& cwIds() const { return m_cwIds; }
    const std::vector<Line>& lines() const { return m_lines; }
    const std::vector<std::string>& cwTexts() const { return m_cwTexts; }

private:
    void Hand(char c);
    void Produce(std::size_t count);

    psk31::Engine m_engine;
    int64_t m_samples = 0;
    int64_t m_handedBits = 0;
    std::string m_partLine;
    std::vector<Line> m_lines;
    std::vector<std::string> m_cwTexts;
    std::vector<std::pair<double, double>> m_transmissions;
    std::vector<double> m_cwIds;
    std::size_t m_firstNotBegun = 0;
    bool m_keyed = false;
    double m_lastSilence = -1;  // the last stretch of no carrier while keyed
};
