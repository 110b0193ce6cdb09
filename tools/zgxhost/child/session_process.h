#pragma once
// Runs a host session in a child process of this program and collects what the module
// wrote to the debugger output: on Windows this program is the child's debugger; natively
// the child is forked, and the platform stand-in keeps the text.
#include <string>
#include <vector>

#include "tools/zgxhost/child/session_child.h"

namespace tolm::zgxhost {

// Throws ToolError when the child cannot be started or its outcome has nowhere to go.
SessionResult RunSessionProcess(const SessionOptions& options);

// The session process's side, started with --session-file: the options are in `path`,
// and the outcome goes there too. A crash gives exit status 3 and a line on stderr.
int RunSessionFile(const std::string& path);

// `report` with "debuggerOutput" added before its checks.
Report WithDebuggerOutput(const Report& report, const std::vector<std::string>& texts);

}  // namespace tolm::zgxhost
