#include "psk31/engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "psk31/band_bank.h"
#include "psk31/receiver.h"
#include "psk31/spectrum.h"
#include "psk31/spsc_queue.h"
#include "psk31/transmitter.h"
#include "psk31/tx_item_queue.h"

namespace psk31 {
namespace {

// DataReady and Imd give way to characters when the event queue is this full.
constexpr std::size_t kEventReserve = 1024;
constexpr int kReportInterval = 1000;  // samples between DataReady events (8 a second)
constexpr std::size_t kBlock = 1024;   // audio is converted in pieces of this size
constexpr int kCwTextSize = 128;

struct Command {
    enum class Kind { Start, Abort, Clear, CwText, FlushRx, AddBank, AddBandReceiver } kind;
    int arg = 0;
    uint64_t mark = 0;  // the transmit queue's mark when the command was given
    std::array<char, kCwTextSize> text{};
    // Made on the control thread: the bank (AddBank), one of its receivers (AddBandReceiver).
    ReceiverBank* bank = nullptr;
    ReceiverBank::Slot* bandReceiver = nullptr;
};

}  // namespace

struct Engine::Impl : public ReceiverSink, public TxSource, public BandEvents {
    Impl() : commands(256), txQueue(kTxQueueCapacity), events(kEventCapacity) {}

    // ---- shared settings (written by the control thread) ----
    std::atomic<int> rxFrequency{1000}, afcLimit{50}, rxMode{0};
    std::atomic<int> squelchLevel{0}, squelchSpeed{0};
    std::atomic<int> txFrequency{1000}, cwSpeed{2};
    std::atomic<bool> txOn{false};
    std::atomic<uint32_t> txBitsInHand{0};  // audio thread: the transmitter's unsent bits
    std::atomic<bool> bandEnabled{false};
    std::atomic<int> bandLowHz{300}, bandHighHz{2700}, bandMaxSignals{0};
    // The receiver bank and its receivers, made by setBand() and handed to
    // the audio path; they live as long as the engine.
    std::unique_ptr<ReceiverBank> bankMade;
    std::vector<std::unique_ptr<ReceiverBank::Slot>> bandReceivers;
    SpscQueue<Command> commands;
    TxItemQueue txQueue;
    SpscQueue<Event> events;

    // ---- audio thread ----
    Receiver rx;
    ReceiverBank* bank = nullptr;  // none until setBand() first turns it on
    Transmitter tx;
    SpectrumAnalyzer spectrum;
    std::array<Event, 16384> pending{};  // characters waiting for room in `events`
    std::size_t pendingHead = 0, pendingCount = 0;
    std::array<float, kBlock> buffer{};
    int applied[7] = {-1, -1, -1, -1, -1, -1, -1};
    BandSettings bandApplied{false, 300, 2700, 0};
    int bankApplied[3] = {-1, -1, -1};
    int rxClock = 0, txClock = 0;
    bool rxSeen = false;

    // ---- snapshots for the control thread ----
    mutable std::mutex snapshotLock;
    std::array<uint8_t, SpectrumAnalyzer::kBins> spectrumShot{};
    bool overloadShot = false;
    std::array<int32_t, 2 * kVectorCount> vectorShot{};

    void post(const Event& e) { postEvent(e, e.kind == Event::Kind::DataReady || e.kind == Event::Kind::Imd); }
    void postBand(const Event& e, bool droppable) override { postEvent(e, droppable); }
    void postEvent(const Event& e, bool droppable) {
        drainPending();
        if (droppable) {
            if (pendingCount == 0 && events.freeSpace() > kEventReserve) events.push(e);
            return;
        }
        if (pendingCount == 0 && events.push(e)) return;
        if (pendingCount == pending.size()) return;  // minutes of unread characters
        pending[(pendingHead + pendingCount) % pending.size()] = e;
        ++pendingCount;
    }
    void drainPending() {
        while (pendingCount > 0 && events.push(pending[pendingHead])) {
            pendingHead = (pendingHead + 1) % pending.size();
            --pendingCount;
        }
    }

    // Characters from the receiver; kept off the screen while we transmit.
    void onCharacter(int code) override {
        if (tx.active()) return;
        post(Event::character(code, 0, static_cast<int32_t>(std::lround(rx.trackedFrequency()))));
    }
    void onLineBroken(LineBreak why) override { post(Event::lineBroken(why)); }

