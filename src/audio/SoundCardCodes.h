// The sound-card error codes the program tells (their texts are in the
// modem glue's message table), one definition for the audio layer that
// reports them and the modem backends that return them.
#pragma once

namespace soundcard {

inline constexpr int kMemory = 10;
inline constexpr int kFormat = 17;
inline constexpr int kNoDevice = 21;
inline constexpr int kBusy = 23;
inline constexpr int kNoDriver = 25;
inline constexpr int kUnknown = 33;

}  // namespace soundcard
