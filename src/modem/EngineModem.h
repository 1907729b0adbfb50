// The modem functions bound to the program's PSK31 engine, a sound card (or
// recordings standing in for it) and the PTT ([PTT] METHOD, serial by default).
//
// Threads: every member is called on the UI thread, which is the engine's one
// control thread. The audio thread (the card's callback or the real-time
// clock) runs only the engine's processRx/produceTx; a timer on the UI thread
// drains the engine's events and posts them to the main window.
#pragma once

#include <QTimer>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioIo.h"
#include "modem/ModemFunctions.h"
#include "modem/NotificationPump.h"
#include "psk31/engine.h"
#include "ptt/PttSwitch.h"

struct EngineModemOptions {
    std::string rxFile;                    // empty: receive from the card
    std::string txFile;                    // empty: transmit to the card
    std::vector<std::string> fileFolders;  // where COMn links are looked for, in order
};

class EngineModem final : public ModemBackend {
public:
    // Throws std::runtime_error when a file cannot be opened or created.
    explicit EngineModem(const EngineModemOptions& options, SerialOpener opener = OpenSerialLines);
    ~EngineModem() override;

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
    int32_t GetTXBufferSpace() override;
    int32_t GetTXBitsRemaining() override;
    uint32_t GetTXBitsHanded() override { return static_cast<uint32_t>(m_engine.txBitsHanded()); }
    void SetSoundCardName(const std::string& utf8) override;
    void SetPtt(const PttSettings& settings) override;
    PttState KeyPtt() override;
    void ReleasePtt() override;
    void SetBand(const psk31::BandSettings& band) override { m_engine.setBand(band); }

    // Keyed or being keyed.
    bool keyed() const { return m_ptt->state() == PttState::Keyed || m_ptt->state() == PttState::Keying; }

private:
    class EngineAudio final : public AudioProcessor {
    public:
        explicit EngineAudio(psk31::Engine& engine) : m_engine(engine) {}
        void processRx(const int16_t* samples, std::size_t count) override
        {
            m_engine.processRx(samples, count);
        }
        bool produceTx(int16_t* samples, std::size_t count) override
        {
            return m_engine.produceTx(samples, count);
        }

    private:
        psk31::Engine& m_engine;
    };

    void pumpEvents();

    psk31::Engine m_engine;
    EngineAudio m_engineAudio{m_engine};
    PttContext m_pttContext;
    PttSettings m_pttSettings;
    int32_t m_serialPort = 0, m_serialMode = 0;
    std::unique_ptr<PttSwitch> m_ptt;
    AudioIo m_audio;  // declared after the engine: its threads stop first
    NotificationPump m_pump;
    QTimer m_pumpTimer;
    Hwnd m_hwnd = 0;
    // Read by the PTT worker too (CM108_DEVICE auto).
    mutable std::mutex m_cardNameMutex;
    std::string m_cardName;
};
