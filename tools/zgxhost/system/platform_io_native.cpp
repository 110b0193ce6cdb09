#include <stdlib.h>
#include <unistd.h>

#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string ProgramPath() {
    char path[4096];
    // readlink adds no terminating zero, so the returned length bounds the string; a failure or an
    // empty result falls back to the bare name.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("zgxhost");
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RenameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void KeepLineEnds(std::FILE*) {}

void BufferOutput(std::FILE*) {}

}  // namespace tolm::zgxhost

namespace tolm::zgxhost {

bool SetEnvironment(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace tolm::zgxhost
