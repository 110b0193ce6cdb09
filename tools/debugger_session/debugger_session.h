#pragma once
// Runs a program as its debugger and collects what it writes to the debugger output, the
// way a developer's debugger sees it. Windows only.
#include <string>
#include <vector>

namespace tolm::tools {

struct DebuggedRun {
    bool started = false;
    unsigned long exitCode = 0;
    std::vector<std::string> debugStrings;
};

DebuggedRun RunUnderDebugger(const std::string& commandLine);

}  // namespace tolm::tools
