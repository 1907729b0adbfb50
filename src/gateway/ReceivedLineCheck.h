// The checks a line heard on the air passes before any client is given it,
// one function for every receiver: the line must have packet shape once the
// noise before its source is gone, a well-formed address header, a frame
// check suffix that verifies where the station asks for one, and get past
// Only My Messages.
#pragma once

#include <QString>
#include <optional>

#include "gateway/LineDrops.h"
#include "gateway/PacketSinks.h"

struct ReceivedLineRules {
    bool checkCrc = false;        // [SETUP] CHECK_CRC: a line without a verifying suffix is dropped
    bool onlyMyMessages = false;  // the Only My Messages switch
    QString callsign;             // the station's, for Only My Messages
};

// What becomes of one received line. Neither a packet nor a drop: text, not
// a packet (it is shown where it is shown, and nobody is told of it).
struct ReceivedLineVerdict {
    std::optional<HeardPacket> packet;  // to the clients (origin Air)
    std::optional<LineDrop> drop;       // held back, and why
};

ReceivedLineVerdict CheckReceivedLine(const QString& received, const ReceivedLineRules& rules);
