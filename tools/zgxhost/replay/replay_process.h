#pragma once
// Runs this program again as the replay's own process for one module, so that a module that
// crashes takes down that process and not the tool, and one that hangs is stopped.
#include <optional>
#include <string>
#include <vector>

namespace tolm::zgxhost {

struct ProcessEnd {
    std::optional<int> exitStatus;     // when it ended by itself
    std::optional<std::string> crash;  // "signal 11 (Segmentation fault)", "exception 0xc0000005"
    bool timedOut = false;
};

// Throws ToolError when the process cannot be started.
ProcessEnd RunReplayProcess(const std::vector<std::string>& arguments, int timeoutSeconds);

// A temporary file for the process's outcome; throws ToolError naming the folder.
std::string TemporaryFilePath();

}  // namespace tolm::zgxhost
