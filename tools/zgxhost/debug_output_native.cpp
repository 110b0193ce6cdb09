/*
 * Runs the session in this process and returns its report with the captured debug text; clearing
 * first keeps earlier text out.
 */
#include "platform/linux/standin_control.h"
#include "tools/zgxhost/debug_output.h"

namespace tolm::zgxhost {

std::optional<Report> RunWatchingDebugOutput(const SessionOptions& options, const std::string&,
                                                     const std::vector<std::string>&) {
    StandInClearDebugOutput();
    Report report = RunSession(options);
    report["debuggerOutput"] = {StandInDebugOutput()};
    return report;
}

}  // namespace tolm::zgxhost
