// Placeholders until modem control and the displays land. The helper building
// them deletes this file.
#include <QTimer>

#include "ui/frmPSK.h"

// Runs the form's one-step clock and starts the sound card; apart from clearing fCoreMess, the
// other handlers do nothing or return 0.
void frmPSK::LoadSoundCardErrors() {}
bool frmPSK::StartSoundCard(bool)
{
    // Started before the card, so lngTick still advances when the card fails to start.
    Timer1->start();
    // A result of 0 or 1 counts as started, 2 as failure.
    return fnStartSoundCard(hWnd(), intSoundCard, 1) <= 1;
}
void frmPSK::fCoreMess_ImUnloading() { fCoreMess = nullptr; }
void frmPSK::PskStatusChange(int32_t) {}
void frmPSK::PskImdReady(int32_t, int32_t) {}
// TxWatchdog compares differences of lngTick with limits in seconds, so one tick must equal one
// second.
void frmPSK::Timer1_Timer() { ++lngTick; }
void frmPSK::ResetScan() {}
int32_t frmPSK::NextScanOffset() { return 0; }
void frmPSK::FlushTxQueue() {}
void frmPSK::StartTxMode() {}
void frmPSK::EndTxMode() {}
void frmPSK::SendCwId() {}
void frmPSK::cmdTx_Click() {}
void frmPSK::cmdRx_Click() {}
void frmPSK::mnuUseDCD_Click() {}
void frmPSK::InsertBanner(const QString&) {}
void frmPSK::txtTx_KeyPress(int) {}
void frmPSK::txtTx_Click() {}
void frmPSK::txtTx_Change() {}
int32_t frmPSK::WindowProc(Hwnd, uint32_t, int32_t, int32_t) { return 0; }
void frmPSK::PskDataReady(int32_t, int32_t) {}
void frmPSK::FitWaterfall() {}
