// Handing queued text to the modem, entering and leaving transmit mode, the
// TX and RX buttons, the transmit window, the CW identification and the
// "Use DCD" hold-off.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <utility>

#include "gateway/RxWindow.h"
#include "modem/ModemFunctions.h"
#include "modem/TxLimits.h"
#include "psk31/transmitter.h"
#include "shell/INI.h"
#include "shell/ProfileKeys.h"
#include "ui/frmPSK.h"

namespace {

// Both banners are 49 characters wide.
const QString kTxStartBanner = QStringLiteral("\r\n-------------------- TX START -------------------\r\n");
const QString kTxEndBanner = QStringLiteral("\r\n--------------------  TX END  -------------------\r\n");

// A signal (or a retune) within this many ticks makes the channel busy.
constexpr int32_t kDcdHoldTicks = 2;

// The transmit window holds this much, trimmed to its tail when it overflows.
constexpr int kTxWindowLimit = 15000;
constexpr int kTxWindowKeep = 10000;

constexpr double kSecondsPerDay = 86400;

std::string ToModemText(const QString& text) { return text.toLatin1().toStdString(); }

// Clear when no signal was heard (and no retune made) in the last two ticks,
// or always when the user has switched carrier detection off.
bool ChannelClear(int32_t tick, int32_t lastSignalTick, bool useDcd)
{
    return tick - lastSignalTick >= kDcdHoldTicks || !useDcd;
}

// Whether an identification last sent at lastCwId is due by the time
// bitsAhead of airtime from now have gone out (times in days).
bool CwIdDueBy(double now, int64_t bitsAhead, double lastCwId, double interval)
{
    return now + BitsToSeconds(bitsAhead) / kSecondsPerDay - lastCwId > interval;
}

}  // namespace

void frmPSK::FlushTxQueue()
{
    if (!ChannelClear(lngTick, lngLastSignalTick, blnUseDcd) || strTxQueue.isEmpty())
        return;  // the text waits for a later flush
    // One preamble per transmission, carriage returns only; PSK31 resuming
    // after an identification gets one too.
    const QString preamble = QStringLiteral("\r") + strPreamble() + QStringLiteral("\r");
    const QString cwId = lngCwIdMins() != 0 ? CwIdToSend() : QString();
    const double now = m_env.now();
    // Only whole lines go: as many as the modem takes now and as fit in what
    // is left of this transmission's TX_MAX_SECONDS. The rest waits for the
    // next flush, behind a new preamble if this transmission ends first.
    qsizetype room = fnGetTXBufferSpace();
    int64_t airtimeLeft = SecondsToBits(lngTxMaxSeconds) - TransmissionBitsCommitted();
    // The airtime ahead of the next thing handed over: what the modem still
    // holds, or a new transmission's reversals.
    int64_t ahead = psk31::Transmitter::kPreambleSymbols;
    if (blnTransmitting) {
        ahead = fnGetTXBitsRemaining();
        txHanded.DropSent(ahead);
        ahead += CwIdBitsNotYetAired();
    }
    bool preambleDue = !blnTransmitting || blnCwIdLastHanded;
    bool handedAny = false;
    QString text;  // whole lines for one fnSendTXString
    qsizetype taken = 0;
    for (;;) {
        const qsizetype end = strTxQueue.indexOf(QLatin1Char('\r'), taken);
        if (end < 0)
            break;  // no whole line left
        // An identification due by the time this line would begin goes
        // first: a station identifies on time however busy its channel.
        if (!cwId.isEmpty() && CwIdDueBy(now, ahead, datLastCwId, dblCwIdInterval)) {
            const int64_t bits = CwIdBits(cwId);
            if (bits > airtimeLeft || room < 1) {
                blnCwIdWaiting = true;  // in a transmission of its own, after this one
                break;
            }
            if (!blnTransmitting && !PttReadyToKey())
                break;  // see below: not before the radio is keyed
            if (!text.isEmpty())
                fnSendTXString(ToModemText(std::exchange(text, QString())));
            HandCwIdToModem(cwId, ahead);
            handedAny = true;
            airtimeLeft -= bits;
            ahead += bits;
            room -= 1;
            preambleDue = true;
            continue;  // the line is still to go
        }
        const QString prefix = preambleDue ? preamble : QString();
        const QString line = strTxQueue.mid(taken, end + 1 - taken);
        const int64_t prefixBits = AirtimeBits(prefix);
        const int64_t lineBits = AirtimeBits(line);
        if (prefix.size() + line.size() > room || prefixBits + lineBits > airtimeLeft)
            break;
        if (!blnTransmitting) {
            // Nothing goes to the modem before the radio is keyed: the line
            // waits for the next flush, or for the PTT's word that it is.
            if (!PttReadyToKey())
                break;
            StartTxMode();
        }
        text += prefix + line;
        txHanded.AddOther(prefixBits);
        txHanded.AddLine(line.chopped(1), lineBits);
        lngTxPlannedBits += prefixBits + lineBits;
        handedAny = true;
        airtimeLeft -= prefixBits + lineBits;
        ahead += prefixBits + lineBits;
        room -= prefix.size() + line.size();
        preambleDue = blnCwIdLastHanded = false;
        taken = end + 1;
    }
    if (!handedAny)
        return;
    if (!text.isEmpty())
        fnSendTXString(ToModemText(text));
    // The modem ends the transmission itself once this text is out, and says
    // so with status 0.
    SendTxControl(psk31::TxControl::EndAfterQueued);
    strTxQueue.remove(0, taken);
}

