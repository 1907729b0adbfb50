// Where a packet heard by this station goes: every line client, the KISS and
// AGWPE ports, and whatever else takes heard packets. Each is a PacketSink
// on one list, so a packet is handed over in one place and a new kind of
// taker is one more entry, not one more call at every place packets arise.
#pragma once

#include <QString>
#include <vector>

struct HeardPacket {
    enum class Origin {
        Air,      // decoded from the radio and past the received-line checks
        Capture,  // made here: a captured locator, or a line the operator put to the clients
    };
    // The monitor line, without its carriage return and without the frame
    // check suffix it may have had on the air.
    QString line;
    Origin origin = Origin::Air;
    // It came with a frame check suffix, and the suffix verified here.
    bool frameCheckVerified = false;
    // It came with a frame check suffix that did not verify (and was let
    // through, CHECK_CRC being off).
    bool frameCheckFailed = false;
};

class PacketSink {
public:
    virtual ~PacketSink() = default;
    virtual void Deliver(const HeardPacket& packet) = 0;
};

class PacketSinks {
public:
    // The sink must outlive the list or be removed first.
    void Add(PacketSink& sink);
    void Remove(PacketSink& sink);
    // To every sink, in the order they were added. A sink does not add or
    // remove sinks while it is given a packet.
    void Deliver(const HeardPacket& packet) const;

private:
    std::vector<PacketSink*> m_sinks;
};
