#pragma once
// A Windows command line split into its words by the system's own splitting, the measure that
// zgxhost's quoting and splitting are held against.
#include <windows.h>
// After windows.h, which shellapi.h needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "tools/wide_text/wide_text.h"

namespace tolm::zgxhost {

inline std::vector<std::string> SplitBySystem(const std::string& commandLine) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(tools::Widen(commandLine).c_str(), &count);
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) split.push_back(tools::Narrow(arguments[i]));
    LocalFree(arguments);
    return split;
}

}  // namespace tolm::zgxhost
