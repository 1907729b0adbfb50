// Push-to-talk on a serial port's RTS and/or DTR line.
//
// Linux raises RTS and DTR whenever a serial port is opened, which keys many
// radios; so the port is opened without becoming the controlling terminal and
// without waiting for carrier, and both lines are cleared before anything else
// is done with it. Choosing or changing the port never keys the transmitter.
// The lines are released by unkey(), by the destructor, by the kernel when the
// port's last descriptor closes (HUPCL), and by a handler for fatal signals
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL), which clears them with ioctl and
// lets the signal take its course.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The control lines of one open port: the seam where tests record.
class SerialLines {
public:
    virtual ~SerialLines() = default;
    // lines: TIOCM_RTS and/or TIOCM_DTR.
    virtual bool raise(int lines) = 0;
    virtual bool lower(int lines) = 0;
};

// Opens a port with both lines already cleared; on failure returns null and
// puts the reason into error.
using SerialOpener = std::function<std::unique_ptr<SerialLines>(const std::string& path, std::string& error)>;

// The real port: open(O_RDWR | O_NOCTTY | O_NONBLOCK), TIOCMBIC at once,
// HUPCL set; refuses a device whose lines cannot be set (a pseudo-terminal,
// a plain file).
std::unique_ptr<SerialLines> OpenSerialLines(const std::string& path, std::string& error);

class SerialPtt {
public:
    // folders: where a link named COM1..COM8 may point a port elsewhere, in
    // the order they are looked in.
    // report: receives one line for each new reason a port cannot be used
    // (the program writes it to standard error).
    SerialPtt(std::vector<std::string> folders, SerialOpener opener = OpenSerialLines,
              std::function<void(const std::string&)> report = nullptr);
    ~SerialPtt();
    SerialPtt(const SerialPtt&) = delete;
    SerialPtt& operator=(const SerialPtt&) = delete;

    // port 1..8, mode 0 none, 1 RTS, 2 DTR, 3 both. Unkeys first; opens the
    // port only when it has a line to key; never keys.
    void setPort(int port, int mode);
    void key();
    void unkey();
    bool keyed() const { return m_keyed; }

    // COMn: the first link folder/COMn there is, else /dev/ttyS<n-1>.
    static std::string PortPath(int port, const std::vector<std::string>& folders);

private:
    int lines() const;

    std::vector<std::string> m_folders;
    SerialOpener m_opener;
    std::function<void(const std::string&)> m_report;
    std::unique_ptr<SerialLines> m_port;
    int m_portNumber = 0;
    int m_mode = 0;
    bool m_keyed = false;
    std::string m_lastProblem;
};
