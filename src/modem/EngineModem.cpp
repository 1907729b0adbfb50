#include "modem/EngineModem.h"

#include <algorithm>
#include <chrono>

#include "modem/MessageHook.h"

namespace {

// Margin on top of the card's reported output latency before PTT drops:
// covers the resampler's filter delay and a late event drain.
constexpr std::chrono::milliseconds kTailMargin{60};
// How often the UI thread drains the engine's events.
constexpr std::chrono::milliseconds kPumpInterval{15};

psk31::Mode ModeFor(int32_t mode)
{
    switch (mode) {
    case 1:
        return psk31::Mode::QpskUsb;
    case 2:
        return psk31::Mode::QpskLsb;
    default:
        return psk31::Mode::Bpsk;
    }
}

}  // namespace

EngineModem::EngineModem(const EngineModemOptions& options, SerialOpener opener)
    : m_ptt(options.fileFolders, std::move(opener))
    , m_audio(m_engineAudio, options.rxFile, options.txFile)
    , m_pump([this](psk31::Event& e) { return m_engine.pollEvent(e); },
             [this](uint32_t message, int32_t w, int32_t l) { PostModemMessage(m_hwnd, message, w, l); },
             [this] {
                 // A transmission started since keeps its key.
                 if (!m_engine.transmitting())
                     m_ptt.unkey();
             })
{
    m_pumpTimer.setInterval(kPumpInterval);
    QObject::connect(&m_pumpTimer, &QTimer::timeout, [this] { pumpEvents(); });
    m_pumpTimer.start();
}

EngineModem::~EngineModem()
{
    m_pumpTimer.stop();
    m_audio.stop();
    m_ptt.unkey();
}

void EngineModem::pumpEvents()
{
    const auto delay = std::chrono::duration_cast<NotificationPump::Clock::duration>(
                           std::chrono::duration<double>(m_audio.outputDelaySeconds()))
                       + kTailMargin;
    m_pump.pump(NotificationPump::Clock::now(), delay);
}

int32_t EngineModem::StartSoundCard(Hwnd hwnd, int32_t card, int32_t)
{
    StopSoundCard();
    m_hwnd = hwnd;
    return m_audio.start(card, m_cardName);
}

void EngineModem::StopSoundCard()
{
    // Whatever was on air or still queued is dropped (the program drops its
    // own queue too and ends transmit mode itself).
    m_audio.stop();
    m_engine.abortTx();
    m_ptt.unkey();
    m_pump.transmissionAborted();
}

void EngineModem::SetRXFrequency(int32_t hz, int32_t afcLimit, int32_t)
{
    m_engine.setRxFrequency(hz);
    m_engine.setAfcLimit(afcLimit);
}

void EngineModem::SetRXPSKMode(int32_t mode, int32_t) { m_engine.setRxMode(ModeFor(mode)); }

// The engine's spectrum has one fixed form (1024 values over 0..4000 Hz).
void EngineModem::SetFFTMode(int32_t, int32_t, int32_t) {}

int32_t EngineModem::GetFFTData(int32_t* data, int32_t first, int32_t last)
{
    if (!data || last < first)
        return 0;
    return m_engine.spectrum(data, first, last);
}

void EngineModem::GetVectorData(int32_t* data, int32_t)
{
    if (data)
        m_engine.vectors(data);
}

void EngineModem::SetAFCLimit(int32_t hz, int32_t) { m_engine.setAfcLimit(hz); }

void EngineModem::SetSquelchThreshold(int32_t level, int32_t speed, int32_t) { m_engine.setSquelch(level, speed); }

void EngineModem::StartTX(int32_t mode)
{
    // Keyed before the engine makes its first sample. With no audio running
    // there is nothing to send, so the radio stays unkeyed.
    if (m_audio.running())
        m_ptt.key();
    m_pump.transmissionStarted();
    m_engine.startTx(ModeFor(mode));
}

void EngineModem::StopTX() { m_engine.stopTx(); }

void EngineModem::AbortTX()
{
    m_engine.abortTx();
    m_ptt.unkey();
    m_pump.transmissionAborted();
}

void EngineModem::SetTXFrequency(int32_t hz) { m_engine.setTxFrequency(hz); }

void EngineModem::SetCWIDString(const std::string& latin1) { m_engine.setCwIdText(latin1); }

void EngineModem::SendTXCharacter(int32_t code, int32_t flag)
{
    if (flag == 0)
        m_engine.sendCharacter(code);
    else if (flag == -1)
        m_engine.sendControl(code);
}

void EngineModem::SendTXString(const std::string& latin1) { m_engine.sendText(latin1); }

void EngineModem::ClearTXBuffer() { m_engine.clearTx(); }

void EngineModem::SetCWIDSpeed(int32_t speed) { m_engine.setCwIdSpeed(speed); }

void EngineModem::SetComPort(int32_t port, int32_t mode) { m_ptt.setPort(port, mode); }
