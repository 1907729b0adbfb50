// The tool's commands. Each takes the arguments after its name and returns
// the process exit status; usage mistakes are thrown as UsageError, file
// trouble as AudioFileError or std::runtime_error (main() reports both).
#pragma once

#include <string>
#include <vector>

namespace modemtool {

inline constexpr int kExitFailure = 1;  // a file or the engine let us down
inline constexpr int kExitUsage = 2;    // the command line is wrong

int runEncode(const std::vector<std::string>& args);
int runDecode(const std::vector<std::string>& args);
int runBench(const std::vector<std::string>& args);

extern const char* const kEncodeHelp;
extern const char* const kDecodeHelp;
extern const char* const kBenchHelp;

}  // namespace modemtool
