// How a PortAudio failure to open the sound card is told to the program: as
// the closest of its sound-card error codes 10..33.
//
//   code  text the user sees                    PortAudio failures
//   10    "Memory Allocation error"             paInsufficientMemory; host -ENOMEM
//   17    "Card doesn't support 16bit, 8000Hz,  paInvalidSampleRate, paInvalidChannelCount,
//          Mono format"                         paSampleFormatNotSupported,
//                                               paBadIODeviceCombination (no rate and channel
//                                               count we can convert from was accepted, or the
//                                               device lacks an input or an output)
//   21    "Bad Device ID, Soundcard Not         paInvalidDevice, paNoDevice, no devices at all,
//          Present"                             SOUND_CARD beyond the device list;
//                                               host -ENOENT, -ENODEV, -ENXIO, -ECONNREFUSED
//                                               (the device or its sound server is gone)
//   23    "Device already allocated"            paDeviceUnavailable; host -EBUSY
//   25    "No device driver present"            Pa_Initialize failed, no host API
//                                               (paHostApiNotFound, paInvalidHostApi)
//   33    "Unknown Error"                       everything else
#pragma once

#include <portaudio.h>

#include "audio/SoundCardCodes.h"

namespace soundcard {

// hostError: the host API's own error (for ALSA a negative errno), read only
// for paUnanticipatedHostError.
int ErrorCode(PaError error, long hostError = 0);

// True for the failures worth trying the next rate or channel count after.
bool IsFormatRefusal(PaError error);

}  // namespace soundcard