    // The transmitter is fed from the queue and says what it has sent.
    int next() override { return txQueue.next(); }
    // Nothing after the character has been taken yet: the airtime taken so
    // far ends with it.
    void sent(int code) override { post(Event::sent(code, txQueue.bitsTaken())); }

    void applySettings() {
        const int now[7] = {rxFrequency.load(),  afcLimit.load(),    rxMode.load(), squelchLevel.load(),
                            squelchSpeed.load(), txFrequency.load(), cwSpeed.load()};
        if (now[0] != applied[0]) rx.setFrequency(now[0]);
        if (now[1] != applied[1]) rx.setAfcLimit(now[1]);
        if (now[2] != applied[2]) rx.setMode(static_cast<Mode>(now[2]));
        // The receiver starts afresh elsewhere: nothing it hears now goes on
        // from what it heard before. (The first settings break nothing.)
        const bool retuned = (now[0] != applied[0] && applied[0] != -1) || (now[2] != applied[2] && applied[2] != -1);
        if (retuned) post(Event::lineBroken(LineBreak::Retuned));
        if (now[3] != applied[3] || now[4] != applied[4]) rx.setSquelch(now[3], now[4]);
        if (now[5] != applied[5]) tx.setFrequency(now[5]);
        if (now[6] != applied[6]) tx.setCwWpm(10 + 5 * now[6]);
        std::copy(std::begin(now), std::end(now), applied);
        applyBand(false);
    }

    // The bank takes the mode, the squelch and its band from the settings,
    // all of them when it has just come.
    void applyBand(bool all) {
        if (!bank) return;
        const BandSettings band{bandEnabled.load(), bandLowHz.load(), bandHighHz.load(), bandMaxSignals.load()};
        const int now[3] = {rxMode.load(), squelchLevel.load(), squelchSpeed.load()};
        if (all || now[0] != bankApplied[0]) bank->setMode(static_cast<Mode>(now[0]));
        if (all || now[1] != bankApplied[1] || now[2] != bankApplied[2]) bank->setSquelch(now[1], now[2]);
        if (all || band.enabled != bandApplied.enabled || band.lowHz != bandApplied.lowHz ||
            band.highHz != bandApplied.highHz || band.maxSignals != bandApplied.maxSignals)
            bank->configure(band);
        std::copy(std::begin(now), std::end(now), bankApplied);
        bandApplied = band;
    }

    void runCommands() {
        Command c;
        while (commands.pop(c)) {
            switch (c.kind) {
                case Command::Kind::Start:
                    if (!tx.active()) tx.start(static_cast<Mode>(c.arg));
                    // An abort handled just before may have cleared the flag
                    // the start had already set.
                    txOn.store(true);
                    break;
                case Command::Kind::Abort: {
                    const bool wasOn = tx.active();
                    tx.abort();
                    tx.takeFinished();
                    txQueue.dropAll(c.mark);
                    if (wasOn) post(Event::statusChange(0));
                    txOn.store(false);
                    break;
                }
                case Command::Kind::Clear:
                    txQueue.dropText(c.mark);
                    break;
                case Command::Kind::CwText:
                    tx.setCwText(std::string_view(c.text.data(), strnlen(c.text.data(), kCwTextSize)));
                    break;
                case Command::Kind::FlushRx:
                    rx.flush(*this);
                    if (bank) bank->flush();
                    break;
                case Command::Kind::AddBank:
                    bank = c.bank;
                    applyBand(true);
                    break;
                case Command::Kind::AddBandReceiver:
                    if (bank) bank->adopt(c.bandReceiver);
                    break;
            }
        }
    }

    void report() { post(Event::dataReady(static_cast<int32_t>(std::lround(rx.trackedFrequency())), rx.quality())); }

