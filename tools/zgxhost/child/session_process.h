#pragma once
// Runs a host session in a child process of this program (see child_process.h) and collects
// what the module wrote to the debugger output: on Windows this program is the child's
// debugger; natively the platform stand-in in the child keeps the text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/child/session_child.h"

namespace tolm::zgxhost {

// Ends the child when one of the module's steps runs past `stepTimeLimit`. Throws ToolError
// when the child cannot be started or its outcome has nowhere to go.
SessionResult RunSessionProcess(const SessionOptions& options, std::chrono::seconds stepTimeLimit);

// The session process's side, started with --session-file: the options are in `path`, and
// the outcome goes there too. Started by hand, without a channel, a crash gives exit status
// 3 and a line on stderr.
int RunSessionFile(const std::string& path, const std::optional<std::string>& channelPath);

// `report` with "debuggerOutput" added before its checks.
Report WithDebuggerOutput(const Report& report, const std::vector<std::string>& texts);

// The parent's side, the same in both flavours: `request` is the options document; each
// debugger text goes to `onDebugString`, and a result with a report to `complete`.
SessionResult RunSessionChildProcess(const Report& request, std::chrono::seconds stepTimeLimit,
                                     const std::function<void(const std::string&, bool)>& onDebugString,
                                     const std::function<void(SessionResult&)>& complete);

// A step as the unit that the session process announces.
std::uint32_t UnitOf(Step step);

}  // namespace tolm::zgxhost