void frmPSK::StartTxMode()
{
    InsertBanner(kTxStartBanner);
    SetRxTextColour(QColor(255, 255, 0));
    labTxLed->show();
    labRxLed->hide();
    cmdTx->setText(tr("Abort"));
    cmdTx->setToolTip(tr("Click to abort TX mode"));
    fnStartTX(intPskMode());
    blnTransmitting = true;
    lngTxStartTick = lngTick;
    blnTxEndAsked = false;
    lngTxPlannedBits = TransmissionOverheadBits();
    txHanded.Clear();
    blnCwIdLastHanded = false;
    lngCwIdHandedBits = 0;
    txProgress.Clear();
    lngSentShown = 0;
}

void frmPSK::EndTxMode()
{
    // The modem has already stopped (status 0, abort, restart); nothing to
    // tell it here.
    if (!blnTransmitting)
        return;
    labTxLed->hide();
    labRxLed->show();
    txProgress.Clear();
    txtTx->clear();
    cmdTx->setText(tr("TX"));
    cmdTx->setToolTip(tr("Click for TX mode"));
    blnTransmitting = false;
    SetRxTextColour(QColor(0, 255, 0));
    InsertBanner(kTxEndBanner);
}

void frmPSK::InsertBanner(const QString& banner)
{
    // Goes where the receive window's caret is, and counts against the
    // window's bound like received text.
    RxWindowBound(*txtRx);
    RxWindowInsertAtCaret(*txtRx, banner);
}

void frmPSK::cmdTx_Click()
{
    if (blnTransmitting) {  // the button reads "Abort"
        // Nothing that waited goes out behind the operator's back either.
        ReportDroppedText(QStringLiteral("transmission aborted"), true);
        fnAbortTX();
        strTxQueue.clear();
        EndTxMode();
        return;
    }
    if (!PttReadyToKey()) {
        PttKeyForTxButton();
        return;
    }
    StartTxMode();
    // Typed-ahead text goes out now; the transmitter then stays keyed until
    // RX or Abort is clicked, so no end code follows.
    if (!txtTx->toPlainText().isEmpty()) {
        const QString typed = txtTx->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r'));
        const std::string text = ToModemText(typed);
        txHanded.AddOther(AirtimeBits(typed));
        uint32_t end = fnGetTXBitsHanded();
        fnSendTXString(text);
        // Taken whole or not at all, a character for each of the box's.
        if (fnGetTXBitsHanded() != end) {
            for (char c : text) {
                end += static_cast<uint32_t>(psk31::varicodeBits(static_cast<uint8_t>(c)));
                txProgress.Typed(end);
            }
        }
    }
    txtTx->setFocus();
    // What is typed now goes on the air after the box's text: it is written
    // there too, as a click into the box would place it.
    txtTx->moveCursor(QTextCursor::End);
}

