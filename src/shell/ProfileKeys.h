// Every section and key name of the profile, one definition each: a
// mistyped name fails to build instead of quietly making a new key.
#pragma once

#include <QLatin1StringView>

namespace profile {

// Sections.
inline constexpr QLatin1StringView kSetup{"SETUP"};
// The same text is also a key, kIgateServer under [IGATE]. The two cannot clash, since FindSection
// looks only at bracketed header lines and FindKey only at lines with "=" inside the section
// found.
inline constexpr QLatin1StringView kServer{"SERVER"};
inline constexpr QLatin1StringView kLimits{"LIMITS"};
inline constexpr QLatin1StringView kAudio{"AUDIO"};
inline constexpr QLatin1StringView kKiss{"KISS"};
inline constexpr QLatin1StringView kAgw{"AGW"};
inline constexpr QLatin1StringView kPtt{"PTT"};
inline constexpr QLatin1StringView kBand{"BAND"};
inline constexpr QLatin1StringView kIgate{"IGATE"};
inline constexpr QLatin1StringView kBeacon{"BEACON"};

// [SETUP]
inline constexpr QLatin1StringView kSoundCard{"SOUND_CARD"};
inline constexpr QLatin1StringView kPskMode{"PSK_MODE"};
// Reading can write too: when a key is missing, IniReadString adds it to the file with the
// default. Changing the text of a name here therefore leaves the user's old line unread and starts
// a new one at the default.
inline constexpr QLatin1StringView kRxFrequency{"RX_FREQUENCY"};
inline constexpr QLatin1StringView kTxFrequency{"TX_FREQUENCY"};
inline constexpr QLatin1StringView kSquelchLevel{"SQUELCH_LEVEL"};
inline constexpr QLatin1StringView kSquelchSpeed{"SQUELCH_SPEED"};
// The store limits what a text can hold: IniReadRaw returns at most 499 characters, ProfileWrite
// strips CR and LF, and the file keeps only Latin-1. IniWriteString stores an empty text as "",
// which reads back as empty.
inline constexpr QLatin1StringView kCwidText{"CWID_TEXT"};
inline constexpr QLatin1StringView kCwidInterval{"CWID_INTERVAL"};
inline constexpr QLatin1StringView kPttCom{"PTT_COM"};
inline constexpr QLatin1StringView kPttMode{"PTT_MODE"};
inline constexpr QLatin1StringView kScan{"SCAN"};
inline constexpr QLatin1StringView kScanStepSize{"SCAN_STEP_SIZE"};
inline constexpr QLatin1StringView kScanRange{"SCAN_RANGE"};
inline constexpr QLatin1StringView kScanDelay1{"SCAN_DELAY1"};
inline constexpr QLatin1StringView kScanDelay2{"SCAN_DELAY2"};
inline constexpr QLatin1StringView kPreamble{"PREAMBLE"};
inline constexpr QLatin1StringView kCallsign{"CALLSIGN"};
inline constexpr QLatin1StringView kAddCrc{"ADD_CRC"};
inline constexpr QLatin1StringView kCheckCrc{"CHECK_CRC"};
inline constexpr QLatin1StringView kAutoCapture{"AUTO_CAPTURE"};
inline constexpr QLatin1StringView kUseDcd{"USE_DCD"};
inline constexpr QLatin1StringView kOnlyMyMessages{"ONLY_MY_MESSAGES"};
inline constexpr QLatin1StringView kUseAsciiFont{"USE_ASCII_FONT"};
inline constexpr QLatin1StringView kWindowLeft{"WINDOW_LEFT"};
inline constexpr QLatin1StringView kWindowTop{"WINDOW_TOP"};
inline constexpr QLatin1StringView kWindowWidth{"WINDOW_WIDTH"};
inline constexpr QLatin1StringView kWindowHeight{"WINDOW_HEIGHT"};
inline constexpr QLatin1StringView kWindowMaximized{"WINDOW_MAXIMIZED"};
// Keys of older releases, removed at start-up.
inline constexpr QLatin1StringView kOldAfcRange{"AFC_RANGE"};
// Names are compared whole, so deleting AFC leaves AFC_RANGE in place and each needs its own
// IniDeleteKey. Deleting a key that is already gone succeeds without rewriting the file.
inline constexpr QLatin1StringView kOldAfc{"AFC"};

// [SERVER], [KISS] and [AGW]
inline constexpr QLatin1StringView kPort{"PORT"};
// The section passed along with the name decides whose address is meant: [SERVER], [KISS] and
// [AGW] can each hold such a line, and FindKey stops at the next header.
inline constexpr QLatin1StringView kBindAddress{"BIND_ADDRESS"};
// [LIMITS]
inline constexpr QLatin1StringView kTxQueueSeconds{"TX_QUEUE_SECONDS"};
inline constexpr QLatin1StringView kTxMaxSeconds{"TX_MAX_SECONDS"};
// [AUDIO]
inline constexpr QLatin1StringView kDevice{"DEVICE"};
// [PTT]
inline constexpr QLatin1StringView kPttMethod{"METHOD"};
inline constexpr QLatin1StringView kPttRigctld{"RIGCTLD"};
inline constexpr QLatin1StringView kPttHamlibModel{"HAMLIB_MODEL"};
inline constexpr QLatin1StringView kPttHamlibDevice{"HAMLIB_DEVICE"};
inline constexpr QLatin1StringView kPttHamlibBaud{"HAMLIB_BAUD"};
inline constexpr QLatin1StringView kPttCm108Device{"CM108_DEVICE"};
inline constexpr QLatin1StringView kPttCm108Gpio{"CM108_GPIO"};
// [BAND]
inline constexpr QLatin1StringView kDecodeAll{"DECODE_ALL"};
inline constexpr QLatin1StringView kLowHz{"LOW_HZ"};
inline constexpr QLatin1StringView kHighHz{"HIGH_HZ"};
inline constexpr QLatin1StringView kMaxSignals{"MAX_SIGNALS"};
// [IGATE]
inline constexpr QLatin1StringView kIgateServer{"SERVER"};
inline constexpr QLatin1StringView kIgateLogin{"LOGIN"};
inline constexpr QLatin1StringView kIgatePasscode{"PASSCODE"};
// Only the first "=" on a line parts key from value, so the value a=b is stored as FILTER=a=b and
// reads back as a=b.
inline constexpr QLatin1StringView kIgateFilter{"FILTER"};
inline constexpr QLatin1StringView kIgateToRf{"TO_RF"};
inline constexpr QLatin1StringView kIgateGateUnchecked{"GATE_UNCHECKED"};
// [BEACON]
inline constexpr QLatin1StringView kBeaconText{"TEXT"};
inline constexpr QLatin1StringView kBeaconInterval{"INTERVAL"};
inline constexpr QLatin1StringView kBeaconTo{"TO"};

}  // namespace profile
