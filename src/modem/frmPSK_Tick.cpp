// The once-a-second tick of Timer1, and the AFC scan positions it steps
// through. Time in the program is the tick count compared with stamps taken
// from it; only the CW identification interval is measured on the clock.
#include "modem/ScanSteps.h"
#include "ui/frmPSK.h"

namespace {
// The watchdog restarts the card after more than this many ticks without a
// data notification (or since the last start attempt).
constexpr int32_t kDataTimeoutTicks = 10;
// The CW identification is considered on every tenth tick that gets past the
// watchdog.
constexpr int16_t kCwIdCheckTicks = 10;
}  // namespace

void frmPSK::Timer1_Timer()
{
    ++lngTick;
    ReportRefusals();  // those of the second gone by, in one line

    // A restart is all that happens on its tick: the card was just reopened,
    // so neither the queue nor the scan has anything to talk to yet.
    if (lngTick - lngLastDataTick > kDataTimeoutTicks) {
        StartSoundCard(false);
        return;
    }

    // A transmission over its time limit is ended, or aborted if the modem
    // does not end it, before anything more is handed over.
    TxWatchdog();
    FlushTxQueue();

    // An identification that found the last transmission full goes as soon
    // as that one is over, not at the next check.
    const bool checkDue = ++intCwIdCheck >= kCwIdCheckTicks;
    if (checkDue)
        intCwIdCheck = 0;
    if ((checkDue || (blnCwIdWaiting && !blnTransmitting)) && m_env.now() - datLastCwId > dblCwIdInterval)
        SendCwId();  // may still decline; then the next check tries again

    const bool quietLongEnough = lngTick - lngLastSignalTick >= intScanDelay1();
    const bool stepDue = lngTick - lngLastScanTick >= intScanDelay2();
    if (blnScan && quietLongEnough && stepDue) {
        if (!blnTransmitting) {
            // Retunes the modem only: lngRxFrequency and its controls stay on
            // the centre the user chose.
            const int32_t hz = ScanFrequency(lngRxFrequency, intScanStepSize, NextScanOffset());
            fnSetRXFrequency(hz, intScanStepSize, 0);
            cCapture.Clear();  // what follows comes from another station
        }
        // Kept moving while transmitting, so scanning resumes a full delay
        // after the transmission rather than at once.
        lngLastScanTick = lngTick;
    }
}

void frmPSK::ResetScan()
{
    const ScanPositions scan = ::ResetScan(intScanRange(), intScanStepSize);
    intScanCount = scan.intScanCount;
    intScanCentre = scan.intScanCentre;
    intScanIndex = scan.intScanIndex;
}

int32_t frmPSK::NextScanOffset()
{
    ScanPositions scan{intScanCount, intScanCentre, intScanIndex};
    const int32_t offset = ::NextScanOffset(scan);
    intScanIndex = scan.intScanIndex;
    return offset;
}
