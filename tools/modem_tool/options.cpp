/*
 * Sorts command-line arguments into options and positional ones, and turns option values into
 * checked numbers, modes and channel settings. parseArgs works from the table of options a command
 * passes in and keeps the values as plain text; the command then fetches them by name and hands
 * them to the parse functions, which convert them and check their ranges. What cannot be accepted
 * is thrown as a UsageError.
 */
#include "modem_tool/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace modemtool {
namespace {

// %g drops trailing zeros, so a limit of 3600.0 reads "3600" in a message, where std::to_string
// would give "3600.000000".
std::string formatNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Splits at the first comma only. "1,2,3" gives "1" and "2,3", and the second half then fails in
// parseNumber, as an empty half does.
std::pair<std::string, std::string> splitPair(const std::string& option, const std::string& text)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError("--" + option + " wants two numbers separated by a comma, not '" + text + "'");
    return {text.substr(0, comma), text.substr(comma + 1)};
}

}  // namespace

// An option that takes no value is stored with an empty string, so when given it yields "" and not
// nullopt.
std::optional<std::string> ParsedArgs::value(const std::string& name) const
{
    const auto it = options.find(name);
    if (it == options.end())
        return std::nullopt;
    return it->second;
}

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<KnownOption>& known)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" counts as positional, and so does an empty argument. After "--" everything
        // does, which lets a file name start with a dash.
        if (optionsEnded || arg == "-" || arg.rfind("-", 0) != 0) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on after this, so a wrong option elsewhere on the line still throws.
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0)
            throw UsageError("unknown option '" + arg + "'");
        const auto equals = arg.find('=');
        // For "--freq=1500" the sign is at 6, so the name is the 4 characters from 2, "freq", and
        // the value starts at 7.
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const KnownOption* match = nullptr;
        for (const KnownOption& k : known)
            if (k.name == name)
                match = &k;
        if (!match)
            throw UsageError("unknown option '--" + name + "'");
        if (parsed.has(name))
            throw UsageError("--" + name + " given twice");
        if (!match->takesValue) {
            if (equals != std::string::npos)
                throw UsageError("--" + name + " takes no value");
            parsed.options[name] = "";
        } else if (equals != std::string::npos) {
            // "--snr=" stores an empty value here; parseNumber refuses it later.
            parsed.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, which is what makes "--snr -10" work.
            // Advancing i keeps it from being read again as an argument.
            parsed.options[name] = args[++i];
        } else {
            throw UsageError("--" + name + " needs a value");
        }
    }
    return parsed;
}

double parseNumber(const std::string& option, const std::string& text, double min, double max)
{
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The empty test is needed because strtod on "" stops at the start, which is also the end, and
    // would pass as 0. The end test refuses "12dB", and isfinite refuses the "inf" and "nan" that
    // strtod accepts.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        throw UsageError("--" + option + ": '" + text + "' is not a number");
    if (value < min || value > max)
        throw UsageError("--" + option + ": " + text + " is outside " + formatNumber(min) + " .. "
                         + formatNumber(max));
    return value;
}

// Both limits are allowed values. Callers cast the result to narrower types, so the range they
// pass must fit the type they cast to.
long long parseInteger(const std::string& option, const std::string& text, long long min, long long max)
{
    errno = 0;
    char* end = nullptr;
    // Base 10 is fixed, so "010" is ten and "0x10" is refused. "12.5" stops at the point and is
    // refused as well.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        throw UsageError("--" + option + ": '" + text + "' is not a whole number");
    if (value < min || value > max)
        throw UsageError("--" + option + ": " + text + " is outside " + std::to_string(min) + " .. "
                         + std::to_string(max));
    return value;
}

psk31::Mode parseMode(const std::string& text)
{
    if (text == "bpsk")
        return psk31::Mode::Bpsk;
    if (text == "qpsk-usb" || text == "qpsk")
        return psk31::Mode::QpskUsb;
    if (text == "qpsk-lsb")
        return psk31::Mode::QpskLsb;
    throw UsageError("--mode: '" + text + "' is not one of bpsk, qpsk-usb, qpsk-lsb");
}

const char* modeName(psk31::Mode mode)
{
    // There is no default case, so a compiler that warns about switches can point out a mode added
    // later. The "?" below covers values outside the enumeration.
    switch (mode) {
        case psk31::Mode::Bpsk:
            return "BPSK31";
        case psk31::Mode::QpskUsb:
            return "QPSK31 USB";
        case psk31::Mode::QpskLsb:
            return "QPSK31 LSB";
    }
    return "?";
}

sim::FadingProfile parseFading(const std::string& text)
{
    if (text == "good")
        return sim::kCcirGood;
    if (text == "moderate")
        return sim::kCcirModerate;
    if (text == "poor")
        return sim::kCcirPoor;
    // Caught before splitPair, whose message would speak only of a missing comma and not list the
    // names.
    if (text.find(',') == std::string::npos)
        throw UsageError("--fading: '" + text + "' is not good, moderate, poor or SPREAD_HZ,DELAY_MS");
    const auto [spread, delay] = splitPair("fading", text);
    // "0.5,1" gives a spread of 0.5 Hz and a delay of 1 ms; zero is accepted for either.
    return {parseNumber("fading", spread, 0.0, 50.0), parseNumber("fading", delay, 0.0, 100.0)};
}

sim::InterfererConfig parseInterferer(const std::string& text)
{
    const auto [level, offset] = splitPair("interferer", text);
    sim::InterfererConfig config;
    // Asking for an interferer is what switches it on; "6,200" makes it 6 dB stronger and 200 Hz
    // from the carrier.
    config.enabled = true;
    config.levelDb = parseNumber("interferer", level, -60.0, 60.0);
    config.offsetHz = parseNumber("interferer", offset, -3500.0, 3500.0);
    return config;
}

}  // namespace modemtool
