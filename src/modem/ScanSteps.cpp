/*
 * Turns a scan range and step into a circular index, and each index into a frequency; ResetScan
 * has to fill the positions before NextScanOffset can leave the centre.
 */
#include "modem/ScanSteps.h"

#include <algorithm>

namespace {
constexpr int64_t kLowestScanHz = 100;
constexpr int64_t kHighestScanHz = 2900;
}  // namespace

ScanPositions ResetScan(int16_t rangeHz, int16_t stepHz)
{
    ScanPositions scan;
    const int32_t q = stepHz > 0 ? rangeHz / stepHz : 0;  // truncates toward zero
    // Range 100 and step 25 give q = 4: 7 positions, centre 3, offsets -3 to +3. The max turns q =
    // 0 or a negative range into no positions.
    scan.intScanCount = static_cast<int16_t>(std::max(2 * q - 1, 0));
    scan.intScanCentre = static_cast<int16_t>((scan.intScanCount - 1) / 2);  // 0 when there are none
    scan.intScanIndex = scan.intScanCentre;
    return scan;
}

int32_t NextScanOffset(ScanPositions& scan)
{
    if (scan.intScanCount <= 0)
        return 0;
    const int32_t offset = scan.intScanIndex - scan.intScanCentre;
    scan.intScanIndex = static_cast<int16_t>((scan.intScanIndex + 1) % scan.intScanCount);
    return offset;
}

int32_t ScanFrequency(int32_t centreHz, int16_t stepHz, int32_t offset)
{
    // 64-bit so a wild centre or offset cannot overflow before the clamp.
    const int64_t hz = static_cast<int64_t>(centreHz) + static_cast<int64_t>(stepHz) * offset;
    return static_cast<int32_t>(std::clamp(hz, kLowestScanHz, kHighestScanHz));
}
