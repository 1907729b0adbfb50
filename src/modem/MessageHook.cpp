/*
 * Turns engine events into window messages or band events and delivers both through Qt's event
 * loop. A single dispatcher object holds the registrations and the band listener; posting wraps
 * the values in an event addressed to it, and its event handler later calls the matching receivers
 * or the listener. Because both kinds queue to the same object, they keep their relative order.
 * The registrations and the listener have no lock, so attaching, detaching and setting the
 * listener belong on the thread that delivers.
 */
#include "modem/MessageHook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {

// All three fields together identify a registration. The defaulted equality serves the duplicate
// check, the removal and the recheck during delivery, so a new field would change what each of
// them matches.
struct Registration {
    ISubclass* receiver;
    Hwnd hwnd;
    uint32_t iMsg;
    bool operator==(const Registration&) const = default;
};

class BandMessageEvent final : public QEvent {
public:
    static QEvent::Type eventType()
    {
        // Registered once per process, on first use; every later event must carry the same number
        // or the dispatcher would not recognise it.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit BandMessageEvent(const BandEvent& e) : QEvent(eventType()), band(e) {}
    BandEvent band;
};

class ModemMessageEvent final : public QEvent {
public:
    static QEvent::Type eventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    ModemMessageEvent(Hwnd h, uint32_t m, int32_t w, int32_t l)
        : QEvent(eventType()), hwnd(h), iMsg(m), wParam(w), lParam(l)
    {
    }
    Hwnd hwnd;
    uint32_t iMsg;
    int32_t wParam;
    int32_t lParam;
};

// Lives on the UI thread; every posted message is an event to it, so Qt's
// per-receiver event queue keeps them in posting order.
class Dispatcher final : public QObject {
public:
    std::vector<Registration> registrations;
    BandListener bandListener;

    bool event(QEvent* e) override
    {
        if (e->type() == BandMessageEvent::eventType()) {
            // Copy: the listener may be replaced while it runs.
            if (const BandListener listener = bandListener)
                listener(static_cast<BandMessageEvent*>(e)->band);
            return true;
        }
        if (e->type() != ModemMessageEvent::eventType())
            return QObject::event(e);
        // The type check above is what makes this static cast valid.
        auto* m = static_cast<ModemMessageEvent*>(e);
        // Copy: a handler may detach while we walk the list.
        const auto current = registrations;
        // Receivers are called in the order they attached. The second search, in the live list,
        // skips one that an earlier handler detached, so its possibly dangling pointer is not
        // called; one attached during delivery is missing from the copy and first sees the next
        // message.
        for (const Registration& r : current) {
            if (r.hwnd == m->hwnd && r.iMsg == m->iMsg
                && std::find(registrations.begin(), registrations.end(), r) != registrations.end())
                r.receiver->WindowProc(m->hwnd, m->iMsg, m->wParam, m->lParam);
        }
        return true;
    }
};

Dispatcher* TheDispatcher()
{
    // Created on first use from the UI thread (AttachMessage runs there first).
    static Dispatcher* dispatcher = [] {
        // Never deleted, so the pointer stays valid for calls made late in shutdown. Without an
        // application object it stays on the thread that created it.
        auto* d = new Dispatcher;
        if (auto* app = QCoreApplication::instance())
            d->moveToThread(app->thread());
        return d;
    }();
    return dispatcher;
}

}  // namespace

void AttachMessage(ISubclass* receiver, Hwnd hwnd, uint32_t iMsg)
{
    auto& regs = TheDispatcher()->registrations;
    const Registration r{receiver, hwnd, iMsg};
    if (std::find(regs.begin(), regs.end(), r) == regs.end())
        regs.push_back(r);
}

void DetachMessage(ISubclass* receiver, Hwnd hwnd, uint32_t iMsg)
{
    auto& regs = TheDispatcher()->registrations;
    // With no match, remove returns the end and the erase covers an empty range.
    regs.erase(std::remove(regs.begin(), regs.end(), Registration{receiver, hwnd, iMsg}), regs.end());
}

void PostModemMessage(Hwnd hwnd, uint32_t iMsg, int32_t wParam, int32_t lParam)
{
    // Must be heap allocated: Qt takes ownership of a posted event and deletes it after delivery.
    QCoreApplication::postEvent(TheDispatcher(), new ModemMessageEvent(hwnd, iMsg, wParam, lParam));
}

void SetBandListener(BandListener listener) { TheDispatcher()->bandListener = std::move(listener); }

void PostBandEvent(const BandEvent& event)
{
    QCoreApplication::postEvent(TheDispatcher(), new BandMessageEvent(event));
}

BandEvent BandEventFor(const psk31::Event& event)
{
    BandEvent band;
    band.receiver = event.receiver;
    band.frequencyHz = event.frequency;
    switch (event.kind) {
        case psk31::Event::Kind::Signal:
            band.kind = BandEvent::Kind::Signal;
            band.quality = event.quality;
            break;
        case psk31::Event::Kind::Character:
            band.kind = BandEvent::Kind::Character;
            band.code = event.code;
            break;
        case psk31::Event::Kind::LineBroken:
            band.kind = BandEvent::Kind::LineBroken;
            band.reason = static_cast<int32_t>(event.reason);
            break;
        case psk31::Event::Kind::SignalGone:
            band.kind = BandEvent::Kind::SignalGone;
            // This kind is given its reason here rather than from the event, so a listener can
            // read reason the same way as for LineBroken.
            band.reason = static_cast<int32_t>(psk31::LineBreak::SignalStopped);
            break;
        default:
            // Nothing else comes of a bank receiver; should it, it is a
            // signal report with no news.
            band.kind = BandEvent::Kind::Signal;
            band.quality = 0;
            break;
    }
    return band;
}

ModemMessage ModemMessageFor(const psk31::Event& event)
{
    switch (event.kind) {
        case psk31::Event::Kind::DataReady:
            return {MSG_PSK_DATA_READY, event.frequency, event.quality};
        case psk31::Event::Kind::Character:
            return {MSG_PSK_CHAR_READY, event.code, 0};
        case psk31::Event::Kind::Status:
            return {MSG_PSK_STATUS_CHANGE, event.status, 0};
        case psk31::Event::Kind::Imd:
            return {MSG_PSK_IMD_READY, event.imd, 0};  // lParam: the channel, always 0
        case psk31::Event::Kind::LineBroken:
            return {MSG_PSK_RX_LINE_BROKEN, static_cast<int32_t>(event.reason), 0};  // lParam: the channel
        case psk31::Event::Kind::Sent:
            // The end position is narrowed to 32 bits, so compare it with the handed count by
            // wrapping difference, not by size.
            return {MSG_PSK_TX_CHAR_SENT, event.code, static_cast<int32_t>(event.end)};  // lParam wraps
        case psk31::Event::Kind::Signal:
        case psk31::Event::Kind::SignalGone:
            break;  // the bank's: no window message (BandEventFor)
    }
    // Number 0 lies below WM_USER_BASE, so no receiver attached to one of the MSG_ numbers gets
    // it.
    return {0, 0, 0};
}
