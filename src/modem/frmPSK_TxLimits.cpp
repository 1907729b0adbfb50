// The transmit limits as the main window applies them: the [LIMITS]
// section, the refusal of a line that would make the queue too long, the
// watchdog that ends an over-long transmission, and what the user is told
// when queued text is dropped.
#include <algorithm>
#include <cmath>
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

// A line is named by its first characters.
constexpr qsizetype kLineShown = 100;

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
    // The CW text was loaded before; whether one transmission holds it
    // depends on the limit.
    CheckCwIdText();
}

QString frmPSK::CwIdToSend() const
{
    if (strCwidText().isEmpty())
        return {};
    if (CwIdTextProblem(strCwidText(), lngTxMaxSeconds).isEmpty())
        return strCwidText();
    // The station still identifies, with what it must send at the least.
    return CwIdTextProblem(strCallsign(), lngTxMaxSeconds).isEmpty() ? strCallsign() : QString();
}

void frmPSK::CheckCwIdText()
{
    if (strCwidText().isEmpty() || strCwidText() == strCwIdTextSaid)
        return;
    const QString problem = CwIdTextProblem(strCwidText(), lngTxMaxSeconds);
    if (problem.isEmpty())
        return;
    strCwIdTextSaid = strCwidText();
    const QString instead = CwIdToSend();
    if (instead.isEmpty())
        SayOnStandardError(QStringLiteral("CWID_TEXT not used: %1; with no station callsign to send instead, "
                                          "no CW identification is sent")
                               .arg(problem));
    else
        SayOnStandardError(
            QStringLiteral(
                "CWID_TEXT not used: %1; the CW identification sends the station callsign %2 alone")
                .arg(problem, instead));
}

int64_t frmPSK::TransmissionBitsCommitted() const
{
    if (!blnTransmitting)
        return TransmissionOverheadBits();
    // What was handed over for it, or, if more, what it has taken so far: on
    // the air, what the modem still holds, and the end.
    const int64_t measured = SecondsToBits(lngTick - lngTxStartTick) + fnGetTXBitsRemaining()
                             + CwIdBitsNotYetAired() + TransmissionOverheadBits();
    return std::max(lngTxPlannedBits, measured);
}

int64_t frmPSK::CwIdBitsNotYetAired() const
{
    if (!blnTransmitting)
        return 0;
    // datLastCwId is when it was reckoned to begin.
    const double secondsLeft = (datLastCwId - m_env.now()) * 86400 + BitsToSeconds(lngCwIdHandedBits);
    return std::clamp<int64_t>(std::llround(secondsLeft * psk31::kSymbolRate), 0, lngCwIdHandedBits);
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
    SayRefusal(why, text.chopped(1).left(kLineShown));
    return false;
}

void frmPSK::SayRefusal(const QString& why, const QString& line)
{
    // The first refusal of a spell is said at once, with its line, and marked
    // in the receive window; those that follow within the second are counted
    // and said together on the next tick. A client flooding a full queue
    // costs a line a second, not one a packet.
    if (lngRefusalsUnsaid == 0 && lngRefusalSaidTick != lngTick) {
        SayOnStandardError(QStringLiteral("client line refused: %1: %2").arg(why, line));
        InsertBanner(kRefusedBanner);
        lngRefusalSaidTick = lngTick;
        return;
    }
    ++lngRefusalsUnsaid;
    strLastRefusal = why;
}

void frmPSK::ReportRefusals()
{
    if (lngRefusalsUnsaid == 0)
        return;
    SayOnStandardError(
        QStringLiteral("%1 more client line(s) refused in the last second, the last because %2")
            .arg(lngRefusalsUnsaid)
            .arg(strLastRefusal));
    lngRefusalsUnsaid = 0;
    lngRefusalSaidTick = lngTick;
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
    // Which of the client lines the modem held are lost, as far as its
    // airtime tells.
    const HandedLines::Unsent unsent = blnTransmitting ? txHanded.Find(modemBits) : HandedLines::Unsent{};
    QString held;
    if (unsent.notBegun > 0)
        held = QStringLiteral("%1 line(s) it had not begun").arg(unsent.notBegun);
    if (!unsent.cut.isEmpty())
        held += (held.isEmpty() ? QString() : QStringLiteral(" and "))
                + QStringLiteral("the rest of the line on the air, %1").arg(unsent.cut.left(kLineShown));
    if (!held.isEmpty())
        held = QStringLiteral(": ") + held;
    SayOnStandardError(
        QStringLiteral("%1: dropped %2 queued line(s) and %3 s of text the modem had not sent%4")
            .arg(why)
            .arg(lines)
            .arg(BitsToSeconds(modemBits), 0, 'f', 1)
            .arg(held));
}

void frmPSK::DropTxAtClose()
{
    ReportRefusals();
    ReportDroppedText(QStringLiteral("program closed"), true);
    strTxQueue.clear();
}
