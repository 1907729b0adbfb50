/*
 * Turns the profile's [PTT] strings into checked settings and back, and parses the pieces they are
 * made of. CheckPttSettings() takes the keys independently, so one bad value costs only its own
 * key and adds one line to problems. A single table of method names serves both directions, and
 * numbers go through WholeNumber(), which leaves the range to its callers. Nothing here keeps
 * state between calls.
 */
#include "ptt/PttSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr struct {
    PttMethod method;
    const char* name;
} kMethods[] = {{PttMethod::Serial, "SERIAL"},
                {PttMethod::Rigctld, "RIGCTLD"},
                {PttMethod::Hamlib, "HAMLIB"},
                {PttMethod::Cm108, "CM108"},
                {PttMethod::None, "NONE"}};

std::string Upper(std::string text)
{
    // toupper is defined only for EOF and values of unsigned char, so the cast keeps negative
    // chars, such as UTF-8 bytes, out of it.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::optional<long> WholeNumber(const std::string& text)
{
    long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The number must use up the whole text: "12x" stops at the x and is refused, as are an empty
    // string, a leading space or plus sign, and a value too large for long. A minus sign does
    // parse, so callers must check the lower bound too.
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

}  // namespace

const char* PttMethodName(PttMethod method)
{
    for (const auto& m : kMethods) {
        if (m.method == method)
            return m.name;
    }
    return "SERIAL";
}

std::optional<PttMethod> ParsePttMethod(const std::string& text)
{
    const std::string upper = Upper(text);
    for (const auto& m : kMethods) {
        if (upper == m.name)
            return m.method;
    }
    return std::nullopt;
}

std::optional<HostPort> ParseHostPort(const std::string& text)
{
    // The last colon separates the port: "[::1]:4532" gives "[::1]" and "4532". Refusing a colon
    // at position 0 also guarantees that host.front() below has a character to read.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // At least one character must stand between the brackets. An address without a port fails
        // here as well: "[::1]" splits at its last colon into "[:" and "1]".
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    const std::optional<long> port = WholeNumber(text.substr(colon + 1));
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return HostPort{host, static_cast<uint16_t>(*port)};
}

PttSettings CheckPttSettings(const PttProfileText& text, std::vector<std::string>& problems)
{
    PttSettings settings;
    const PttSettings defaults;
    auto bad = [&problems](const char* key, const std::string& value, const std::string& wanted,
                           const std::string& instead) {
        problems.push_back(std::string("[PTT] ") + key + " = \"" + value + "\" is not " + wanted + "; using "
                           + instead);
    };
    if (const auto method = ParsePttMethod(text.method))
        settings.method = *method;
    else
        bad("METHOD", text.method, "SERIAL, RIGCTLD, HAMLIB, CM108 or NONE", PttMethodName(defaults.method));
    // The text is only tested here and kept as written; MakePttSwitch() parses it again to get the
    // host and port.
    if (ParseHostPort(text.rigctld))
        settings.rigctld = text.rigctld;
    else
        bad("RIGCTLD", text.rigctld, "host:port", defaults.rigctld);
    // 0 passes as "not set" without a problem line; HamlibLine::open() refuses it when a keying is
    // asked for.
    if (const auto model = WholeNumber(text.hamlibModel); model && *model >= 0 && *model <= 999999)
        settings.hamlibModel = static_cast<int>(*model);
    else
        bad("HAMLIB_MODEL", text.hamlibModel, "a rig model number", "0 (not set)");
    settings.hamlibDevice = text.hamlibDevice;
    if (const auto baud = WholeNumber(text.hamlibBaud); baud && *baud >= 0 && *baud <= 4000000)
        settings.hamlibBaud = static_cast<int>(*baud);
    else
        bad("HAMLIB_BAUD", text.hamlibBaud, "a baud rate", "0 (the rig's own)");
    // Any casing of auto is stored as lower case, because DescribePtt() compares with exactly
    // "auto".
    if (Upper(text.cm108Device) == "AUTO")
        settings.cm108Device = "auto";
    else if (!text.cm108Device.empty() && text.cm108Device.front() == '/')
        settings.cm108Device = text.cm108Device;
    else
        bad("CM108_DEVICE", text.cm108Device, "auto or the path of a hidraw node", "auto");
    if (const auto gpio = WholeNumber(text.cm108Gpio); gpio && *gpio >= 1 && *gpio <= 8)
        settings.cm108Gpio = static_cast<int>(*gpio);
    else
        bad("CM108_GPIO", text.cm108Gpio, "a GPIO number from 1 to 8", std::to_string(defaults.cm108Gpio));
    return settings;
}

PttProfileText PttSettingsText(const PttSettings& s)
{
    // The values fill PttProfileText by position and its fields are all strings, so a changed
    // order would still compile and put values under the wrong keys.
    return {PttMethodName(s.method),      s.rigctld,     std::to_string(s.hamlibModel), s.hamlibDevice,
            std::to_string(s.hamlibBaud), s.cm108Device, std::to_string(s.cm108Gpio)};
}

std::string DescribePtt(const PttSettings& s)
{
    switch (s.method) {
        case PttMethod::Rigctld:
            return "rigctld at " + s.rigctld;
        case PttMethod::Hamlib:
            return "Hamlib rig model " + std::to_string(s.hamlibModel)
                   + (s.hamlibDevice.empty() ? std::string() : " on " + s.hamlibDevice);
        case PttMethod::Cm108:
            return "CM108 GPIO" + std::to_string(s.cm108Gpio) + " on "
                   + (s.cm108Device == "auto" ? std::string("the sound card's hidraw node") : s.cm108Device);
        case PttMethod::None:
            return "no PTT";
        case PttMethod::Serial:
            break;
    }
    return "serial port";
}
