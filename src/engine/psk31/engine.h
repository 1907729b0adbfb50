// The PSK31 modem engine: one object that consumes receive audio and produces
// transmit audio in 8000 Hz, 16-bit, mono blocks, and reports what it hears.
//
// Threads: processRx()/produceTx() run on the audio thread (or the caller's own
// thread in the command-line tool) and never allocate, lock for long or block.
// Every other member is called from one control thread (the program's UI
// thread); commands reach the audio path through lock-free queues, and events
// come back the same way through pollEvent().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "psk31/tx_items.h"

namespace psk31 {

inline constexpr int kSampleRate = 8000;
inline constexpr int kSpectrumBins = 1024;  // 0..4000 Hz, 3.90625 Hz a bin
inline constexpr int kVectorCount = 8;      // phase points, (x, y) each
inline constexpr std::size_t kTxQueueCapacity = 65536;
inline constexpr std::size_t kEventCapacity = 4096;
// Transmit level: peak amplitude 16384 of 32767 (-6 dBFS).
inline constexpr int kTxPeak = 16384;

enum class Mode { Bpsk = 0, QpskUsb = 1, QpskLsb = 2 };

// The carrier frequencies the engine tunes to, receiving and transmitting:
// far enough inside 0..4000 Hz for a signal's whole width. Whatever the AFC
// limit, the AFC keeps the receiver inside them too.
inline constexpr int kLowestCarrierHz = 100;
inline constexpr int kHighestCarrierHz = 3900;

// Why the received text is broken: whatever line its characters were
// making can have no more of its own text after this (see LineBroken).
enum class LineBreak {
    SquelchClosed = 1,  // the squelch stayed closed for over a second
    SignalStopped = 2,  // nothing but noise after the signal (cut off, or a fade into the noise)
    Retuned = 3,        // another frequency or mode, or the AFC moved onto another carrier
    AudioStopped = 4,   // the receive audio stopped (audioStopped())
};

// What the engine has to say, each kind with its own fields:
// DataReady (frequency in Hz, quality 0..100), Character (code), Status
// (status, 0 = transmission over), Imd (imd in dB), LineBroken (reason),
// Sent (code, end).
//
// DataReady comes every 1000 samples of receive audio (8 a second), or of
// transmit audio while no receive audio comes in; the frequency is where the
// AFC holds the receiver. Quality maps the symbol SNR the carrier phase
// reference measures, on one scale for both modes (25 at about -16 dB SNR in
// 3000 Hz, 35 at about -13 dB, 100 at about +6 dB), the same whatever the
// text. Characters arrive about 2.5 s after their symbols (the sequence
// decoder's traceback), only where the quality from a second before their
// symbols to two seconds after reached the squelch level (a weak station's
// first characters and a fade cost nothing), never while transmitting, and
// never where there is no signal at all (quality 0) even with the squelch at 0. Imd comes only on a strong
// idle signal (tones 26 dB or more above the noise in 3000 Hz).
//
// LineBroken comes, in order with the characters, where the text they make
// breaks off: every character before it came of the signal before the
// break, none after it did, and a line not ended by then never will be. It
// comes where the squelch, judged as for the characters leaving the decoder
// (at their delay), stayed closed for over a second; before the first
// character followed by a second of nothing but noise (the band's noise
// floor: so a signal cut off, whose noise the squelch would still let
// through for a second or two, but not a fade that leaves the signal above
// the noise, nor a station idling with its carrier on); where the receiver
// was set to another frequency or mode, or the AFC jumped onto a carrier
// found elsewhere and decodes the last seconds again there; and after
// audioStopped().
//
// Sent comes for each character of a transmission as it is out: from
// within the produceTx() call that makes the first sample after its last
// one (TxSource::sent says which that is for text and for the CW
// identification), so never before the audio it ends is made. The preamble's reversals and the control codes are no
// characters and give none; text handed over as a preamble does. End is
// where the character ends on the count txBitsHanded() keeps: the airtime
// of all the text handed over up to it, in bits, wrapping at 2^32 (for a
// character of the identification, that of the text before it). So the
// control thread, noting txBitsHanded() as it hands text over, knows which
// of its characters are out. Sent comes before the Status 0 of its
// transmission.
//
// Receiver says which receiver an event comes of: 0 the main one (the
// receive frequency, its AFC, squelch and everything above), 1, 2, 3, ...
// the receiver bank's (see BandSettings), a number never given twice in an
// engine's life, so a retired receiver's text is never joined to a new one's.
// Character carries the frequency its receiver's AFC held it at, every
// receiver, the main one too.
//
// Signal and SignalGone come of the bank's receivers only. Signal (frequency,
// quality on the main receiver's scale) comes once a second for each active
// one, the first time before its first Character; SignalGone when it is
// retired, after its last Character and its LineBroken. A bank receiver's
// LineBroken comes as the main one's does, and where it is retired.
//
// The queue holds kEventCapacity events: DataReady, Imd and Signal (but
// for a receiver's first) give way when it is three-quarters full;
// Character, Status, LineBroken, Sent and SignalGone wait inside the engine
// and are never dropped.
struct Event {
    enum class Kind { DataReady, Character, Status, Imd, LineBroken, Sent, Signal, SignalGone };
    Kind kind = Kind::DataReady;
    uint32_t receiver = 0;                        // Character, LineBroken, Signal, SignalGone
    int32_t frequency = 0;                        // DataReady, Character, Signal
    int32_t quality = 0;                          // DataReady, Signal
    int32_t code = 0;                             // Character, Sent
    int32_t status = 0;                           // Status
    int32_t imd = 0;                              // Imd
    LineBreak reason = LineBreak::SquelchClosed;  // LineBroken
    uint32_t end = 0;                             // Sent

