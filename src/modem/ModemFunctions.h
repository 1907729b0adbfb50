// The modem functions the program drives, with the names and arguments it
// has always used. Each forwards to one replaceable backend: the live engine
// in the running program, a recording fake in tests, and until a sound card
// is wired up a backend that reports "no sound card" (code 21).
//
// All of them are called on the UI thread. Results: fnStartSoundCard (1 or
// less: running; above 1: an error code 10..33), fnGetFFTData (non-zero:
// input too loud), and the two transmit-buffer readings the program keeps its
// queue and its transmissions within bounds by: fnGetTXBufferSpace (how many
// characters fnSendTXString takes now) and fnGetTXBitsRemaining (airtime of
// the text taken and not yet on the air); and fnGetTXBitsHanded, the count
// on which the modem says where each character it sends ends.
//
// Notifications come back through the message hook (MessageHook.h): the
// original four, 2028 where the received line is broken, which a backend
// with a receiver also posts after fnStopSoundCard (and so at every
// fnStartSoundCard, which stops the card first), and 2029 for each
// character sent (MessageHook.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/SoundCardCodes.h"
#include "psk31/engine.h"
#include "psk31/tx_items.h"
#include "ptt/PttSettings.h"
#include "ptt/PttSwitch.h"

using Hwnd = std::uintptr_t;

// fnSendTXCharacter's flag: a character to send, or a control code.
inline constexpr int32_t kTxCharacterFlag = 0;
inline constexpr int32_t kTxControlFlag = -1;

class ModemBackend {
public:
    virtual ~ModemBackend() = default;
    virtual int32_t StartSoundCard(Hwnd hwnd, int32_t card, int32_t channels) = 0;
    virtual void StopSoundCard() = 0;
    virtual void SetRXFrequency(int32_t hz, int32_t afcLimit, int32_t channel) = 0;
    virtual void SetRXPSKMode(int32_t mode, int32_t channel) = 0;
    virtual void SetFFTMode(int32_t mode, int32_t param, int32_t channel) = 0;
    virtual int32_t GetFFTData(int32_t* data, int32_t first, int32_t last) = 0;
    virtual void GetVectorData(int32_t* data, int32_t channel) = 0;
    virtual void SetAFCLimit(int32_t hz, int32_t channel) = 0;
    virtual void SetSquelchThreshold(int32_t level, int32_t speed, int32_t channel) = 0;
    virtual void StartTX(int32_t mode) = 0;
    virtual void StopTX() = 0;
    virtual void AbortTX() = 0;
    virtual void SetTXFrequency(int32_t hz) = 0;
    virtual void SetCWIDString(const std::string& latin1) = 0;
    virtual void SendTXCharacter(int32_t code, int32_t flag) = 0;
    virtual void SendTXString(const std::string& latin1) = 0;
    virtual void ClearTXBuffer() = 0;
    virtual void SetCWIDSpeed(int32_t speed) = 0;
    virtual void SetComPort(int32_t port, int32_t mode) = 0;
    // Characters fnSendTXString takes now; 0 while no audio runs (text
    // handed over then would wait to go out unkeyed after a restart).
    virtual int32_t GetTXBufferSpace() = 0;
    // Airtime of the text taken and not yet sent, in bits: each character's
    // Varicode word and its two-bit gap, 31.25 bits a second in every mode.
    virtual int32_t GetTXBitsRemaining() = 0;
    // Airtime of all the text ever taken (by fnSendTXCharacter and
    // fnSendTXString), in bits, a 32-bit count that wraps: read after
    // handing text over, it is where that text ends. Each character the
    // modem sends comes back with its end on this count (2029).
    virtual uint32_t GetTXBitsHanded() = 0;
    // The sound card the next StartSoundCard opens, by the name the device
    // list gives it ([AUDIO] DEVICE); empty: by number. Backends without
    // sound devices ignore it.
    virtual void SetSoundCardName(const std::string& utf8) {}
    // Not original either: how the transmitter is keyed ([PTT]). The program
    // keys before it starts a transmission and starts it only once KeyPtt
    // answers Keyed; the backend releases at the transmission's end. A
    // backend without a radio keys nothing and is always ready.
    virtual void SetPtt(const PttSettings& settings) { (void)settings; }
    virtual PttState KeyPtt() { return PttState::Keyed; }
    virtual void ReleasePtt() {}
    // The receiver bank beside the main receiver ([BAND]); its receivers'
    // events go to the band listener (MessageHook.h). Backends without a
    // bank ignore it.
    virtual void SetBand(const psk31::BandSettings&) {}
};

