// Arguments quoted for a Windows command line come back exactly from the system's own
// splitting, whatever their backslashes, quotes and spaces.
#include <windows.h>
// After windows.h, which shellapi.h needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/command_line_quote.h"

namespace tolm::zgxhost {
namespace {

std::vector<std::string> SplitBySystem(const std::string& commandLine) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(tools::Widen(commandLine).c_str(), &count);
    std::vector<std::string> split;
    for (int i = 0; i < count; ++i) split.push_back(tools::Narrow(arguments[i]));
    LocalFree(arguments);
    return split;
}

TEST(CommandLineQuote, TheSystemSplitsQuotedArgumentsBackExactly) {
    const std::vector<std::string> arguments = {
        "plain",
        "",
        "with space",
        "C:\\folder\\",
        "C:\\folder\\\\",
        "a\"b",
        "a\\\"b",
        "a\\\\\"b\\",
        "\"",
        "\\",
        "tab\there",
        "Z:\\t\xc3\xa9st \xe2\x9c\x93\\file.obj",
    };
    std::string commandLine = "program.exe";
    for (const std::string& argument : arguments) commandLine += " " + QuotedArgument(argument);
    std::vector<std::string> expected = {"program.exe"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(SplitBySystem(commandLine), expected) << commandLine;
}

}  // namespace
}  // namespace tolm::zgxhost
