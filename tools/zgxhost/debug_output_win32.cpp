#include <windows.h>

#include <cstdio>

#include "tools/debugger_session/debugger_session.h"
#include "tools/zgxhost/debug_output.h"

namespace tolm::tools {

int RunWatchingDebugOutput(int argc, char** argv, Session, const std::string&) {
    // The same program, told to run only the session, as the debugged child.
    std::string commandLine = std::string("\"") + argv[0] + "\" --session-only";
    for (int i = 1; i < argc; ++i) commandLine += std::string(" \"") + argv[i] + "\"";
    std::fflush(stdout);
    const DebuggedRun run = RunUnderDebugger(commandLine);
    if (!run.started) {
        std::fprintf(stderr, "zgxhost: cannot start the session process (Windows error %lu)\n", GetLastError());
        return 2;
    }
    std::printf("debugger output:\n");
    for (const std::string& text : run.debugStrings) std::printf("  %s", text.c_str());
    return static_cast<int>(run.exitCode);
}

}  // namespace tolm::tools
