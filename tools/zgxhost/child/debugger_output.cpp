#include "tools/zgxhost/child/debugger_output.h"

#include "tools/zgxhost/child/session_process.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {

void KeptDebuggerOutput::Add(std::string text) {
    if (texts_.size() < kKeptDebuggerTexts) {
        texts_.push_back(std::move(text));
    } else {
        ++dropped_;
    }
}

void KeptDebuggerOutput::Append(const KeptDebuggerOutput& later) {
    for (const std::string& text : later.texts_) Add(text);
    dropped_ += later.dropped_;
}

Report KeptDebuggerOutput::Document() const { return {{"texts", texts_}, {"notKept", dropped_}}; }

KeptDebuggerOutput KeptDebuggerOutput::FromDocument(const Report& document) {
    try {
        KeptDebuggerOutput output;
        for (const Report& text : document.at("texts")) output.Add(text.get<std::string>());
        output.dropped_ += document.at("notKept").get<unsigned long long>();
        return output;
    } catch (const std::exception& error) {
        throw ToolError(std::string("the session's debugger output is damaged: ") + error.what());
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
