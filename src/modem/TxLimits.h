// How long the transmit path may make anyone wait, measured in airtime:
// the Varicode bits of each character plus its two-bit gap, 31.25 bits a
// second in every mode. [LIMITS] TX_QUEUE_SECONDS bounds the text that waits
// (queued, in the modem, and the rest of the line on the air);
// TX_MAX_SECONDS bounds one transmission, and a modem that has still not
// ended it TX_MAX_SECONDS + 30 s after keying is aborted.
#pragma once

#include <QString>
#include <cstdint>

inline constexpr int32_t kDefaultTxQueueSeconds = 600;
inline constexpr int32_t kDefaultTxMaxSeconds = 900;
inline constexpr int32_t kStuckModemGraceSeconds = 30;

// Airtime of text as the modem sends it (Latin-1), in bits.
int64_t AirtimeBits(const QString& text);
// Seconds as bits, rounded down; bits as seconds.
int64_t SecondsToBits(int64_t seconds);
double BitsToSeconds(int64_t bits);
// What every transmission adds to its text: the preamble of reversals, the
// QPSK31 flush and the postamble.
int64_t TransmissionOverheadBits();
// Airtime of the CW identification at the speed the program sets, with the
// pause and the ramps around it, in bits.
int64_t CwIdBits(const QString& text);
// The most characters of CW identification text the modem keys.
inline constexpr qsizetype kMaxCwIdChars = 127;
// Why text cannot serve as the CW identification as it is: more characters
// than the modem keys, or more Morse than one transmission of maxSeconds
// holds. Empty when it can.
QString CwIdTextProblem(const QString& text, int32_t maxSeconds);

// The length of the longest run of whole lines (each ending in a carriage
// return) at the front of queue with at most maxChars characters and at most
// maxBits of airtime; 0 when not even the first line fits.
qsizetype WholeLinesThatFit(const QString& queue, qsizetype maxChars, int64_t maxBits);
