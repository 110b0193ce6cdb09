#include <cstdio>

#include "platform/linux/standin_control.h"
#include "tools/zgxhost/debug_output.h"
#include "tools/zgxhost/input_error.h"

namespace tolm::zgxhost {

std::optional<Report> RunWatchingDebugOutput(const SessionOptions& options, const std::string&,
                                                     const std::vector<std::string>&) {
    StandInClearDebugOutput();
    try {
        Report report = RunSession(options);
        report["debuggerOutput"] = {StandInDebugOutput()};
        return report;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return std::nullopt;
    }
}

}  // namespace tolm::zgxhost