    static Event dataReady(int32_t hz, int32_t q) {
        Event e;
        e.kind = Kind::DataReady;
        e.frequency = hz;
        e.quality = q;
        return e;
    }
    static Event character(int32_t c, uint32_t receiver = 0, int32_t hz = 0) {
        Event e;
        e.kind = Kind::Character;
        e.code = c;
        e.receiver = receiver;
        e.frequency = hz;
        return e;
    }
    static Event statusChange(int32_t s) {
        Event e;
        e.kind = Kind::Status;
        e.status = s;
        return e;
    }
    static Event imdReading(int32_t db) {
        Event e;
        e.kind = Kind::Imd;
        e.imd = db;
        return e;
    }
    static Event lineBroken(LineBreak why, uint32_t receiver = 0) {
        Event e;
        e.kind = Kind::LineBroken;
        e.reason = why;
        e.receiver = receiver;
        return e;
    }
    static Event signal(uint32_t receiver, int32_t hz, int32_t q) {
        Event e;
        e.kind = Kind::Signal;
        e.receiver = receiver;
        e.frequency = hz;
        e.quality = q;
        return e;
    }
    static Event signalGone(uint32_t receiver) {
        Event e;
        e.kind = Kind::SignalGone;
        e.receiver = receiver;
        return e;
    }
    static Event sent(int32_t c, uint64_t bitsHandedUpToIt) {
        Event e;
        e.kind = Kind::Sent;
        e.code = c;
        e.end = static_cast<uint32_t>(bitsHandedUpToIt);
        return e;
    }
    bool transmissionOver() const { return kind == Kind::Status && status == 0; }
};

// The receiver bank: besides the main receiver, a receiver of its own on
// every PSK31 signal found between lowHz and highHz, each following its
// signal with its own AFC and retired when the signal has been gone a few
// seconds, at most maxSignals (up to kMaxBandSignals) at once. They decode
// in the mode setRxMode() gave, at the main receiver's squelch (25 at the
// least), and never while transmitting. The bank is off until setBand()
// turns it on.
inline constexpr int kMaxBandSignals = 48;
struct BandSettings {
    bool enabled = true;
    int lowHz = 300;
    int highHz = 2700;
    int maxSignals = 24;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- audio path -------------------------------------------------------
    // Feed received samples.
    void processRx(const int16_t* samples, std::size_t count);
    // Fill the transmit buffer; silence when not transmitting. Returns true
    // when the block holds transmit signal (the caller keys PTT before it).
    bool produceTx(int16_t* samples, std::size_t count);

