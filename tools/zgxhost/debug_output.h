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

// The report with its "debuggerOutput", or nothing when a Windows session child stopped on bad
// input and reported it itself. Throws InputError for bad input seen in this process. `program` and `arguments` are this program's own,
// for the child process.
std::optional<Report> RunWatchingDebugOutput(const SessionOptions& options, const std::string& program,
                                                     const std::vector<std::string>& arguments);

// The child's side on Windows: runs the session and writes its report to `reportPath`.
// Throws InputError as RunSession does.
int RunReportingTo(const SessionOptions& options, const std::string& reportPath);

}  // namespace tolm::zgxhost
