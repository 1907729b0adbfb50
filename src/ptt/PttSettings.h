// How the transmitter is keyed: the [PTT] section of the profile.
//
// SERIAL is the serial port's RTS/DTR lines that [SETUP] PTT_COM/PTT_MODE
// choose; RIGCTLD a rigctld daemon over TCP; HAMLIB the rig through
// libhamlib in this program; CM108 a GPIO pin of a CM108/CM119 USB sound
// chip through its hidraw node; NONE keys nothing (VOX, or a receive-only
// gateway).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class PttMethod { Serial, Rigctld, Hamlib, Cm108, None };

struct PttSettings {
    PttMethod method = PttMethod::Serial;
    std::string rigctld = "127.0.0.1:4532";  // host:port
    int hamlibModel = 0;                     // 0: not set
    std::string hamlibDevice;                // serial device or host:port; empty: the rig's own
    int hamlibBaud = 0;                      // 0: the rig's own
    std::string cm108Device = "auto";        // a hidraw node, or "auto"
    int cm108Gpio = 3;                       // 1..8

    bool operator==(const PttSettings&) const = default;
};

// The profile's word for each method, and back (case ignored).
const char* PttMethodName(PttMethod method);
std::optional<PttMethod> ParsePttMethod(const std::string& text);

struct HostPort {
    std::string host;
    uint16_t port = 0;
};
// "host:port" with a port of 1..65535; "[v6]:port" for an IPv6 address.
std::optional<HostPort> ParseHostPort(const std::string& text);

// The [PTT] keys as the profile holds them, checked one by one: a value that
// is not usable leaves that key's default, with a line in problems saying so.
struct PttProfileText {
    std::string method, rigctld, hamlibModel, hamlibDevice, hamlibBaud, cm108Device, cm108Gpio;
};
PttSettings CheckPttSettings(const PttProfileText& text, std::vector<std::string>& problems);
// The same settings as the profile writes them.
PttProfileText PttSettingsText(const PttSettings& settings);

// A short name for messages: "rigctld at 127.0.0.1:4532", "CM108 GPIO3 on
// /dev/hidraw1"...
std::string DescribePtt(const PttSettings& settings);