void frmPSK::cmdRx_Click()
{
    if (!labRxLed->isHidden()) {  // receiving
        ReportDroppedText(QStringLiteral("transmit buffer cleared"), false);
        fnClearTXBuffer();
        txtTx->clear();
        return;
    }
    // The modem sends what it still holds; its status 0 then ends transmit mode.
    fnStopTX();
}

void frmPSK::txtTx_KeyPress(int keyAscii)
{
    // While receiving, keys only edit the box; TX sends it all at once.
    if (!blnTransmitting)
        return;
    txHanded.AddOther(psk31::varicodeBits(static_cast<uint8_t>(keyAscii)));
    const uint32_t before = fnGetTXBitsHanded();
    fnSendTXCharacter(keyAscii, kTxCharacterFlag);
    // The key takes its effect in the box after this. One the modem did
    // not take (no audio) never goes out: it is not noted.
    if (keyAscii == '\b')
        txProgress.Erased();
    else if (fnGetTXBitsHanded() != before)
        txProgress.Typed(fnGetTXBitsHanded());
}

void frmPSK::txtTx_Click()
{
    // Typing always continues at the end of what was sent.
    if (blnTransmitting)
        txtTx->moveCursor(QTextCursor::End);
}

void frmPSK::txtTx_Change()
{
    const QString text = txtTx->toPlainText();
    if (text.size() > kTxWindowLimit) {
        txtTx->setPlainText(text.right(kTxWindowKeep));  // runs this handler again
        txtTx->moveCursor(QTextCursor::End);
        return;
    }
    txProgress.Fit(text.size());
    MarkTxWindow();
}

void frmPSK::SendCwId()
{
    const QString text = CwIdToSend();
    if (text.isEmpty() || lngCwIdMins() == 0) {
        blnCwIdWaiting = false;
        return;
    }
    if (!ChannelClear(lngTick, lngLastSignalTick, blnUseDcd))
        return;  // datLastCwId stays, so the next check tries again
    // Joined to a transmission only while it stays within TX_MAX_SECONDS;
    // otherwise it gets its own transmission as soon as this one is over.
    if (blnTransmitting && TransmissionBitsCommitted() + CwIdBits(text) > SecondsToBits(lngTxMaxSeconds)) {
        blnCwIdWaiting = true;
        return;
    }
    if (!blnTransmitting && !PttReadyToKey())
        return;  // as busy: the next check, or the PTT's word, tries again
    HandCwIdToModem(text, blnTransmitting ? fnGetTXBitsRemaining() + CwIdBitsNotYetAired() : 0);
    SendTxControl(psk31::TxControl::EndAfterQueued);
}

void frmPSK::HandCwIdToModem(const QString& text, int64_t bitsAhead)
{
    fnSetCWIDString(ToModemText(text));
    if (!blnTransmitting)
        StartTxMode();  // no preamble ahead of an identification
    SendTxControl(psk31::TxControl::CwId);
    lngCwIdHandedBits = CwIdBits(text);
    lngTxPlannedBits += lngCwIdHandedBits;
    // When it goes on the air, as near as the modem's airtime tells.
    datLastCwId = m_env.now() + BitsToSeconds(bitsAhead) / kSecondsPerDay;
    blnCwIdWaiting = false;
    blnCwIdLastHanded = true;
}

void frmPSK::mnuUseDCD_Click()
{
    blnUseDcd = !blnUseDcd;
    IniWriteBool(strIniName(), profile::kSetup, profile::kUseDcd, blnUseDcd);
    mnuUseDCD->setChecked(blnUseDcd);
}
