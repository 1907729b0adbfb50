// How the modem's notifications reach the main window. The live modem, on
// the UI thread, posts each event the notification pump hands it as
// (message, wParam, lParam) (ModemMessageFor); the hook queues each one as a
// Qt event and, in the order they were posted, hands it to the ISubclass
// receiver attached for that window and message. (The audio thread never
// posts: it only fills the engine's event queue, which the pump drains.)
#pragma once

#include <cstdint>
#include <functional>

#include "band/BandEvent.h"
#include "modem/ModemFunctions.h"
#include "psk31/engine.h"

inline constexpr uint32_t WM_USER_BASE = 1024;
inline constexpr uint32_t MSG_PSK_DATA_READY = WM_USER_BASE + 1000;     // 2024
inline constexpr uint32_t MSG_PSK_CHAR_READY = WM_USER_BASE + 1001;     // 2025
inline constexpr uint32_t MSG_PSK_STATUS_CHANGE = WM_USER_BASE + 1002;  // 2026
inline constexpr uint32_t MSG_PSK_IMD_READY = WM_USER_BASE + 1003;      // 2027
// Not one of the modem's original four: the received line is broken (wParam:
// why, a psk31::LineBreak; lParam: the receive channel, 0). It comes in
// order with the characters (2025): none before it continues after it.
inline constexpr uint32_t MSG_PSK_RX_LINE_BROKEN = WM_USER_BASE + 1004;  // 2028
// Not one of the original four either: a character has gone on the air
// (wParam: its code; lParam: where it ends on the count of airtime handed
// over that fnGetTXBitsHanded reads, a 32-bit count that wraps). It comes
// once the character has left the sound card, in order, and before the
// status 0 of its transmission; for the text of a transmission (preamble
// and client lines included) and each character of the CW identification
// as it is keyed, never for the reversals or a control code.
inline constexpr uint32_t MSG_PSK_TX_CHAR_SENT = WM_USER_BASE + 1005;  // 2029
// Not original: what came of keying or releasing the transmitter on the PTT
// worker (wParam: a PttNews; lParam: 0), in order.
inline constexpr uint32_t MSG_PTT_NEWS = WM_USER_BASE + 1010;  // 2034

// The window message an engine event becomes: its number (2024..2027) and
// the event's fields in wParam and lParam as the handlers read them.
struct ModemMessage {
    uint32_t number;
    int32_t wParam;
    int32_t lParam;
};
ModemMessage ModemMessageFor(const psk31::Event& event);

class ISubclass {
public:
    virtual ~ISubclass() = default;
    virtual int32_t MsgResponse() const = 0;
    virtual void SetMsgResponse(int32_t value) = 0;
    virtual int32_t WindowProc(Hwnd hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam) = 0;
};

// Registers receiver for one message number of one window. Must be called on
// the UI thread. A second registration of the same triple is ignored.
void AttachMessage(ISubclass* receiver, Hwnd hwnd, uint32_t iMsg);
// Removes that registration; harmless when there is none.
void DetachMessage(ISubclass* receiver, Hwnd hwnd, uint32_t iMsg);

// Called on the UI thread (by the notification pump, and by tests). Does not
// call into the receiver directly: the message is delivered from the event
// loop. Messages for which nothing is attached when they are delivered are
// dropped.
void PostModemMessage(Hwnd hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam);

// The receiver bank's events (receivers 1, 2, ...) do not become window
// messages: they are queued the same way, in order with the messages, for
// the one band listener. None set (empty): they are dropped when delivered.
using BandListener = std::function<void(const BandEvent&)>;
void SetBandListener(BandListener listener);
void PostBandEvent(const BandEvent& event);
// What a bank receiver's engine event is to the band side.
BandEvent BandEventFor(const psk31::Event& event);
