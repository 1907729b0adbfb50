/*
 * Turns modem calls into lines of text in a ModemLog that the test shares, and takes its answers
 * from the same log. Commands go through Call(), or through Visible() when they carry a string,
 * and are appended in the order they arrive. Only starting and stopping the sound card also post a
 * message to the window. The two send functions keep a running count of varicode bits as well,
 * which GetTXBitsHanded reports.
 */
#include "support/RecordingModem.h"

#include <algorithm>
#include <cstdio>

#include "modem/MessageHook.h"
#include "psk31/engine.h"

namespace {
std::string Call(const char* name, std::initializer_list<long long> args)
{
    std::string s = name;
    s += '(';
    bool first = true;
    for (long long a : args) {
        if (!first)
            s += ", ";
        s += std::to_string(a);
        first = false;
    }
    return s + ')';
}
}  // namespace

std::string Visible(const std::string& text)
{
    std::string out;
    // Reading the bytes as unsigned keeps Latin-1 letters (128 and up) out of the c < 32 branch,
    // where negative values of a signed char would land.
    for (unsigned char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

std::vector<std::string> ModemLog::matching(const std::string& prefix) const
{
    std::vector<std::string> out;
    // rfind with position 0 tests only the start of the text, so a name that appears later in a
    // call does not match. An empty prefix returns every call.
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return out;
}

int32_t RecordingModem::StartSoundCard(Hwnd hwnd, int32_t card, int32_t channels)
{
    m_log->calls.push_back(Call("fnStartSoundCard", {card, channels}));
    // Kept because StopSoundCard gets no window of its own and posts to the one from the latest
    // start.
    m_hwnd = hwnd;
    // Posted before the answer is chosen, so a start that is set to fail still reports the broken
    // line.
    PostModemMessage(hwnd, MSG_PSK_RX_LINE_BROKEN, static_cast<int32_t>(psk31::LineBreak::AudioStopped), 0);
    if (m_log->startResults.empty())
        return m_log->startResult;
    // With startResults {5, 0} the starts answer 5, 0, 0 and so on. The empty case has to return
    // earlier, since size() - 1 would wrap round. Clearing the log does not rewind m_starts.
    const std::size_t i = std::min(m_starts++, m_log->startResults.size() - 1);
    return m_log->startResults[i];
}
void RecordingModem::StopSoundCard()
{
    m_log->calls.push_back("fnStopSoundCard()");
    PostModemMessage(m_hwnd, MSG_PSK_RX_LINE_BROKEN, static_cast<int32_t>(psk31::LineBreak::AudioStopped), 0);
}
void RecordingModem::SetRXFrequency(int32_t hz, int32_t afc, int32_t ch)
{
    m_log->calls.push_back(Call("fnSetRXFrequency", {hz, afc, ch}));
}
void RecordingModem::SetBand(const psk31::BandSettings& band)
{
    m_log->calls.push_back(Call("fnSetBand", {band.enabled, band.lowHz, band.highHz, band.maxSignals}));
}
void RecordingModem::SetRXPSKMode(int32_t mode, int32_t ch)
{
    m_log->calls.push_back(Call("fnSetRXPSKMode", {mode, ch}));
}
void RecordingModem::SetFFTMode(int32_t m, int32_t p, int32_t ch)
{
    m_log->calls.push_back(Call("fnSetFFTMode", {m, p, ch}));
}
// Both ends are included and data[0] receives bin first: 100 to 102 fills data[0] to data[2].
// Entries for bins above 1023 are left as the caller had them.
int32_t RecordingModem::GetFFTData(int32_t* data, int32_t first, int32_t last)
{
    // Not logged: it runs on every data notification and would drown the rest.
    for (int32_t i = first; i <= last && i < 1024; ++i)
        data[i - first] = m_log->fft[static_cast<std::size_t>(i)];
    return m_log->fftResult;
}
void RecordingModem::GetVectorData(int32_t* data, int32_t)
{
    // Copies all 16 values whatever the channel, so data needs room for that many.
    std::copy(m_log->vectors.begin(), m_log->vectors.end(), data);
}
void RecordingModem::SetAFCLimit(int32_t hz, int32_t ch)
{
    m_log->calls.push_back(Call("fnSetAFCLimit", {hz, ch}));
}
void RecordingModem::SetSquelchThreshold(int32_t l, int32_t s, int32_t ch)
{
    m_log->calls.push_back(Call("fnSetSquelchThreshold", {l, s, ch}));
}
void RecordingModem::StartTX(int32_t mode) { m_log->calls.push_back(Call("fnStartTX", {mode})); }
void RecordingModem::StopTX() { m_log->calls.push_back("fnStopTX()"); }
void RecordingModem::AbortTX() { m_log->calls.push_back("fnAbortTX()"); }
void RecordingModem::SetTXFrequency(int32_t hz) { m_log->calls.push_back(Call("fnSetTXFrequency", {hz})); }
void RecordingModem::SetCWIDString(const std::string& s)
{
    m_log->calls.push_back("fnSetCWIDString(\"" + Visible(s) + "\")");
}
void RecordingModem::SendTXCharacter(int32_t code, int32_t flag)
{
    m_log->calls.push_back(Call("fnSendTXCharacter", {code, flag}));
    // Codes sent with another flag are logged but add nothing to the bit count.
    if (flag == kTxCharacterFlag)
        m_log->txBitsHanded += psk31::varicodeBits(static_cast<uint8_t>(code));
}
void RecordingModem::SendTXString(const std::string& s)
{
    m_log->calls.push_back("fnSendTXString(\"" + Visible(s) + "\")");
    // Counted from the raw string; the escapes of Visible() exist only in the log.
    m_log->txBitsHanded += static_cast<uint32_t>(psk31::varicodeBits(s));
}
void RecordingModem::ClearTXBuffer() { m_log->calls.push_back("fnClearTXBuffer()"); }
void RecordingModem::SetCWIDSpeed(int32_t speed) { m_log->calls.push_back(Call("fnSetCWIDSpeed", {speed})); }
void RecordingModem::SetComPort(int32_t port, int32_t mode)
{
    m_log->calls.push_back(Call("fnSetComPort", {port, mode}));
}
