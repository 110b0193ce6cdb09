/*
 * Runs a session and writes its report to the given path as JSON on one line.
 */
#include <fstream>

#include "tools/zgxhost/debug_output.h"

namespace tolm::zgxhost {

int RunReportingTo(const SessionOptions& options, const std::string& reportPath) {
    std::ofstream(reportPath) << RunSession(options).dump();
    return 0;
}

}  // namespace tolm::zgxhost
