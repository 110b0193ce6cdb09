#include <cstdio>
#include <fstream>

#include "tools/zgxhost/debug_output.h"
#include "tools/zgxhost/input_error.h"

namespace tolm::zgxhost {

int RunReportingTo(const SessionOptions& options, const std::string& reportPath) {
    try {
        const Report report = RunSession(options);
        std::ofstream(reportPath) << report.dump();
        return 0;
    } catch (const InputError& error) {
        std::fprintf(stderr, "zgxhost: error: %s\n", error.what());
        return 2;
    }
}

}  // namespace tolm::zgxhost
