#pragma once
// Runs a host session so that what the module writes to the debugger output is seen and
// added to the report: on Windows the session runs in a child process of this program, with
// this one as its debugger; natively the platform stand-in keeps the text.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/zgxhost/session.h"

namespace tolm::zgxhost {

// The report with its "debuggerOutput", or nothing when the session stopped on bad input
// (already reported on the error stream). `program` and `arguments` are this program's own,
// for the child process.
std::optional<Report> RunWatchingDebugOutput(const SessionOptions& options, const std::string& program,
                                                     const std::vector<std::string>& arguments);

// The child's side on Windows: runs the session and writes its report to `reportPath`.
int RunReportingTo(const SessionOptions& options, const std::string& reportPath);

}  // namespace tolm::zgxhost