// Installs the backend the fn* functions forward to (the previous one is
// destroyed). Passing nullptr restores the no-sound-card backend.
void SetModemBackend(std::unique_ptr<ModemBackend> backend);
ModemBackend& CurrentModemBackend();

// A backend for a machine without a usable modem: every start fails with
// code 21 ("Bad Device ID, Soundcard Not Present"); everything else is inert
// (an empty spectrum, still vectors). Also a base for backends that only
// need to say something about a few of the functions.
class InertModem : public ModemBackend {
public:
    int32_t StartSoundCard(Hwnd, int32_t, int32_t) override { return soundcard::kNoDevice; }
    void StopSoundCard() override {}
    void SetRXFrequency(int32_t, int32_t, int32_t) override {}
    void SetRXPSKMode(int32_t, int32_t) override {}
    void SetFFTMode(int32_t, int32_t, int32_t) override {}
    int32_t GetFFTData(int32_t* data, int32_t first, int32_t last) override;
    void GetVectorData(int32_t* data, int32_t channel) override;
    void SetAFCLimit(int32_t, int32_t) override {}
    void SetSquelchThreshold(int32_t, int32_t, int32_t) override {}
    void StartTX(int32_t) override {}
    void StopTX() override {}
    void AbortTX() override {}
    void SetTXFrequency(int32_t) override {}
    void SetCWIDString(const std::string&) override {}
    void SendTXCharacter(int32_t, int32_t) override {}
    void SendTXString(const std::string&) override {}
    void ClearTXBuffer() override {}
    void SetCWIDSpeed(int32_t) override {}
    void SetComPort(int32_t, int32_t) override {}
    int32_t GetTXBufferSpace() override { return 0; }
    int32_t GetTXBitsRemaining() override { return 0; }
    uint32_t GetTXBitsHanded() override { return 0; }
};

std::unique_ptr<ModemBackend> MakeNoCardModem();

int32_t fnStartSoundCard(Hwnd hwnd, int32_t intSoundCard, int32_t channels);
void fnStopSoundCard();
void fnSetRXFrequency(int32_t hz, int32_t afcLimit, int32_t channel);
void fnSetRXPSKMode(int32_t mode, int32_t channel);
void fnSetFFTMode(int32_t mode, int32_t param, int32_t channel);
int32_t fnGetFFTData(int32_t* data, int32_t first, int32_t last);
void fnGetVectorData(int32_t* data, int32_t channel);
void fnSetAFCLimit(int32_t hz, int32_t channel);
void fnSetSquelchThreshold(int32_t level, int32_t speed, int32_t channel);
void fnStartTX(int32_t mode);
void fnStopTX();
void fnAbortTX();
void fnSetTXFrequency(int32_t hz);
void fnSetCWIDString(const std::string& latin1);
void fnSendTXCharacter(int32_t code, int32_t flag);
void fnSendTXString(const std::string& latin1);
void fnClearTXBuffer();
void fnSetCWIDSpeed(int32_t speed);
void fnSetComPort(int32_t port, int32_t mode);
int32_t fnGetTXBufferSpace();
int32_t fnGetTXBitsRemaining();
uint32_t fnGetTXBitsHanded();

// fnSendTXCharacter with a control code.
inline void SendTxControl(psk31::TxControl code)
{
    fnSendTXCharacter(static_cast<int32_t>(code), kTxControlFlag);
}
// Not one of the modem's original functions: device numbers shift as USB
// cards come and go, so the card can also be chosen by name.
void fnSetSoundCardName(const std::string& utf8);
// Nor are these: the PTT method, keying ahead of a transmission (Keyed: it
// may start; Keying: the answer comes as MSG_PTT_NEWS; Failed: not now) and
// releasing when none started.
void fnSetPtt(const PttSettings& settings);
PttState fnKeyPtt();
void fnReleasePtt();
// Not one of the modem's original functions either: the whole-band receiver.
void fnSetBand(const psk31::BandSettings& band);
