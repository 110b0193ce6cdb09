// Arguments quoted for a Windows command line come back exactly from the system's own
// splitting, whatever their backslashes, quotes and spaces.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/zgxhost/split_by_system.h"
#include "tools/zgxhost/child/command_line_quote.h"

namespace tolm::zgxhost {
namespace {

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
