/*
 * Arguments and paths pass through byte for byte, and isatty on the stream's descriptor decides
 * what counts as a terminal.
 */
#include <unistd.h>

#include "tools/zgxhost/platform_io.h"

namespace tolm::zgxhost {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace tolm::zgxhost
