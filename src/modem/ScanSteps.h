// The AFC scan's positions as plain arithmetic, so the order in which the
// receiver visits them can be checked without a window or a modem.
//
// Position i (0 .. count - 1) stands for the offset i - centre, in scan steps.
// With q = range / step the offsets cover -(q - 1) .. +(q - 1), and starting at
// the centre they are visited 0, +1, ..., +(q - 1), -(q - 1), ..., -1, 0, ...
#pragma once

#include <cstdint>

struct ScanPositions {
    int16_t intScanCount = 0;   // number of positions; 0 means the scan stays on the centre
    int16_t intScanCentre = 0;  // index of the centre position
    int16_t intScanIndex = 0;   // index of the next position to visit
};

// Positions for a scan of rangeHz in steps of stepHz, starting at the centre.
// A step of 0 or less gives no positions rather than a division by zero.
ScanPositions ResetScan(int16_t rangeHz, int16_t stepHz);

// The offset, in steps, of the next position; advances the index. With no
// positions it returns 0 and changes nothing.
int32_t NextScanOffset(ScanPositions& scan);

// The receive frequency for an offset around centreHz, kept inside the band
// the modem can tune (100..2900 Hz).
int32_t ScanFrequency(int32_t centreHz, int16_t stepHz, int32_t offset);
