// The modem's notifications as they reach the main window, and the two
// small handlers for transmit status and IMD. The data, character and
// broken-line handlers live with the displays and the inbound text path,
// the sent-character one with the transmit path.
#include <QLabel>

#include "ui/frmPSK.h"

int32_t frmPSK::WindowProc(Hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam)
{
    switch (iMsg) {
        case MSG_PSK_DATA_READY:  // wParam: receive frequency, lParam: signal quality
            PskDataReady(lParam, wParam);
            break;
        case MSG_PSK_CHAR_READY:  // wParam: character code
            PskCharReady(wParam);
            break;
        case MSG_PSK_STATUS_CHANGE:  // wParam: transmit status
            PskStatusChange(wParam);
            break;
        case MSG_PSK_IMD_READY:  // wParam: IMD value, lParam: channel
            PskImdReady(lParam, wParam);
            break;
        case MSG_PSK_RX_LINE_BROKEN:  // wParam: why, lParam: channel
            PskRxLineBroken(lParam, wParam);
            break;
        case MSG_PSK_TX_CHAR_SENT:  // wParam: character code, lParam: its end on the handed count
            PskTxCharSent(wParam, lParam);
            break;
        case MSG_PTT_NEWS:  // wParam: a PttNews
            PttNewsArrived(wParam);
            break;
        default:
            break;
    }
    return 0;
}

void frmPSK::PskStatusChange(int32_t lngProgramStatus)
{
    // 0: the transmission is over and the modem is receiving. EndTxMode
    // ignores it when the program was not transmitting.
    if (lngProgramStatus == 0)
        EndTxMode();
}

void frmPSK::PskImdReady(int32_t lngChannel, int32_t lngImd)
{
    if (lngChannel != 0)
        return;  // only the one receive channel is shown
    labImd->setText(QString::number(lngImd));
}
