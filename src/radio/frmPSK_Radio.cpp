// The radio as the main window drives it: the [PTT] settings, keying ahead of
// a transmission, what the PTT worker reports, and the Radio dialog.
#include <QPlainTextEdit>
#include <cstdio>

#include "modem/ModemFunctions.h"
#include "radio/RadioProfile.h"
#include "radio/RadioState.h"
#include "ui/frmPSK.h"

namespace {

const QString kKeyFailedBanner
    = QStringLiteral("\r\n----------- PTT FAILED: NOT TRANSMITTING -----------\r\n");
const QString kLostBanner = QStringLiteral("\r\n---------- PTT LOST: TRANSMISSION ABORTED ----------\r\n");
const QString kReleaseFailedBanner
    = QStringLiteral("\r\n----------- PTT RELEASE FAILED: RETRYING -----------\r\n");

RadioState& State(std::unique_ptr<RadioState>& radio)
{
    if (!radio)
        radio = std::make_unique<RadioState>();
    return *radio;
}

}  // namespace

void frmPSK::LoadPttSettings()
{
    QStringList problems;
    State(m_radio).settings = ReadPttSettings(strIniName(), problems);
    for (const QString& problem : problems)
        std::fprintf(stderr, "sonvale: %s\n", qPrintable(problem));
    std::fflush(stderr);
    fnSetPtt(m_radio->settings);
}

bool frmPSK::PttReadyToKey() { return fnKeyPtt() == PttState::Keyed; }

void frmPSK::PttKeyForTxButton() { State(m_radio).txButtonWaiting = true; }

void frmPSK::PttNewsArrived(int32_t news)
{
    RadioState& radio = State(m_radio);
    switch (static_cast<PttNews>(news)) {
        case PttNews::Keyed:
            radio.keyFailureShown = false;
            if (std::exchange(radio.txButtonWaiting, false)) {
                cmdTx_Click();
            } else {
                FlushTxQueue();
                // An identification that asked for the key goes now.
                if (!blnTransmitting && lngCwIdMins() != 0 && m_env.now() - datLastCwId > dblCwIdInterval)
                    SendCwId();
            }
            // Keyed for a transmission that did not start after all (the
            // channel turned busy, the queue was emptied): released.
            if (!blnTransmitting)
                fnReleasePtt();
            break;
        case PttNews::KeyFailed:
            radio.txButtonWaiting = false;
            if (!std::exchange(radio.keyFailureShown, true))
                InsertBanner(kKeyFailedBanner);
            break;
        case PttNews::Lost:
            if (blnTransmitting) {
                // The waiting lines stay for the next transmission.
                ReportDroppedText(QStringLiteral("PTT lost while transmitting"), false);
                fnAbortTX();
                EndTxMode();
            }
            InsertBanner(kLostBanner);
            break;
        case PttNews::ReleaseFailed:
            InsertBanner(kReleaseFailedBanner);
            break;
    }
}

void frmPSK::mnuRadio_Click() {}