    // ---- control (one control thread) -------------------------------------
    void setRxFrequency(int hz);  // kLowestCarrierHz..kHighestCarrierHz
    void setAfcLimit(int hz);
    void setRxMode(Mode mode);
    void setSquelch(int level, int speed);  // level 0..100, speed 0 fast, 1 slow
    // The receiver bank (see BandSettings). Enabled = false retires every
    // bank receiver, each with its LineBroken and SignalGone. The first call
    // that turns it on makes the bank (0.7 MB), and each call as many
    // receivers as maxSignals asks for beyond those made (0.3 MB each).
    void setBand(const BandSettings& band);
    void setTxFrequency(int hz);  // kLowestCarrierHz..kHighestCarrierHz
    void startTx(Mode mode);      // begins with the preamble of reversals
    void stopTx();                // sendControl(TxControl::EndAfterQueued)
    void abortTx();               // silence at once, Status 0
    void clearTx();               // drop buffered text not yet sent
    // Queue text for transmission. The queue holds kTxQueueCapacity entries;
    // when it is full the rest is refused, never dropped silently: the
    // return value says how many characters were taken.
    std::size_t sendText(std::string_view latin1);
    std::size_t sendCharacter(int code);  // one 8-bit character; 1 if queued
    std::size_t txSpaceAvailable() const;
    void sendControl(TxControl code);
    void setCwIdText(std::string_view latin1);
    void setCwIdSpeed(int speed);  // words per minute = 10 + 5 * speed (0 -> 10, 2 -> 20)
    bool transmitting() const;
    // Airtime of the text queued and not yet sent, in bits (31.25 a second):
    // what waits in the queue and the rest of the character on the air.
    uint64_t txBitsWaiting() const;
    // Airtime of all the text ever queued (taken by sendText or
    // sendCharacter), in bits: where the text queued next begins.
    uint64_t txBitsHanded() const;
    // For a stopped audio path only (neither processRx nor produceTx running,
    // nor about to run): carries out the commands given so far, then ends any
    // transmission and drops every queued item at once, as an abort would,
    // without waiting for an audio thread that may not come back for hours.
    void haltTx();

    // Release the characters the receiver still holds in its decoder (about
    // 2.4 s of signal in BPSK31, 5 s in QPSK31), e.g. after the last block of a recording. Takes effect
    // in the next processRx call (processRx(nullptr, 0) will do).
    void flushRx();
    // For a stopped audio path only, like haltTx(): the receive audio has
    // stopped (the card was stopped, or is being restarted). What the
    // receiver still holds of the signal before is released, LineBroken
    // (AudioStopped) follows it, and the receiver starts afresh at its
    // settings with the next audio: whatever comes then is another signal.
    void audioStopped();

    // Latest spectrum: values 0..255 for 0..4000 Hz, bins first..last
    // inclusive (3.90625 Hz a bin); 0 = -100 dBFS, 255 = 0 dBFS (2.55 a dB).
    // Returns non-zero while the input is near full scale (a sample at or
    // beyond +/-32000 since the last refresh, 5 refreshes a second).
    int spectrum(int32_t* out, int first, int last) const;
    // Last eight phase vectors as x0, y0, x1, y1, ... scaled to +/-1000.
    void vectors(int32_t* out16) const;

    // Next pending event, in order; false when there is none.
    bool pollEvent(Event& event);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace psk31
