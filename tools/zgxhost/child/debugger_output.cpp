#include "tools/zgxhost/child/debugger_output.h"

#include "tools/zgxhost/child/session_process.h"

namespace tolm::zgxhost {

void KeptDebuggerOutput::Add(std::string text) {
    if (texts_.size() < kKeptDebuggerTexts) {
        texts_.push_back(std::move(text));
    } else {
        ++dropped_;
    }
}

std::vector<std::string> KeptDebuggerOutput::Texts() const {
    std::vector<std::string> texts = texts_;
    if (dropped_ > 0) {
        texts.push_back("zgxhost: " + std::to_string(dropped_) + " more debugger output texts not kept (the first " +
                        std::to_string(kKeptDebuggerTexts) + " are above)\n");
    }
    return texts;
}

Report WithDebuggerOutput(const Report& report, const std::vector<std::string>& texts) {
    Report ordered;
    for (const auto& [key, value] : report.items()) {
        if (key == "checks") ordered["debuggerOutput"] = texts;
        ordered[key] = value;
    }
    return ordered;
}

}  // namespace tolm::zgxhost