    void publishSpectrum() {
        std::unique_lock<std::mutex> lock(snapshotLock, std::try_to_lock);
        if (!lock.owns_lock()) return;  // the display is reading; next refresh
        spectrumShot = spectrum.values();
        overloadShot = spectrum.overloaded();
    }
    void publishVectors() {
        // The audio thread must not wait here; if the lock is taken, the earlier vectors stay
        // until the next report.
        std::unique_lock<std::mutex> lock(snapshotLock, std::try_to_lock);
        if (!lock.owns_lock()) return;
        rx.vectors(vectorShot.data());
    }
};

Engine::Engine() : d(std::make_unique<Impl>()) {}
Engine::~Engine() = default;

void Engine::processRx(const int16_t* samples, std::size_t count) {
    Impl& e = *d;
    e.applySettings();
    e.runCommands();
    e.rxSeen = true;
    std::size_t done = 0;
    while (done < count) {
        // Stop at each report boundary so DataReady reflects the audio so far.
        const std::size_t n = std::min({count - done, kBlock, static_cast<std::size_t>(kReportInterval - e.rxClock)});
        if (e.spectrum.process(samples + done, n)) e.publishSpectrum();
        for (std::size_t i = 0; i < n; ++i) e.buffer[i] = samples[done + i] * (1.0f / 32768.0f);
        e.rx.process(e.buffer.data(), n, e);
        if (e.bank) e.bank->process(e.buffer.data(), n, e.tx.active());
        int db;
        if (e.rx.takeImd(db)) e.post(Event::imdReading(db));
        done += n;
        e.rxClock += static_cast<int>(n);
        if (e.rxClock >= kReportInterval) {
            e.rxClock = 0;
            e.publishVectors();
            e.report();
        }
    }
    e.drainPending();
}

bool Engine::produceTx(int16_t* samples, std::size_t count) {
    Impl& e = *d;
    e.applySettings();
    e.runCommands();
    bool keyed = false;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(count - done, kBlock);
        keyed |= e.tx.produce(e.buffer.data(), n, e);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::clamp(e.buffer[i] * (kTxPeak * 2.0f), -32767.0f, 32767.0f);
            samples[done + i] = static_cast<int16_t>(std::lround(v));
        }
        done += n;
    }
    if (e.tx.takeFinished()) {
        e.post(Event::statusChange(0));
        e.txOn.store(false);
    }
    e.txBitsInHand.store(static_cast<uint32_t>(e.tx.bitsInHand()));
    // While transmitting with no receive audio coming in, keep reporting.
    e.txClock += static_cast<int>(count);
    while (e.txClock >= kReportInterval) {
        e.txClock -= kReportInterval;
        if (!e.rxSeen) e.report();
        e.rxSeen = false;
    }
    e.drainPending();
    return keyed;
}

void Engine::setRxFrequency(int hz) { d->rxFrequency.store(std::clamp(hz, kLowestCarrierHz, kHighestCarrierHz)); }
void Engine::setAfcLimit(int hz) { d->afcLimit.store(std::clamp(hz, 0, 200)); }
void Engine::setRxMode(Mode mode) { d->rxMode.store(static_cast<int>(mode)); }
void Engine::setSquelch(int level, int speed) {
    d->squelchLevel.store(std::clamp(level, 0, 100));
    d->squelchSpeed.store(speed ? 1 : 0);
}
void Engine::setBand(const BandSettings& band) {
    Impl& e = *d;
    const int wanted = std::clamp(band.maxSignals, 0, kMaxBandSignals);
    // The bank and its receivers are made here, never on the audio path: as
    // many receivers as asked for so far, kept for the engine's life.
    if (band.enabled && !e.bankMade) {
        auto bank = std::make_unique<ReceiverBank>(e);
        Command c{Command::Kind::AddBank, 0, 0, {}, bank.get()};
        if (e.commands.push(c)) e.bankMade = std::move(bank);
    }
    while (e.bankMade && band.enabled && static_cast<int>(e.bandReceivers.size()) < wanted) {
        auto slot = std::make_unique<ReceiverBank::Slot>();
        Command c{Command::Kind::AddBandReceiver, 0, 0, {}, nullptr, slot.get()};
        if (!e.commands.push(c)) break;  // the audio path is not taking commands: next time
        e.bandReceivers.push_back(std::move(slot));
    }
    e.bandLowHz.store(band.lowHz);
    e.bandHighHz.store(band.highHz);
    e.bandMaxSignals.store(wanted);
    e.bandEnabled.store(band.enabled);
}

