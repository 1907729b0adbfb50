// A fake modem that records every call with its arguments, in order, as text
// such as "fnSetRXFrequency(1200, 50, 0)", and answers with configurable
// results. Install it with SetModemBackend(std::make_unique<RecordingModem>(log)).
// Like the real modem it posts one notification of its own: the received
// line is broken (2028, the sound card stopped) after fnStopSoundCard and
// at fnStartSoundCard, which stops the card first. Tests post the others
// with PostModemMessage.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "modem/ModemFunctions.h"

struct ModemLog {
    std::vector<std::string> calls;
    int32_t startResult = 0;               // fnStartSoundCard's answer
    std::vector<int32_t> startResults;     // if not empty, answers taken in turn (last repeats)
    int32_t fftResult = 0;                 // fnGetFFTData's answer (non-zero: too loud)
    std::array<int32_t, 1024> fft{};       // what fnGetFFTData fills in
    std::array<int32_t, 16> vectors{};     // what fnGetVectorData fills in
    int32_t txSpace = 65520;               // fnGetTXBufferSpace's answer
    int32_t txBitsRemaining = 0;           // fnGetTXBitsRemaining's answer
    uint32_t txBitsHanded = 0;             // fnGetTXBitsHanded's answer, counted up as a modem would
    PttState pttAnswer = PttState::Keyed;  // fnKeyPtt's answer (asked on every flush: not logged)

    void clear() { calls.clear(); }
    // Calls whose text starts with prefix, e.g. "fnSendTX".
    std::vector<std::string> matching(const std::string& prefix) const;
};

class RecordingModem final : public ModemBackend {
public:
    explicit RecordingModem(std::shared_ptr<ModemLog> log) : m_log(std::move(log)) {}
    int32_t StartSoundCard(Hwnd hwnd, int32_t card, int32_t channels) override;
    void StopSoundCard() override;
    void SetRXFrequency(int32_t hz, int32_t afcLimit, int32_t channel) override;
    void SetRXPSKMode(int32_t mode, int32_t channel) override;
    void SetFFTMode(int32_t mode, int32_t param, int32_t channel) override;
    int32_t GetFFTData(int32_t* data, int32_t first, int32_t last) override;
    void GetVectorData(int32_t* data, int32_t channel) override;
    void SetAFCLimit(int32_t hz, int32_t channel) override;
    void SetSquelchThreshold(int32_t level, int32_t speed, int32_t channel) override;
    void StartTX(int32_t mode) override;
    void StopTX() override;
    void AbortTX() override;
    void SetTXFrequency(int32_t hz) override;
    void SetCWIDString(const std::string& latin1) override;
    void SendTXCharacter(int32_t code, int32_t flag) override;
    void SendTXString(const std::string& latin1) override;
    void ClearTXBuffer() override;
    void SetCWIDSpeed(int32_t speed) override;
    void SetComPort(int32_t port, int32_t mode) override;
    // Readings, not logged: the program asks them on every flush.
    int32_t GetTXBufferSpace() override { return m_log->txSpace; }
    int32_t GetTXBitsRemaining() override { return m_log->txBitsRemaining; }
    uint32_t GetTXBitsHanded() override { return m_log->txBitsHanded; }
    PttState KeyPtt() override { return m_log->pttAnswer; }
    void ReleasePtt() override { m_log->calls.push_back("fnReleasePtt()"); }
    void SetBand(const psk31::BandSettings& band) override;

private:
    std::shared_ptr<ModemLog> m_log;
    Hwnd m_hwnd = 0;
    std::size_t m_starts = 0;
};

// Shows control characters readably: "\r" for 13, "\x01" style for others.
std::string Visible(const std::string& text);
