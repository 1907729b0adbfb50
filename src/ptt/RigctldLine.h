// PTT through a rigctld daemon: "T 1" keys, "T 0" releases, each answered by
// "RPRT 0" (a negative number is Hamlib's error); "t" reads the state and is
// answered by the value alone. Every connection begins with "T 0", so a
// radio left keyed (rigctld keeps its PTT when a client goes) is released as
// soon as the daemon can be reached again. Each call connects when there is
// no connection, and each step has its time-out.
#pragma once

#include <chrono>
#include <string>

#include "ptt/PttLine.h"
#include "ptt/PttSettings.h"

class RigctldLine final : public PttLine {
public:
    explicit RigctldLine(HostPort where, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~RigctldLine() override;

    bool key(std::string& why) override;
    bool release(std::string& why) override;
    bool stillThere(std::string& why) override;

private:
    bool connect(std::string& why);
    void disconnect();
    // Sends one command line and reads one answer line.
    bool ask(const std::string& command, std::string& answer, std::string& why);
    bool setPtt(int value, std::string& why);

    HostPort m_where;
    std::chrono::milliseconds m_timeout;
    int m_fd = -1;
    std::string m_pending;  // bytes read past the last answer line
    bool m_owed = false;    // a T 1 may have reached the daemon unanswered
};
