// The [BAND] section of the profile: whether the whole band is decoded
// beside the main receiver, over which audio frequencies, and by how many
// receivers at most. Every key is written with its default when missing; a
// value that is not allowed is named and the default holds (the file keeps
// what it has).
#pragma once

#include <QString>
#include <QStringList>

#include "psk31/engine.h"

struct BandProfile {
    static constexpr int kMinHz = psk31::kLowestCarrierHz;
    static constexpr int kMaxHz = psk31::kHighestCarrierHz;
    static constexpr int kMinWidthHz = 100;  // HIGH_HZ at least this far above LOW_HZ
    static constexpr int kMinSignals = 1;
    static constexpr int kMaxSignals = psk31::kMaxBandSignals;

    bool decodeAll = true;  // DECODE_ALL
    int lowHz = 300;        // LOW_HZ
    int highHz = 2700;      // HIGH_HZ
    int maxSignals = 24;    // MAX_SIGNALS

    bool operator==(const BandProfile&) const = default;
};

struct BandProfileReading {
    BandProfile profile;
    // One sentence per value not used ("[BAND] MAX_SIGNALS = 0 is not 1 to
    // 64: 24 used"), to be said by the caller.
    QStringList problems;
};

BandProfileReading ReadBandProfile(const QString& ini);
