// Handing queued text to the modem, entering and leaving transmit mode, the
// TX and RX buttons, the transmit window, the CW identification and the
// "Use DCD" hold-off.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "modem/ModemFunctions.h"
#include "modem/TxLimits.h"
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

std::string ToModemText(const QString& text) { return text.toLatin1().toStdString(); }

// Clear when no signal was heard (and no retune made) in the last two ticks,
// or always when the user has switched carrier detection off.
bool ChannelClear(int32_t tick, int32_t lastSignalTick, bool useDcd)
{
    return tick - lastSignalTick >= kDcdHoldTicks || !useDcd;
}

}  // namespace

void frmPSK::FlushTxQueue()
{
    if (!ChannelClear(lngTick, lngLastSignalTick, blnUseDcd) || strTxQueue.isEmpty())
        return;  // the text waits for a later flush
    // One preamble per transmission, carriage returns only.
    const QString prefix
        = blnTransmitting ? QString() : QStringLiteral("\r") + strPreamble() + QStringLiteral("\r");
    // Only whole lines go: as many as the modem takes now and as fit in what
    // is left of this transmission's TX_MAX_SECONDS. The rest waits for the
    // next flush, behind a new preamble if this transmission ends first.
    const qsizetype room = fnGetTXBufferSpace() - prefix.size();
    const int64_t airtimeLeft
        = SecondsToBits(lngTxMaxSeconds) - TransmissionBitsCommitted() - AirtimeBits(prefix);
    const qsizetype length = WholeLinesThatFit(strTxQueue, room, airtimeLeft);
    if (length == 0)
        return;
    if (!blnTransmitting)
        StartTxMode();
    fnSendTXString(ToModemText(prefix + strTxQueue.left(length)));
    // The modem ends the transmission itself once this text is out, and says
    // so with status 0.
    SendTxControl(psk31::TxControl::EndAfterQueued);
    strTxQueue.remove(0, length);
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
}

void frmPSK::EndTxMode()
{
    // The modem has already stopped (status 0, abort, restart); nothing to
    // tell it here.
    if (!blnTransmitting)
        return;
    labTxLed->hide();
    labRxLed->show();
    txtTx->clear();
    cmdTx->setText(tr("TX"));
    cmdTx->setToolTip(tr("Click for TX mode"));
    blnTransmitting = false;
    SetRxTextColour(QColor(0, 255, 0));
    InsertBanner(kTxEndBanner);
}

void frmPSK::InsertBanner(const QString& banner)
{
    // Goes where the receive window's caret is (normally the end, where
    // received text is appended; a click of the user may have moved it).
    // Received text the user has selected is kept, not replaced.
    QTextCursor cursor = txtRx->textCursor();
    cursor.clearSelection();
    cursor.insertText(banner);
    txtRx->setTextCursor(cursor);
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
    StartTxMode();
    // Typed-ahead text goes out now; the transmitter then stays keyed until
    // RX or Abort is clicked, so no end code follows.
    if (!txtTx->toPlainText().isEmpty())
        fnSendTXString(ToModemText(txtTx->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r'))));
    txtTx->setFocus();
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
    if (blnTransmitting)
        fnSendTXCharacter(keyAscii, kTxCharacterFlag);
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
    if (text.size() <= kTxWindowLimit)
        return;
    txtTx->setPlainText(text.right(kTxWindowKeep));  // runs this handler again, harmlessly
    txtTx->moveCursor(QTextCursor::End);
}

void frmPSK::SendCwId()
{
    if (strCwidText().isEmpty() || lngCwIdMins() == 0 || !ChannelClear(lngTick, lngLastSignalTick, blnUseDcd))
        return;  // datLastCwId stays, so the next check tries again
    // Joined to a transmission only while it stays within TX_MAX_SECONDS;
    // otherwise it gets its own transmission at a later check.
    if (blnTransmitting
        && TransmissionBitsCommitted() + CwIdBits(strCwidText()) > SecondsToBits(lngTxMaxSeconds))
        return;
    fnSetCWIDString(ToModemText(strCwidText()));
    if (!blnTransmitting)
        StartTxMode();  // no preamble ahead of an identification
    SendTxControl(psk31::TxControl::CwId);
    SendTxControl(psk31::TxControl::EndAfterQueued);
    datLastCwId = m_env.now();
}

void frmPSK::mnuUseDCD_Click()
{
    blnUseDcd = !blnUseDcd;
    IniWriteBool(strIniName(), profile::kSetup, profile::kUseDcd, blnUseDcd);
    mnuUseDCD->setChecked(blnUseDcd);
}
