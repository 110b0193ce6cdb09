#include "tools/zgxhost/child/session_process.h"

namespace tolm::zgxhost {

Report WithDebuggerOutput(const Report& report, const std::vector<std::string>& texts) {
    Report ordered;
    for (const auto& [key, value] : report.items()) {
        if (key == "checks") ordered["debuggerOutput"] = texts;
        ordered[key] = value;
    }
    return ordered;
}

}  // namespace tolm::zgxhost
