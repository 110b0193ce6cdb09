#pragma once
// Runs this program again as a child process, so that a module that crashes, hangs or ends
// its process takes down the child and not the tool, and says how the child ended. The
// child's standard output is this program's error stream: what the module prints never mixes
// with the verdict or the document on ours. The child announces its units of work (a session
// step, a replayed call) through a ChildChannel, whose name it gets as kChannelOption; once
// one unit runs past the limit, the child is ended. On Windows this program is the child's
// debugger, so that no system debugger is started for a crash and the exception is described
// here; natively the child's crash handler leaves the description in the channel.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolm::zgxhost {

struct ChildRun {
    std::vector<std::string> arguments;  // after the program's path; the channel's option is added
    std::chrono::seconds unitLimit{0};
    // Whether the announced unit is the module's, and so limited; zgxhost's own work is not.
    std::function<bool(std::uint32_t unit)> limited;
    // Each unit as the parent first sees it: a unit that ends between two looks is missed.
    std::function<void(std::uint32_t unit)> onUnit;
    // Called a few times a second while the child runs.
    std::function<void()> onIdle;
    // Windows: each text that reaches the debugger, and whether the child was collecting the
    // module's texts itself by then. Without it, the texts are dropped.
    std::function<void(const std::string& text, bool collecting)> onDebugString;
};

struct ChildEnd {
    std::optional<std::uint32_t> lastUnit;  // the last unit the child announced
    bool finished = false;                  // the child's own word that it left its outcome
    int exitStatus = 0;                     // when it ended by itself, or by the module's exit
    // The unhandled exception, signal or breakpoint, ending with its place as library+offset.
    std::optional<std::string> crash;
    // "signal 9 (Killed)": ended from outside, neither by itself nor by a crash.
    std::optional<std::string> killed;
    bool overTime = false;  // this program ended it: a unit ran past the limit
};

// Throws ToolError when the child cannot be started.
ChildEnd RunChildProcess(const ChildRun& run);

}  // namespace tolm::zgxhost
