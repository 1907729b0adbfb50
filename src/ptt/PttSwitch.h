// PTT as the transmit path sees it, whatever keys the radio (the [PTT]
// METHOD): asked to key, it answers at once whether the radio is keyed,
// still being keyed, or could not be keyed. The modem starts a transmission
// only on "keyed"; what keying and releasing came to later is collected on
// the UI thread (news) and said on standard error by the switch itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ptt/PttSettings.h"
#include "ptt/SerialPtt.h"

enum class PttState {
    Released,  // not keyed, nothing asked
    Keying,    // asked; the answer comes as news
    Keyed,     // the radio confirmed it (or the method needs no answer)
    Failed,    // the last keying failed; key() tries again
};

enum class PttNews {
    Keyed,          // a keying asked for has been confirmed
    KeyFailed,      // it failed: no transmission may start
    Lost,           // the link went while keyed: the transmission must end
    ReleaseFailed,  // a release could not be confirmed; it is being retried
};

class PttSwitch {
public:
    virtual ~PttSwitch() = default;
    virtual PttState key() = 0;
    virtual void release() = 0;
    virtual PttState state() const = 0;
    // The serial port and lines ([SETUP] PTT_COM, PTT_MODE); only the SERIAL
    // method uses them.
    virtual void setSerialPort(int port, int mode)
    {
        (void)port;
        (void)mode;
    }
    // What happened on the worker since the last call, in order (UI thread).
    virtual std::vector<PttNews> collectNews() { return {}; }
};

// Writes one "sonvale: ..." line to standard error (tests record instead).
using PttReport = std::function<void(const std::string&)>;
void ReportOnStandardError(const std::string& line);

struct PttContext {
    std::vector<std::string> serialFolders;  // where COMn links are looked for
    SerialOpener serialOpener = OpenSerialLines;
    // The sound card in use by name, for CM108_DEVICE auto.
    std::function<std::string()> soundCardName;
    std::string sysfsRoot = "/sys";
    PttReport report = ReportOnStandardError;
};

std::unique_ptr<PttSwitch> MakePttSwitch(const PttSettings& settings, const PttContext& context);
