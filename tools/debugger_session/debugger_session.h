#pragma once
// Runs a program as its debugger and collects what it writes to the debugger output, the
// way a developer's debugger sees it, and how it ended: its exit code, or the exception
// that no handler of its own took. Beyond the loader's initial breakpoint, a breakpoint
// that the program executes is its own exception, as it is without a debugger. Windows only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolm::tools {

struct DebuggedRun {
    bool started = false;
    unsigned long exitCode = 0;
    // Kept only when no onDebugString takes them.
    std::vector<std::string> debugStrings;
    // The unhandled exception that ended the program, described as DescribeException does.
    std::optional<std::string> crash;
};

struct DebugWatch {
    // Each debugger output text as it comes, while the program waits for it.
    std::function<void(const std::string&)> onDebugString;
    // Called about four times a second while the program runs without events.
    std::function<void()> onIdle;
    // Asked after each event and when idle: true ends the program at once (TerminateProcess),
    // whatever it is doing, and the run returns when it has ended.
    std::function<bool()> stopNow;
    // The program's standard output goes to this one's error stream, so that nothing it
    // prints mixes with what this one prints.
    bool outputToErrorStream = false;
};

// `commandLine` is UTF-8, quoted as Windows programs split their command lines.
DebuggedRun RunUnderDebugger(const std::string& commandLine, const DebugWatch& watch = {});

}  // namespace tolm::tools
