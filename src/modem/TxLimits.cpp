// The transmit limits: the airtime arithmetic, the [LIMITS] section, the
// refusal of a line that would make the queue too long, the watchdog that
// ends an over-long transmission, and what the user is told when queued text
// is dropped.
#include "modem/TxLimits.h"

#include <cstdio>
#include <optional>

#include "modem/ModemFunctions.h"
#include "psk31/morse.h"
#include "psk31/transmitter.h"
#include "psk31/tx_items.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

// Seconds either limit may be set to; outside, the default holds.
constexpr int32_t kMinQueueSeconds = 10;
constexpr int32_t kMinMaxSeconds = 60;
constexpr int32_t kMaxLimitSeconds = 86400;
// CW identification at speed 2: 20 words a minute, 60 ms a dot, about 1.9
// bits of PSK31 airtime; with a pause before it and the ramps.
constexpr double kBitsPerCwUnit = 0.06 * psk31::kSymbolRate;
constexpr int64_t kCwIdFrameBits = 2 * psk31::Transmitter::kPreambleSymbols;

const QString kRefusedBanner = QStringLiteral("\r\n------------ TX QUEUE FULL: LINE REFUSED -----------\r\n");
const QString kWatchdogBanner = QStringLiteral("\r\n---------- TX WATCHDOG: TRANSMISSION ABORTED --------\r\n");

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

int64_t AirtimeBits(const QString& text)
{
    int64_t bits = 0;
    for (QChar c : text)
        bits += psk31::varicodeBits(static_cast<uint8_t>(c.unicode() <= 0xff ? c.unicode() : '?'));
    return bits;
}

int64_t SecondsToBits(int64_t seconds) { return seconds * 125 / 4; }

double BitsToSeconds(int64_t bits) { return static_cast<double>(bits) / psk31::kSymbolRate; }

int64_t TransmissionOverheadBits()
{
    return psk31::Transmitter::kPreambleSymbols + psk31::Transmitter::kFlushSymbols
           + psk31::Transmitter::kPostambleSymbols;
}

int64_t CwIdBits(const QString& text)
{
    int64_t units = 0;
    for (QChar c : text) {
        const char ch = c.unicode() <= 0xff ? static_cast<char>(c.unicode()) : '?';
        if (ch == ' ') {
            units += 4;
            continue;
        }
        const std::string_view sign = psk31::morseOf(ch);
        if (sign.empty())
            continue;
        for (char element : sign)
            units += (element == '-' ? 3 : 1) + 1;
        units += 2;  // with the last element's gap: 3 between characters
    }
    return kCwIdFrameBits + static_cast<int64_t>(units * kBitsPerCwUnit + 0.5);
}

qsizetype WholeLinesThatFit(const QString& queue, qsizetype maxChars, int64_t maxBits)
{
    qsizetype taken = 0;
    int64_t bits = 0;
    while (taken < queue.size()) {
        const qsizetype end = queue.indexOf(QLatin1Char('\r'), taken);
        if (end < 0)
            break;  // not a whole line
        const QString line = queue.mid(taken, end + 1 - taken);
        const int64_t lineBits = AirtimeBits(line);
        if (end + 1 > maxChars || bits + lineBits > maxBits)
            break;
        bits += lineBits;
        taken = end + 1;
    }
    return taken;
}

void frmPSK::LoadLimits()
{
    // Read after the server's section, so a new profile lists [LIMITS] after it.
    lngTxQueueSeconds = ReadLimit(strIniName(), profile::kTxQueueSeconds, kDefaultTxQueueSeconds, kMinQueueSeconds);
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
        why = QStringLiteral("%1 s of airtime already wait; with this line's %2 s that passes [LIMITS] "
                             "TX_QUEUE_SECONDS = %3")
                  .arg(BitsToSeconds(waitingBits), 0, 'f', 1)
                  .arg(BitsToSeconds(lineBits), 0, 'f', 1)
                  .arg(lngTxQueueSeconds);
    } else if (TransmissionOverheadBits() + AirtimeBits(QStringLiteral("\r") + strPreamble() + QStringLiteral("\r"))
                   + lineBits
               > SecondsToBits(lngTxMaxSeconds)) {
        why = QStringLiteral("its %1 s of airtime do not fit one transmission of [LIMITS] TX_MAX_SECONDS = %2")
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
        const QString why = QStringLiteral("the modem had not ended the transmission %1 s after keying "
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
