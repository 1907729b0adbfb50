// The transmit limits as the main window applies them: the [LIMITS]
// section, the refusal of a line that would make the queue too long, the
// watchdog that ends an over-long transmission, and what the user is told
// when queued text is dropped.
#include <cstdio>
#include <optional>

#include "modem/ModemFunctions.h"
#include "modem/TxLimits.h"
#include "psk31/tx_items.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

// Seconds either limit may be set to; outside, the default holds.
constexpr int32_t kMinQueueSeconds = 10;
constexpr int32_t kMinMaxSeconds = 60;
constexpr int32_t kMaxLimitSeconds = 86400;

const QString kRefusedBanner = QStringLiteral("\r\n------------ TX QUEUE FULL: LINE REFUSED -----------\r\n");
const QString kWatchdogBanner
    = QStringLiteral("\r\n---------- TX WATCHDOG: TRANSMISSION ABORTED --------\r\n");

int32_t ReadLimit(const QString& ini, QLatin1StringView key, int32_t defaultSeconds, int32_t min)
{
    const QString text = IniReadString(ini, profile::kLimits, key, QString::number(defaultSeconds));
    const std::optional<int32_t> value = ProfileInt32(text);
    return value && *value >= min && *value <= kMaxLimitSeconds ? *value : defaultSeconds;
}

void SayOnStandardError(const QString& text)
{
    std::fprintf(stderr, "sonvale: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

void frmPSK::LoadLimits()
{
    // Read after the server's section, so a new profile lists [LIMITS] after it.
    lngTxQueueSeconds
        = ReadLimit(strIniName(), profile::kTxQueueSeconds, kDefaultTxQueueSeconds, kMinQueueSeconds);
    lngTxMaxSeconds = ReadLimit(strIniName(), profile::kTxMaxSeconds, kDefaultTxMaxSeconds, kMinMaxSeconds);
}

int64_t frmPSK::TransmissionBitsCommitted() const
{
    if (!blnTransmitting)
        return TransmissionOverheadBits();
    // On the air so far, what the modem still holds, and the end.
    return SecondsToBits(lngTick - lngTxStartTick) + fnGetTXBitsRemaining() + TransmissionOverheadBits();
}

bool frmPSK::AddToTxQueue(const QString& text)
{
    const int64_t lineBits = AirtimeBits(text);
    const int64_t waitingBits = AirtimeBits(strTxQueue) + fnGetTXBitsRemaining();
    QString why;
    if (waitingBits + lineBits > SecondsToBits(lngTxQueueSeconds)) {
        why = QStringLiteral(
                  "%1 s of airtime already wait; with this line's %2 s that passes [LIMITS] "
                  "TX_QUEUE_SECONDS = %3")
                  .arg(BitsToSeconds(waitingBits), 0, 'f', 1)
                  .arg(BitsToSeconds(lineBits), 0, 'f', 1)
                  .arg(lngTxQueueSeconds);
    } else if (TransmissionOverheadBits()
                   + AirtimeBits(QStringLiteral("\r") + strPreamble() + QStringLiteral("\r")) + lineBits
               > SecondsToBits(lngTxMaxSeconds)) {
        why = QStringLiteral(
                  "its %1 s of airtime do not fit one transmission of [LIMITS] TX_MAX_SECONDS = %2")
                  .arg(BitsToSeconds(lineBits), 0, 'f', 1)
                  .arg(lngTxMaxSeconds);
    }
    if (why.isEmpty()) {
        strTxQueue += text;
        return true;
    }
    QString shown = text;
    shown.chop(1);  // its carriage return
    SayOnStandardError(QStringLiteral("client line refused: %1: %2").arg(why, shown.left(100)));
    InsertBanner(kRefusedBanner);
    return false;
}

void frmPSK::TxWatchdog()
{
    if (!blnTransmitting)
        return;
    const int32_t keyed = lngTick - lngTxStartTick;
    if (keyed > lngTxMaxSeconds + kStuckModemGraceSeconds) {
        const QString why = QStringLiteral(
                                "the modem had not ended the transmission %1 s after keying "
                                "([LIMITS] TX_MAX_SECONDS = %2, and 30 s more); aborted")
                                .arg(keyed)
                                .arg(lngTxMaxSeconds);
        ReportDroppedText(why, true);
        fnAbortTX();
        strTxQueue.clear();
        EndTxMode();
        InsertBanner(kWatchdogBanner);
        SayOnStandardError(QStringLiteral("transmitter watchdog: %1").arg(why));
        return;
    }
    if (keyed >= lngTxMaxSeconds && !blnTxEndAsked) {
        // Only the operator's own transmission (TX button) gets here in the
        // normal run of things: queued lines never extend one past the limit.
        blnTxEndAsked = true;
        fnStopTX();
        SayOnStandardError(QStringLiteral("transmission keyed for [LIMITS] TX_MAX_SECONDS = %1 s: ending it "
                                          "after the text on the air")
                               .arg(lngTxMaxSeconds));
    }
}

void frmPSK::ReportDroppedText(const QString& why, bool queueToo)
{
    const qsizetype lines = queueToo ? strTxQueue.count(QLatin1Char('\r')) : 0;
    const int32_t modemBits = fnGetTXBitsRemaining();
    if (lines == 0 && modemBits <= 0)
        return;
    SayOnStandardError(QStringLiteral("%1: dropped %2 queued line(s) and %3 s of text the modem had not sent")
                           .arg(why)
                           .arg(lines)
                           .arg(BitsToSeconds(modemBits), 0, 'f', 1));
}
