// A PttSwitch whose line (ptt/PttLine.h) runs on a thread of its own, so a
// daemon that is slow or gone never holds up the UI or the audio.
//
// The UI thread only sets what it wants (keyed or not) and reads where things
// stand; the worker brings the radio there: it keys, releases (retrying a
// failed release every second until it is confirmed), and while keyed asks
// the line every second whether the radio is still reachable. Failures are
// said once per spell, with a count when the spell ends.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ptt/PttLine.h"
#include "ptt/PttSwitch.h"

class WorkerSwitch final : public PttSwitch {
public:
    // name: what messages call this PTT, e.g. "rigctld at 127.0.0.1:4532".
    WorkerSwitch(std::unique_ptr<PttLine> line, std::string name, PttReport report);
    // Releases the radio (one attempt, within the line's time-outs) and ends
    // the worker.
    ~WorkerSwitch() override;

    PttState key() override;
    void release() override;
    PttState state() const override;
    std::vector<PttNews> collectNews() override;

private:
    void run();
    void say(const std::string& text);

    std::unique_ptr<PttLine> m_line;
    const std::string m_name;
    PttReport m_report;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_want = false;  // the UI wants the radio keyed
    bool m_stop = false;
    PttState m_state = PttState::Released;
    std::vector<PttNews> m_news;
    // The worker's own, under the mutex too.
    bool m_on = false;           // keyed as far as the worker knows
    bool m_releaseOwed = false;  // it may be keyed: a release must be confirmed
    int m_keyFailures = 0;       // in the current spell
    int m_releaseFailures = 0;
    std::string m_lastKeyWhy, m_lastReleaseWhy;

    std::thread m_thread;  // last: started once everything above exists
};
