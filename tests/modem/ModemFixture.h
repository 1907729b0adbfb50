// A started main window on the recording modem, with helpers to drive its
// tick as the timer would, with or without the modem delivering data.
#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <string>
#include <vector>

#include "support/ProgramFixture.h"

class ModemFixture : public ProgramFixture {
protected:
    // A loaded window with the modem's call log emptied.
    frmPSK& Started()
    {
        frmPSK& w = MakeWindow();
        modem->clear();
        return w;
    }

    // A loaded window on a quiet channel at tick 100, carrier detection on,
    // the preamble "PRE".
    frmPSK& Idle()
    {
        frmPSK& w = Started();
        w.blnUseDcd = true;
        w.lngTick = 100;
        w.lngLastSignalTick = 0;
        w.setStrPreamble(QStringLiteral("PRE"));
        modem->clear();
        return w;
    }

    // One timer tick, as if the modem had just delivered a data notification.
    static void TickWithData(frmPSK& w)
    {
        w.lngLastDataTick = w.lngTick;
        w.Timer1_Timer();
    }

    // Runs ticks up to and including lastTick; returns the ticks on which a
    // call starting with prefix was made.
    std::vector<int32_t> TicksCalling(frmPSK& w, int32_t lastTick, const std::string& prefix, bool withData)
    {
        std::vector<int32_t> ticks;
        while (w.lngTick < lastTick) {
            const std::size_t before = modem->matching(prefix).size();
            if (withData)
                TickWithData(w);
            else
                w.Timer1_Timer();
            if (modem->matching(prefix).size() > before)
                ticks.push_back(w.lngTick);
        }
        return ticks;
    }

    // How many times a line reads exactly text in the receive window.
    static int LinesReading(const frmPSK& w, const QString& text)
    {
        return static_cast<int>(w.txtRx->toPlainText().split(QLatin1Char('\n')).count(text));
    }

    static inline const QString kStartBanner
        = QStringLiteral("-------------------- TX START -------------------");
    static inline const QString kEndBanner
        = QStringLiteral("--------------------  TX END  -------------------");
};

// Forwards to the recording modem and lets a test look at the program at the
// moment the sound card is asked to start.
class ProbingModem final : public ModemBackend {
public:
    ProbingModem(std::shared_ptr<ModemLog> log, std::function<void()> onStart)
        : m_inner(std::move(log)), m_onStart(std::move(onStart))
    {
    }
    int32_t StartSoundCard(Hwnd h, int32_t c, int32_t n) override
    {
        m_onStart();
        return m_inner.StartSoundCard(h, c, n);
    }
    void StopSoundCard() override { m_inner.StopSoundCard(); }
    void SetRXFrequency(int32_t a, int32_t b, int32_t c) override { m_inner.SetRXFrequency(a, b, c); }
    void SetRXPSKMode(int32_t a, int32_t b) override { m_inner.SetRXPSKMode(a, b); }
    void SetFFTMode(int32_t a, int32_t b, int32_t c) override { m_inner.SetFFTMode(a, b, c); }
    int32_t GetFFTData(int32_t* d, int32_t a, int32_t b) override { return m_inner.GetFFTData(d, a, b); }
    void GetVectorData(int32_t* d, int32_t c) override { m_inner.GetVectorData(d, c); }
    void SetAFCLimit(int32_t a, int32_t b) override { m_inner.SetAFCLimit(a, b); }
    void SetSquelchThreshold(int32_t a, int32_t b, int32_t c) override
    {
        m_inner.SetSquelchThreshold(a, b, c);
    }
    void StartTX(int32_t m) override { m_inner.StartTX(m); }
    void StopTX() override { m_inner.StopTX(); }
    void AbortTX() override { m_inner.AbortTX(); }
    void SetTXFrequency(int32_t hz) override { m_inner.SetTXFrequency(hz); }
    void SetCWIDString(const std::string& s) override { m_inner.SetCWIDString(s); }
    void SendTXCharacter(int32_t c, int32_t f) override { m_inner.SendTXCharacter(c, f); }
    void SendTXString(const std::string& s) override { m_inner.SendTXString(s); }
    void ClearTXBuffer() override { m_inner.ClearTXBuffer(); }
    void SetCWIDSpeed(int32_t s) override { m_inner.SetCWIDSpeed(s); }
    void SetComPort(int32_t p, int32_t m) override { m_inner.SetComPort(p, m); }
    int32_t GetTXBufferSpace() override { return m_inner.GetTXBufferSpace(); }
    int32_t GetTXBitsRemaining() override { return m_inner.GetTXBitsRemaining(); }
    uint32_t GetTXBitsHanded() override { return m_inner.GetTXBitsHanded(); }

private:
    RecordingModem m_inner;
    std::function<void()> m_onStart;
};