void Engine::setTxFrequency(int hz) { d->txFrequency.store(std::clamp(hz, kLowestCarrierHz, kHighestCarrierHz)); }

void Engine::startTx(Mode mode) {
    Command c{Command::Kind::Start, static_cast<int>(mode), d->txQueue.mark(), {}};
    // The flag goes up without waiting for the audio thread; if the command queue refuses the
    // Start, it is left as it was.
    if (d->commands.push(c)) d->txOn.store(true);
}

// Travels in the text queue rather than the command queue, so it takes its place behind the text
// already queued.
void Engine::stopTx() { sendControl(TxControl::EndAfterQueued); }

void Engine::abortTx() {
    Command c{Command::Kind::Abort, 0, d->txQueue.mark(), {}};
    d->commands.push(c);
}

void Engine::clearTx() {
    Command c{Command::Kind::Clear, 0, d->txQueue.mark(), {}};
    d->commands.push(c);
}

std::size_t Engine::sendText(std::string_view latin1) { return d->txQueue.pushText(latin1); }

std::size_t Engine::sendCharacter(int code) {
    // Only the low eight bits count: 321 is sent as 65, the letter A.
    const char ch = static_cast<char>(code & 0xff);
    return sendText(std::string_view(&ch, 1));
}

std::size_t Engine::txSpaceAvailable() const { return d->txQueue.textSpace(); }

void Engine::sendControl(TxControl code) { d->txQueue.pushControl(code); }

void Engine::setCwIdText(std::string_view latin1) {
    Command c{Command::Kind::CwText, 0, 0, {}};
    // At most 127 bytes are copied into the zeroed array, so a terminating zero remains for the
    // strnlen in runCommands.
    const std::size_t n = std::min<std::size_t>(latin1.size(), kCwTextSize - 1);
    std::memcpy(c.text.data(), latin1.data(), n);
    d->commands.push(c);
}

void Engine::setCwIdSpeed(int speed) { d->cwSpeed.store(std::clamp(speed, 0, 10)); }

bool Engine::transmitting() const { return d->txOn.load(); }

// The transmitter's share dates from the end of the latest produceTx call, or is zero after
// haltTx.
uint64_t Engine::txBitsWaiting() const { return d->txQueue.bitsWaiting() + d->txBitsInHand.load(); }

uint64_t Engine::txBitsHanded() const { return d->txQueue.bitsPushed(); }

void Engine::haltTx() {
    Impl& e = *d;
    // Pending commands run first, so a Start still in the queue cannot begin a transmission after
    // the halt; one started here is ended below and reported.
    e.runCommands();
    const bool wasOn = e.tx.active();
    e.tx.abort();
    e.tx.takeFinished();
    e.txQueue.reset();
    e.txBitsInHand.store(0);
    // Posting from this thread is allowed only because the audio path, the usual producer of
    // events, is stopped.
    if (wasOn) e.post(Event::statusChange(0));
    e.txOn.store(false);
}

void Engine::audioStopped() {
    Impl& e = *d;
    e.runCommands();
    e.rx.flush(e);
    e.post(Event::lineBroken(LineBreak::AudioStopped));
    e.rx.reset();
    if (e.bank) e.bank->audioStopped();
}

void Engine::flushRx() {
    Command c{Command::Kind::FlushRx, 0, 0, {}};
    d->commands.push(c);
}

int Engine::spectrum(int32_t* out, int first, int last) const {
    std::lock_guard<std::mutex> lock(d->snapshotLock);
    // Both ends are clamped and out is filled from its start: -5 to 3 writes bins 0 to 3 into
    // out[0] to out[3]. If first is still above last, nothing is written.
    first = std::clamp(first, 0, kSpectrumBins - 1);
    last = std::clamp(last, 0, kSpectrumBins - 1);
    for (int b = first; b <= last; ++b) *out++ = d->spectrumShot[b];
    return d->overloadShot ? 1 : 0;
}

void Engine::vectors(int32_t* out16) const {
    std::lock_guard<std::mutex> lock(d->snapshotLock);
    std::copy(d->vectorShot.begin(), d->vectorShot.end(), out16);
}

// Events on the waiting list are not seen here until the audio path moves them into the queue.
bool Engine::pollEvent(Event& event) { return d->events.pop(event); }

}  // namespace psk31
