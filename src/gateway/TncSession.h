// One network TNC client's connection, as far as its protocol goes: what it
// sends becomes monitor lines for the air (and answers for it), and each line
// heard becomes the bytes this client is to get. The socket side lives in
// TncServer; sessions are plain C++ so they are tested byte for byte.
//
// Input is taken in two steps so the server stays in charge: Feed buffers
// what arrived (bounded by the protocol's framing), Step handles one complete
// frame or request. Handing a line on may end the connection (a client that
// stops reading is closed when it is sent something), and the server checks
// for that between steps.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gateway/AgwPacket.h"
#include "gateway/Ax25Frame.h"
#include "gateway/KissFraming.h"
#include "gateway/TncDrops.h"

struct TncSessionHooks {
    std::function<void(const std::string& line)> lineIn;  // a monitor line from the client, for the air
    std::function<void(const Bytes& bytes)> reply;        // bytes for this session's client
    std::function<int()> framesWaiting;                   // frames in the transmit queue
    std::function<std::string()> timeOfDay;               // "HH:MM:SS", for AGWPE monitor frames
    TncDrops* drops = nullptr;                            // the port's counts, shared by its sessions
};

class TncSession {
public:
    virtual ~TncSession() = default;
    // Takes the next bytes from the client.
    virtual void Feed(std::span<const uint8_t> bytes) = 0;
    // Handles one complete frame or request; false when none waits.
    virtual bool Step() = 0;
    // What this client gets for a heard line (empty: nothing).
    virtual Bytes Heard(const Ax25UiFrame& frame, const Bytes& encoded) = 0;
};

// KISS over TCP: data frames on port 0 in both directions.
class KissSession : public TncSession {
public:
    explicit KissSession(TncSessionHooks hooks);
    void Feed(std::span<const uint8_t> bytes) override;
    bool Step() override;
    Bytes Heard(const Ax25UiFrame& frame, const Bytes& encoded) override;

private:
    TncSessionHooks m_hooks;
    KissDecoder m_decoder;
    uint64_t m_tooLongCounted = 0;
    std::deque<KissFrame> m_waiting;
};

// The AGWPE protocol, for the requests APRS map and messaging clients use.
// Connected mode is not offered.
class AgwSession : public TncSession {
public:
    // portName describes the one radio port ("G" request).
    AgwSession(TncSessionHooks hooks, std::string portName);
    void Feed(std::span<const uint8_t> bytes) override;
    bool Step() override;
    Bytes Heard(const Ax25UiFrame& frame, const Bytes& encoded) override;

    bool wantsRawFrames() const { return m_raw; }
    bool wantsMonitorFrames() const { return m_monitor; }

private:
    void Reply(AgwPacket packet);
    void SendFrame(const AgwPacket& request);
    void SendUnproto(const AgwPacket& request);
    void RefuseConnect(const AgwPacket& request);

    TncSessionHooks m_hooks;
    std::string m_portName;
    AgwReader m_reader;
    uint64_t m_tooLongCounted = 0;
    std::deque<AgwPacket> m_waiting;
    bool m_raw = false;      // 'k': raw frames wanted
    bool m_monitor = false;  // 'm': monitor frames wanted
};

// The line a client's frame stands for, on its way to the air; counts the
// reason and gives nothing when the frame cannot be taken.
std::optional<std::string> ClientFrameToLine(const Ax25Decoded& decoded, TncDrops& drops);
