// sonvale-modem: the program's own PSK31 modem engine on files, for testing
// recordings, making test signals and measuring the receiver.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "modem_tool/commands.h"
#include "modem_tool/options.h"

namespace {

// Describes the exit statuses that main() returns below, so the two have to change together.
const char* const kHelp
    = "Usage: sonvale-modem COMMAND [OPTIONS] ...\n"
      "\n"
      "Sonvale's PSK31 modem engine on audio files.\n"
      "\n"
      "Commands:\n"
      "  encode TEXT_FILE OUT.wav   transmit text into an 8000 Hz WAV, optionally\n"
      "                             through a simulated HF channel\n"
      "  decode IN.wav              receive a recording, text to standard output\n"
      "  bench [--quick]            character error rates in noise, offset, drift,\n"
      "                             fading and interference; speed; memory\n"
      "\n"
      "'sonvale-modem COMMAND --help' describes a command's options.\n"
      "Exit status: 0 done, 1 a file or the modem failed, 2 a usage mistake.\n";

}  // namespace

int main(int argc, char** argv)
{
    using namespace modemtool;
    // Skips the program name, so the command, if there is one, comes first.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // A missing command is a usage mistake, so the help goes to standard error with status 2;
        // help that was asked for goes to standard output with status 0.
        std::cerr << kHelp;
        return kExitUsage;
    }
    const std::string command = args.front();
    // Commands expect just their own arguments; a command name left in would be counted as a file
    // name.
    args.erase(args.begin());
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << kHelp;
        return 0;
    }
    // The usage handler stands ahead of the general one because handlers are tried in order. If
    // UsageError derives from std::exception, swapping them would report usage mistakes with
    // status 1 and lose the hint about --help.
    try {
        if (command == "encode")
            return runEncode(args);
        if (command == "decode")
            return runDecode(args);
        if (command == "bench")
            return runBench(args);
        std::cerr << "sonvale-modem: unknown command '" << command << "'\n"
                  << "Try 'sonvale-modem --help'.\n";
        return kExitUsage;
    } catch (const UsageError& e) {
        std::cerr << "sonvale-modem " << command << ": " << e.what() << "\n"
                  << "Try 'sonvale-modem " << command << " --help'.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "sonvale-modem " << command << ": " << e.what() << "\n";
        return kExitFailure;
    }
}
