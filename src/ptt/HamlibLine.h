// PTT through libhamlib in this program: the rig (HAMLIB_MODEL, e.g. 2 for
// a rigctld across the network) on HAMLIB_DEVICE at HAMLIB_BAUD. The rig is
// opened at the first keying, released as soon as it is open, and closed
// and opened anew after any failure (the cable, the rig or the daemon may
// come back). Its calls block within Hamlib's own time-outs; they run on
// the PTT worker.
#pragma once

#include <string>

#include "ptt/PttLine.h"

struct s_rig;

class HamlibLine final : public PttLine {
public:
    // model 0 is "not set": every keying fails saying so.
    HamlibLine(int model, std::string device, int baud);
    ~HamlibLine() override;

    bool key(std::string& why) override;
    bool release(std::string& why) override;
    bool stillThere(std::string& why) override;

private:
    bool open(std::string& why);
    void close();
    bool setPtt(bool on, std::string& why);

    int m_model;
    std::string m_device;
    int m_baud;
    s_rig* m_rig = nullptr;
    bool m_owed = false;
};
