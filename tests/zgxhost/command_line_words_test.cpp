// zgxhost splits its own command line, with no SHELL32.dll loaded: its words must be the
// system's, whatever the quotes, backslashes and blanks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/zgxhost/split_by_system.h"
#include "tools/zgxhost/child/command_line_quote.h"
#include "tools/zgxhost/system/command_line_words.h"

namespace tolm::zgxhost {
namespace {

TEST(CommandLineWords, SplitAsTheSystemSplits) {
    const char* const lines[] = {
        "program.exe",
        "program.exe plain words",
        "program.exe   \t spaced\t\tout  ",
        " program.exe after a blank",
        "\"C:\\some folder\\program.exe\" replay",
        "\"C:\\quoted\\\"program.exe\" after",
        "C:\\no\\quotes\\\"prog ram.exe after",
        "\"unclosed program name",
        "program.exe \"\"",
        "program.exe \"a b\"c\" d\"",
        "program.exe a\\b c\\\\d e\\",
        "program.exe a\\\"b a\\\\\"b\" c\" a\\\\\\\"b",
        "program.exe \"in \"\"quotes\"\" two\"",
        "program.exe \"\"\"\" x",
        "program.exe \"\"\"\"\"\" x",
        "program.exe \"unclosed quote \\\\",
        "program.exe tail\\\\",
        "program.exe \"Z:\\t\xc3\xa9st \xe2\x9c\x93\\file.obj\" \xc3\xa9",
    };
    for (const char* line : lines) EXPECT_EQ(CommandLineWords(line), SplitBySystem(line)) << line;
}

TEST(CommandLineWords, QuotedArgumentsComeBackExactly) {
    const std::vector<std::string> arguments = {
        "plain", "", "with space", "C:\\folder\\", "a\"b", "a\\\\\"b\\", "\"", "\\", "tab\there",
    };
    std::string commandLine = "program.exe";
    for (const std::string& argument : arguments) commandLine += " " + QuotedArgument(argument);
    std::vector<std::string> expected = {"program.exe"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(CommandLineWords(commandLine), expected) << commandLine;
}

}  // namespace
}  // namespace tolm::zgxhost
