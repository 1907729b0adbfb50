/*
 * Forwards the free modem functions to one process-wide backend, which starts as the inert one and
 * can be replaced at run time. Each call looks the backend up afresh, so a replacement takes
 * effect from the next call. There is no locking around the pointer, so replacing it and calling
 * through it must stay on one thread.
 */
#include "modem/ModemFunctions.h"

#include <algorithm>

namespace {

// Returned by reference so that SetModemBackend can replace the pointer itself. It is built on
// first use and so is ready even for a call made before any backend is installed.
std::unique_ptr<ModemBackend>& Backend()
{
    static std::unique_ptr<ModemBackend> backend = MakeNoCardModem();
    return backend;
}

}  // namespace

int32_t InertModem::GetFFTData(int32_t* data, int32_t first, int32_t last)
{
    // Both bounds are inclusive and writing starts at data[0], not data[first]: first = 100, last
    // = 103 clears data[0] to data[3].
    if (data && last >= first)
        std::fill(data, data + (last - first + 1), 0);
    return 0;
}

void InertModem::GetVectorData(int32_t* data, int32_t)
{
    // The caller's buffer must have room for 16 values.
    if (data)
        std::fill(data, data + 16, 0);
}

std::unique_ptr<ModemBackend> MakeNoCardModem() { return std::make_unique<InertModem>(); }

void SetModemBackend(std::unique_ptr<ModemBackend> backend)
{
    // The pointer is never left null, which is why the forwarders dereference it unchecked.
    // Assigning destroys the previous backend, so a reference obtained earlier from
    // CurrentModemBackend dangles afterwards.
    Backend() = backend ? std::move(backend) : MakeNoCardModem();
}

ModemBackend& CurrentModemBackend() { return *Backend(); }

int32_t fnStartSoundCard(Hwnd hwnd, int32_t intSoundCard, int32_t channels)
{
    return Backend()->StartSoundCard(hwnd, intSoundCard, channels);
}
void fnStopSoundCard() { Backend()->StopSoundCard(); }
void fnSetRXFrequency(int32_t hz, int32_t afcLimit, int32_t channel)
{
    Backend()->SetRXFrequency(hz, afcLimit, channel);
}
void fnSetRXPSKMode(int32_t mode, int32_t channel) { Backend()->SetRXPSKMode(mode, channel); }
void fnSetFFTMode(int32_t mode, int32_t param, int32_t channel)
{
    Backend()->SetFFTMode(mode, param, channel);
}
int32_t fnGetFFTData(int32_t* data, int32_t first, int32_t last)
{
    return Backend()->GetFFTData(data, first, last);
}
void fnGetVectorData(int32_t* data, int32_t channel) { Backend()->GetVectorData(data, channel); }
void fnSetAFCLimit(int32_t hz, int32_t channel) { Backend()->SetAFCLimit(hz, channel); }
void fnSetSquelchThreshold(int32_t level, int32_t speed, int32_t channel)
{
    Backend()->SetSquelchThreshold(level, speed, channel);
}
void fnStartTX(int32_t mode) { Backend()->StartTX(mode); }
void fnStopTX() { Backend()->StopTX(); }
void fnAbortTX() { Backend()->AbortTX(); }
void fnSetTXFrequency(int32_t hz) { Backend()->SetTXFrequency(hz); }
void fnSetCWIDString(const std::string& latin1) { Backend()->SetCWIDString(latin1); }
void fnSendTXCharacter(int32_t code, int32_t flag) { Backend()->SendTXCharacter(code, flag); }
void fnSendTXString(const std::string& latin1) { Backend()->SendTXString(latin1); }
void fnClearTXBuffer() { Backend()->ClearTXBuffer(); }
void fnSetCWIDSpeed(int32_t speed) { Backend()->SetCWIDSpeed(speed); }
void fnSetComPort(int32_t port, int32_t mode) { Backend()->SetComPort(port, mode); }
int32_t fnGetTXBufferSpace() { return Backend()->GetTXBufferSpace(); }
int32_t fnGetTXBitsRemaining() { return Backend()->GetTXBitsRemaining(); }
uint32_t fnGetTXBitsHanded() { return Backend()->GetTXBitsHanded(); }

void fnSetSoundCardName(const std::string& utf8) { Backend()->SetSoundCardName(utf8); }

void fnSetPtt(const PttSettings& settings) { Backend()->SetPtt(settings); }
PttState fnKeyPtt() { return Backend()->KeyPtt(); }
void fnReleasePtt() { Backend()->ReleasePtt(); }
void fnSetBand(const psk31::BandSettings& band) { Backend()->SetBand(band); }
