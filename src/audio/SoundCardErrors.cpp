/*
 * Sorts PortAudio failures into the program's sound-card codes, and derives from the same mapping
 * whether another rate or channel count is worth trying.
 */
#include "audio/SoundCardErrors.h"

#include <cerrno>

namespace soundcard {

int ErrorCode(PaError error, long hostError)
{
    switch (error) {
        case paNoError:
            return 0;
        case paInsufficientMemory:
            return kMemory;
        case paInvalidSampleRate:
        case paInvalidChannelCount:
        case paSampleFormatNotSupported:
        case paBadIODeviceCombination:
            return kFormat;
        case paInvalidDevice:
            return kNoDevice;
        case paDeviceUnavailable:
            return kBusy;
        case paNotInitialized:
        case paHostApiNotFound:
        case paInvalidHostApi:
            return kNoDriver;
        case paUnanticipatedHostError:
            // ALSA reports a negative errno, so the sign is flipped to match the constants: -EBUSY
            // becomes EBUSY and gives kBusy. The default hostError of 0 ends in kUnknown.
            switch (-hostError) {
                case ENOMEM:
                    return kMemory;
                case EBUSY:
                    return kBusy;
                case ENOENT:
                case ENODEV:
                case ENXIO:
                case ECONNREFUSED:
                    return kNoDevice;
                default:
                    return kUnknown;
            }
        default:
            return kUnknown;
    }
}

// No host error is passed because none of the errno cases yields kFormat.
bool IsFormatRefusal(PaError error) { return ErrorCode(error) == kFormat; }

}  // namespace soundcard
