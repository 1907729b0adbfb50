// PTT on a GPIO pin of a CM108/CM119 USB sound chip (and the interfaces
// that copy it): one 5-byte HID output report written to the chip's hidraw
// node sets the pin's level. The pin is driven low (released) as soon as the
// node is opened; a write that fails (EPIPE from a chip that went away,
// EACCES without the udev rule) is a failed keying or release.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "ptt/PttLine.h"

// The report: report number 0, HID output byte 0 (0 = write GPIO), the pin
// levels, the direction mask (1 = output), and 0 (SPDIF). gpio is 1..8.
std::array<uint8_t, 5> Cm108Report(int gpio, bool keyed);

// The hidraw node (e.g. "/dev/hidraw1") on the same USB device as ALSA card
// number card, found under sysfsRoot (normally "/sys"): both hang below the
// one USB device directory (the one holding idVendor). Empty, with why, when
// there is none.
std::string Cm108NodeForCard(const std::string& sysfsRoot, int card, std::string& why);

// The ALSA card number a PortAudio device name carries in "(hw:N,M)", or -1.
int AlsaCardOf(const std::string& deviceName);

class Cm108Line final : public PttLine {
public:
    // node: a path, or "auto": the node of the sound card soundCardName()
    // names at the time of keying, found under sysfsRoot.
    Cm108Line(std::string node, int gpio, std::function<std::string()> soundCardName, std::string sysfsRoot);
    ~Cm108Line() override;

    bool key(std::string& why) override;
    bool release(std::string& why) override;

private:
    bool open(std::string& why);
    bool write(bool keyed, std::string& why);
    void close();

    std::string m_node;
    int m_gpio;
    std::function<std::string()> m_soundCardName;
    std::string m_sysfsRoot;
    std::string m_openPath;
    int m_fd = -1;
    bool m_owed = false;  // a key-down report may have reached the chip
};
