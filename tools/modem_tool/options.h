// Command-line options of the tool: "--name value" or "--name=value", "--"
// ends the options, "-h"/"--help" anywhere asks for help. Values are checked
// here so every command reports a bad value the same way.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "psk31/engine.h"
#include "simulation/channel.h"

namespace modemtool {

// A mistake on the command line; the message says what and where.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KnownOption {
    std::string name;  // without the leading "--"
    bool takesValue = true;
};

struct ParsedArgs {
    std::map<std::string, std::string> options;  // switches map to ""
    std::vector<std::string> positional;
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;
};

ParsedArgs parseArgs(const std::vector<std::string>& args, const std::vector<KnownOption>& known);

// Value parsers; each names the option in its error.
double parseNumber(const std::string& option, const std::string& text, double min, double max);
long long parseInteger(const std::string& option, const std::string& text, long long min, long long max);
psk31::Mode parseMode(const std::string& text);                  // bpsk, qpsk-usb, qpsk-lsb
sim::FadingProfile parseFading(const std::string& text);         // moderate, poor, SPREAD_HZ,DELAY_MS
sim::InterfererConfig parseInterferer(const std::string& text);  // DB,OFFSET_HZ

const char* modeName(psk31::Mode mode);

}  // namespace modemtool
