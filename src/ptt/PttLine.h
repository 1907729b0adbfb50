// One way of keying a radio that may take its time: a daemon over TCP, a rig
// over CAT, a USB chip. Its calls block (each within its own time-outs), so
// they run only on the PTT worker (ptt/WorkerSwitch.h), never on the UI or
// audio thread.
#pragma once

#include <string>

class PttLine {
public:
    virtual ~PttLine() = default;
    // PTT on. False, with the reason in why, when the radio did not confirm
    // it; the line then leaves the radio released as far as it can.
    virtual bool key(std::string& why) = 0;
    // PTT off. False, with the reason, when that could not be confirmed (the
    // worker tries again).
    virtual bool release(std::string& why) = 0;
    // Asked about once a second while keyed: false when the link to the
    // radio has gone (it may be keyed still, and nobody can release it now).
    virtual bool stillThere(std::string& why)
    {
        (void)why;
        return true;
    }
};
