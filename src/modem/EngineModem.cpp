#include "modem/EngineModem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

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
    : m_pttContext{options.fileFolders, std::move(opener),
                   [this] {
                       std::lock_guard lock(m_cardNameMutex);
                       return m_cardName;
                   }},
      m_ptt(MakePttSwitch(m_pttSettings, m_pttContext)),
      m_audio(m_engineAudio, options.rxFile, options.txFile),
      m_pump([this](psk31::Event& e) { return m_engine.pollEvent(e); },
             [this](const psk31::Event& e) {
                 // The bank's receivers go to the band side; the main
                 // receiver's events are the window's messages.
                 if (e.receiver != 0) {
                     PostBandEvent(BandEventFor(e));
                     return;
                 }
                 const ModemMessage m = ModemMessageFor(e);
                 PostModemMessage(m_hwnd, m.number, m.wParam, m.lParam);
             },
             [this] {
                 // A transmission started since keeps its key.
                 if (!m_engine.transmitting())
                     m_ptt->release();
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
    m_ptt->release();
}

void EngineModem::pumpEvents()
{
    const auto delay = std::chrono::duration_cast<NotificationPump::Clock::duration>(
                           std::chrono::duration<double>(m_audio.outputDelaySeconds()))
                       + kTailMargin;
    m_pump.pump(NotificationPump::Clock::now(), delay);
    for (PttNews news : m_ptt->collectNews())
        PostModemMessage(m_hwnd, MSG_PTT_NEWS, static_cast<int32_t>(news), 0);
}

int32_t EngineModem::StartSoundCard(Hwnd hwnd, int32_t card, int32_t)
{
    StopSoundCard();
    m_hwnd = hwnd;
    std::string name;
    {
        std::lock_guard lock(m_cardNameMutex);
        name = m_cardName;
    }
    return m_audio.start(card, name);
}

void EngineModem::SetSoundCardName(const std::string& utf8)
{
    std::lock_guard lock(m_cardNameMutex);
    m_cardName = utf8;
}

void EngineModem::StopSoundCard()
{
    // Whatever was on air or still queued is dropped (the program drops its
    // own queue too and ends transmit mode itself). With the audio stopped
    // the engine is halted here and now: an abort queued for the audio
    // thread would wait for a card that may stay away for hours, behind
    // every other retry's, until the queue overflowed and text from before
    // the outage went out after it.
    m_audio.stop();
    m_engine.haltTx();
    m_ptt->release();
    m_pump.transmissionAborted();
    // What the receiver still holds goes out, then word that the received
    // line is broken: whatever the card brings next is another signal.
    m_engine.audioStopped();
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

void EngineModem::SetSquelchThreshold(int32_t level, int32_t speed, int32_t)
{
    m_engine.setSquelch(level, speed);
}

void EngineModem::StartTX(int32_t mode)
{
    // Keyed before the engine makes its first sample. With no audio running
    // there is nothing to send, and nothing may wait to go out unkeyed once
    // the audio is back: the engine is not started at all.
    if (!m_audio.running())
        return;
    m_ptt->key();  // the program keyed already; the serial lines key here
    m_pump.transmissionStarted();
    m_engine.startTx(ModeFor(mode));
}

void EngineModem::StopTX() { m_engine.stopTx(); }

void EngineModem::AbortTX()
{
    m_engine.abortTx();
    m_ptt->release();
    m_pump.transmissionAborted();
}

void EngineModem::SetTXFrequency(int32_t hz) { m_engine.setTxFrequency(hz); }

void EngineModem::SetCWIDString(const std::string& latin1) { m_engine.setCwIdText(latin1); }

void EngineModem::SendTXCharacter(int32_t code, int32_t flag)
{
    if (!m_audio.running())
        return;  // see StartTX
    if (flag == kTxCharacterFlag)
        m_engine.sendCharacter(code);
    else if (flag == kTxControlFlag && code == static_cast<int32_t>(psk31::TxControl::EndAfterQueued))
        m_engine.sendControl(psk31::TxControl::EndAfterQueued);
    else if (flag == kTxControlFlag && code == static_cast<int32_t>(psk31::TxControl::CwId))
        m_engine.sendControl(psk31::TxControl::CwId);
}

void EngineModem::SendTXString(const std::string& latin1)
{
    // Whole or not at all: a cut line would go on the air joined to the next.
    // The program asks fnGetTXBufferSpace first, so this refusal is a guard.
    if (latin1.empty())
        return;
    if (static_cast<int64_t>(latin1.size()) > GetTXBufferSpace()) {
        std::fprintf(stderr, "sonvale: transmit buffer full: %zu characters refused whole\n", latin1.size());
        return;
    }
    m_engine.sendText(latin1);
}

int32_t EngineModem::GetTXBufferSpace()
{
    if (!m_audio.running())
        return 0;
    return static_cast<int32_t>(std::min<std::size_t>(m_engine.txSpaceAvailable(), INT32_MAX));
}

int32_t EngineModem::GetTXBitsRemaining()
{
    return static_cast<int32_t>(std::min<uint64_t>(m_engine.txBitsWaiting(), INT32_MAX));
}

void EngineModem::ClearTXBuffer() { m_engine.clearTx(); }

void EngineModem::SetCWIDSpeed(int32_t speed) { m_engine.setCwIdSpeed(speed); }

void EngineModem::SetComPort(int32_t port, int32_t mode)
{
    m_serialPort = port;
    m_serialMode = mode;
    m_ptt->setSerialPort(port, mode);
}

void EngineModem::SetPtt(const PttSettings& settings)
{
    if (settings == m_pttSettings)
        return;
    // The old method releases and ends before the new one opens anything;
    // only the serial method opens the serial port.
    m_ptt.reset();
    m_pttSettings = settings;
    m_ptt = MakePttSwitch(m_pttSettings, m_pttContext);
    m_ptt->setSerialPort(m_serialPort, m_serialMode);
}

PttState EngineModem::KeyPtt()
{
    // No audio, nothing to send: see StartTX.
    if (!m_audio.running())
        return PttState::Released;
    return m_ptt->key();
}

void EngineModem::ReleasePtt()
{
    if (!m_engine.transmitting())
        m_ptt->release();
}
