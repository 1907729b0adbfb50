// Tuning, AFC scan switch and squelch: the controls of the lower panel and
// ApplyRxFrequency, through which every change of the receive frequency goes.
#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include "shell/ProfileKeys.h"
#include "ui/UpDownScrollBar.h"

#include "shell/FrequencyRange.h"
#include "shell/INI.h"
#include "ui/PictureBox.h"
#include "ui/frmPSK.h"

void frmPSK::ApplyRxFrequency()
{
    blnSettingRx = true;
    labRx->setText(QString::number(lngRxFrequency));
    vscrRx->setUpValue(static_cast<int>(lngRxFrequency));
    fnSetRXFrequency(lngRxFrequency, intScanStepSize, 0);
    intScanIndex = intScanCentre;
    // After a manual retune the scan waits, and with DCD queued text waits too.
    lngLastSignalTick = lngTick;
    blnSettingRx = false;
    cCapture.Clear();
}

void frmPSK::SaveSquelchLevel(int32_t level)
{
    lngSquelchLevel = level;
    IniWriteString(strIniName(), profile::kSetup, profile::kSquelchLevel, QString::number(level));
}

void frmPSK::SaveScan(bool flag)
{
    blnScan = flag;
    IniWriteBool(strIniName(), profile::kSetup, profile::kScan, flag);
}

void frmPSK::vscrRx_Change()
{
    if (blnSettingRx)
        return;
    lngRxFrequency = vscrRx->upValue();
    ApplyRxFrequency();
}

void frmPSK::vscrTx_Change()
{
    lngTxFrequency = vscrTx->upValue();
    fnSetTXFrequency(lngTxFrequency);
    labTx->setText(QString::number(lngTxFrequency));
}

void frmPSK::chkLockTx_Click()
{
    blnLockTx = chkLockTx->isChecked();
    vscrTx->setEnabled(!blnLockTx);
    if (blnLockTx)
        return;  // from the next data notification on, TX follows RX
    // The transmitter returns to its own frequency, not the last received one.
    vscrTx->setUpValue(static_cast<int>(lngTxFrequency));
    fnSetTXFrequency(lngTxFrequency);
    labTx->setText(QString::number(lngTxFrequency));
}

void frmPSK::chkScan_Click()
{
    SaveScan(chkScan->isChecked());
    if (!blnScan)
        return;  // the receiver stays where the last scan step left it
    fnSetRXFrequency(lngRxFrequency, intScanStepSize, 0);
    intScanIndex = intScanCentre;
    cCapture.Clear();
}

void frmPSK::picWFall_MouseDown(int x)
{
    const double hz = std::nearbyint(x * kHzPerWaterfallPixel);  // halves to even
    TuneRxTo(static_cast<int32_t>(std::min(hz, double(kHighestTuningHz))));
}

void frmPSK::TuneRxTo(int32_t hz)
{
    labImd->clear();
    lngRxFrequency = std::clamp(hz, kLowestTuningHz, kHighestTuningHz);
    intScanIndex = intScanCentre;
    ApplyRxFrequency();
}

void frmPSK::picQuality_MouseDown(int y)
{
    // The bar's outer height: its top (inside the border) is 100, the bottom 0.
    const float h = static_cast<float>(picQuality->height());
    const float level = 100.0f - static_cast<float>(y) * 100.0f / h;
    SaveSquelchLevel(static_cast<int32_t>(std::nearbyint(level)));
    labSquelch->move(picQuality->borderWidth(), picQuality->borderWidth() + y);
    fnSetSquelchThreshold(lngSquelchLevel, lngSquelchSpeed(), 0);
}
