/*
 * XORs a callsign's characters, two at a time, into a 16-bit value and returns its low 15 bits.
 */
#include "igate/AprsIsPasscode.h"

int32_t AprsIsPasscode(const QString& callsign)
{
    constexpr qsizetype kMaxBase = 9;
    const qsizetype dash = callsign.indexOf(QLatin1Char('-'));
    const QByteArray base = (dash < 0 ? callsign : callsign.left(dash)).left(kMaxBase).toUpper().toLatin1();
    uint32_t hash = 0x73E2;
    for (qsizetype i = 0; i < base.size(); i += 2) {
        // N0CALL goes 0x73E2, 0x3DD2, 0x7E93, 0x32DF, giving 13023.
        hash ^= static_cast<uint32_t>(static_cast<uint8_t>(base[i])) << 8;
        if (i + 1 < base.size())
            hash ^= static_cast<uint8_t>(base[i + 1]);
    }
    return static_cast<int32_t>(hash & 0x7FFF);
}
